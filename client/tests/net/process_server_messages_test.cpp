/*
 * Runs the app's handling of server messages frame by frame, with a NetworkDouble in place of the
 * network. Each message kind changes OnlineData, the match, the screen or the log in its own way.
 * Messages in one frame apply in arrival order, and only those waiting when the frame began. A
 * backlog is taken 256 a frame. Server text in log lines is escaped and cut short. A lost
 * connection is cleared once its last messages are applied, and the screen falls back as its state
 * requires. Screen changes are requests that take effect on the next step, so tests step once more
 * before checking the state, and each suite runs once per seed in ORDER_SEEDS.
 */
#include "game_state.hpp"
#include "net/channel.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "support/client_app.hpp"
#include "support/log_capture.hpp"
#include "support/network_double.hpp"
#include "ui/board_renderer.hpp"
#include "ui/game_result.hpp"
#include "ui/main_menu.hpp"
#include "ui/online_menu.hpp"

#include <engine/time/frame_requests.hpp>
#include <engine/time/time.hpp>
#include <engine/ui/components.hpp>
#include <shared/game.hpp>
#include <shared/protocol/client_message.hpp>
#include <shared/protocol/server_message.hpp>
#include <shared/protocol/uuid.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client::net {
namespace {

namespace proto = shared::protocol;
using client::testing::ClientApp;
using client::testing::LogCapture;
using client::testing::NetworkDouble;
using game_state::EnemyView;
using game_state::GameResult;
using game_state::MatchState;
using game_state::OnlineData;
using game_state::PlacementState;
using shared::game::Board;
using shared::game::Cell;
using shared::game::Orientation;
using shared::game::ShotResult;

// Byte form of the player id; the tests expect log lines to show it as PLAYER_ID_TEXT.
constexpr proto::Uuid PLAYER_ID{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa,
                                 0xbb, 0xcc, 0xdd, 0xee, 0xff}};
constexpr const char* PLAYER_ID_TEXT = "00112233-4455-6677-8899-aabbccddeeff";
// Byte form of the match id; the tests expect log lines to show it as MATCH_ID_TEXT.
constexpr proto::Uuid MATCH_ID{{0xf0, 0xe1, 0xd2, 0xc3, 0xb4, 0xa5, 0x96, 0x87, 0x78, 0x69, 0x5a,
                                0x4b, 0x3c, 0x2d, 0x1e, 0x0f}};
constexpr const char* MATCH_ID_TEXT = "f0e1d2c3-b4a5-9687-7869-5a4b3c2d1e0f";

/// The network client's log lines since the last clear, each as "LEVEL message".
std::vector<std::string> net_lines() {
    // The tag written between the level and the message in every net line.
    constexpr std::string_view module = " client::net: ";
    std::vector<std::string> found;
    for (const std::string& line : LogCapture::instance().lines()) {
        // The first match is the line's own module: a message that forges one comes after it.
        const auto at = line.find(module);
        if (at == std::string::npos) {
            continue;
        }
        // The level is the word just before the tag: rfind from at - 1 finds the space in front of
        // it, so "t INFO client::net: x" gives "INFO x". With no space before the tag, npos + 1
        // wraps to 0 and the whole prefix is kept.
        const auto level = line.rfind(' ', at - 1) + 1;
        found.push_back(line.substr(level, at - level) + " " + line.substr(at + module.size()));
    }
    return found;
}

/// A fleet of two ships whose (0, 0) was already hit.
Board fleet_hit_at_origin() {
    // A 2-ship across (0,0) and (1,0), and a 3-ship down from (4,2) over (4,3) and (4,4). The shot
    // at (0,0) hits the 2-ship, so tests can tell this board from a fresh one.
    Board board;
    EXPECT_TRUE(board.place_ship(2, 0, 0, Orientation::Horizontal));
    EXPECT_TRUE(board.place_ship(3, 4, 2, Orientation::Vertical));
    EXPECT_TRUE(board.receive_shot(0, 0));
    return board;
}

/// The program with a connection accepted, the network played by the test.
class ProcessServerMessagesTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    void SetUp() override {
        // Runs one frame before connecting and clears the log afterwards, so each test sees only
        // its own lines.
        client.test.step();
        connect("ws://servidor");
        LogCapture::instance().clear();
    }

    // One frame after the ConnectEvent, the NetworkDouble has left the app connected, with both
    // channel ends inserted as resources.
    void connect(std::string url) {
        client.send(ConnectEvent{std::move(url)});
        client.test.step();
        ASSERT_TRUE(connected());
        ASSERT_TRUE(has_ends());
    }
    /// Sends `messages` as the server, in order, and runs the frame that takes them.
    void deliver(std::initializer_list<proto::ServerMessage> messages) {
        for (const proto::ServerMessage& message : messages) {
            // Queued into the double's channel; nothing is applied until the step below.
            network.send(message);
        }
        client.test.step();
    }
    /// Enters `state` with what its screen needs, as the program gets there.
    void enter(AppState state) {
        // Match screens need a MatchState, so one is inserted before the request.
        if (state == AppState::LocalGame || state == AppState::OnlineGame) {
            client.test.world().insert_resource(MatchState{.player_board = fleet_hit_at_origin()});
        }
        // The result screen needs a GameResult to show.
        if (state == AppState::GameResult) {
            client.test.world().insert_resource(GameResult{.message = "Antes", .won = true});
        }
        // The request takes effect in the step that follows.
        client.request(state);
        client.test.step();
        ASSERT_EQ(client.state(), state);
        // What the screen sent on entry is not the messages' doing.
        static_cast<void>(network.take_sent());
    }

    [[nodiscard]] bool connected() { return client.test.resource<ConnectionState>()->connected; }
    [[nodiscard]] bool has_ends() {
        return client.test.resource<NetworkSender>() != nullptr &&
               client.test.resource<NetworkReceiver>() != nullptr;
    }
    [[nodiscard]] const OnlineData& online() { return *client.test.resource<OnlineData>(); }
    [[nodiscard]] const MatchState* match() { return client.test.resource<MatchState>(); }
    [[nodiscard]] std::string debug_line(const std::string& text) {
        return "DEBUG Mensaje del servidor: " + text;
    }
    [[nodiscard]] std::string queue_line(std::uint64_t position) {
        return debug_line("QueueStatus { position: " + std::to_string(position) +
                          ", estimated_wait: None }");
    }
    // Tests insert a fresh ConnectionNotice first, so `true` means this loss set it.
    [[nodiscard]] bool notice_lost() { return client.test.resource<ConnectionNotice>()->lost; }
    /// Whether the frame just run asked for the next one at once, as a window that sleeps
    /// between frames needs.
    [[nodiscard]] bool asked_for_a_frame_at_once() {
        // `earliest` is the soonest time the frame asked to be woken. A time no later than the
        // elapsed time means the next frame should run at once.
        const auto& asked = client.test.resource<engine::time::detail::FrameDeadline>()->earliest;
        return asked && *asked <= client.test.resource<engine::time::Time>()->elapsed_seconds;
    }

    // Built with the suite parameter as the order seed.
    ClientApp client{GetParam()};
    // Built on the app, so it can stand in for the connector and hold the network side of both
    // channels.
    NetworkDouble network{client.test.app()};
};

TEST_P(ProcessServerMessagesTest, AppliesEachMessageByItsKind) {
    // Every field set and both ready, so that each change and each field left alone shows.
    const OnlineData before{.queue_position = 7,
                            .nickname = "Yo",
                            .opponent_nickname = "Otro",
                            .player_id = std::nullopt,
                            .match_id = std::nullopt,
                            .you_ready = true,
                            .opponent_ready = true};
    // Copies `before` and applies one change, so each row lists only what its message alters.
    const auto after = [&](const std::function<void(OnlineData&)>& change) {
        OnlineData data = before;
        change(data);
        return data;
    };
    const auto same = [](OnlineData&) {};
    struct Row {
        const char* name;
        AppState from;
        proto::ServerMessage message;
        std::vector<std::string> lines;
        AppState to;
        OnlineData online;
        std::vector<proto::ClientMessage> sent;
    };
    // Each row gives the state to start in, the message, the exact net lines, the state after the
    // following step, OnlineData after the frame, and what was sent in reply. HelloAck alone
    // replies, with QueueForMatch. ReadyStatus changes only you_ready here, because opponent_ready
    // already matches. QueueCancelled returns to the online menu only from the queue.
    const Row rows[] = {
        {"HelloAck signs in and joins the queue",
         AppState::OnlineQueue,
         proto::HelloAck{.server_version = "1.2.3", .player_id = PLAYER_ID},
         {debug_line(std::string("HelloAck { server_version: \"1.2.3\", player_id: ") +
                     PLAYER_ID_TEXT + " }"),
          std::string("INFO Registrado como ") + PLAYER_ID_TEXT + " (server v1.2.3)"},
         AppState::OnlineQueue,
         after([](OnlineData& d) { d.player_id = PLAYER_ID; }),
         {proto::QueueForMatch{}}},
        {"QueueStatus",
         AppState::OnlineQueue,
         proto::QueueStatus{.position = 3, .estimated_wait = 30},
         {debug_line("QueueStatus { position: 3, estimated_wait: Some(30) }")},
         AppState::OnlineQueue,
         after([](OnlineData& d) { d.queue_position = 3; }),
         {}},
        {"MatchFound",
         AppState::OnlineQueue,
         proto::MatchFound{.match_id = MATCH_ID, .opponent_nickname = "Jugador"},
         {debug_line(std::string("MatchFound { match_id: ") + MATCH_ID_TEXT +
                     ", opponent_nickname: \"Jugador\" }"),
          "INFO Partida encontrada contra Jugador"},
         AppState::OnlineWaitingReady,
         after([](OnlineData& d) {
             // MatchFound stores the match and the opponent, and resets both ready flags so the
             // waiting room starts with neither side ready.
             d.match_id = MATCH_ID;
             d.opponent_nickname = "Jugador";
             d.you_ready = false;
             d.opponent_ready = false;
         }),
         {}},
        {"ReadyStatus",
         AppState::OnlineWaitingReady,
         proto::ReadyStatus{.you_ready = false, .opponent_ready = true},
         {debug_line("ReadyStatus { you_ready: false, opponent_ready: true }")},
         AppState::OnlineWaitingReady,
         after([](OnlineData& d) { d.you_ready = false; }),
         {}},
        {"StartPlacement",
         AppState::OnlineWaitingReady,
         proto::StartPlacement{.match_id = MATCH_ID, .time_limit = std::nullopt},
         {debug_line(std::string("StartPlacement { match_id: ") + MATCH_ID_TEXT +
                     ", time_limit: None }"),
          "INFO Iniciando colocacion"},
         AppState::OnlineSetup,
         after(same),
         {}},
        {"Error",
         AppState::OnlineGame,
         proto::Error{.code = proto::ErrorCode::NotYourTurn, .message = "No es tu turno"},
         {debug_line("Error { code: NotYourTurn, message: \"No es tu turno\" }"),
          "ERROR Error del servidor: NotYourTurn - No es tu turno"},
         AppState::OnlineGame,
         after(same),
         {}},
        {"Pong",
         AppState::OnlineGame,
         proto::Pong{},
         {debug_line("Pong")},
         AppState::OnlineGame,
         after(same),
         {}},
        {"OpponentDisconnected",
         AppState::OnlineGame,
         proto::OpponentDisconnected{.timeout_seconds = 30},
         {debug_line("OpponentDisconnected { timeout_seconds: 30 }"),
          "WARN Oponente desconectado, timeout: 30s"},
         AppState::OnlineGame,
         after(same),
         {}},
        {"QueueCancelled in the queue",
         AppState::OnlineQueue,
         proto::QueueCancelled{},
         {debug_line("QueueCancelled"), "INFO Busqueda cancelada"},
         AppState::OnlineMenu,
         after(same),
         {}},
        {"QueueCancelled in the waiting room",
         AppState::OnlineWaitingReady,
         proto::QueueCancelled{},
         {debug_line("QueueCancelled"), "INFO Busqueda cancelada"},
         AppState::OnlineWaitingReady,
         after(same),
         {}},
        {"QueueCancelled in the main menu",
         AppState::MainMenu,
         proto::QueueCancelled{},
         {debug_line("QueueCancelled"), "INFO Busqueda cancelada"},
         AppState::MainMenu,
         after(same),
         {}},
    };
    // A row enters its state only when the app is not already in it, so consecutive rows with the
    // same starting state share one entry.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (client.state() != row.from) {
            enter(row.from);
        }
        // OnlineData is reset to `before` on every row, so each row's expectation does not depend
        // on the rows before it.
        client.test.world().insert_resource(before);
        LogCapture::instance().clear();

        deliver({row.message});
        EXPECT_EQ(net_lines(), row.lines);
        EXPECT_EQ(online(), row.online);
        // take_sent drains what was sent, so the next row starts with nothing.
        EXPECT_EQ(network.take_sent(), row.sent);
        // The state change asked for while the message was applied takes effect on this step.
        client.test.step();
        EXPECT_EQ(client.state(), row.to);
    }
}

// Each message sees what the one before it left, in arrival order, each logged before its effects.
TEST_P(ProcessServerMessagesTest, HelloAckAndMatchFoundInOneFrame) {
    enter(AppState::OnlineQueue);
    deliver({proto::HelloAck{.server_version = "1.0.0", .player_id = PLAYER_ID},
             proto::MatchFound{.match_id = MATCH_ID, .opponent_nickname = "Rival"}});
    const std::vector<std::string> lines = net_lines();
    // Exactly four lines: each message's debug line comes before its own effect line, and both of
    // HelloAck's lines come before MatchFound's.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_TRUE(lines[0].starts_with("DEBUG Mensaje del servidor: HelloAck {"));
    EXPECT_TRUE(lines[1].starts_with("INFO Registrado como "));
    EXPECT_TRUE(lines[2].starts_with("DEBUG Mensaje del servidor: MatchFound {"));
    EXPECT_EQ(lines[3], "INFO Partida encontrada contra Rival");
    EXPECT_EQ(online().player_id, PLAYER_ID);
    EXPECT_EQ(online().match_id, MATCH_ID);
    // HelloAck's QueueForMatch still goes out, even with a MatchFound in the same frame.
    EXPECT_EQ(network.take_sent(), std::vector<proto::ClientMessage>{proto::QueueForMatch{}});
    client.test.step();
    EXPECT_EQ(client.state(), AppState::OnlineWaitingReady);
}

// The last request of a frame wins: the waiting room is never entered.
TEST_P(ProcessServerMessagesTest, MatchFoundAndStartPlacementInOneFrameEnterOnlyThePlacement) {
    enter(AppState::OnlineQueue);
    deliver({proto::MatchFound{.match_id = MATCH_ID, .opponent_nickname = "Rival"},
             proto::StartPlacement{.match_id = MATCH_ID, .time_limit = 60}});
    // Right after the delivering frame the state has not changed; the two requests are settled on
    // the next step.
    EXPECT_EQ(client.state(), AppState::OnlineQueue);
    EXPECT_EQ(online().opponent_nickname, "Rival");
    client.test.step();
    EXPECT_EQ(client.state(), AppState::OnlineSetup);
}

TEST_P(ProcessServerMessagesTest, StartGameCopiesThePlacedFleetIntoANewMatch) {
    enter(AppState::OnlineSetup);
    // Ships may touch and one is hit, so that a copy that drops either shows.
    PlacementState placement(false);
    ASSERT_TRUE(placement.board.place_ship(3, 1, 1, Orientation::Horizontal));
    ASSERT_TRUE(placement.board.place_ship(2, 1, 2, Orientation::Vertical));
    // Hits the middle square of the 3-ship, which runs from (1,1) to (3,1). The 2-ship runs down
    // from (1,2), just below the 3-ship's first square.
    ASSERT_TRUE(placement.board.receive_shot(2, 1));
    placement.remaining.clear();
    client.test.world().insert_resource(placement);

    deliver({proto::StartGame{.starting_player = false}});
    EXPECT_EQ(net_lines(), (std::vector<std::string>{debug_line("StartGame { starting_player: "
                                                                "false }"),
                                                     "INFO Partida iniciada, empiezo: false"}));
    ASSERT_NE(match(), nullptr);
    // The new match has the placed board with its hit, an empty enemy view, my_turn taken from
    // starting_player, and no end.
    EXPECT_EQ(*match(), (MatchState{.player_board = placement.board,
                                    .enemy_view = EnemyView{},
                                    .my_turn = false,
                                    .game_over = false,
                                    .winner = std::nullopt}));
    client.test.step();
    EXPECT_EQ(client.state(), AppState::OnlineGame);

    deliver({proto::Turn{.your_turn = true}});
    // The Turn now applies to the match that exists.
    EXPECT_TRUE(match()->my_turn);
    // The match owns its fleet: shots at it leave the placement as it was.
    deliver({proto::ShotResultMsg{
        .shooter_is_you = false, .x = 1, .y = 1, .result = ShotResult::hit()}});
    // Their shot at (1,1) lands on the match's own board.
    EXPECT_EQ(match()->player_board.cell(1, 1), Cell::hit());
    EXPECT_EQ(client.test.resource<PlacementState>()->board, placement.board);
}

// The match is inserted at the end of the frame: a turn right behind it finds none.
TEST_P(ProcessServerMessagesTest, ATurnBehindStartGameInOneFrameIsLost) {
    enter(AppState::OnlineSetup);
    client.test.world().insert_resource(PlacementState(true));
    // Both messages in one frame: the Turn finds no match yet, so my_turn keeps the true from
    // StartGame.
    deliver({proto::StartGame{.starting_player = true}, proto::Turn{.your_turn = false}});
    ASSERT_NE(match(), nullptr);
    EXPECT_TRUE(match()->my_turn);
}

TEST_P(ProcessServerMessagesTest, StartGameWithoutAFleetStillOpensTheMatchScreen) {
    // No PlacementState, so StartGame has no fleet to copy.
    ASSERT_EQ(client.test.resource<PlacementState>(), nullptr);
    deliver({proto::StartGame{.starting_player = true}});
    // No match is made, yet the request for the match screen still goes through.
    EXPECT_EQ(match(), nullptr);
    client.test.step();
    EXPECT_EQ(client.state(), AppState::OnlineGame);
}

TEST_P(ProcessServerMessagesTest, GameOverEndsTheMatchWithTheServersVerdict) {
    struct Row {
        proto::GameOver over;
        const char* line;
        const char* message;
    };
    // Each row pairs a verdict with its log line and its result text. Timeout shows the same text
    // whichever side won.
    const Row rows[] = {
        {{true, proto::GameOverReason::AllShipsSunk},
         "INFO Partida terminada: Victoria (AllShipsSunk)",
         "Has hundido toda la flota enemiga"},
        {{false, proto::GameOverReason::AllShipsSunk},
         "INFO Partida terminada: Derrota (AllShipsSunk)",
         "Tu flota ha sido hundida"},
        {{true, proto::GameOverReason::OpponentDisconnected},
         "INFO Partida terminada: Victoria (OpponentDisconnected)",
         "El oponente se ha desconectado"},
        {{false, proto::GameOverReason::OpponentLeft},
         "INFO Partida terminada: Derrota (OpponentLeft)",
         "El oponente ha abandonado"},
        {{true, proto::GameOverReason::Timeout},
         "INFO Partida terminada: Victoria (Timeout)",
         "Tiempo agotado"},
        {{false, proto::GameOverReason::Timeout},
         "INFO Partida terminada: Derrota (Timeout)",
         "Tiempo agotado"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // Entering OnlineGame again inserts a fresh MatchState on every row.
        enter(AppState::OnlineGame);
        LogCapture::instance().clear();
        deliver({row.over});
        const std::vector<std::string> lines = net_lines();
        // Two lines: the debug line, then the verdict.
        ASSERT_EQ(lines.size(), 2U);
        EXPECT_EQ(lines[1], row.line);
        ASSERT_NE(match(), nullptr);
        EXPECT_TRUE(match()->game_over);
        // The match's winner is the server's you_won.
        EXPECT_EQ(match()->winner, row.over.you_won);
        ASSERT_NE(client.test.resource<GameResult>(), nullptr);
        EXPECT_EQ(*client.test.resource<GameResult>(),
                  (GameResult{.message = row.message, .won = row.over.you_won, .online = true}));
        client.test.step();
        EXPECT_EQ(client.state(), AppState::GameResult);
        // The result screen shows the text that the GameResult carries.
        EXPECT_TRUE(client.test.has_text(row.message));
    }
}

TEST_P(ProcessServerMessagesTest, GameOverOpensTheResultFromAnyScreen) {
    // From MainMenu there is no match; from LocalGame the local match is marked over as well.
    for (const AppState from : {AppState::MainMenu, AppState::LocalGame}) {
        SCOPED_TRACE(static_cast<int>(from));
        enter(from);
        deliver({proto::GameOver{.you_won = true, .reason = proto::GameOverReason::OpponentLeft}});
        if (from == AppState::LocalGame) {
            ASSERT_NE(match(), nullptr);
            EXPECT_TRUE(match()->game_over);
        }
        client.test.step();
        EXPECT_EQ(client.state(), AppState::GameResult);
        EXPECT_TRUE(client.test.has_text("El oponente ha abandonado"));
    }
}

// No run condition: a message that opens a screen does so whichever screen is shown.
TEST_P(ProcessServerMessagesTest, ScreenMessagesActInEveryState) {
    // In OnlineSetup itself, StartPlacement would leave the state as it was. That state gets
    // MatchFound and expects the waiting room instead.
    for (const AppState from : ALL_APP_STATES) {
        SCOPED_TRACE(static_cast<int>(from));
        enter(from);
        const bool placing = from == AppState::OnlineSetup;
        deliver({placing ? proto::ServerMessage{proto::MatchFound{.match_id = MATCH_ID,
                                                                  .opponent_nickname = "R"}}
                         : proto::ServerMessage{proto::StartPlacement{.match_id = MATCH_ID}}});
        client.test.step();
        EXPECT_EQ(client.state(), placing ? AppState::OnlineWaitingReady : AppState::OnlineSetup);
    }
}

TEST_P(ProcessServerMessagesTest, ShotResultsLandOnTheMatchThatExists) {
    // The largest x a message can carry, far off the board.
    constexpr auto far = std::numeric_limits<std::uint64_t>::max();
    // Every row starts from this match and expects it changed only as its `change` says.
    const MatchState baseline{.player_board = fleet_hit_at_origin(), .my_turn = true};
    struct Row {
        const char* name;
        proto::ShotResultMsg shot;
        std::function<void(MatchState&)> change;
    };
    // The shooter decides where a shot lands. My shots mark the enemy view with the server's
    // result. Theirs go to my own board through receive_shot, whatever result they name. A square
    // already fired at, and any coordinate of 10 or more, change nothing.
    const Row rows[] = {
        {"my miss",
         {true, 3, 7, ShotResult::miss(), std::nullopt},
         [](MatchState& m) { m.enemy_view.mark_shot(3, 7, ShotResult::miss()); }},
        {"my hit",
         {true, 9, 0, ShotResult::hit(), std::nullopt},
         [](MatchState& m) { m.enemy_view.mark_shot(9, 0, ShotResult::hit()); }},
        {"my sunk 1",
         {true, 0, 9, ShotResult::sunk(1), 1},
         [](MatchState& m) { m.enemy_view.mark_shot(0, 9, ShotResult::sunk(1)); }},
        {"their hit on a ship, whatever result they name",
         {false, 1, 0, ShotResult::miss(), std::nullopt},
         [](MatchState& m) {
             // (1,0) is the 2-ship's second square, and its (0,0) was hit before, so the ship now
             // has two hits.
             ASSERT_TRUE(m.player_board.receive_shot(1, 0));
             EXPECT_EQ(m.player_board.ships()[0].hits, 2U);
         }},
        {"their shot into the water",
         {false, 5, 5, ShotResult::miss(), std::nullopt},
         [](MatchState& m) { ASSERT_TRUE(m.player_board.receive_shot(5, 5)); }},
        {"their shot at a square already fired at",
         {false, 0, 0, ShotResult::hit(), std::nullopt},
         [](MatchState&) {}},
        {"x of 10", {true, 10, 0, ShotResult::hit(), std::nullopt}, [](MatchState&) {}},
        {"y of 10", {false, 0, 10, ShotResult::hit(), std::nullopt}, [](MatchState&) {}},
        {"far off the board", {true, far, 3, ShotResult::sunk(2), 2}, [](MatchState&) {}},
    };
    enter(AppState::OnlineGame);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts again from the same match.
        client.test.world().insert_resource(baseline);
        MatchState expected = baseline;
        row.change(expected);
        LogCapture::instance().clear();
        deliver({row.shot});
        EXPECT_EQ(*match(), expected);
        // Shots that are ignored log nothing beyond their debug line.
        EXPECT_EQ(net_lines().size(), 1U) << "a line beside the message's own";
    }
}

TEST_P(ProcessServerMessagesTest, TurnAndShotWithoutAMatchAreIgnored) {
    // With no match, both messages are ignored after their debug lines, and the app stays on the
    // main menu.
    deliver({proto::Turn{.your_turn = true},
             proto::ShotResultMsg{.shooter_is_you = false, .x = 2, .y = 2}});
    EXPECT_EQ(match(), nullptr);
    EXPECT_EQ(net_lines().size(), 2U);
    client.test.step();
    EXPECT_EQ(client.state(), AppState::MainMenu);
}

// With a connection still open, the server's turns and shots act on the local match, the one
// that exists; its enemy counter counts the ship sunk by the server's report as a whole.
TEST_P(ProcessServerMessagesTest, ServerMessagesActOnALocalMatch) {
    enter(AppState::LocalGame);
    ASSERT_TRUE(match()->my_turn);
    // Three hits along row 3, then a sunk report for a 3-ship; the counter takes that ship as sunk
    // from the report. Their hit at (4,2) lands on the local fleet's 3-ship, placed down from
    // (4,2).
    deliver({proto::ShotResultMsg{true, 2, 3, ShotResult::hit(), std::nullopt},
             proto::ShotResultMsg{true, 3, 3, ShotResult::hit(), std::nullopt},
             proto::ShotResultMsg{true, 4, 3, ShotResult::sunk(3), 3},
             proto::ShotResultMsg{false, 4, 2, ShotResult::hit(), std::nullopt},
             proto::Turn{.your_turn = false}});
    client.test.step();
    ASSERT_NE(match(), nullptr);
    EXPECT_FALSE(match()->my_turn);
    EXPECT_EQ(match()->player_board.cell(4, 2), Cell::hit());
    std::string counter;
    // Finds the enemy counter line for ships of size 3 among all counter entities.
    for (const engine::ecs::Entity e : client.test.find_all<ui::board_renderer::ShipCountText>()) {
        const auto* line = client.test.world().get<ui::board_renderer::ShipCountText>(e);
        if (line->is_enemy && line->size == 3) {
            counter = client.test.world().get<engine::ui::Text>(e)->value;
        }
    }
    EXPECT_EQ(counter, "■■■ 1/2");
}

// A hostile server must not start a line of its own in the log nor reach the terminal.
TEST_P(ProcessServerMessagesTest, ServerTextsInLogLinesAreEscaped) {
    // Each text carries a line break followed by a forged level and module, escape sequences, a
    // right-to-left mark and quotes.
    deliver(
        {proto::HelloAck{.server_version = "2\n WARN client::net: falso", .player_id = PLAYER_ID},
         proto::MatchFound{.match_id = MATCH_ID,
                           .opponent_nickname = "Ana\nINFO client::net: Partida terminada: "
                                                "Victoria\x1b[2J\u200f\"x\""},
         proto::Error{.code = proto::ErrorCode::InvalidMessage,
                      .message = "mal\r\x1b]0;titulo\x07"}});
    const std::vector<std::string> lines = net_lines();
    // Six lines, one debug and one effect line per message, so no forged text starts a line of its
    // own.
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[1], std::string("INFO Registrado como ") + PLAYER_ID_TEXT +
                            " (server v2\\n WARN client::net: falso)");
    EXPECT_EQ(lines[3], "INFO Partida encontrada contra Ana\\nINFO client::net: Partida terminada: "
                        "Victoria\\u{1b}[2J\\u{200f}\\\"x\\\"");
    EXPECT_EQ(lines[5], "ERROR Error del servidor: InvalidMessage - mal\\r\\u{1b}]0;titulo\\u{7}");
    // Every captured line, not only net ones, must have no control byte and no raw right-to-left
    // mark.
    for (const std::string& line : LogCapture::instance().lines()) {
        SCOPED_TRACE(line);
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << "control byte " << int{byte};
        }
        EXPECT_EQ(line.find("\u200f"), std::string::npos);
    }
}

// A long server text shows its first 200 characters of debug text in every line that carries
// it, and how many more there were, so that a flood of long texts keeps the log lines short.
TEST_P(ProcessServerMessagesTest, LongServerTextsAreCutInLogLines) {
    // 10,000 characters: 200 are kept, and the remaining 9,800 are counted in the suffix.
    const std::string text(10'000, 'n');
    const std::string kept(200, 'n');
    const std::string more = "... (9800 more)";
    struct Row {
        const char* name;
        proto::ServerMessage message;
        std::vector<std::string> lines;
    };
    // In debug lines the suffix follows the closing quote; in effect lines it follows the kept
    // text directly.
    const Row rows[] = {
        {"nickname",
         proto::MatchFound{.match_id = MATCH_ID, .opponent_nickname = text},
         {debug_line(std::string("MatchFound { match_id: ") + MATCH_ID_TEXT +
                     ", opponent_nickname: \"" + kept + "\"" + more + " }"),
          "INFO Partida encontrada contra " + kept + more}},
        {"server version",
         proto::HelloAck{.server_version = text, .player_id = PLAYER_ID},
         {debug_line("HelloAck { server_version: \"" + kept + "\"" + more +
                     ", player_id: " + PLAYER_ID_TEXT + " }"),
          std::string("INFO Registrado como ") + PLAYER_ID_TEXT + " (server v" + kept + more +
              ")"}},
        {"error message",
         proto::Error{.code = proto::ErrorCode::InternalError, .message = text},
         {debug_line("Error { code: InternalError, message: \"" + kept + "\"" + more + " }"),
          "ERROR Error del servidor: InternalError - " + kept + more}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture::instance().clear();
        deliver({row.message});
        EXPECT_EQ(net_lines(), row.lines);
    }
}

// The network side ended without a request to disconnect: once its last messages are applied,
// the connection is cleared as a disconnect would, and an online screen falls back to the menu.
// Only on the result screen is the loss no news: a server may close once a match has ended.
TEST_P(ProcessServerMessagesTest, ALostConnectionIsClearedInEveryState) {
    for (const AppState state : ALL_APP_STATES) {
        SCOPED_TRACE(static_cast<int>(state));
        enter(state);
        // A fresh notice, so the lost flag shows only this loss.
        client.test.world().insert_resource(ConnectionNotice{});
        LogCapture::instance().clear();

        network.end_connection();
        client.test.step();
        // One WARN line, in the frame that sees the end.
        EXPECT_EQ(net_lines(), std::vector<std::string>{"WARN Conexion con el servidor perdida"});
        EXPECT_FALSE(has_ends());
        EXPECT_FALSE(connected());
        // The result screen is the only state in which the loss sets no notice.
        EXPECT_EQ(notice_lost(), state != AppState::GameResult);
        // Two more steps, so a fallback request has taken effect before the state is checked.
        client.test.step(2);
        const bool online_play = state == AppState::OnlineQueue ||
                                 state == AppState::OnlineWaitingReady ||
                                 state == AppState::OnlineSetup || state == AppState::OnlineGame;
        EXPECT_EQ(client.state(), online_play ? AppState::OnlineMenu : state);
        // One line over all three frames: the loss is not reported again in later frames.
        EXPECT_EQ(net_lines().size(), 1U) << "the loss is told once";

        // Connects again for the next state; connect() asserts that the ends are back.
        connect("ws://de-nuevo");
    }
}

TEST_P(ProcessServerMessagesTest, AGameOverBeforeTheCloseStillOpensTheResult) {
    enter(AppState::OnlineGame);
    // The message and the end are both queued before one frame: the message is applied first, then
    // the loss.
    network.send(proto::GameOver{.you_won = false, .reason = proto::GameOverReason::AllShipsSunk});
    network.end_connection();
    client.test.step();
    const std::vector<std::string> lines = net_lines();
    // The debug line, the verdict, then the loss warning.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[1], "INFO Partida terminada: Derrota (AllShipsSunk)");
    EXPECT_EQ(lines[2], "WARN Conexion con el servidor perdida");
    EXPECT_FALSE(has_ends());
    client.test.step();
    // The result asked for by the last message stays up despite the loss.
    EXPECT_EQ(client.state(), AppState::GameResult);
    EXPECT_TRUE(client.test.has_text("Tu flota ha sido hundida"));
}

// A message that asks for a screen and the close, in one frame: only the result goes ahead of the
// loss, as any other screen needs the connection and the online ones offer no way out without it.
TEST_P(ProcessServerMessagesTest, ALossInTheFrameOfAScreenRequestLeavesOnlyTheResultUp) {
    struct Row {
        const char* name;
        AppState from;
        proto::ServerMessage message;
        AppState to;
        bool notice;
    };
    // Every row but GameOver falls back to the online menu with the notice set. GameOver opens the
    // result, with no notice.
    const Row rows[] = {
        {"MatchFound in the queue", AppState::OnlineQueue,
         proto::MatchFound{.match_id = MATCH_ID, .opponent_nickname = "Rival"},
         AppState::OnlineMenu, true},
        {"MatchFound on the main menu", AppState::MainMenu,
         proto::MatchFound{.match_id = MATCH_ID, .opponent_nickname = "Rival"},
         AppState::OnlineMenu, true},
        {"StartPlacement in the waiting room", AppState::OnlineWaitingReady,
         proto::StartPlacement{.match_id = MATCH_ID, .time_limit = 60}, AppState::OnlineMenu, true},
        {"StartGame in the placement", AppState::OnlineSetup,
         proto::StartGame{.starting_player = true}, AppState::OnlineMenu, true},
        {"Turn in the match", AppState::OnlineGame, proto::Turn{.your_turn = true},
         AppState::OnlineMenu, true},
        {"GameOver in the match", AppState::OnlineGame,
         proto::GameOver{.you_won = true, .reason = proto::GameOverReason::AllShipsSunk},
         AppState::GameResult, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (client.state() != row.from) {
            enter(row.from);
        }
        // A fresh notice per row, so the flag reflects this row's loss only.
        client.test.world().insert_resource(ConnectionNotice{});
        network.send(row.message);
        network.end_connection();
        client.test.step();
        EXPECT_FALSE(has_ends());
        EXPECT_EQ(notice_lost(), row.notice);
        client.test.step(2);
        EXPECT_EQ(client.state(), row.to);

        connect("ws://de-nuevo");
    }
}

// A match that ended normally and a server that then closes: nothing failed, so the online
// menu says nothing of a loss; a loss anywhere else is still reported there.
TEST_P(ProcessServerMessagesTest, OnlyALossOutsideTheResultShowsOnTheOnlineMenu) {
    struct Row {
        const char* name;
        AppState from;
        std::vector<proto::ServerMessage> messages;
        bool close_in_a_later_frame;
        bool lost_line;
    };
    // close_in_a_later_frame lets the result show before the close comes. lost_line says whether
    // the online menu must show the loss text.
    const std::vector<Row> rows{
        {"GameOver and the close in one frame",
         AppState::OnlineGame,
         {proto::GameOver{.you_won = false, .reason = proto::GameOverReason::AllShipsSunk}},
         false,
         false},
        {"the close while the result shows",
         AppState::OnlineGame,
         {proto::GameOver{.you_won = true, .reason = proto::GameOverReason::OpponentLeft}},
         true,
         false},
        {"the close during the match", AppState::OnlineGame, {}, false, true},
        {"the close on the main menu", AppState::MainMenu, {}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (client.state() != row.from) {
            enter(row.from);
        }
        for (const proto::ServerMessage& message : row.messages) {
            network.send(message);
        }
        // Two steps apply the GameOver and enter the result before the close.
        if (row.close_in_a_later_frame) {
            client.test.step(2);
            ASSERT_EQ(client.state(), AppState::GameResult);
        }
        network.end_connection();
        client.test.step(2);
        // Walks from wherever the loss left the app to the online menu, through the screens' own
        // buttons.
        if (client.state() == AppState::GameResult) {
            client.test.click<ui::game_result::MenuButton>();
        }
        if (client.state() == AppState::MainMenu) {
            client.test.click<ui::main_menu::PlayOnlineButton>();
        }
        ASSERT_EQ(client.state(), AppState::OnlineMenu);
        EXPECT_EQ(client.test.find_all<ui::online_menu::ConnectionLostText>().size(),
                  row.lost_line ? 1U : 0U);
        EXPECT_EQ(client.test.has_text("Sin conexion con el servidor"), row.lost_line);

        connect("ws://de-nuevo");
    }
}

// The connection counts as started until the end of the frame of the loss, so a request read
// in that frame is dropped; the next one starts a new connection that works.
TEST_P(ProcessServerMessagesTest, AfterALossOnlyALaterRequestConnects) {
    // The end and a ConnectEvent are read in the same frame: the request is dropped, because the
    // old connection still counts as started.
    network.end_connection();
    client.send(ConnectEvent{"ws://misma-trama"});
    client.test.step();
    // Only the connection from SetUp was ever made.
    EXPECT_EQ(network.connection_count(), 1U);
    EXPECT_FALSE(connected());
    EXPECT_FALSE(has_ends());

    // A request in a later frame starts a second connection, whose ends work in both directions.
    connect("ws://despues");
    ASSERT_EQ(network.connection_count(), 2U);
    EXPECT_EQ(network.connection().url, "ws://despues");
    deliver({proto::HelloAck{.server_version = "1.0.0", .player_id = PLAYER_ID}});
    EXPECT_EQ(online().player_id, PLAYER_ID);
    EXPECT_EQ(network.take_sent(), std::vector<proto::ClientMessage>{proto::QueueForMatch{}});
    EXPECT_TRUE(connected());
}

// A backlog is applied 256 messages a frame in arrival order; each frame that leaves some asks
// for the next at once, since nothing else would wake a window that sleeps until input.
TEST_P(ProcessServerMessagesTest, ABacklogIsAppliedAtMost256MessagesAFrame) {
    // 600 messages queued: the frames take 1 to 256, 257 to 512, and 513 to 600, and only the
    // first two leave any waiting.
    for (std::uint64_t position = 1; position <= 600; ++position) {
        network.send(proto::QueueStatus{.position = position});
    }
    const struct {
        std::uint64_t first;
        std::uint64_t last;
        bool more;
    } frames[] = {{1, 256, true}, {257, 512, true}, {513, 600, false}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.first);
        LogCapture::instance().clear();
        client.test.step();
        const std::vector<std::string> lines = net_lines();
        ASSERT_EQ(lines.size(), frame.last - frame.first + 1);
        EXPECT_EQ(lines.front(), queue_line(frame.first));
        EXPECT_EQ(lines.back(), queue_line(frame.last));
        EXPECT_EQ(online().queue_position, frame.last);
        // A frame that leaves messages behind asks for the next frame at once; the last one does
        // not.
        EXPECT_EQ(asked_for_a_frame_at_once(), frame.more);
    }
    LogCapture::instance().clear();
    // A frame with nothing waiting logs nothing and keeps the connection.
    client.test.step();
    EXPECT_TRUE(net_lines().empty());
    EXPECT_TRUE(connected());
}

// The close comes behind a backlog: the loss is taken with the last message, in the frame that
// applies it, and the frame before keeps the connection and the screen.
TEST_P(ProcessServerMessagesTest, ALossBehindABacklogIsTakenWithTheLastMessage) {
    enter(AppState::OnlineQueue);
    // 300 messages, then the end. The first frame applies 256 and keeps the connection; the second
    // applies the other 44 and then the loss.
    for (std::uint64_t position = 1; position <= 300; ++position) {
        network.send(proto::QueueStatus{.position = position});
    }
    network.end_connection();

    LogCapture::instance().clear();
    client.test.step();
    std::vector<std::string> lines = net_lines();
    ASSERT_EQ(lines.size(), 256U);
    EXPECT_EQ(lines.back(), queue_line(256));
    EXPECT_TRUE(has_ends());
    EXPECT_TRUE(connected());
    EXPECT_FALSE(notice_lost());

    LogCapture::instance().clear();
    client.test.step();
    EXPECT_EQ(client.state(), AppState::OnlineQueue);
    lines = net_lines();
    // 44 debug lines for positions 257 to 300, plus the warning, make 45, so lines[43] is position
    // 300.
    ASSERT_EQ(lines.size(), 45U);
    EXPECT_EQ(lines[43], queue_line(300));
    EXPECT_EQ(lines[44], "WARN Conexion con el servidor perdida");
    EXPECT_FALSE(has_ends());
    EXPECT_FALSE(connected());
    EXPECT_TRUE(notice_lost());
    client.test.step();
    // The fallback to the online menu comes one step after the loss.
    EXPECT_EQ(client.state(), AppState::OnlineMenu);
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, ProcessServerMessagesTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

/// The program with channel ends made by the test and inserted as a connection would be.
class ServerChannelTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    // One frame runs before the test inserts its own channel ends, and the log is cleared so
    // counts start at zero.
    void SetUp() override {
        client.test.step();
        LogCapture::instance().clear();
    }
    // Counts sign-in lines, which only a HelloAck produces.
    [[nodiscard]] std::size_t sign_ins() {
        return LogCapture::instance().count_containing("Registrado como");
    }

    ClientApp client{GetParam()};
};

// Each sign-in answered makes the server answer again while the frame still runs: only what
// waited when the frame began is applied, so the frame ends and the rest follows one frame later.
TEST_P(ServerChannelTest, MessagesArrivingWhileAFrameRunsWaitForTheNext) {
    // The test's server: the sending end of the client's incoming channel, and a count of
    // HelloAcks sent back.
    struct Server {
        std::optional<Sender<proto::ServerMessage>> to_client;
        int answers = 0;
    };
    // Bounded, so that a frame that never ends fails instead of hanging.
    constexpr int MAX_ANSWERS = 50;
    // Shared with the callback below, which runs after this scope has moved on.
    auto server = std::make_shared<Server>();
    auto [to_client, receiver] = make_channel<proto::ServerMessage>();
    server->to_client.emplace(std::move(to_client));
    // The callback given to make_channel answers each message the client sends with another
    // HelloAck. So each QueueForMatch the client sends, up to MAX_ANSWERS of them, brings a new
    // HelloAck while the frame still runs.
    auto [sender, from_client] = make_channel<proto::ClientMessage>([server] {
        if (server->to_client && server->answers < MAX_ANSWERS) {
            ++server->answers;
            static_cast<void>(server->to_client->send(
                proto::HelloAck{.server_version = "1.0.0", .player_id = PLAYER_ID}));
        }
    });
    client.test.world().insert_resource(NetworkSender{std::move(sender)});
    client.test.world().insert_resource(NetworkReceiver{std::move(receiver)});
    // The first HelloAck, waiting before any frame runs.
    ASSERT_TRUE(server->to_client->send(
        proto::HelloAck{.server_version = "1.0.0", .player_id = PLAYER_ID}));

    for (std::size_t frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        client.test.step();
        // One sign-in per frame: the HelloAck that arrives during a frame waits for the next one.
        EXPECT_EQ(sign_ins(), frame);
        // take_all drains that frame's single QueueForMatch.
        EXPECT_EQ(from_client.take_all().values.size(), 1U);
    }
    // No more answers: the fourth frame applies the last waiting HelloAck, and the fifth finds
    // nothing.
    server->answers = MAX_ANSWERS;
    client.test.step();
    EXPECT_EQ(sign_ins(), 4U);
    client.test.step();
    EXPECT_EQ(sign_ins(), 4U);
    server->to_client.reset();
}

TEST_P(ServerChannelTest, HelloAckJoinsTheQueueOnlyThroughALiveSender) {
    auto [to_client, receiver] = make_channel<proto::ServerMessage>();
    // Only a receiver is inserted, with no NetworkSender, yet the sign-in below still happens.
    client.test.world().insert_resource(NetworkReceiver{std::move(receiver)});
    ASSERT_TRUE(to_client.send(proto::HelloAck{.server_version = "1.0.0", .player_id = PLAYER_ID}));
    client.test.step();
    EXPECT_EQ(client.test.resource<OnlineData>()->player_id, PLAYER_ID);
    EXPECT_EQ(sign_ins(), 1U);

    // A network side that no longer reads: the request is logged and dropped, after the sign-in.
    {
        // The receiving end `gone` is destroyed at the end of this scope, so the inserted sender
        // is already disconnected.
        auto [sender, gone] = make_channel<proto::ClientMessage>();
        client.test.world().insert_resource(NetworkSender{std::move(sender)});
    }
    LogCapture::instance().clear();
    // MATCH_ID serves as a second player id only to tell this sign-in from the first.
    ASSERT_TRUE(to_client.send(proto::HelloAck{.server_version = "1.0.0", .player_id = MATCH_ID}));
    client.test.step();
    EXPECT_EQ(client.test.resource<OnlineData>()->player_id, MATCH_ID);
    const std::vector<std::string> lines = net_lines();
    // The debug line, the sign-in, then the error for the QueueForMatch that could not be sent.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_TRUE(lines[1].starts_with("INFO Registrado como "));
    EXPECT_EQ(lines[2], "ERROR Error enviando mensaje: sending on a disconnected channel");
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, ServerChannelTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::net
