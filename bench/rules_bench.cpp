// The board rules and the bot, each against a peer measured in the same run:
// - the random fleet against placing a known legal fleet ship by ship (the cost of the retries);
// - the hunting bot's choice against the uniform bot's choice on the same grids.
#include "bot.hpp"
#include "game_state.hpp"
#include "ratio_reporter.hpp"

#include <shared/game.hpp>
#include <shared/random.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using shared::game::Board;
using shared::game::Orientation;

/// Counts the attempts of the random placement (one coin per attempt) on the thread's generator.
class CountingSource final : public shared::random::RandomSource {
public:
    std::uint64_t uniform_int(std::uint64_t low, std::uint64_t high) override {
        return shared::random::thread_source().uniform_int(low, high);
    }
    bool coin() override {
        ++attempts;
        return shared::random::thread_source().coin();
    }
    bool chance(double probability) override {
        return shared::random::thread_source().chance(probability);
    }
    std::uint64_t attempts = 0;
};

void place_fleet_randomly(benchmark::State& state) {
    shared::random::seed_thread_source(1);
    CountingSource source;
    Board board(true);
    std::uint64_t fleets = 0;
    for (auto _ : state) {
        auto placed = board.place_fleet_randomly(source);
        benchmark::DoNotOptimize(placed);
        ++fleets;
    }
    state.counters["attempts_per_fleet"] =
        static_cast<double>(source.attempts) / static_cast<double>(fleets);
}
BENCHMARK(place_fleet_randomly)->Repetitions(10)->ReportAggregatesOnly(true);

void place_known_fleet(benchmark::State& state) {
    struct Placement {
        std::uint64_t size, x, y;
        Orientation orientation;
    };
    constexpr Placement fleet[] = {
        {4, 0, 0, Orientation::Horizontal}, {3, 5, 0, Orientation::Horizontal},
        {3, 0, 2, Orientation::Horizontal}, {2, 4, 2, Orientation::Horizontal},
        {2, 7, 2, Orientation::Horizontal}, {2, 9, 5, Orientation::Vertical},
        {1, 3, 4, Orientation::Horizontal}, {1, 5, 4, Orientation::Horizontal},
        {1, 7, 4, Orientation::Horizontal}, {1, 0, 8, Orientation::Horizontal},
    };
    for (auto _ : state) {
        Board board(true);
        for (const Placement& p : fleet) {
            auto placed = board.place_ship(p.size, p.x, p.y, p.orientation);
            benchmark::DoNotOptimize(placed);
        }
        benchmark::DoNotOptimize(board);
    }
}
BENCHMARK(place_known_fleet)->Repetitions(10)->ReportAggregatesOnly(true);

/// The grids a hunting bot sees over whole games: fresh ones, middle-game ones, nearly full ones.
std::vector<client::game_state::EnemyView> record_grids() {
    std::vector<client::game_state::EnemyView> grids;
    for (std::uint64_t seed = 0; seed < 16; ++seed) {
        shared::random::seed_thread_source(seed);
        Board fleet(true);
        auto bot = client::bot::Bot::create(1, true);
        if (!fleet.place_fleet_randomly() || !bot) {
            continue;
        }
        client::game_state::EnemyView grid;
        while (!fleet.all_ships_sunk()) {
            grids.push_back(grid);
            const auto square = bot->choose_shot(grid);
            const auto result = fleet.receive_shot(square.x, square.y);
            grid.mark_shot(square.x, square.y, *result);
            bot->record_result(square.x, square.y, *result);
        }
    }
    return grids;
}

void choose_shot(benchmark::State& state, std::uint8_t difficulty) {
    const auto grids = record_grids();
    shared::random::seed_thread_source(2);
    auto bot = client::bot::Bot::create(difficulty, true);
    std::size_t next = 0;
    for (auto _ : state) {
        // Nothing is recorded, so the bot stays hunting: the choice that does the work.
        benchmark::DoNotOptimize(bot->choose_shot(grids[next]));
        next = next + 1 == grids.size() ? 0 : next + 1;
    }
}
BENCHMARK_CAPTURE(choose_shot, hunting_bot, std::uint8_t{1})
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(choose_shot, uniform_bot, std::uint8_t{2})
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"place_fleet_randomly", "place_known_fleet"},
                                   {"choose_shot/hunting_bot", "choose_shot/uniform_bot"}});
}
