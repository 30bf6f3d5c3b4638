#pragma once

namespace engine::backend {

/// Lets the program outlive one X error that SDL cannot avoid. A wake from another thread
/// while the loop waits is an X event that SDL sends to the window over a connection of its
/// own; when the server takes it only after the window is gone (it may serve the two
/// connections in either order), Xlib's default handler would end the process with status 1
/// as SDL closes that connection. That error, a window gone before an event sent to it, is
/// passed over; every other goes to the handler that was there before. Call before SDL's
/// video starts: SDL keeps the handler it finds as the one its own falls back on, and puts it
/// back just before it closes its connections, which is when the error is read.
void pass_over_events_to_gone_windows();

} // namespace engine::backend
