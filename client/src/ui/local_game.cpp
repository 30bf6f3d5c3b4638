/*
 * Runs a match against a bot on one machine. On entering LocalGame, setup creates the bot, inserts
 * it with a turn timer, gives the player the first turn and builds the turn line and both boards.
 * Each update, handle_player_shot fires at the bot's board on the player's turn, and
 * handle_bot_turn fires at the player's board once the timer has run out on the bot's turn. Both
 * handlers pass the turn on a miss, keep it on a hit and call end_match when a fleet is gone.
 * MatchState's my_turn and game_over are the switch the two handlers share.
 */
#include "ui/local_game.hpp"

#include "ui/common.hpp"

#include <engine/app/app.hpp>
#include <engine/log/logger.hpp>

#include <cstddef>
#include <optional>
#include <string>

namespace client::ui::local_game {

namespace eui = engine::ui;
using game_state::EnemyCell;
using game_state::EnemyView;
using game_state::GameResult;
using game_state::MatchState;
using shared::game::Board;
using shared::game::Cell;
using shared::game::ShotResult;

namespace {

// Used both by setup and by update_turn_indicator, so the first line matches the later ones.
constexpr const char* PLAYER_TURN_TEXT = "Tu turno - Dispara al tablero enemigo";
constexpr const char* BOT_TURN_TEXT = "Turno del Bot...";

// Calls Bot::create up to BOT_ATTEMPTS times with one source and returns the first success. A
// BotRandomSource whose source is empty counts as absent, and the thread's source is used then.
std::optional<bot::Bot> create_bot(const game_state::GameConfig& config,
                                   const engine::ecs::OptRes<BotRandomSource>& random) {
    shared::random::RandomSource& source =
        random && random->source ? *random->source : shared::random::thread_source();
    for (int attempt = 0; attempt < BOT_ATTEMPTS; ++attempt) {
        auto created = bot::Bot::create(config.bot_difficulty, config.no_touch, source);
        if (created) {
            return std::move(*created);
        }
    }
    return std::nullopt;
}

/// The squares the bot has fired at: every square of the player's board hit or missed.
EnemyView shots_at(const Board& board) {
    EnemyView grid;
    for (std::size_t i = 0; i < grid.cells.size(); ++i) {
        const Cell::Kind kind = board.cells()[i].kind;
        // Hits and misses both become EnemyCell::Miss, so the grid records only which squares were
        // fired at, not what they held. Squares never shot keep whatever EnemyView starts with.
        if (kind == Cell::Kind::Miss || kind == Cell::Kind::Hit) {
            grid.cells[i] = EnemyCell::Miss;
        }
    }
    return grid;
}

// Sets game_over, which makes both shot handlers return early until the state changes. It also
// stores the result for the GameResult screen with online false and asks for that state.
void end_match(MatchState& match, bool won, engine::ecs::Commands& commands,
               engine::app::NextState<AppState>& next_state) {
    match.game_over = true;
    match.winner = won;
    commands.insert_resource(GameResult{
        .message = won ? "Has hundido toda la flota enemiga!" : "Tu flota ha sido hundida!",
        .won = won,
        .online = false,
    });
    next_state.set(AppState::GameResult);
}

} // namespace

void setup_local_game(engine::ecs::Commands commands,
                      engine::ecs::Res<game_state::GameConfig> config,
                      engine::ecs::ResMut<MatchState> match,
                      engine::ecs::OptRes<BotRandomSource> random,
                      engine::app::NextState<AppState> next_state) {
    std::optional<bot::Bot> bot = create_bot(*config, random);
    if (!bot) {
        // A match without an opponent cannot be played: back to the menu, with nothing built.
        engine::log::logger("client::ui::local_game")
            ->error("No se pudo crear el bot tras {} intentos: {}", BOT_ATTEMPTS,
                    bot::BotError::message());
        next_state.set(AppState::MainMenu);
        return;
    }
    commands.insert_resource(BotResource{std::move(*bot)});
    commands.insert_resource(BotTurnTimer{});
    // The player opens every local match.
    match.write().my_turn = true;

    const engine::ecs::Entity root = spawn_screen_root(commands);
    commands.entity(root).with_children([&](engine::ecs::ChildBuilder& screen) {
        screen.spawn(eui::Text{PLAYER_TURN_TEXT, 24, palette::GREEN},
                     eui::Node{.margin = eui::Edges::only_bottom(20)}, TurnIndicator{});
        board_renderer::spawn_match_boards(screen, *match);
    });
}

void handle_player_shot(
    engine::ecs::ResMut<MatchState> match, engine::ecs::OptResMut<BotResource> bot,
    engine::ecs::OptResMut<BotTurnTimer> timer,
    engine::ecs::Query<const eui::Interaction, const board_renderer::EnemyBoardCell,
                       engine::ecs::Changed<eui::Interaction>>
        cells,
    engine::ecs::Commands commands, engine::app::NextState<AppState> next_state) {
    // Without a bot the match never started; out of turn, clicks are dropped, not kept.
    if (!bot || !timer || !match->my_turn || match->game_over) {
        return;
    }
    // Presses are handled in query order, and a hit does not leave the loop, so several presses in
    // one frame can each fire while the turn lasts. Squares already shot are skipped.
    for (const auto& [interaction, cell] : cells) {
        if (interaction != eui::Interaction::Pressed || match->enemy_view.is_shot(cell.x, cell.y)) {
            continue;
        }
        Board& target = bot.write().bot.board();
        // The square forgets its ship once hit, so the ship is looked up before firing.
        const Cell before = target.cell(cell.x, cell.y);
        const auto result = target.receive_shot(cell.x, cell.y);
        // A shot the board refuses leaves the turn and the view unchanged.
        if (!result) {
            continue;
        }
        MatchState& state = match.write();
        state.enemy_view.mark_shot(cell.x, cell.y, *result);
        // The ship index is read only when the square held a ship before the shot. For example,
        // sinking a three-square ship marks all three of its squares Sunk, not just the last one
        // fired at.
        if (result->kind == ShotResult::Kind::Sunk && before.kind == Cell::Kind::Occupied) {
            // The whole ship turns sunk, so that the enemy counter can count it.
            state.enemy_view.mark_sunk_ship(target.ships()[before.ship].occupied_cells());
        }
        if (target.all_ships_sunk()) {
            end_match(state, true, commands, next_state);
            return;
        }
        // A miss passes the turn; the timer restarts so the bot waits a full delay before firing.
        if (result->kind == ShotResult::Kind::Miss) {
            state.my_turn = false;
            timer.write().timer.reset();
            return;
        }
    }
}

void handle_bot_turn(engine::ecs::Res<engine::time::Time> time, engine::time::FrameRequests frames,
                     engine::ecs::ResMut<MatchState> match, engine::ecs::OptResMut<BotResource> bot,
                     engine::ecs::OptResMut<BotTurnTimer> timer, engine::ecs::Commands commands,
                     engine::app::NextState<AppState> next_state) {
    if (!bot || !timer || match->my_turn || match->game_over) {
        return;
    }
    engine::time::Timer& turn_timer = timer.write().timer;
    // While the timer runs, a frame is requested for the moment it ends, so the bot fires then
    // even if nothing else asks for a redraw.
    turn_timer.tick(time->delta_seconds);
    if (!turn_timer.finished()) {
        frames.request_frame_at(time->elapsed_seconds + turn_timer.remaining());
        return;
    }
    bot::Bot& opponent = bot.write().bot;
    // The bot chooses from a grid rebuilt from the player's board on every shot, not from its own
    // memory of its shots.
    const shared::game::Coord square = opponent.choose_shot(shots_at(match->player_board));
    const auto result = match.write().player_board.receive_shot(square.x, square.y);
    if (!result) {
        // The timer stays finished: the bot chooses again in the next frame.
        frames.request_frame_at(time->elapsed_seconds);
        return;
    }
    // Only a shot the board accepted is passed back to the bot.
    opponent.record_result(square.x, square.y, *result);
    MatchState& state = match.write();
    if (state.player_board.all_ships_sunk()) {
        end_match(state, false, commands, next_state);
    } else if (result->kind == ShotResult::Kind::Miss) {
        state.my_turn = true;
    } else {
        // On a hit the bot keeps the turn and waits another full delay before its next shot.
        turn_timer.reset();
        frames.request_frame_at(time->elapsed_seconds + turn_timer.remaining());
    }
}

void update_turn_indicator(engine::ecs::Res<MatchState> match,
                           engine::ecs::Query<eui::Text, engine::ecs::With<TurnIndicator>> lines) {
    // The line is rewritten only in frames where MatchState was written, for example after a miss
    // flips my_turn.
    if (!match.is_changed()) {
        return;
    }
    for (engine::ecs::Mut<eui::Text> line : lines) {
        eui::Text& text = line.write();
        text.value = match->my_turn ? PLAYER_TURN_TEXT : BOT_TURN_TEXT;
        text.color = match->my_turn ? palette::GREEN : palette::HINT_GREY;
    }
}

// MatchState is removed too, so a later local match needs a fresh MatchState inserted before
// LocalGame is entered, because setup requires it.
void cleanup_local_game(engine::ecs::Commands commands) {
    commands.remove_resource<BotResource>();
    commands.remove_resource<BotTurnTimer>();
    commands.remove_resource<MatchState>();
}

// Shot handling, the turn line and both board redraws run on every update, but only while in
// LocalGame.
void LocalGamePlugin::build(engine::app::App& app) const {
    app.add_systems(engine::app::OnEnter{AppState::LocalGame}, setup_local_game);
    app.add_systems(engine::app::Update, engine::app::in_state(AppState::LocalGame),
                    handle_player_shot, handle_bot_turn, update_turn_indicator,
                    board_renderer::update_player_board, board_renderer::update_enemy_board);
    app.add_systems(engine::app::OnExit{AppState::LocalGame}, cleanup_local_game);
}

} // namespace client::ui::local_game
