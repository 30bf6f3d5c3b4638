#pragma once

#include "support/screenshot.hpp"
#include "support/x_connection.hpp"

#include <sys/types.h>
#include <tl/expected.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace e2e {

/// A plain X window made through a connection of its own, as a program makes one, so that
/// the harness can be checked against it without the program under test.
class ProbeWindow {
public:
    /// A 200x100 window titled `title`, filled with `background`, mapped and exposed within
    /// `bound`; `takes_close_request` lists WM_DELETE_WINDOW in its protocols.
    [[nodiscard]] static tl::expected<ProbeWindow, std::string>
    create(const std::string& display, const std::string& title, Rgb background,
           bool takes_close_request, std::chrono::milliseconds bound);

    /// The window's id.
    [[nodiscard]] WindowId id() const { return window_; }

    /// Names `owner` as the process that made the window (_NET_WM_PID), as a program's
    /// toolkit does, and waits until the server has it.
    void set_owner(pid_t owner);

    /// Paints `rect` in `colour` and waits until the server has done it.
    void fill(PixelRect rect, Rgb colour);

    struct Click {
        int x = 0;
        int y = 0;
        unsigned int button = 0;
    };
    /// The next button press, if one arrives within `bound`.
    [[nodiscard]] std::optional<Click> wait_for_click(std::chrono::milliseconds bound);

    struct KeyEvent {
        std::string keysym;
        bool shift = false;
    };
    /// The next key press (keysym name without modifiers, such as "a"), within `bound`.
    [[nodiscard]] std::optional<KeyEvent> wait_for_key(std::chrono::milliseconds bound);

    /// Whether a WM_DELETE_WINDOW request arrives within `bound`.
    [[nodiscard]] bool wait_for_close_request(std::chrono::milliseconds bound);

private:
    ProbeWindow(XConnection connection, WindowId window)
        : connection_(std::move(connection)), window_(window) {}

    XConnection connection_;
    WindowId window_;
};

} // namespace e2e
