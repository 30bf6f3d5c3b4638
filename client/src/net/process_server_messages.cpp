#include "net/process_server_messages.hpp"

#include <engine/log/logger.hpp>
#include <engine/time/frame_requests.hpp>
#include <engine/time/time.hpp>
#include <shared/protocol/debug_text.hpp>
#include <shared/protocol/uuid.hpp>

#include <spdlog/logger.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace client::net {

namespace proto = shared::protocol;
using game_state::GameResult;
using game_state::MatchState;

namespace {

/// The most messages one frame applies: a flood leaves the frame short and the rest to the
/// frames that follow at once, so that the screens keep being drawn.
constexpr std::size_t MAX_MESSAGES_PER_FRAME = 256;

/// The most characters of a server text that one log line shows: messages run to 64 KiB and
/// each is logged, maybe to a slow terminal.
constexpr std::size_t LOGGED_TEXT_LIMIT = 200;

/// What the messages of one run act on.
struct Run {
    spdlog::logger& log;
    const engine::ecs::OptRes<NetworkSender>& sender;
    engine::ecs::ResMut<game_state::OnlineData>& online;
    const engine::ecs::OptRes<game_state::PlacementState>& placement;
    engine::ecs::OptResMut<MatchState>& match;
    AppState current;
    engine::app::NextState<AppState>& next_state;
    engine::ecs::Commands& commands;
    /// The screen that the last message of this run to ask for one asked for.
    std::optional<AppState> requested;

    void request(AppState next) {
        next_state.set(next);
        requested = next;
    }
};

// A server's text goes into a log line with the escapes of its debug text, without the quotes,
// so that a hostile server can neither forge a line nor send terminal control sequences.
std::string loggable(std::string_view text) {
    return proto::debug_text(text, LOGGED_TEXT_LIMIT, proto::Quotes::None);
}

constexpr std::string_view result_message(const proto::GameOver& over) {
    switch (over.reason) {
    case proto::GameOverReason::AllShipsSunk:
        return over.you_won ? "Has hundido toda la flota enemiga" : "Tu flota ha sido hundida";
    case proto::GameOverReason::OpponentDisconnected:
        return "El oponente se ha desconectado";
    case proto::GameOverReason::OpponentLeft:
        return "El oponente ha abandonado";
    case proto::GameOverReason::Timeout:
        return "Tiempo agotado";
    }
    return {};
}

constexpr bool is_online_play(AppState state) {
    return state == AppState::OnlineQueue || state == AppState::OnlineWaitingReady ||
           state == AppState::OnlineSetup || state == AppState::OnlineGame;
}

void apply(Run& run, const proto::HelloAck& ack) {
    run.log.info("Registrado como {} (server v{})", proto::format_uuid(ack.player_id),
                 loggable(ack.server_version));
    run.online.write().player_id = ack.player_id;
    if (run.sender) {
        run.sender->send_message(proto::QueueForMatch{});
    }
}

void apply(Run& run, const proto::QueueStatus& status) {
    run.online.write().queue_position = status.position;
}

void apply(Run& run, const proto::MatchFound& found) {
    run.log.info("Partida encontrada contra {}", loggable(found.opponent_nickname));
    game_state::OnlineData& online = run.online.write();
    online.match_id = found.match_id;
    online.opponent_nickname = found.opponent_nickname;
    online.you_ready = false;
    online.opponent_ready = false;
    run.request(AppState::OnlineWaitingReady);
}

void apply(Run& run, const proto::ReadyStatus& status) {
    game_state::OnlineData& online = run.online.write();
    online.you_ready = status.you_ready;
    online.opponent_ready = status.opponent_ready;
}

void apply(Run& run, const proto::StartPlacement&) {
    run.log.info("Iniciando colocacion");
    run.request(AppState::OnlineSetup);
}

void apply(Run& run, const proto::StartGame& start) {
    run.log.info("Partida iniciada, empiezo: {}", start.starting_player);
    if (run.placement) {
        run.commands.insert_resource(
            MatchState{.player_board = run.placement->board, .my_turn = start.starting_player});
    }
    // Without a fleet the match screen still opens; it copes without a match.
    run.request(AppState::OnlineGame);
}

void apply(Run& run, const proto::Turn& turn) {
    if (run.match) {
        run.match.write().my_turn = turn.your_turn;
    }
}

void apply(Run& run, const proto::ShotResultMsg& shot) {
    if (!run.match || shot.x >= shared::game::BOARD_SIZE || shot.y >= shared::game::BOARD_SIZE) {
        return;
    }
    MatchState& match = run.match.write();
    if (!shot.shooter_is_you) {
        // A square already fired at is refused and nothing changes: there is nothing to add.
        static_cast<void>(match.player_board.receive_shot(shot.x, shot.y));
    } else if (shot.result.kind == shared::game::ShotResult::Kind::Sunk) {
        // The whole ship turns sunk, so that the enemy counter can count it.
        match.enemy_view.mark_sunk_through(shot.x, shot.y, shot.result.sunk_size);
    } else {
        match.enemy_view.mark_shot(shot.x, shot.y, shot.result);
    }
}

void apply(Run& run, const proto::GameOver& over) {
    run.log.info("Partida terminada: {} ({})", over.you_won ? "Victoria" : "Derrota",
                 proto::debug_text(over.reason));
    if (run.match) {
        MatchState& match = run.match.write();
        match.game_over = true;
        match.winner = over.you_won;
    }
    run.commands.insert_resource(GameResult{
        .message = std::string(result_message(over)), .won = over.you_won, .online = true});
    run.request(AppState::GameResult);
}

void apply(Run& run, const proto::Error& error) {
    run.log.error("Error del servidor: {} - {}", proto::debug_text(error.code),
                  loggable(error.message));
}

void apply(Run&, const proto::Pong&) {}

void apply(Run& run, const proto::OpponentDisconnected& gone) {
    run.log.warn("Oponente desconectado, timeout: {}s", gone.timeout_seconds);
}

void apply(Run& run, const proto::QueueCancelled&) {
    run.log.info("Busqueda cancelada");
    // The screen shown now, not one requested earlier in this frame.
    if (run.current == AppState::OnlineQueue) {
        run.request(AppState::OnlineMenu);
    }
}

} // namespace

void process_server_messages(engine::ecs::OptRes<NetworkReceiver> receiver,
                             engine::ecs::OptRes<NetworkSender> sender,
                             engine::ecs::ResMut<game_state::OnlineData> online,
                             engine::ecs::OptRes<game_state::PlacementState> placement,
                             engine::ecs::OptResMut<MatchState> match,
                             engine::app::State<AppState> state,
                             engine::app::NextState<AppState> next_state,
                             engine::ecs::ResMut<ConnectionNotice> notice,
                             engine::ecs::Res<engine::time::Time> time,
                             engine::time::FrameRequests frames, engine::ecs::Commands commands) {
    if (!receiver) {
        return;
    }
    // Only what waits now, and a bounded part of it: a flood that keeps coming waits for the next
    // frame instead of holding this one forever.
    Receiver<proto::ServerMessage>::Batch batch = receiver->channel.take(MAX_MESSAGES_PER_FRAME);
    if (batch.values.empty() && !batch.disconnected) {
        return;
    }
    if (batch.left > 0) {
        // The wake-ups came with the sends, so nothing wakes the main loop for messages that
        // already wait: without this, the rest would wait for the next input.
        frames.request_frame_at(time->elapsed_seconds);
    }
    const auto log = engine::log::logger("client::net");
    Run run{*log, sender, online, placement, match, state.get(), next_state, commands};
    for (const proto::ServerMessage& message : batch.values) {
        if (log->should_log(spdlog::level::debug)) {
            log->debug("Mensaje del servidor: {}", proto::debug_text(message, LOGGED_TEXT_LIMIT));
        }
        std::visit([&run](const auto& payload) { apply(run, payload); }, message);
    }
    if (!batch.disconnected) {
        return;
    }
    // The network side is gone and its last messages are applied: clear the connection as a
    // request to disconnect does, but at the end of the frame, so that a request to connect
    // read in this frame still finds it started and the next one starts afresh.
    log->warn("Conexion con el servidor perdida");
    commands.remove_resource<NetworkSender>();
    commands.remove_resource<NetworkReceiver>();
    commands.insert_resource(ConnectionState{.connected = false});
    const bool result_requested = run.requested == AppState::GameResult;
    // A server that closes once a match has ended has done nothing wrong: the next visit to the
    // online menu has no loss to report.
    if (!result_requested && state.get() != AppState::GameResult) {
        notice.write().lost = true;
    }
    // Only the result goes ahead of the loss: any other screen asked for needs the connection,
    // and the online screens offer no way out without one.
    if (!result_requested && (run.requested || is_online_play(state.get()))) {
        next_state.set(AppState::OnlineMenu);
    }
}

} // namespace client::net
