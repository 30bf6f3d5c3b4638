// Renders the pictures in docs/ from a seeded local game on the headless backend: the placement
// screen with a random fleet, a match in progress and the result screen; then the online menu
// with a typed nickname, the waiting room and an online match in progress, their state written as
// the server's messages leave it. Writes one .ppm per picture (placement, match, result,
// online_menu, waiting_room, online_match) into the directory given as the only argument;
// scripts/screenshots turns each into the PNG that is committed.
#include "app_setup.hpp"
#include "game_state.hpp"
#include "states.hpp"
#include "ui/board_renderer.hpp"
#include "ui/local_game.hpp"
#include "ui/local_setup.hpp"
#include "ui/main_menu.hpp"
#include "ui/online_setup.hpp"
#include "ui/online_waiting.hpp"

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/backend/headless_backend.hpp>
#include <engine/ecs/world.hpp>
#include <engine/input/key.hpp>
#include <engine/ui/components.hpp>
#include <shared/game.hpp>
#include <shared/random.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace eui = engine::ui;
using engine::backend::HeadlessBackend;

/// The fleets and the bot's choices come from this seed, so the pictures are the same every run.
constexpr std::uint64_t SEED = 20;
/// A little over the bot's 0.8 s at the fixed step of 1/60 s.
constexpr int BOT_TURN_FRAMES = 60;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "screenshots: %s\n", why.c_str());
    std::exit(EXIT_FAILURE);
}

class Game {
public:
    Game() {
        auto created = HeadlessBackend::create();
        if (!created) {
            fail(created.error());
        }
        backend_ = created->get();
        app_ = std::make_unique<engine::app::App>(std::move(*created));
        client::build_client_app(*app_);
        app_->update();
    }

    template <class Marker>
    void click() {
        engine::ecs::World& world = app_->world();
        const auto& entities = world.storage<Marker>().entities();
        if (entities.size() != 1) {
            fail("expected one button");
        }
        click_at(world.get<eui::ComputedNode>(entities.front())->rect);
    }
    void fire_at(std::uint64_t x, std::uint64_t y) {
        engine::ecs::World& world = app_->world();
        using client::ui::board_renderer::EnemyBoardCell;
        for (const engine::ecs::Entity e : world.storage<EnemyBoardCell>().entities()) {
            const EnemyBoardCell& cell = *world.get<EnemyBoardCell>(e);
            if (cell.x == x && cell.y == y) {
                click_at(world.get<eui::ComputedNode>(e)->rect);
                return;
            }
        }
        fail("no enemy cell");
    }
    /// Lets the bot play out its turn.
    void wait_for_player_turn() {
        for (int frame = 0; frame < 20 * BOT_TURN_FRAMES && !my_turn(); ++frame) {
            app_->update();
        }
    }
    /// Asks for `state` as the server's messages would; it is entered in the next frame.
    void request(client::AppState state) {
        app_->world().resource_mut<engine::app::StateStore<client::AppState>>()->pending = state;
        app_->update();
    }
    [[nodiscard]] engine::ecs::World& world() { return app_->world(); }
    [[nodiscard]] bool my_turn() {
        const auto* match = app_->world().resource<client::game_state::MatchState>();
        return match != nullptr && match->my_turn;
    }
    [[nodiscard]] const shared::game::Board& bot_board() {
        const auto* bot = app_->world().resource<client::ui::local_game::BotResource>();
        if (bot == nullptr) {
            fail("no match");
        }
        return bot->bot.board();
    }
    void save(const std::filesystem::path& path) {
        // Rest the pointer outside the boards so no hover shows.
        backend_->move_pointer({2, 2});
        app_->update();
        app_->update();
        auto image = backend_->render();
        if (!image) {
            fail(image.error());
        }
        if (auto written = image->write_ppm(path); !written) {
            fail(written.error());
        }
    }

    /// For screens that a local game does not reach: input and resources by hand.
    [[nodiscard]] engine::app::App& app() { return *app_; }
    [[nodiscard]] HeadlessBackend& backend() { return *backend_; }

private:
    void click_at(const eui::Rect& rect) {
        backend_->move_pointer({rect.x + rect.width / 2, rect.y + rect.height / 2});
        backend_->press_left();
        app_->update();
        backend_->release_left();
        app_->update();
    }

    HeadlessBackend* backend_ = nullptr; // owned by app_
    std::unique_ptr<engine::app::App> app_;
};

std::vector<shared::game::Coord> ship_squares(const shared::game::Board& board) {
    std::vector<shared::game::Coord> squares;
    for (const shared::game::Ship& ship : board.ships()) {
        const auto cells = ship.occupied_cells();
        squares.insert(squares.end(), cells.begin(), cells.end());
    }
    return squares;
}

/// An online match a few turns in: the fleet placed with "Aleatorio", the match started from it
/// against "Marinera", shots of both sides applied as their results came in, the player's turn.
void save_online_match(const std::filesystem::path& path) {
    using client::game_state::MatchState;
    using shared::game::ShotResult;
    Game game;
    game.request(client::AppState::OnlineSetup);
    game.click<client::ui::online_setup::RandomButton>();
    const auto* placement = game.world().resource<client::game_state::PlacementState>();
    if (placement == nullptr || !placement->remaining.empty()) {
        fail("no online fleet");
    }
    game.world().resource_mut<client::game_state::OnlineData>()->opponent_nickname = "Marinera";
    game.world().insert_resource(MatchState{.player_board = placement->board});
    game.request(client::AppState::OnlineGame);

    MatchState& match = *game.world().resource_mut<MatchState>();
    // The opponent's shots: the first squares of a ship and a few more across the board.
    const std::vector<shared::game::Coord> mine = ship_squares(match.player_board);
    for (const shared::game::Coord& square :
         {mine[0], mine[1], mine[4], shared::game::Coord{0, 0}, shared::game::Coord{9, 9},
          shared::game::Coord{4, 5}, shared::game::Coord{7, 2}}) {
        (void)match.player_board.receive_shot(square.x, square.y);
    }
    // The player's: water, two hits on one ship, and a lone square sunk.
    for (const auto& [x, y] :
         {std::pair{2UL, 3UL}, std::pair{6UL, 1UL}, std::pair{8UL, 7UL}, std::pair{1UL, 8UL}}) {
        match.enemy_view.mark_shot(x, y, ShotResult::miss());
    }
    match.enemy_view.mark_shot(4, 6, ShotResult::hit());
    match.enemy_view.mark_shot(5, 6, ShotResult::hit());
    match.enemy_view.mark_shot(9, 4, ShotResult::sunk(1));
    match.my_turn = true;
    game.save(path);
}

/// The online menu with a typed nickname, and the waiting room naming an opponent with the
/// player ready. No server runs here: what its match announcement would set is written by hand.
void save_online_pictures(const std::filesystem::path& out) {
    using engine::input::Key;
    Game game;
    game.click<client::ui::main_menu::PlayOnlineButton>();
    const auto type = [&](Key key, bool shift) {
        if (shift) {
            game.backend().press_key(Key::LeftShift);
        }
        game.backend().press_key(key);
        game.app().update();
        game.backend().release_key(key);
        game.backend().release_key(Key::LeftShift);
        game.app().update();
    };
    type(Key::C, true);
    for (const Key key : {Key::A, Key::P, Key::I, Key::T, Key::A, Key::N, Key::A}) {
        type(key, false);
    }
    type(Key::Minus, true);
    type(Key::Digit7, false);
    game.save(out / "online_menu.ppm");

    engine::ecs::World& world = game.app().world();
    world.resource_mut<client::game_state::OnlineData>()->opponent_nickname = "Almirante_Rojo";
    world.resource_mut<engine::app::StateStore<client::AppState>>()->pending =
        client::AppState::OnlineWaitingReady;
    game.app().update();
    game.click<client::ui::online_waiting::ReadyButton>();
    game.save(out / "waiting_room.ppm");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fail("usage: screenshots OUTPUT_DIRECTORY");
    }
    const std::filesystem::path out = argv[1];
    shared::random::seed_thread_source(SEED);
    Game game;

    game.click<client::ui::main_menu::PlayLocalButton>();
    game.click<client::ui::local_setup::RandomButton>();
    game.save(out / "placement.ppm");

    game.click<client::ui::local_setup::ReadyButton>();
    // A few turns: the largest enemy ship sunk, a hit on the next, some water; the bot answers.
    const std::vector<shared::game::Coord> targets = ship_squares(game.bot_board());
    for (std::size_t i = 0; i < 5; ++i) {
        game.fire_at(targets[i].x, targets[i].y);
    }
    for (const auto& [x, y] : {std::pair{0UL, 9UL}, std::pair{9UL, 0UL}, std::pair{5UL, 5UL}}) {
        game.wait_for_player_turn();
        if (game.bot_board().cell(x, y).kind == shared::game::Cell::Kind::Empty) {
            game.fire_at(x, y);
        }
    }
    game.wait_for_player_turn();
    game.save(out / "match.ppm");

    for (const shared::game::Coord& square : ship_squares(game.bot_board())) {
        if (game.bot_board().cell(square.x, square.y).kind == shared::game::Cell::Kind::Occupied) {
            game.wait_for_player_turn();
            game.fire_at(square.x, square.y);
        }
    }
    game.save(out / "result.ppm");

    save_online_pictures(out);
    save_online_match(out / "online_match.ppm");
    return EXIT_SUCCESS;
}
