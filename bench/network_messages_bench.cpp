// Applying the server's messages on the main loop, against reading them, in the same run: a burst
// of 10,000 `ShotResultMsg` already waiting in the incoming channel, applied by the frames of the
// program's whole headless app that it takes, at most 256 messages a frame (both players' shots,
// misses, hits and sunk reports over every square, on a match with a whole fleet), against
// `parse_server_message` reading the same 10,000 messages from their JSON texts. Logging is installed as the program's, with the DEBUG line of
// each message formatted and handed to a sink that drops it, so the figure holds the log's cost
// but not the terminal's.
#include "app_setup.hpp"
#include "game_state.hpp"
#include "net/channel.hpp"
#include "net/connection.hpp"
#include "ratio_reporter.hpp"

#include <engine/app/app.hpp>
#include <engine/backend/headless_backend.hpp>
#include <engine/log/logger.hpp>
#include <engine/log/settings.hpp>
#include <shared/protocol/parse.hpp>
#include <shared/protocol/server_message.hpp>
#include <shared/random.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spdlog/sinks/null_sink.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace proto = shared::protocol;

constexpr std::size_t BURST = 10'000;

/// The burst's texts as a server writes them.
const std::vector<std::string>& burst_texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        out.reserve(BURST);
        for (std::size_t i = 0; i < BURST; ++i) {
            const std::size_t square = (i / 2) % 100;
            std::string result = "\"Hit\"";
            std::string sunk = "null";
            if (i % 5 == 0) {
                sunk = std::to_string(1 + i % 4);
                result = "{\"Sunk\":" + sunk + "}";
            } else if (i % 3 == 0) {
                result = "\"Miss\"";
            }
            out.push_back(fmt::format(R"({{"type":"ShotResultMsg","data":{{"shooter_is_you":{},)"
                                      R"("x":{},"y":{},"result":{},"sunk_ship_size":{}}}}})",
                                      i % 2 == 0, square % 10, square / 10, result, sunk));
        }
        return out;
    }();
    return texts;
}

/// The burst as the network thread hands it over; empty if a text did not read.
const std::vector<proto::ServerMessage>& burst_messages() {
    static const std::vector<proto::ServerMessage> messages = [] {
        std::vector<proto::ServerMessage> out;
        for (const std::string& text : burst_texts()) {
            auto message = proto::parse_server_message(text);
            if (!message) {
                return std::vector<proto::ServerMessage>{};
            }
            out.push_back(std::move(*message));
        }
        return out;
    }();
    return messages;
}

void parse_burst(benchmark::State& state) {
    const std::vector<std::string>& texts = burst_texts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            auto message = proto::parse_server_message(text);
            benchmark::DoNotOptimize(message);
        }
    }
    state.counters["per_message"] = benchmark::Counter(
        BURST, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(parse_burst)->Repetitions(10)->ReportAggregatesOnly(true);

void apply_burst(benchmark::State& state) {
    const std::vector<proto::ServerMessage>& messages = burst_messages();
    if (messages.size() != BURST) {
        state.SkipWithError("a burst text did not read");
        return;
    }
    auto created = engine::backend::HeadlessBackend::create();
    if (!created) {
        state.SkipWithError(created.error().c_str());
        return;
    }
    engine::app::App app(std::move(*created));
    client::build_client_app(app);
    app.update();

    shared::random::seed_thread_source(7);
    client::game_state::MatchState match;
    if (!match.player_board.place_fleet_randomly(shared::random::thread_source())) {
        state.SkipWithError("no fleet");
        return;
    }
    auto [to_client, receiver] = client::net::make_channel<proto::ServerMessage>();
    app.world().insert_resource(client::net::NetworkReceiver{std::move(receiver)});

    const auto waiting = [&app] {
        return app.world().resource<client::net::NetworkReceiver>()->channel.take(0).left;
    };
    std::size_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each burst meets the fleet unshot, so that the opponent's shots land as in a match.
        app.world().insert_resource(match);
        for (const proto::ServerMessage& message : messages) {
            static_cast<void>(to_client.send(message));
        }
        state.ResumeTiming();
        do {
            app.update();
            ++frames;
        } while (waiting() > 0);
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["per_message"] = benchmark::Counter(
        BURST, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(apply_burst)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    engine::log::Settings settings = engine::log::build_settings(std::nullopt, "1");
    settings.sink = std::make_shared<spdlog::sinks::null_sink_mt>();
    if (const auto installed = engine::log::install_logger(std::move(settings)); !installed) {
        std::fprintf(stderr, "%s\n", installed.error().c_str());
        return 1;
    }
    return bench::run_with_ratios(argc, argv, {{"apply_burst", "parse_burst"}});
}
