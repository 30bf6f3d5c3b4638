#include "ui/online_game.hpp"

#include "ui/common.hpp"

#include <engine/app/app.hpp>
#include <engine/log/logger.hpp>
#include <engine/ui/node.hpp>
#include <shared/protocol/client_message.hpp>

#include <string>

namespace client::ui::online_game {

namespace eui = engine::ui;
using game_state::MatchState;

namespace {

eui::Text turn_text(bool my_turn) {
    return my_turn ? eui::Text{"Tu turno - Dispara al tablero enemigo", 24, palette::GREEN}
                   : eui::Text{"Turno del oponente...", 24, palette::HINT_GREY};
}

} // namespace

void setup_online_game(engine::ecs::Commands commands, engine::ecs::OptRes<MatchState> match,
                       engine::ecs::Res<game_state::OnlineData> online) {
    if (!match) {
        engine::log::logger("client::ui::online_game")->error("No hay estado de partida!");
        return;
    }
    const std::string opponent = online->opponent_nickname.value_or("Oponente");
    const engine::ecs::Entity root = spawn_screen_root(commands);
    commands.entity(root).with_children([&](engine::ecs::ChildBuilder& screen) {
        // The nickname is the server's, unchecked: however wide it draws, it is the only child
        // of the column that grows, and the column centres each child on its own, so the boards
        // keep their size and place.
        screen.spawn(eui::Text{"VS " + opponent, 28, palette::TEXT_WHITE},
                     eui::Node{.margin = eui::Edges::only_bottom(10)}, OpponentInfo{});
        screen.spawn(turn_text(match->my_turn), eui::Node{.margin = eui::Edges::only_bottom(20)},
                     TurnIndicator{});
        board_renderer::spawn_match_boards(screen, *match);
    });
}

void handle_online_shot(engine::ecs::OptRes<MatchState> match,
                        engine::ecs::OptRes<net::NetworkSender> sender, ChangedEnemyCells cells) {
    if (!match || !sender || !match->my_turn || match->game_over) {
        return;
    }
    // Every press goes out, even a second one on a square still waiting for its answer: the
    // server decides which shot counts.
    for (const auto [interaction, cell] : cells) {
        if (interaction == eui::Interaction::Pressed &&
            !match->enemy_view.is_shot(cell.x, cell.y)) {
            sender->send_message(shared::protocol::Fire{.x = cell.x, .y = cell.y});
        }
    }
}

void update_online_turn_indicator(
    engine::ecs::OptRes<MatchState> match,
    engine::ecs::Query<eui::Text, engine::ecs::With<TurnIndicator>> lines) {
    if (!match || !match.is_changed()) {
        return;
    }
    const eui::Text wanted = turn_text(match->my_turn);
    for (const engine::ecs::Mut<eui::Text>& line : lines) {
        if (line->value != wanted.value || line->color != wanted.color) {
            eui::Text& text = line.write();
            text.value = wanted.value;
            text.color = wanted.color;
        }
    }
}

void cleanup_online_game(engine::ecs::Commands commands) {
    commands.remove_resource<MatchState>();
}

void OnlineGamePlugin::build(engine::app::App& app) const {
    app.add_systems(engine::app::OnEnter{AppState::OnlineGame}, setup_online_game);
    app.add_systems(engine::app::Update, engine::app::in_state(AppState::OnlineGame),
                    handle_online_shot, update_online_turn_indicator,
                    board_renderer::update_player_board, board_renderer::update_enemy_board);
    app.add_systems(engine::app::OnExit{AppState::OnlineGame}, cleanup_online_game);
}

} // namespace client::ui::online_game
