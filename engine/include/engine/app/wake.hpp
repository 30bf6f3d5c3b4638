#pragma once

namespace engine::app {

/// Wakes the main loop's frame wait at once, so that a frame runs now rather than when the
/// next input arrives. Callable from any thread, also before the window exists and after it is
/// gone, where it does nothing.
void wake_main_loop() noexcept;

} // namespace engine::app
