/*
 * Drives the whole client app on the online match screen, with a NetworkDouble holding the
 * connection's far end. Each test checks what the screen draws from MatchState and OnlineData and
 * which Fire messages leave. SetUp clears the log capture and runs a frame. connect sends a
 * ConnectEvent so a NetworkSender exists, and enter writes the nickname and match before
 * requesting OnlineGame. Tests then edit the match between steps as server messages would, click
 * cells at their centres and drain sent(). Every test runs once per seed in ORDER_SEEDS.
 */
#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "support/board_cell.hpp"
#include "support/client_app.hpp"
#include "support/log_capture.hpp"
#include "support/network_double.hpp"
#include "ui/board_renderer.hpp"
#include "ui/common.hpp"
#include "ui/online_game.hpp"

#include <engine/ui/components.hpp>
#include <shared/game.hpp>
#include <shared/protocol/client_message.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace client::ui::online_game {
namespace {

namespace eui = engine::ui;
using board_renderer::EnemyBoardCell;
using board_renderer::PlayerBoardCell;
using client::testing::ClientApp;
using client::testing::LogCapture;
using client::testing::NetworkDouble;
using game_state::EnemyCell;
using game_state::MatchState;
using game_state::OnlineData;
using shared::game::Board;
using shared::game::Orientation;
using shared::protocol::ClientMessage;
using shared::protocol::Fire;

// The turn line's two texts are compared verbatim, so any change to the screen's wording must be
// mirrored here.
constexpr const char* MY_TURN = "Tu turno - Dispara al tablero enemigo";
constexpr const char* THEIR_TURN = "Turno del oponente...";

// EXPECT instead of ASSERT because ASSERT cannot be used in a function returning a value. The
// later tests rely on (1,1) and (2,1) being ship cells of the first placement.
Board small_fleet() {
    Board board;
    EXPECT_TRUE(board.place_ship(3, 1, 1, Orientation::Horizontal));
    EXPECT_TRUE(board.place_ship(2, 6, 5, Orientation::Vertical));
    return board;
}

// The program's whole app on the online match screen, entered as the server's start of the
// match leaves it: the match state written and the screen requested, over a connection whose
// far end the test holds.
class OnlineGameTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    // Clearing the shared capture keeps lines from earlier tests out of the counts; one frame then
    // runs before any test acts.
    void SetUp() override {
        LogCapture::instance().clear();
        client.test.step();
    }

    // The NetworkSender resource shows the ConnectEvent was handled; tests expecting Fire messages
    // need it.
    void connect() {
        client.send(net::ConnectEvent{"ws://servidor"});
        client.test.step();
        ASSERT_NE(client.test.resource<net::NetworkSender>(), nullptr);
    }
    // The nickname goes into OnlineData before the match is inserted and the state requested, so
    // both are in place when the screen builds. nullopt exercises the fallback label.
    void enter(MatchState match, std::optional<std::string> opponent = "Rival") {
        client.test.world().resource_mut<OnlineData>()->opponent_nickname = std::move(opponent);
        client.test.world().insert_resource(std::move(match));
        client.request(AppState::OnlineGame);
        client.test.step();
        ASSERT_EQ(client.state(), AppState::OnlineGame);
        // The pointer rests on the screen's background, over no cell.
        client.test.hover({5, 5});
    }
    // Connects before entering so the sender already exists when the first click can fire.
    void connect_and_enter(bool my_turn) {
        connect();
        enter(MatchState{.player_board = small_fleet(), .my_turn = my_turn});
    }
    // As the server's messages change the match between frames.
    MatchState& write_match() { return *client.test.world().resource_mut<MatchState>(); }

    template <class Cell>
    engine::ecs::Entity cell(std::uint64_t x, std::uint64_t y) {
        return client::testing::find_cell<Cell>(client.test, x, y);
    }
    // Defaults to the enemy board, the one clicks are meant to fire on.
    template <class Cell = EnemyBoardCell>
    eui::Vec2 centre(std::uint64_t x, std::uint64_t y) {
        return client::testing::cell_centre<Cell>(client.test, x, y);
    }
    template <class Cell = EnemyBoardCell>
    void click(std::uint64_t x, std::uint64_t y) {
        client.test.click_at(centre<Cell>(x, y));
    }
    // Returns a copy of the Text component, so the value does not follow later frames; tests call
    // it again after each step.
    [[nodiscard]] eui::Text line_of(engine::ecs::Entity e) {
        return *client.test.world().get<eui::Text>(e);
    }
    // Tests rely on each call returning only what went out since the previous one.
    [[nodiscard]] std::vector<ClientMessage> sent() { return network.take_sent(); }
    // Wraps Fire values as ClientMessage so the expected list compares directly with sent().
    [[nodiscard]] static std::vector<ClientMessage> fires(std::vector<Fire> shots) {
        return {shots.begin(), shots.end()};
    }

    ClientApp client{GetParam()};
    NetworkDouble network{client.test.app()};
};

// With no MatchState, three frames and a click must produce exactly one error line, no screen
// entities, no text and no message, while the state change itself still happens.
TEST_P(OnlineGameTest, WithoutAMatchLogsOnceAndBuildsNothing) {
    connect();
    client.request(AppState::OnlineGame);
    client.test.step(3);
    client.test.click_at({640, 400});
    EXPECT_EQ(client.state(), AppState::OnlineGame);
    EXPECT_EQ(LogCapture::instance().count("ERROR", "client::ui::online_game",
                                           "No hay estado de partida!"),
              1U);
    EXPECT_TRUE(client.test.find_all<StateUi>().empty());
    EXPECT_TRUE(client.test.texts().empty());
    EXPECT_TRUE(sent().empty());
}

// Each row leaves through MainMenu so the next row builds the screen anew; no nickname shows "VS
// Oponente".
TEST_P(OnlineGameTest, NamesTheOpponent) {
    struct Row {
        std::optional<std::string> nickname;
        const char* line;
    };
    for (const Row& row : {Row{std::nullopt, "VS Oponente"}, Row{"Capitana", "VS Capitana"}}) {
        SCOPED_TRACE(row.line);
        enter(MatchState{.player_board = small_fleet()}, row.nickname);
        const eui::Text line = line_of(client.test.find_one<OpponentInfo>());
        EXPECT_EQ(line.value, row.line);
        EXPECT_EQ(line.font_size, 28);
        EXPECT_EQ(line.color, palette::TEXT_WHITE);
        client.request(AppState::MainMenu);
        client.test.step();
    }
}

TEST_P(OnlineGameTest, ShowsBothBoardsOfTheMatch) {
    MatchState match{.player_board = small_fleet(), .my_turn = true};
    // Cells are row-major, index y*10+x: 3*10+4 is column 4, row 3, read back below as
    // cell<EnemyBoardCell>(4, 3).
    match.enemy_view.cells[3 * 10 + 4] = EnemyCell::Miss;
    enter(match);
    EXPECT_TRUE(client.test.has_text("Tu Flota"));
    EXPECT_TRUE(client.test.has_text("Flota Enemiga"));
    EXPECT_EQ(client.test.background(cell<PlayerBoardCell>(2, 1)), board_renderer::colors::SHIP);
    EXPECT_EQ(client.test.background(cell<EnemyBoardCell>(4, 3)), board_renderer::colors::MISS);
    // The views follow the match as the server's results change it.
    ASSERT_TRUE(write_match().player_board.receive_shot(1, 1));
    write_match().enemy_view.mark_shot(5, 3, shared::game::ShotResult::hit());
    // A single frame redraws both boards from the edited match.
    client.test.step();
    EXPECT_EQ(client.test.background(cell<PlayerBoardCell>(1, 1)), board_renderer::colors::HIT);
    EXPECT_EQ(client.test.background(cell<EnemyBoardCell>(5, 3)), board_renderer::colors::HIT);
}

TEST_P(OnlineGameTest, TheTurnLineFollowsMyTurn) {
    // Starts out of turn so the first read shows the opponent's line in grey at size 24 before any
    // edit.
    connect_and_enter(false);
    const engine::ecs::Entity turn = client.test.find_one<TurnIndicator>();
    EXPECT_EQ(line_of(turn).value, THEIR_TURN);
    EXPECT_EQ(line_of(turn).color, palette::HINT_GREY);
    EXPECT_EQ(line_of(turn).font_size, 24);
    // True, false, true covers the change in both directions, not only the first.
    for (const bool my_turn : {true, false, true}) {
        SCOPED_TRACE(my_turn);
        write_match().my_turn = my_turn;
        client.test.step();
        EXPECT_EQ(line_of(turn).value, my_turn ? MY_TURN : THEIR_TURN);
        EXPECT_EQ(line_of(turn).color, my_turn ? palette::GREEN : palette::HINT_GREY);
    }
    // The end of the match is not the line's business: it still follows the turn.
    write_match().game_over = true;
    write_match().my_turn = false;
    client.test.step();
    EXPECT_EQ(line_of(turn).value, THEIR_TURN);
}

// The Fire leaves on the press itself; five held frames and the release add nothing.
TEST_P(OnlineGameTest, APressSendsOneFireHoldingAndReleasingSendNoMore) {
    connect_and_enter(true);
    client.test.press_at(centre(7, 2));
    EXPECT_EQ(sent(), fires({{7, 2}}));
    client.test.step(5);
    client.test.release();
    client.test.step();
    EXPECT_TRUE(sent().empty());
    // Nothing is marked until the server answers.
    EXPECT_EQ(client.test.resource<MatchState>()->enemy_view, game_state::EnemyView{});
    // Sending a shot leaves the turn as it was.
    EXPECT_TRUE(client.test.resource<MatchState>()->my_turn);
}

// Nothing locally blocks a shot before its answer: the repeated click on (9,9) sends a second
// Fire.
TEST_P(OnlineGameTest, EveryPressBeforeTheAnswerSendsAFire) {
    connect_and_enter(true);
    click(0, 0);
    click(9, 9);
    click(9, 9);
    EXPECT_EQ(sent(), fires({{0, 0}, {9, 9}, {9, 9}}));
}

// A click out of turn is discarded, not queued: when the turn arrives two frames later nothing
// leaves until a new click.
TEST_P(OnlineGameTest, ClicksOutOfTurnAreDroppedNotKept) {
    connect_and_enter(false);
    click(3, 3);
    EXPECT_TRUE(sent().empty());
    write_match().my_turn = true;
    client.test.step(2);
    EXPECT_TRUE(sent().empty());
    click(3, 4);
    EXPECT_EQ(sent(), fires({{3, 4}}));
}

// Row-0 cells 1, 2 and 3 already hold Miss, Hit and Sunk, so clicks there send nothing. Neither do
// clicks on the own board, including the ship cell (1,1); the untouched (4,0) then fires.
TEST_P(OnlineGameTest, SquaresFiredAtAndTheOwnBoardSendNothing) {
    connect();
    MatchState match{.player_board = small_fleet(), .my_turn = true};
    match.enemy_view.cells[0 * 10 + 1] = EnemyCell::Miss;
    match.enemy_view.cells[0 * 10 + 2] = EnemyCell::Hit;
    match.enemy_view.cells[0 * 10 + 3] = EnemyCell::Sunk;
    enter(match);
    for (const std::uint64_t x : {1U, 2U, 3U}) {
        click(x, 0);
    }
    for (const auto& [x, y] : {std::pair{0U, 0U}, std::pair{1U, 1U}, std::pair{9U, 9U}}) {
        click<PlayerBoardCell>(x, y);
    }
    EXPECT_TRUE(sent().empty());
    click(4, 0);
    EXPECT_EQ(sent(), fires({{4, 0}}));
}

// First game_over blocks the click. After the disconnect the sender is gone, so with game_over
// cleared a click must still send nothing and write no log line.
TEST_P(OnlineGameTest, NothingIsSentAfterTheEndOrWithoutAConnection) {
    connect_and_enter(true);
    write_match().game_over = true;
    client.test.step();
    click(5, 5);
    EXPECT_TRUE(sent().empty());

    client.send(net::DisconnectEvent{});
    client.test.step();
    ASSERT_EQ(client.test.resource<net::NetworkSender>(), nullptr);
    write_match().game_over = false;
    click(5, 6);
    EXPECT_TRUE(LogCapture::instance().lines().empty());
}

// Moving to GameResult must remove the MatchState resource and the screen's entities.
TEST_P(OnlineGameTest, LeavingDropsTheMatch) {
    connect_and_enter(true);
    write_match().game_over = true;
    client.test.world().insert_resource(game_state::GameResult{"Tiempo agotado", false, true});
    client.request(AppState::GameResult);
    client.test.step();
    EXPECT_EQ(client.state(), AppState::GameResult);
    EXPECT_EQ(client.test.resource<MatchState>(), nullptr);
    EXPECT_TRUE(client.test.find_all<EnemyBoardCell>().empty());
    EXPECT_TRUE(client.test.find_all<OpponentInfo>().empty());
}

// The nickname comes from the server unchecked. However it draws, the boards below keep their
// size and place, and shots still go out.
TEST_P(OnlineGameTest, AHostileNicknameLeavesTheBoardsInPlace) {
    // Lengths of 10 000 characters and 1 << 20 = 1 048 576 characters go far past any line width;
    // the others put raw control and direction bytes in the drawn text.
    const std::vector<std::pair<const char*, std::string>> nicknames{
        {"ten thousand characters", std::string(10'000, 'W')},
        {"a mebibyte", std::string(std::size_t{1} << 20U, 'W')},
        {"control characters", std::string("\t\n\r\x01\x1b[2J\x7f") + "fin"},
        {"right-to-left marks", "\u202e\u200f\u05e9\u05dc\u05d5\u05dd\u202c\u061c"},
    };
    connect();
    for (const eui::Size window : {eui::Size{1280, 720}, eui::Size{900, 640}}) {
        SCOPED_TRACE(::testing::Message() << window.width << "x" << window.height);
        // Resizing before entering builds the screen at that size, so each window size gets its
        // own baseline.
        client.test.backend().resize(window);
        // The turn line's rect, then every cell of both boards in find_all order; equality with
        // the baseline means nothing moved or resized.
        const auto layout = [&] {
            std::vector<eui::Rect> rects{client.test.rect_of<TurnIndicator>()};
            for (const engine::ecs::Entity e : client.test.find_all<PlayerBoardCell>()) {
                rects.push_back(client.test.rect(e));
            }
            for (const engine::ecs::Entity e : client.test.find_all<EnemyBoardCell>()) {
                rects.push_back(client.test.rect(e));
            }
            return rects;
        };
        // What is drawn from the turn line down, which the opponent line must leave alone.
        const auto picture_below_opponent = [&] {
            const auto picture = client.test.screenshot();
            EXPECT_TRUE(picture) << picture.error();
            // The buffer is row-major, so skipping top*width pixels starts at the turn line: at
            // width 1280 and top 100 that skips 128 000 pixels.
            const auto top = static_cast<std::size_t>(client.test.rect_of<TurnIndicator>().y);
            // A failed screenshot yields an empty vector, which the ASSERT_FALSE on the baseline
            // catches.
            return picture ? std::vector<eui::Rgba8>(
                                 picture->pixels.begin() +
                                     static_cast<std::ptrdiff_t>(
                                         top * static_cast<std::size_t>(picture->width)),
                                 picture->pixels.end())
                           : std::vector<eui::Rgba8>{};
        };
        // Baseline taken with an ordinary nickname before leaving the screen.
        enter(MatchState{.player_board = small_fleet(), .my_turn = true}, "Rival");
        const std::vector<eui::Rect> plain = layout();
        const std::vector<eui::Rgba8> plain_picture = picture_below_opponent();
        client.request(AppState::MainMenu);
        client.test.step();

        for (const auto& [name, nickname] : nicknames) {
            SCOPED_TRACE(name);
            enter(MatchState{.player_board = small_fleet(), .my_turn = true}, nickname);
            // The nickname is shown whole after "VS ", not cut.
            EXPECT_EQ(line_of(client.test.find_one<OpponentInfo>()).value, "VS " + nickname);
            EXPECT_EQ(layout(), plain);
            ASSERT_FALSE(plain_picture.empty());
            // Compared with == inside EXPECT_TRUE, so a mismatch reports false instead of printing
            // both pixel buffers.
            EXPECT_TRUE(picture_below_opponent() == plain_picture);
            click(8, 1);
            // A shot still goes out with the hostile name drawn above the boards.
            EXPECT_EQ(sent(), fires({{8, 1}}));
            client.request(AppState::MainMenu);
            client.test.step();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, OnlineGameTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::ui::online_game
