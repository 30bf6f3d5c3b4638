/*
 * Tests for a local match against the bot, driven through the headless ClientApp harness and run
 * once per system-order seed. Each test builds a player fleet and passes it to start(), which
 * enters the LocalGame state. Helpers then click enemy squares, step frames and read back
 * MatchState, the bot's board, cell colours, markers, the turn line and fleet counters.
 * aim_bot_right_of fixes where the bot fires next, so its shots can be checked against a known
 * fleet. JammedSource replaces the bot's random source so that its fleet placement fails on
 * demand.
 */
#include "game_state.hpp"
#include "support/board_cell.hpp"
#include "support/client_app.hpp"
#include "ui/board_renderer.hpp"
#include "ui/common.hpp"
#include "ui/game_result.hpp"
#include "ui/local_game.hpp"
#include "ui/local_setup.hpp"
#include "ui/main_menu.hpp"

#include <shared/game.hpp>
#include <shared/random.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace client::ui::local_game {
namespace {

using board_renderer::CellMarker;
using board_renderer::EnemyBoardCell;
using board_renderer::PlayerBoardCell;
using board_renderer::ShipCountText;
using client::testing::ClientApp;
using game_state::EnemyCell;
using game_state::GameResult;
using game_state::MatchState;
using shared::game::Board;
using shared::game::Cell;
using shared::game::Coord;
using shared::game::Orientation;
using shared::game::ShotResult;

/// The bot's timer at the headless backend's fixed step of 1/60 s.
constexpr int BOT_DELAY_FRAMES = 48;

/// A whole fleet away from row 4's middle squares: (5, 4) is water.
Board fleet_with_water_at_5_4() {
    // Ten ships, sizes 4, 3, 3, 2, 2, 2, 1, 1, 1, 1, none of them in row 4 or 5, so every square
    // of row 4 is water.
    Board board;
    const struct {
        std::uint64_t size, x, y;
        Orientation orientation;
    } ships[] = {
        {4, 0, 0, Orientation::Horizontal}, {3, 5, 0, Orientation::Horizontal},
        {3, 0, 2, Orientation::Horizontal}, {2, 9, 2, Orientation::Vertical},
        {2, 0, 6, Orientation::Horizontal}, {2, 4, 8, Orientation::Horizontal},
        {1, 8, 6, Orientation::Horizontal}, {1, 0, 9, Orientation::Horizontal},
        {1, 9, 9, Orientation::Horizontal}, {1, 7, 9, Orientation::Horizontal},
    };
    for (const auto& s : ships) {
        // EXPECT rather than ASSERT because the helper returns a value: a rejected placement is
        // logged with its origin and the board comes back a ship short.
        EXPECT_TRUE(board.place_ship(s.size, s.x, s.y, s.orientation)) << s.x << "," << s.y;
    }
    return board;
}

// The parameter is the system-order seed handed to ClientApp, so every test runs under each
// shuffled system order.
class LocalGameTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    /// Enters the match with `board` as the player's fleet, the way "Listo" hands it over.
    void start(const Board& board) {
        client.test.step();
        client.test.world().insert_resource(MatchState{.player_board = board});
        client.request(AppState::LocalGame);
        // The requested state takes effect on the next step; the assertion checks that one frame
        // is enough.
        client.test.step();
        ASSERT_EQ(client.state(), AppState::LocalGame);
    }

    [[nodiscard]] const MatchState& match() { return *client.test.resource<MatchState>(); }
    [[nodiscard]] const bot::Bot& the_bot() { return client.test.resource<BotResource>()->bot; }
    [[nodiscard]] const Board& bot_board() { return the_bot().board(); }

    /// Makes the bot's next shot (x + 1, y): a hit recorded at (x, y) queues its right
    /// neighbour last, and the last queued square is tried first.
    void aim_bot_right_of(std::uint64_t x, std::uint64_t y) {
        // With aim_bot_right_of(4, 4) the bot's next shot is (5, 4), which fleet_with_water_at_5_4
        // leaves as water and other tests fill with a ship.
        client.test.world().resource_mut<BotResource>()->bot.record_result(x, y, ShotResult::hit());
    }

    engine::ecs::Entity enemy_cell(std::uint64_t x, std::uint64_t y) {
        return client::testing::find_cell<EnemyBoardCell>(client.test, x, y);
    }
    engine::ecs::Entity player_cell(std::uint64_t x, std::uint64_t y) {
        return client::testing::find_cell<PlayerBoardCell>(client.test, x, y);
    }
    std::string marker(std::uint64_t x, std::uint64_t y, bool is_enemy) {
        // Linear search over every CellMarker for the one on this square and board side. When none
        // is found the failure is recorded and an empty string is returned, so the test carries
        // on.
        for (const engine::ecs::Entity e : client.test.find_all<CellMarker>()) {
            const auto* m = client.test.world().get<CellMarker>(e);
            if (m->x == x && m->y == y && m->is_enemy == is_enemy) {
                return client.test.world().get<engine::ui::Text>(e)->value;
            }
        }
        ADD_FAILURE() << "no marker " << x << "," << y;
        return {};
    }
    void fire_at(std::uint64_t x, std::uint64_t y) {
        client.test.click_at(client::testing::cell_centre<EnemyBoardCell>(client.test, x, y));
    }
    /// A square of the bot's fleet, or of its water.
    Coord bot_square(bool ship) {
        // Row by row (y outer), the first square of the wanted kind that enemy_view does not show
        // as shot yet. Until a shot lands, repeated calls return the same square.
        for (std::uint64_t y = 0; y < 10; ++y) {
            for (std::uint64_t x = 0; x < 10; ++x) {
                const bool occupied = bot_board().cell(x, y).kind == Cell::Kind::Occupied;
                if (occupied == ship && !match().enemy_view.is_shot(x, y)) {
                    return {x, y};
                }
            }
        }
        ADD_FAILURE() << "no such square left";
        return {};
    }
    /// The first square of a bot ship of `size` not yet fired at.
    shared::game::Ship bot_ship(std::uint64_t size) {
        // Ships come in the bot board's own order, so the same bot fleet always yields the same
        // ship.
        for (const shared::game::Ship& ship : bot_board().ships()) {
            if (ship.size == size && ship.hits == 0) {
                return ship;
            }
        }
        ADD_FAILURE() << "no intact ship of size " << size;
        return {};
    }
    [[nodiscard]] int shots_at_player() {
        int shots = 0;
        // Every bot shot turns a player square into Miss or Hit, so this count equals the number
        // of shots the bot has fired.
        for (const Cell& cell : match().player_board.cells()) {
            shots += cell.kind == Cell::Kind::Miss || cell.kind == Cell::Kind::Hit ? 1 : 0;
        }
        return shots;
    }
    /// Steps until `done` holds, at most `limit` frames; returns the frames taken.
    int step_until(const std::function<bool()>& done, int limit) {
        // Frames are counted from 1. If `done` never holds the result is limit + 1, which fails
        // any bound of at most `limit`.
        for (int frame = 1; frame <= limit; ++frame) {
            client.test.step();
            if (done()) {
                return frame;
            }
        }
        return limit + 1;
    }
    engine::ui::Text turn_line() {
        // Returns a copy, so callers compare both the text and its colour.
        return *client.test.world().get<engine::ui::Text>(client.test.find_one<TurnIndicator>());
    }
    std::string counter(std::uint64_t size, bool is_enemy) {
        // Same lookup as marker(), keyed on ship size and board side. Texts read as one ■ per
        // square, then afloat/total.
        for (const engine::ecs::Entity e : client.test.find_all<ShipCountText>()) {
            const auto* c = client.test.world().get<ShipCountText>(e);
            if (c->size == size && c->is_enemy == is_enemy) {
                return client.test.world().get<engine::ui::Text>(e)->value;
            }
        }
        ADD_FAILURE() << "no counter line " << size;
        return {};
    }

    ClientApp client{GetParam()};
};

TEST_P(LocalGameTest, StartsInThePlayersTurnWithBothBoards) {
    const Board fleet = fleet_with_water_at_5_4();
    start(fleet);

    EXPECT_TRUE(match().my_turn);
    EXPECT_EQ(turn_line().value, "Tu turno - Dispara al tablero enemigo");
    EXPECT_EQ(turn_line().color, palette::GREEN);
    EXPECT_TRUE(client.test.has_text("Tu Flota"));
    EXPECT_TRUE(client.test.has_text("Flota Enemiga"));
    ASSERT_NE(client.test.resource<BotResource>(), nullptr);
    EXPECT_EQ(bot_board().ships().size(), 10U);
    // The bot's timer is fresh: nothing has counted down while it is the player's turn.
    EXPECT_FALSE(client.test.resource<BotTurnTimer>()->timer.finished());
    for (std::uint64_t y = 0; y < 10; ++y) {
        for (std::uint64_t x = 0; x < 10; ++x) {
            const bool ship = fleet.cell(x, y).kind == Cell::Kind::Occupied;
            EXPECT_EQ(client.test.background(player_cell(x, y)),
                      ship ? board_renderer::colors::SHIP : board_renderer::colors::WATER);
            EXPECT_EQ(client.test.background(enemy_cell(x, y)), board_renderer::colors::WATER);
        }
    }
    // The bot has two size-3 ships and neither has been hit, hence 2/2.
    EXPECT_EQ(counter(3, true), "■■■ 2/2");
}

TEST_P(LocalGameTest, AHitOrASinkingKeepsTheTurn) {
    start(fleet_with_water_at_5_4());
    const shared::game::Ship three = bot_ship(3);
    const std::vector<Coord> squares = three.occupied_cells();

    fire_at(squares[0].x, squares[0].y);
    EXPECT_TRUE(match().my_turn);
    // enemy_view.cells is row-major: square (x, y) is at index y * 10 + x.
    EXPECT_EQ(match().enemy_view.cells[squares[0].y * 10 + squares[0].x], EnemyCell::Hit);
    EXPECT_EQ(client.test.background(enemy_cell(squares[0].x, squares[0].y)),
              board_renderer::colors::HIT);
    EXPECT_EQ(marker(squares[0].x, squares[0].y, true), "X");

    fire_at(squares[1].x, squares[1].y);
    fire_at(squares[2].x, squares[2].y);
    EXPECT_TRUE(match().my_turn);
    // The whole ship reads as sunk, so the counter can count it.
    for (const Coord& c : squares) {
        EXPECT_EQ(match().enemy_view.cells[c.y * 10 + c.x], EnemyCell::Sunk);
        EXPECT_EQ(client.test.background(enemy_cell(c.x, c.y)), board_renderer::colors::SUNK);
    }
    // The sinking is already in enemy_view, but the counter text only catches up after one more
    // frame.
    client.test.step();
    // One of the two size-3 ships is sunk; the lone size-4 ship is untouched.
    EXPECT_EQ(counter(3, true), "■■■ 1/2");
    EXPECT_EQ(counter(4, true), "■■■■ 1/1");
}

TEST_P(LocalGameTest, AMissPassesTheTurnAndTheBotAnswersAfterItsDelay) {
    start(fleet_with_water_at_5_4());
    aim_bot_right_of(4, 4);
    const Coord water = bot_square(false);

    fire_at(water.x, water.y);
    EXPECT_FALSE(match().my_turn);
    EXPECT_EQ(marker(water.x, water.y, true), "•");
    // The turn line updates a frame after the miss, and that frame also counts against the bot's
    // delay.
    client.test.step();
    EXPECT_EQ(turn_line().value, "Turno del Bot...");
    EXPECT_EQ(turn_line().color, palette::HINT_GREY);

    // The bot's timer may already have ticked in the frame of the miss, hence the margin of one.
    const int frames = step_until([&] { return shots_at_player() > 0; }, 2 * BOT_DELAY_FRAMES);
    // The answer comes within 45 to 48 frames, measured after the extra step above.
    EXPECT_GE(frames, BOT_DELAY_FRAMES - 3);
    EXPECT_LE(frames, BOT_DELAY_FRAMES);
    EXPECT_EQ(shots_at_player(), 1);
    // The bot was aimed at (5, 4), which is water in this fleet, so it misses and hands the turn
    // back.
    EXPECT_EQ(match().player_board.cell(5, 4).kind, Cell::Kind::Miss);
    EXPECT_TRUE(match().my_turn);
    // One more frame so the player board's colour, marker and turn line show the bot's shot.
    client.test.step();
    EXPECT_EQ(client.test.background(player_cell(5, 4)), board_renderer::colors::MISS);
    EXPECT_EQ(marker(5, 4, false), "•");
    EXPECT_EQ(turn_line().value, "Tu turno - Dispara al tablero enemigo");
    EXPECT_EQ(turn_line().color, palette::GREEN);
}

TEST_P(LocalGameTest, TheBotsHitsKeepItsTurnEachAfterItsDelay) {
    // A size-2 ship at (5, 4)-(6, 4): aimed at (5, 4), the bot hits it, then sinks it at (6, 4).
    Board fleet;
    ASSERT_TRUE(fleet.place_ship(2, 5, 4, Orientation::Horizontal));
    // A second ship keeps the player afloat once the bot sinks the first, so the match does not
    // end.
    ASSERT_TRUE(fleet.place_ship(1, 0, 0, Orientation::Horizontal));
    start(fleet);
    aim_bot_right_of(4, 4);
    // Both calls return the same water square, since nothing is fired between them.
    fire_at(bot_square(false).x, bot_square(false).y);
    ASSERT_FALSE(match().my_turn);

    ASSERT_LE(step_until([&] { return shots_at_player() == 1; }, 2 * BOT_DELAY_FRAMES),
              BOT_DELAY_FRAMES);
    EXPECT_EQ(match().player_board.cell(5, 4).kind, Cell::Kind::Hit);
    EXPECT_FALSE(match().my_turn);

    const int frames = step_until([&] { return shots_at_player() == 2; }, 2 * BOT_DELAY_FRAMES);
    // After a hit the timer restarts, so the second shot comes one full delay (48 frames, give or
    // take one) after the first.
    EXPECT_GE(frames, BOT_DELAY_FRAMES - 1);
    EXPECT_LE(frames, BOT_DELAY_FRAMES + 1);
    EXPECT_EQ(match().player_board.cell(6, 4).kind, Cell::Kind::Hit);
    EXPECT_TRUE(match().player_board.ships()[0].is_sunk());
    // A sinking that leaves a ship afloat keeps the turn with the bot.
    EXPECT_FALSE(match().my_turn);
    EXPECT_FALSE(match().game_over);
    client.test.step();
    // The counter's total is three, the number of size-2 ships in a full fleet, even though this
    // fleet has one; it is sunk, hence 0.
    EXPECT_EQ(counter(2, false), "■■ 0/3");
}

TEST_P(LocalGameTest, ClicksOutOfTurnAreDroppedNotKept) {
    start(fleet_with_water_at_5_4());
    aim_bot_right_of(4, 4);
    // The miss hands the turn to the bot; the click below arrives during the bot's turn.
    fire_at(bot_square(false).x, bot_square(false).y);
    const Coord other = bot_square(true);
    const game_state::EnemyView before = match().enemy_view;

    fire_at(other.x, other.y);
    EXPECT_EQ(match().enemy_view, before);
    // Once the turn returns, three more frames show that the dropped click is not replayed later.
    ASSERT_LE(step_until([&] { return match().my_turn; }, 2 * BOT_DELAY_FRAMES), BOT_DELAY_FRAMES);
    client.test.step(3);
    EXPECT_EQ(match().enemy_view, before);
    // The bot's square is still Occupied, not Hit, so the click never reached the bot's board.
    EXPECT_EQ(bot_board().cell(other.x, other.y).kind, Cell::Kind::Occupied);
}

TEST_P(LocalGameTest, AClickOnASquareFiredAtChangesNothing) {
    start(fleet_with_water_at_5_4());
    const shared::game::Ship two = bot_ship(2);
    // A hit keeps the turn, so the second click below happens in the player's own turn.
    fire_at(two.x, two.y);
    const game_state::EnemyView before = match().enemy_view;

    fire_at(two.x, two.y);
    EXPECT_TRUE(match().my_turn);
    EXPECT_EQ(match().enemy_view, before);
    // Indexing ships() by id finds the same ship, and its hit count has not grown.
    EXPECT_EQ(bot_board().ships()[two.id].hits, 1U);
}

TEST_P(LocalGameTest, SinkingTheLastBotShipWinsAtOnce) {
    start(fleet_with_water_at_5_4());
    std::vector<Coord> targets;
    for (const shared::game::Ship& ship : bot_board().ships()) {
        for (const Coord& c : ship.occupied_cells()) {
            targets.push_back(c);
        }
    }
    const Coord last = targets.back();
    // Every square but the last is fired by full clicks; hits keep the turn, so the player never
    // gives it up.
    targets.pop_back();
    for (const Coord& c : targets) {
        ASSERT_EQ(client.state(), AppState::LocalGame);
        fire_at(c.x, c.y);
    }
    const engine::ui::Rect r = client.test.rect(enemy_cell(last.x, last.y));
    // Press only, without release, so the won match can be inspected before the state changes.
    client.test.press_at({r.x + r.width / 2, r.y + r.height / 2});
    EXPECT_TRUE(match().game_over);
    EXPECT_EQ(match().winner, true);
    // The bot never fired: the player held the turn from the first shot to the last.
    EXPECT_EQ(shots_at_player(), 0);
    // The result screen follows in the next frame.
    client.test.release();
    EXPECT_EQ(client.state(), AppState::GameResult);
    ASSERT_NE(client.test.resource<GameResult>(), nullptr);
    EXPECT_EQ(*client.test.resource<GameResult>(),
              (GameResult{"Has hundido toda la flota enemiga!", true, false}));
    EXPECT_TRUE(client.test.has_text("Victoria!"));
    EXPECT_EQ(client.test.resource<MatchState>(), nullptr);
    EXPECT_EQ(client.test.resource<BotResource>(), nullptr);
    EXPECT_EQ(client.test.resource<BotTurnTimer>(), nullptr);
    EXPECT_FALSE(client.test.has_text("Flota Enemiga"));
}

TEST_P(LocalGameTest, TheBotSinkingTheLastPlayerShipLoses) {
    Board fleet;
    // A single one-square ship at (5, 4): the bot's aimed first shot sinks the whole fleet.
    ASSERT_TRUE(fleet.place_ship(1, 5, 4, Orientation::Horizontal));
    start(fleet);
    aim_bot_right_of(4, 4);
    fire_at(bot_square(false).x, bot_square(false).y);

    ASSERT_LE(
        step_until([&] { return client.state() == AppState::GameResult; }, 2 * BOT_DELAY_FRAMES),
        BOT_DELAY_FRAMES + 1);
    EXPECT_EQ(*client.test.resource<GameResult>(),
              (GameResult{"Tu flota ha sido hundida!", false, false}));
    EXPECT_TRUE(client.test.has_text("Derrota"));
    EXPECT_EQ(client.test.resource<MatchState>(), nullptr);
}

// A whole game played as a player would: the next square in reading order on each turn, until
// one side has sunk the other. Every bot shot must land on a square not fired at before.
TEST_P(LocalGameTest, AWholeGameEndsWithTheRightResult) {
    // Seeding the thread's source makes the player's random fleet repeat for each parameter.
    shared::random::seed_thread_source(GetParam());
    Board fleet;
    ASSERT_TRUE(fleet.place_fleet_randomly());
    start(fleet);

    std::uint64_t next = 0;
    int bot_shots = 0;
    // A frame cap guards against a match that never ends.
    for (int frame = 0; frame < 20000 && client.state() == AppState::LocalGame; ++frame) {
        if (match().my_turn) {
            // Only 100 squares exist, so the player can never need more than 100 shots.
            ASSERT_LT(next, 100U);
            // Reading order: next = 23 fires at (3, 2).
            fire_at(next % 10, next / 10);
            ++next;
        } else {
            const int before = shots_at_player();
            client.test.step();
            // The frame with the bot's last shot leaves the match before the count below, so that
            // shot goes uncounted.
            if (client.state() != AppState::LocalGame) {
                break;
            }
            // The bot fires at most once per frame.
            ASSERT_LE(shots_at_player() - before, 1);
            bot_shots += shots_at_player() - before;
        }
    }
    ASSERT_EQ(client.state(), AppState::GameResult);
    const GameResult result = *client.test.resource<GameResult>();
    EXPECT_FALSE(result.online);
    if (result.won) {
        EXPECT_EQ(result.message, "Has hundido toda la flota enemiga!");
        EXPECT_TRUE(client.test.has_text("Victoria!"));
    } else {
        EXPECT_EQ(result.message, "Tu flota ha sido hundida!");
        EXPECT_TRUE(client.test.has_text("Derrota"));
        // A full fleet covers 4 + 2·3 + 3·2 + 4·1 = 20 squares; the bot must hit each, and one
        // uncounted shot adds one.
        EXPECT_GE(bot_shots + 1, 20);
    }
}

// From the menu through placement, match and result back to the menu, twice: the second game
// starts from scratch with a new placement, a new bot and the player's first turn.
TEST_P(LocalGameTest, ANewGameStartsFromScratchAfterTheResult) {
    // One frame so the main menu is up before its button is clicked.
    client.test.step();
    std::optional<Board> first_bot;
    for (int game = 0; game < 2; ++game) {
        SCOPED_TRACE(game);
        client.test.click<main_menu::PlayLocalButton>();
        ASSERT_EQ(client.state(), AppState::LocalSetup);
        EXPECT_TRUE(client.test.resource<game_state::PlacementState>()->board.ships().empty());
        client.test.click<local_setup::RandomButton>();
        const Board placed = client.test.resource<game_state::PlacementState>()->board;
        client.test.click<local_setup::ReadyButton>();
        ASSERT_EQ(client.state(), AppState::LocalGame);
        EXPECT_EQ(match().player_board, placed);
        EXPECT_TRUE(match().my_turn);
        EXPECT_EQ(match().enemy_view, game_state::EnemyView{});
        EXPECT_EQ(client.test.resource<game_state::PlacementState>(), nullptr);
        if (first_bot) {
            // A fresh bot fleet is expected for the second game, not the first one kept.
            EXPECT_NE(bot_board(), *first_bot);
        }
        first_bot = bot_board();

        std::vector<Coord> targets;
        for (const shared::game::Ship& ship : bot_board().ships()) {
            const auto squares = ship.occupied_cells();
            targets.insert(targets.end(), squares.begin(), squares.end());
        }
        for (const Coord& c : targets) {
            fire_at(c.x, c.y);
        }
        ASSERT_EQ(client.state(), AppState::GameResult);
        client.test.click<game_result::MenuButton>();
        ASSERT_EQ(client.state(), AppState::MainMenu);
        EXPECT_EQ(client.test.resource<GameResult>(), nullptr);
    }
    EXPECT_EQ(client.disconnects(), 2);
}

/// Always the lowest value and heads: the first ship lands on (0, 0) and every later one is
/// tried on the same square, so a random fleet never completes.
class JammedSource final : public shared::random::RandomSource {
public:
    /// Jams for the first `jammed_draws` draws (all of them when empty), then draws at random.
    explicit JammedSource(std::optional<std::uint64_t> jammed_draws = std::nullopt)
        : jammed_draws_(jammed_draws) {}
    std::uint64_t uniform_int(std::uint64_t low, std::uint64_t high) override {
        // Jammed draws return the bottom of the range; afterwards the draw uses the seeded engine.
        return jammed() ? low : std::uniform_int_distribution<std::uint64_t>(low, high)(random_);
    }
    // Jammed, coin() and chance() return true whatever p is.
    bool coin() override { return jammed() || std::bernoulli_distribution(0.5)(random_); }
    bool chance(double p) override { return jammed() || std::bernoulli_distribution(p)(random_); }

private:
    // With no limit set the short-circuit skips the increment and every draw is jammed. With a
    // limit, the first `jammed_draws` calls are jammed.
    bool jammed() { return !jammed_draws_ || draws_++ < *jammed_draws_; }
    std::optional<std::uint64_t> jammed_draws_;
    std::uint64_t draws_ = 0;
    // A fixed seed makes the draws after the jam repeat from run to run.
    std::mt19937_64 random_{42};
};

TEST_P(LocalGameTest, ABotThatCannotBeMadeSendsThePlayerBackToTheMenu) {
    // Inserted before start() so that the bot is built from this source.
    client.test.world().insert_resource(BotRandomSource{std::make_shared<JammedSource>()});
    start(fleet_with_water_at_5_4());
    // Bot creation failed: no bot exists and the match board is never shown.
    EXPECT_EQ(client.test.resource<BotResource>(), nullptr);
    EXPECT_FALSE(client.test.has_text("Flota Enemiga"));

    // One more frame returns to the menu and clears the match resources.
    client.test.step();
    EXPECT_EQ(client.state(), AppState::MainMenu);
    EXPECT_TRUE(client.test.has_text("Jugar vs Bot"));
    EXPECT_EQ(client.test.resource<MatchState>(), nullptr);
    EXPECT_EQ(client.test.resource<BotTurnTimer>(), nullptr);
}

TEST_P(LocalGameTest, ABotIsTriedAgainBeforeTheMatchIsGivenUp) {
    // One failed fleet: the first ship's draws, then every attempt at the second ship.
    constexpr std::uint64_t one_failure = 3 * (1 + Board::RANDOM_ATTEMPTS_PER_SHIP);
    client.test.world().insert_resource(
        BotRandomSource{std::make_shared<JammedSource>(one_failure)});
    start(fleet_with_water_at_5_4());
    ASSERT_NE(client.test.resource<BotResource>(), nullptr);
    EXPECT_EQ(bot_board().ships().size(), 10U);
    client.test.step();
    EXPECT_EQ(client.state(), AppState::LocalGame);
}

// One instance per seed in ORDER_SEEDS.
INSTANTIATE_TEST_SUITE_P(ShuffledOrders, LocalGameTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::ui::local_game
