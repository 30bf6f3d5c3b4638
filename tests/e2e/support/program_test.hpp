#pragma once

#include "support/child_process.hpp"
#include "support/display_test.hpp"
#include "support/screenshot.hpp"
#include "support/x_connection.hpp"

#include <tl/expected.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace e2e {

/// The real program on a display of the test's own, with nothing else there. After a failure
/// the last picture taken of its window is saved and what the program wrote is shown.
class ProgramTest : public DisplayTest {
protected:
    /// Generous: the sanitizer build starts several times slower than the optimised one.
    static constexpr std::chrono::seconds window_bound{30};

    void TearDown() override;

    /// Starts the program with DISPLAY and `extra` on top of the base environment and waits
    /// for its window, which becomes `window_`.
    [[nodiscard]] tl::expected<void, std::string> launch(const Environment& extra = {});

    /// Pictures of the window until `shows` holds for one, which is returned, or `bound`
    /// passes. Each is kept as `last_shot_`; a window that cannot be read fails the test.
    std::optional<Screenshot> wait_for(const std::function<bool(const Screenshot&)>& shows,
                                       std::chrono::milliseconds bound);

    /// Clicks the window at (`x`, `y`); a click that cannot be made is a fatal failure.
    void click(int x, int y);
    /// The same in the middle of `target`.
    void click(const PixelRect& target);

    std::optional<ChildProcess> program_;
    WindowId window_ = 0;
    std::optional<Screenshot> last_shot_;
};

} // namespace e2e
