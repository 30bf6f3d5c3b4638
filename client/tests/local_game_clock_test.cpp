// The bot's delay on the real clock: the program's app over the SDL backend (SDL's dummy video
// driver), where frames come only when something happens. However long the player thinks before
// the miss that passes the turn, the bot shoots its delay after that miss, once.
#include "app_setup.hpp"
#include "game_state.hpp"
#include "states.hpp"
#include "support/client_app.hpp"
#include "ui/board_renderer.hpp"
#include "ui/local_game.hpp"

#include <engine/app/app.hpp>
#include <engine/backend/sdl_backend.hpp>
#include <engine/testing/run_later.hpp>
#include <engine/testing/scoped_env.hpp>
#include <engine/ui/components.hpp>
#include <shared/game.hpp>

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace client::ui::local_game {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using engine::backend::FrameWait;
using game_state::MatchState;
using shared::game::Board;
using shared::game::Cell;

/// What the match looked like after one frame.
struct FrameRecord {
    Clock::time_point ended;
    bool my_turn = false;
    bool player_shot = false;
    int shots_at_player = 0;
};

void push_button(Uint32 type, engine::ui::Vec2 at) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = static_cast<Sint32>(at.x);
    event.button.y = static_cast<Sint32>(at.y);
    SDL_PushEvent(&event);
}

class LocalGameClockTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    void SetUp() override {
        auto window = engine::backend::SdlBackend::create({.title = "Vantorel"});
        ASSERT_TRUE(window) << window.error();
        app_ = std::make_unique<engine::app::App>(std::move(*window));
        app_->set_system_order_seed(GetParam());
        build_client_app(*app_);
        app_->update();
    }

    [[nodiscard]] const MatchState& match() const { return *app_->world().resource<MatchState>(); }
    [[nodiscard]] int shots_at_player() const {
        int shots = 0;
        for (const Cell& cell : match().player_board.cells()) {
            shots += cell.kind == Cell::Kind::Miss || cell.kind == Cell::Kind::Hit ? 1 : 0;
        }
        return shots;
    }
    /// Runs frames until the app would sleep waiting for input.
    void settle() {
        for (int frame = 0; frame < 100; ++frame) {
            app_->update();
            if (app_->next_frame_wait() == FrameWait::for_input()) {
                return;
            }
        }
        FAIL() << "the app never came to rest";
    }
    /// The centre of an enemy square with no bot ship on it.
    [[nodiscard]] std::optional<engine::ui::Vec2> bot_water() {
        engine::ecs::World& world = app_->world();
        const Board& board = world.resource<BotResource>()->bot.board();
        for (const engine::ecs::Entity e :
             world.storage<board_renderer::EnemyBoardCell>().entities()) {
            const auto* cell = world.get<board_renderer::EnemyBoardCell>(e);
            if (board.cell(cell->x, cell->y).kind == Cell::Kind::Empty) {
                const engine::ui::Rect r = world.get<engine::ui::ComputedNode>(e)->rect;
                return engine::ui::Vec2{r.x + r.width / 2, r.y + r.height / 2};
            }
        }
        return std::nullopt;
    }

    engine::testing::ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};
    std::unique_ptr<engine::app::App> app_;
};

TEST_P(LocalGameClockTest, TheBotShootsItsDelayAfterTheMissHoweverLongThePlayerThought) {
    // The player's fleet keeps clear of (5, 4), where the bot is made to shoot: a miss that
    // gives the turn back, so that exactly one bot shot follows the player's miss.
    Board fleet;
    ASSERT_TRUE(fleet.place_ship(1, 0, 0, shared::game::Orientation::Horizontal));
    app_->world().insert_resource(MatchState{.player_board = fleet});
    app_->world().resource_slot<engine::app::StateStore<AppState>>().value->pending =
        AppState::LocalGame;
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_NE(app_->world().resource<BotResource>(), nullptr);
    app_->world().resource_mut<BotResource>()->bot.record_result(4, 4,
                                                                 shared::game::ShotResult::hit());
    const auto water = bot_water();
    ASSERT_TRUE(water);

    // A second of thought, longer than the bot's delay, then the click that misses.
    constexpr auto thought = 1000ms;
    Clock::time_point pressed;
    const engine::testing::RunLater click(thought, [&pressed, at = *water] {
        pressed = Clock::now();
        push_button(SDL_MOUSEBUTTONDOWN, at);
        push_button(SDL_MOUSEBUTTONUP, at);
    });
    // Ends the loop should no frame come.
    const engine::testing::RunLater quit(thought + 3s, [] {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    });
    std::vector<FrameRecord> frames;
    while (!app_->exit_status() && (frames.empty() || frames.back().shots_at_player == 0 ||
                                    app_->next_frame_wait() != FrameWait::for_input())) {
        app_->update();
        if (!app_->exit_status()) {
            frames.push_back({Clock::now(), match().my_turn,
                              match().enemy_view != game_state::EnemyView{}, shots_at_player()});
        }
    }
    ASSERT_FALSE(app_->exit_status()) << "the bot never shot";

    std::size_t miss = 0;
    while (miss < frames.size() && !frames[miss].player_shot) {
        ++miss;
    }
    std::size_t shot = 0;
    while (shot < frames.size() && frames[shot].shots_at_player == 0) {
        ++shot;
    }
    ASSERT_LT(miss, frames.size()) << "the click fired no shot";
    ASSERT_LT(shot, frames.size());
    EXPECT_GT(shot, miss) << "the bot shot in the frame of the miss";
    const auto delay = frames[shot].ended - pressed;
    EXPECT_GE(delay, 750ms);
    EXPECT_LE(delay, 1000ms);
    EXPECT_EQ(frames.back().shots_at_player, 1);
    EXPECT_TRUE(frames.back().my_turn);
    EXPECT_EQ(match().player_board.cell(5, 4).kind, Cell::Kind::Miss);
}

INSTANTIATE_TEST_SUITE_P(ShuffledOrders, LocalGameClockTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::ui::local_game
