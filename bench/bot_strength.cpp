// How many shots the bot needs to sink a random fleet, over seeded games: a fidelity check of the
// hunting rules against the uniform bot and against the uniform bot's exact expectation.
#include "bot.hpp"
#include "game_state.hpp"

#include <shared/game.hpp>
#include <shared/random.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

constexpr std::uint64_t GAMES = 10'000;

/// Plays one game of the bot against a random no-touch fleet; returns the shots fired.
std::uint64_t play_game(std::uint8_t difficulty, std::uint64_t seed) {
    shared::random::seed_thread_source(seed);
    shared::game::Board fleet(true);
    auto bot = client::bot::Bot::create(difficulty, true);
    if (!fleet.place_fleet_randomly() || !bot) {
        std::fprintf(stderr, "seed %llu: no fleet\n", static_cast<unsigned long long>(seed));
        std::exit(1);
    }
    client::game_state::EnemyView grid;
    std::uint64_t shots = 0;
    while (!fleet.all_ships_sunk()) {
        const auto square = bot->choose_shot(grid);
        const auto result = fleet.receive_shot(square.x, square.y);
        if (!result) {
            std::fprintf(stderr, "seed %llu: the bot fired at a refused square\n",
                         static_cast<unsigned long long>(seed));
            std::exit(1);
        }
        grid.mark_shot(square.x, square.y, *result);
        bot->record_result(square.x, square.y, *result);
        ++shots;
    }
    return shots;
}

void report(const char* name, std::uint8_t difficulty) {
    std::vector<std::uint64_t> shots(GAMES);
    for (std::uint64_t game = 0; game < GAMES; ++game) {
        shots[game] = play_game(difficulty, game);
    }
    std::sort(shots.begin(), shots.end());
    const double mean =
        static_cast<double>(std::accumulate(shots.begin(), shots.end(), std::uint64_t{0})) /
        static_cast<double>(GAMES);
    // An even count of games: the median is the mean of the two middle values.
    const double median = static_cast<double>(shots[GAMES / 2 - 1] + shots[GAMES / 2]) / 2.0;
    std::printf("%-24s mean %6.2f  median %5.1f  min %3llu  p90 %3llu  max %3llu\n", name, mean,
                median, static_cast<unsigned long long>(shots.front()),
                static_cast<unsigned long long>(shots[GAMES * 9 / 10]),
                static_cast<unsigned long long>(shots.back()));
}

} // namespace

int main() {
    std::printf("%llu seeded games per bot against random no-touch fleets\n",
                static_cast<unsigned long long>(GAMES));
    report("difficulty 1 (hunting)", 1);
    report("difficulty 2 (uniform)", 2);
    // The last of 20 ship squares among 100 squares in uniform order: 20 * 101 / 21 on average.
    std::printf("%-24s mean %6.2f\n", "uniform, exact", 20.0 * 101.0 / 21.0);
    return 0;
}
