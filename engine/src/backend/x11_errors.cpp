#include "backend/x11_errors.hpp"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

namespace engine::backend {
namespace {

// Xlib keeps one error handler for the whole process, so the one it replaces is kept likewise:
// set on the main thread before any other thread can cause an X error, read by whichever
// thread meets one.
std::atomic<XErrorHandler> previous_handler{nullptr};

int handle_x_error(Display* display, XErrorEvent* error) {
    if (error->request_code == X_SendEvent && error->error_code == BadWindow) {
        return 0; // nobody was there to receive it: nothing is lost
    }
    const XErrorHandler previous = previous_handler.load();
    return previous != nullptr ? previous(display, error) : 0;
}

} // namespace

void pass_over_events_to_gone_windows() {
    // Harmless when SDL picks another driver: nothing then makes Xlib report an error.
    const XErrorHandler replaced = XSetErrorHandler(&handle_x_error);
    // A second backend in the same process finds this handler in place: forwarding to it
    // would loop.
    if (replaced != &handle_x_error) {
        previous_handler.store(replaced);
    }
}

} // namespace engine::backend
