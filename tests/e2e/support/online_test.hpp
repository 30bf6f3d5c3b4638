#pragma once

#include "support/program_test.hpp"
#include "support/program_window.hpp"
#include "support/screenshot.hpp"
#include "support/test_game_server.hpp"

#include <tl/expected.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace e2e {

/// Online play: the test game server on 127.0.0.1 beside the display, and runs of the program
/// pointed at it. After a failure the server's record of every message is shown as well.
class OnlineTest : public ProgramTest {
protected:
    /// Generous for the sanitizer build; the server answers at once.
    static constexpr std::chrono::seconds screen_bound{10};

    void SetUp() override;
    void TearDown() override;

    /// Starts a run of the program whose SERVER_URL is the test server's, logging without
    /// colours so that its lines read plainly.
    [[nodiscard]] tl::expected<ProgramWindow*, std::string> start_player(std::string label);

    /// From the main menu, "Jugar Online"; the online menu's first picture, or nothing (with
    /// the reason as a failure).
    std::optional<Screenshot> open_online_menu(ProgramWindow& program);

    /// Whether the program logs a line holding `text` within `bound`; a failure says what it
    /// logged instead.
    bool wait_for_log(ProgramWindow& program, std::string_view text,
                      std::chrono::milliseconds bound = screen_bound);

    std::optional<TestGameServer> game_server_;
};

/// How many times `text` occurs in `output`, for lines that a program logs once per event.
[[nodiscard]] std::size_t count_occurrences(std::string_view output, std::string_view text);

} // namespace e2e
