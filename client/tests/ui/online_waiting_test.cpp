/*
 * Tests the waiting room that follows a found match: the opponent line, the two readiness flags,
 * the ready and leave buttons and what they send. Each test either signs in through the queue with
 * `meet`, so a sender exists and `sent()` yields the messages written, or jumps in with
 * `find_match` alone, with no connection. Server-side changes are made by writing the online data
 * through `server_writes_online()` and then stepping frames. `sent()` yields the messages written
 * since its last call, so a read that discards it clears the record before the step under test.
 */
#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "support/online_screens.hpp"
#include "ui/common.hpp"
#include "ui/online_menu.hpp"
#include "ui/online_waiting.hpp"

#include <engine/backend/image.hpp>
#include <engine/ui/color.hpp>
#include <engine/ui/components.hpp>
#include <shared/protocol/client_message.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace client::ui::online_waiting {
namespace {

namespace eui = engine::ui;
using client::testing::count_of;
using client::testing::hello;
using shared::protocol::ClientMessage;
using shared::protocol::Hello;
using shared::protocol::LeaveMatch;
using shared::protocol::ReadyUp;

// Fixture helpers that set up the screen and read its status line; every test below starts from
// the online menu.
class OnlineWaitingTest : public client::testing::OnlineScreenTest {
protected:
    /// Signs in through the queue, then the server finds a match against `opponent`.
    void meet(std::optional<std::string> opponent) {
        client.test.click<online_menu::SearchButton>();
        client.test.step();
        // Exactly one Hello must go out during the queue's first frames; `sent()` is drained here,
        // so later checks see only what the waiting room sends.
        ASSERT_EQ(count_of<Hello>(sent()), 1U);
        find_match(std::move(opponent));
    }
    // Plays the server's readiness update, then runs one frame so the status line can pick it up.
    void set_flags(bool you, bool opponent) {
        game_state::OnlineData& data = server_writes_online();
        data.you_ready = you;
        data.opponent_ready = opponent;
        client.test.step();
    }
    [[nodiscard]] std::string status() { return text_of<ReadyStatusText>(); }
};

TEST_P(OnlineWaitingTest, NamesTheOpponentAndShowsBothFlagsFromTheFirstFrame) {
    struct Row {
        const char* name;
        std::optional<std::string> opponent;
        std::string line;
    };
    const Row rows[] = {
        {"named", "Rival7", "Oponente: Rival7"},
        {"no name", std::nullopt, "Oponente: Oponente"},
    };
    // Each row leaves back to the menu at its end, so the next row's `find_match` enters a fresh
    // room.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // With no nickname from the server, the line falls back to the word "Oponente" (second
        // row).
        find_match(row.opponent);
        EXPECT_TRUE(client.test.has_text("Partida Encontrada!"));
        EXPECT_EQ(text_of<OpponentNameText>(), row.line);
        EXPECT_EQ(status(), "Tu: No listo | Oponente: No listo");
        EXPECT_FALSE(client.test.has_text("Esperando que ambos jugadores esten listos..."));
        // Written once: a later change of the name does not reach the line.
        server_writes_online().opponent_nickname = "Otro";
        client.test.step();
        EXPECT_EQ(text_of<OpponentNameText>(), row.line);
        client.test.click<LeaveButton>();
        ASSERT_EQ(client.state(), AppState::OnlineMenu);
    }
}

// Font sizes, colours, the vertical gaps (20, 40, 30) and the button sizes must match the built
// layout exactly.
TEST_P(OnlineWaitingTest, LaysOutTheLinesAndButtonsAsBuilt) {
    find_match("Rival7");
    const eui::Text* name =
        client.test.world().get<eui::Text>(client.test.find_one<OpponentNameText>());
    const eui::Text* line =
        client.test.world().get<eui::Text>(client.test.find_one<ReadyStatusText>());
    EXPECT_EQ(name->font_size, 24);
    EXPECT_EQ(name->color, palette::TEXT_WHITE);
    EXPECT_EQ(line->font_size, 18);
    EXPECT_EQ(line->color, palette::HINT_GREY);

    const eui::Rect opponent = client.test.rect_of<OpponentNameText>();
    const eui::Rect status_line = client.test.rect_of<ReadyStatusText>();
    const eui::Rect ready = client.test.rect_of<ReadyButton>();
    const eui::Rect leave = client.test.rect_of<LeaveButton>();
    EXPECT_FLOAT_EQ(status_line.y - opponent.bottom(), 20);
    EXPECT_FLOAT_EQ(ready.y - status_line.bottom(), 40);
    EXPECT_FLOAT_EQ(leave.y - ready.bottom(), 30);
    for (const eui::Rect& button : {ready, leave}) {
        EXPECT_EQ(button.width, 300);
        EXPECT_EQ(button.height, 60);
        EXPECT_FLOAT_EQ(button.x, 490);
    }
    EXPECT_EQ(client.test.background(client.test.find_one<ReadyButton>()), palette::BUTTON_BLUE);
    EXPECT_EQ(client.test.background(client.test.find_one<LeaveButton>()), palette::RED);
}

// Readiness is sent once: a second click while `you_ready` holds sends nothing, until the server
// writes it back to false.
TEST_P(OnlineWaitingTest, ReadinessIsDeclaredOnceUntilTheServerClearsIt) {
    meet("Rival7");
    client.test.click<ReadyButton>();
    EXPECT_EQ(sent(), std::vector<ClientMessage>{ReadyUp{}});
    EXPECT_TRUE(online().you_ready);
    EXPECT_EQ(status(), "Tu: Listo | Oponente: No listo");

    client.test.click<ReadyButton>();
    EXPECT_TRUE(sent().empty());

    // Both flags set is not enough for the client to leave the room by itself: three more frames
    // still find it waiting.
    set_flags(true, true);
    EXPECT_EQ(status(), "Tu: Listo | Oponente: Listo");
    client.test.step(3);
    EXPECT_EQ(client.state(), AppState::OnlineWaitingReady);

    // Once the server clears the player's flag, the button acts again, and the line shows "Listo"
    // at once, before any answer.
    set_flags(false, true);
    EXPECT_EQ(status(), "Tu: No listo | Oponente: Listo");
    client.test.click<ReadyButton>();
    EXPECT_EQ(sent(), std::vector<ClientMessage>{ReadyUp{}});
    EXPECT_EQ(status(), "Tu: Listo | Oponente: Listo");
}

// Leaving resets the online data to only the nickname, yet leaves the connection and its sender in
// place, with no disconnect.
TEST_P(OnlineWaitingTest, AbandonarLeavesTheMatchAndKeepsTheConnection) {
    server_writes_online().nickname = "Ana";
    meet("Rival7");
    client.test.click<ReadyButton>();
    (void)sent();
    client.test.click<LeaveButton>();
    EXPECT_EQ(sent(), std::vector<ClientMessage>{LeaveMatch{}});
    EXPECT_EQ(client.state(), AppState::OnlineMenu);
    EXPECT_EQ(online(), game_state::OnlineData{.nickname = "Ana"});
    EXPECT_TRUE(connected());
    EXPECT_TRUE(has_sender());
    EXPECT_EQ(client.disconnects(), 0);

    // Searching again sends two Hello messages with the kept nickname, over the one connection
    // opened before.
    client.test.click<online_menu::SearchButton>();
    EXPECT_EQ(sent(), (std::vector<ClientMessage>{hello("Ana"), hello("Ana")}));
    EXPECT_EQ(network.connection_count(), 1U);
}

// With no sender, both buttons still change local state and screen; no connection is opened for
// them.
TEST_P(OnlineWaitingTest, WithoutASenderTheButtonsStillAct) {
    find_match("Rival7");
    client.test.click<ReadyButton>();
    EXPECT_TRUE(online().you_ready);
    EXPECT_EQ(status(), "Tu: Listo | Oponente: No listo");
    client.test.click<LeaveButton>();
    EXPECT_EQ(client.state(), AppState::OnlineMenu);
    EXPECT_EQ(network.connection_count(), 0U);
}

// The opponent's name is the server's text, shown as it comes: however wide or odd, the buttons
// keep their size and place and keep working, and nothing is drawn over them.
TEST_P(OnlineWaitingTest, AHostileOpponentNameMovesNoButton) {
    // The button rectangles from an ordinary name are the reference every hostile row is measured
    // against.
    meet("Rival7");
    const eui::Rect ready = client.test.rect_of<ReadyButton>();
    const eui::Rect leave = client.test.rect_of<LeaveButton>();
    client.test.click<LeaveButton>();
    (void)sent();

    struct Row {
        const char* name;
        std::string opponent;
    };
    // Names from ten thousand characters up to a mebibyte, control bytes, escape sequences and
    // right-to-left marks, some repeated a thousand times.
    const Row rows[] = {
        {"ten thousand characters", std::string(10000, 'W')},
        // The widest line: drawn only where it shows, at once, however long.
        {"a mebibyte", std::string(std::size_t{1} << 20U, 'W')},
        {"control characters and right-to-left marks",
         "\x01\x1b[2J\t\r\n\xE2\x80\x8F\xE2\x80\xAE" + std::string("Rival") + "\x7f\n\n\n"},
        {"long and mixed",
         [] {
             std::string name;
             for (int i = 0; i < 1000; ++i) {
                 name += "\xE2\x80\xAEW\n\xD7\x90";
             }
             return name;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        find_match(row.opponent);
        EXPECT_EQ(text_of<OpponentNameText>(), "Oponente: " + row.opponent);
        EXPECT_EQ(client.test.rect_of<ReadyButton>(), ready);
        EXPECT_EQ(client.test.rect_of<LeaveButton>(), leave);

        // Pixels 4 in from the top-left and 5 in from the bottom-right of each button must keep
        // the button's colour, so no text is drawn over it.
        const auto picture = client.test.screenshot();
        ASSERT_TRUE(picture) << picture.error();
        for (const auto& [rect, colour] :
             {std::pair{ready, palette::BUTTON_BLUE}, std::pair{leave, palette::RED}}) {
            // Inside the button, clear of its label.
            EXPECT_EQ(picture->at(static_cast<int>(rect.x) + 4, static_cast<int>(rect.y) + 4),
                      eui::to_rgba8(colour));
            EXPECT_EQ(picture->at(static_cast<int>(rect.right()) - 5,
                                  static_cast<int>(rect.bottom()) - 5),
                      eui::to_rgba8(colour));
        }

        // After each hostile name the buttons still send their messages and leaving still reaches
        // the menu.
        client.test.click<ReadyButton>();
        EXPECT_EQ(sent(), std::vector<ClientMessage>{ReadyUp{}});
        client.test.click<LeaveButton>();
        EXPECT_EQ(sent(), std::vector<ClientMessage>{LeaveMatch{}});
        EXPECT_EQ(client.state(), AppState::OnlineMenu);
    }
}

// Every test runs once per seed in `ORDER_SEEDS`.
INSTANTIATE_TEST_SUITE_P(ShuffledOrders, OnlineWaitingTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::ui::online_waiting
