// How long a server message takes to reach the screen's data in the program's real loop, against
// the bare WebSocket round trip on the same machine in the same run:
// - message_into_loop: the program's whole app over the real SDL backend (SDL's dummy video
//   driver unless SDL_VIDEODRIVER names another), on the queue screen, connected through the
//   real network client to a scripted server on 127.0.0.1. Each sample runs from just before the
//   server sends a QueueStatus with a new position to the moment, inside the frame that the
//   message woke, at which `process_server_messages` has applied it; the `shown_` counters run
//   on to the end of the frame that draws the new text. Before each sample the loop is left
//   asleep, waiting for input, as a player waiting in the queue leaves it.
// - bare_round_trip: a Beast client on the calling thread writes the same text to a scripted
//   server in echo mode and reads it back, back to back; bare_round_trip_after_idle pauses
//   before each round trip as the loop's samples do, so that its threads wake from sleep too.
// Each reports the median and the spread of its samples (microseconds); the ratios of the
// medians follow the table. Logging is installed as the program's, with every line formatted and
// handed to a sink that drops it: the figure holds the log's cost but not the terminal's.
#include "app_setup.hpp"
#include "game_state.hpp"
#include "net/connection.hpp"
#include "ratio_reporter.hpp"
#include "states.hpp"

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/app/wake.hpp>
#include <engine/backend/sdl_backend.hpp>
#include <engine/ecs/res.hpp>
#include <engine/log/logger.hpp>
#include <engine/log/settings.hpp>
#include <engine/testing/run_later.hpp>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>
#include <spdlog/sinks/null_sink.h>
#include <test_server/scripted_server.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility> // before Boost.Asio
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using client::AppState;
using engine::backend::FrameWait;
using test_server::ScriptedServer;

constexpr auto CONNECT_BOUND = 5s;
// A message that has not been applied after this many frames never will be: each frame either
// applies what waits or sleeps until the network side wakes it.
constexpr int FRAME_BOUND = 1000;
// The pause before each sample: long enough for every thread on the road to go to sleep, as
// between a player's moves; short enough for a quick run.
constexpr auto IDLE_BEFORE_SAMPLE = 2ms;

std::string queue_status_text(std::uint64_t position) {
    return fmt::format(R"({{"type":"QueueStatus","data":{{"position":{}}}}})", position);
}

/// When the loop first saw each queue position, as seen by a per-frame system registered after
/// the program's own, so that in the unshuffled schedule it runs after `process_server_messages`
/// in the same frame.
struct AppliedPosition {
    std::optional<std::uint64_t> position;
    Clock::time_point at;
};

void record_applied_position(engine::ecs::Res<client::game_state::OnlineData> online,
                             engine::ecs::ResMut<AppliedPosition> applied) {
    if (online->queue_position != applied->position) {
        AppliedPosition& record = applied.write();
        record.position = online->queue_position;
        record.at = Clock::now();
    }
}

/// Medians and spread of one benchmark's samples, as counters in microseconds.
class Samples {
public:
    void add(Clock::duration sample) {
        values_.push_back(std::chrono::duration<double, std::micro>(sample).count());
    }

    void report(benchmark::State& state, const std::string& prefix) {
        if (values_.empty()) {
            return;
        }
        std::sort(values_.begin(), values_.end());
        const auto at = [this](double fraction) {
            return values_[static_cast<std::size_t>(fraction *
                                                    static_cast<double>(values_.size() - 1))];
        };
        state.counters[prefix + "min_us"] = values_.front();
        state.counters[prefix + "p10_us"] = at(0.10);
        state.counters[prefix + "median_us"] = at(0.50);
        state.counters[prefix + "p90_us"] = at(0.90);
        state.counters[prefix + "p99_us"] = at(0.99);
        state.counters[prefix + "max_us"] = values_.back();
    }

private:
    std::vector<double> values_;
};

/// Runs frames while the loop has work of its own, until it would sleep waiting for input.
bool settle(engine::app::App& app) {
    for (int frame = 0; frame < FRAME_BOUND; ++frame) {
        if (app.next_frame_wait() != FrameWait::at_once()) {
            return true;
        }
        app.update();
    }
    return false;
}

void message_into_loop(benchmark::State& state, ScriptedServer& server) {
    auto window = engine::backend::SdlBackend::create({.title = "Vantorel"});
    if (!window) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    engine::app::App app(std::move(*window));
    client::build_client_app(app);
    app.init_resource<AppliedPosition>();
    app.add_systems(engine::app::Update, record_applied_position);
    app.update();

    // The queue screen connects to SERVER_URL and signs in, as after "Buscar Partida".
    const std::size_t connection = server.connection_count();
    ::setenv("SERVER_URL", server.url().c_str(), 1);
    app.world().resource_slot<engine::app::StateStore<AppState>>().value->pending =
        AppState::OnlineQueue;
    if (!settle(app) || !server.wait_for_connections(connection + 1, CONNECT_BOUND) ||
        !server.wait_for_received(connection, 1, CONNECT_BOUND)) {
        state.SkipWithError("the queue screen did not connect and sign in");
        return;
    }

    Samples applied;
    Samples shown;
    std::uint64_t position = 0;
    for (auto _ : state) {
        if (!settle(app)) {
            state.SkipWithError("the loop never went to sleep");
            return;
        }
        ++position;
        const std::uint64_t drawn_before = app.draw_count();
        // The server speaks from its own side once the loop has gone to sleep in its frame
        // wait, as it does while the player waits in the queue.
        Clock::time_point sent;
        std::optional<engine::testing::RunLater> server_side(
            std::in_place, IDLE_BEFORE_SAMPLE, [&server, &sent, connection, position] {
                std::string text = queue_status_text(position);
                sent = Clock::now();
                server.send_text(connection, std::move(text));
            });
        // On to the frame that draws the new text: the one that applied the message, or the
        // follow-up in which the screen's text catches up with it.
        int frames = 0;
        while (app.world().resource<AppliedPosition>()->position != position ||
               app.draw_count() == drawn_before) {
            // A connection that ended would leave the loop asleep for good.
            if (++frames > FRAME_BOUND || app.exit_status() ||
                !app.world().resource<client::net::ConnectionState>()->connected) {
                state.SkipWithError("the message was never applied and drawn");
                return;
            }
            app.update();
        }
        const Clock::time_point drawn = Clock::now();
        server_side.reset(); // joined: `sent` is safe to read
        const Clock::duration latency = app.world().resource<AppliedPosition>()->at - sent;
        state.SetIterationTime(std::chrono::duration<double>(latency).count());
        applied.add(latency);
        shown.add(drawn - sent);
    }
    applied.report(state, "");
    shown.report(state, "shown_");
}

/// A bare Beast client of `echo` on the calling thread; null when it did not connect.
std::unique_ptr<websocket::stream<beast::tcp_stream>> connect_bare_client(asio::io_context& ioc,
                                                                          ScriptedServer& echo) {
    auto ws = std::make_unique<websocket::stream<beast::tcp_stream>>(ioc);
    beast::error_code ec;
    auto& socket = beast::get_lowest_layer(*ws).socket();
    socket.connect({asio::ip::make_address("127.0.0.1", ec), echo.port()}, ec);
    if (!ec) {
        // The best a client can do for small messages.
        socket.set_option(asio::ip::tcp::no_delay(true), ec);
    }
    if (!ec) {
        ws->handshake("127.0.0.1:" + std::to_string(echo.port()), "/ws", ec);
    }
    if (ec) {
        return nullptr;
    }
    ws->text(true);
    return ws;
}

/// Round trips of the same texts; `after_idle` pauses before each as the loop's samples do.
void bare_round_trip(benchmark::State& state, ScriptedServer& echo, bool after_idle) {
    asio::io_context ioc(1);
    auto ws = connect_bare_client(ioc, echo);
    if (!ws) {
        state.SkipWithError("the bare client did not connect");
        return;
    }
    beast::flat_buffer buffer;
    beast::error_code ec;
    Samples round_trips;
    std::uint64_t position = 0;
    for (auto _ : state) {
        const std::string text = queue_status_text(++position);
        if (after_idle) {
            std::this_thread::sleep_for(IDLE_BEFORE_SAMPLE);
        }
        const Clock::time_point sent = Clock::now();
        ws->write(asio::buffer(text), ec);
        if (!ec) {
            ws->read(buffer, ec);
        }
        const Clock::duration round_trip = Clock::now() - sent;
        if (ec || buffer.size() != text.size()) {
            state.SkipWithError("the echo did not come back");
            return;
        }
        buffer.consume(buffer.size());
        state.SetIterationTime(std::chrono::duration<double>(round_trip).count());
        round_trips.add(round_trip);
    }
    round_trips.report(state, "");
    ws->close(websocket::close_code::normal, ec);
}

} // namespace

int main(int argc, char** argv) {
    // A real SDL window and event queue without a display, unless the caller picked a driver
    // (SDL_VIDEODRIVER=x11 under Xvfb measures the wake through the X server).
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    engine::log::Settings settings = engine::log::build_settings(std::nullopt, "1");
    settings.sink = std::make_shared<spdlog::sinks::null_sink_mt>();
    if (const auto installed = engine::log::install_logger(std::move(settings)); !installed) {
        std::fprintf(stderr, "%s\n", installed.error().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    auto program_server = ScriptedServer::start();
    auto echo_server = ScriptedServer::start({.echo = true});
    if (!program_server || !echo_server) {
        std::fprintf(stderr, "no test server: %s\n",
                     (!program_server ? program_server.error() : echo_server.error()).c_str());
        return 1;
    }

    // Both run on the calling thread: SDL's window belongs to the main thread.
    benchmark::RegisterBenchmark("message_into_loop", message_into_loop, std::ref(**program_server))
        ->UseManualTime()
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_round_trip_after_idle", bare_round_trip,
                                 std::ref(**echo_server), true)
        ->UseManualTime()
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_round_trip", bare_round_trip, std::ref(**echo_server), false)
        ->UseManualTime()
        ->Iterations(5000)
        ->Unit(benchmark::kMicrosecond);

    bench::CounterRatioReporter reporter({
        {"message_into_loop", "bare_round_trip_after_idle", "median_us"},
        {"message_into_loop", "bare_round_trip", "median_us"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
