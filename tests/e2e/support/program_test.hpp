#pragma once

#include "support/child_process.hpp"
#include "support/display_test.hpp"
#include "support/program_window.hpp"
#include "support/screenshot.hpp"

#include <tl/expected.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

/// The real program on a display of the test's own, with nothing else there. After a failure
/// the last picture taken of each of its windows is saved and what each run wrote is shown.
class ProgramTest : public DisplayTest {
protected:
    /// Generous: the sanitizer build starts several times slower than the optimised one.
    static constexpr std::chrono::seconds window_bound{30};

    void TearDown() override;

    /// Starts a run of the program with DISPLAY and `extra` on top of the base environment and
    /// waits for its window. It lives until the test ends; `label` names it in what a failure
    /// shows.
    [[nodiscard]] tl::expected<ProgramWindow*, std::string>
    start_program(std::string label, const Environment& extra = {});

    /// Starts the test's one run of the program as `program_`.
    [[nodiscard]] tl::expected<void, std::string> launch(const Environment& extra = {});

    /// Pictures of `program_`'s window until `shows` holds for one, which is returned, or
    /// `bound` passes; a window that cannot be read fails the test.
    std::optional<Screenshot> wait_for(const std::function<bool(const Screenshot&)>& shows,
                                       std::chrono::milliseconds bound);

    /// Clicks `program_`'s window at (`x`, `y`); a click that cannot be made is a fatal failure.
    void click(int x, int y);
    /// The same in the middle of `target`.
    void click(const PixelRect& target);
    /// Clicks the middle of `target` in `program`'s window; fatal when it cannot be made.
    static void click(ProgramWindow& program, const PixelRect& target);

    ProgramWindow* program_ = nullptr;

private:
    struct Run {
        std::string label;
        std::unique_ptr<ProgramWindow> program;
    };
    std::vector<Run> runs_;
};

} // namespace e2e
