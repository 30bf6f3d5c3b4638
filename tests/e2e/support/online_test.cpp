/*
 * Adds a game server beside ProgramTest's display for online tests, with helpers to start players
 * pointed at it, reach the online menu and wait for the program's log lines. Each helper records a
 * failure with its reason and returns an empty or false result, leaving the test to decide whether
 * to go on.
 */
#include "support/online_test.hpp"

#include "support/game_screens.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <utility>

namespace e2e {

void OnlineTest::SetUp() {
    ProgramTest::SetUp();
    // An ASSERT in the base SetUp only leaves that function, so a fatal failure there is checked
    // here before a game server is started.
    if (HasFatalFailure()) {
        return;
    }
    auto server = TestGameServer::start(std::chrono::seconds(20));
    ASSERT_TRUE(server) << server.error();
    game_server_.emplace(std::move(*server));
}

void OnlineTest::TearDown() {
    // The server's log is printed before the base teardown, and only for a failed test that has a
    // server.
    if (HasFailure() && game_server_) {
        std::cerr << "game server at " << game_server_->url() << ":\n" << game_server_->log();
    }
    ProgramTest::TearDown();
}

tl::expected<ProgramWindow*, std::string> OnlineTest::start_player(std::string label) {
    return start_program(std::move(label),
                         {{"SERVER_URL", game_server_->url()}, {"NO_COLOR", "1"}});
}

std::optional<Screenshot> OnlineTest::open_online_menu(ProgramWindow& program) {
    const auto menu = program.wait_for(screens::shows_menu, window_bound);
    if (!menu) {
        ADD_FAILURE() << "the main menu never showed";
        return std::nullopt;
    }
    // "Jugar vs Bot", "Jugar Online", then "Salir" in grey.
    if (const auto clicked =
            program.click(screens::patches(*menu, screens::button_blue, 300, 60)[1]);
        !clicked) {
        ADD_FAILURE() << clicked.error();
        return std::nullopt;
    }
    auto online_menu = program.wait_for(screens::shows_online_menu, screen_bound);
    if (!online_menu) {
        ADD_FAILURE() << "the online menu never showed";
    }
    return online_menu;
}

bool OnlineTest::wait_for_log(ProgramWindow& program, std::string_view text,
                              std::chrono::milliseconds bound) {
    // The predicate runs under the capture's lock each time output arrives, so it searches all
    // output so far and the wait ends as soon as the text appears.
    const bool logged = program.process().wait_for_output(
        [&](std::string_view output) { return output.find(text) != std::string_view::npos; },
        bound);
    if (!logged) {
        ADD_FAILURE() << "no line with \"" << text << "\" in:\n" << program.process().output();
    }
    return logged;
}

// Matches are counted without overlap, each search starting after the previous match: "ab" occurs
// twice in "abab".
std::size_t count_occurrences(std::string_view output, std::string_view text) {
    std::size_t count = 0;
    for (auto at = output.find(text); at != std::string_view::npos;
         at = output.find(text, at + text.size())) {
        ++count;
    }
    return count;
}

} // namespace e2e
