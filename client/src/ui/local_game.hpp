#pragma once

#include "bot.hpp"
#include "game_state.hpp"
#include "states.hpp"
#include "ui/board_renderer.hpp"

#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/time/frame_requests.hpp>
#include <engine/time/time.hpp>
#include <engine/time/timer.hpp>
#include <engine/ui/components.hpp>
#include <shared/random.hpp>

#include <memory>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::ui::local_game {

/// The line above the boards that says whose turn it is.
struct TurnIndicator {};

/// The bot of the match in progress.
struct BotResource {
    bot::Bot bot;
};

/// Paces the bot: it fires when the timer finishes, 0.8 s after the turn passed to it or after
/// its previous hit.
struct BotTurnTimer {
    static constexpr double SECONDS = 0.8;
    engine::time::Timer timer{SECONDS};
};

/// Where the next bot's fleet is drawn from. The program never inserts it and the thread's own
/// source is used; a test puts one here to script the fleet, or to make it fail.
struct BotRandomSource {
    std::shared_ptr<shared::random::RandomSource> source;
};

/// How many times a new bot's random fleet is tried before the match is given up.
inline constexpr int BOT_ATTEMPTS = 3;

/// Starts the match: a new bot and its timer, the player's turn, the two boards under the turn
/// line. A bot that cannot be made sends the player back to the main menu.
void setup_local_game(engine::ecs::Commands commands,
                      engine::ecs::Res<game_state::GameConfig> config,
                      engine::ecs::ResMut<game_state::MatchState> match,
                      engine::ecs::OptRes<BotRandomSource> random,
                      engine::app::NextState<AppState> next_state);

/// The player's shot: a click on an enemy square not yet fired at, during the player's turn.
void handle_player_shot(
    engine::ecs::ResMut<game_state::MatchState> match, engine::ecs::OptResMut<BotResource> bot,
    engine::ecs::OptResMut<BotTurnTimer> timer,
    engine::ecs::Query<const engine::ui::Interaction, const board_renderer::EnemyBoardCell,
                       engine::ecs::Changed<engine::ui::Interaction>>
        cells,
    engine::ecs::Commands commands, engine::app::NextState<AppState> next_state);

/// The bot's shot, when its timer has run out during its turn. While the timer runs it asks for
/// the frame in which it runs out, since no input may come to start one.
void handle_bot_turn(engine::ecs::Res<engine::time::Time> time, engine::time::FrameRequests frames,
                     engine::ecs::ResMut<game_state::MatchState> match,
                     engine::ecs::OptResMut<BotResource> bot,
                     engine::ecs::OptResMut<BotTurnTimer> timer, engine::ecs::Commands commands,
                     engine::app::NextState<AppState> next_state);

/// Rewrites the turn line when the match changed.
void update_turn_indicator(
    engine::ecs::Res<game_state::MatchState> match,
    engine::ecs::Query<engine::ui::Text, engine::ecs::With<TurnIndicator>> lines);

/// Drops the bot, its timer and the match.
void cleanup_local_game(engine::ecs::Commands commands);

struct LocalGamePlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui::local_game
