#include "bot.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

namespace client::bot {
namespace {

using shared::game::BOARD_SIZE;
using shared::game::Coord;

/// Stops the program: a grid with no square left means the match should already have ended,
/// and there is no square that could honestly be returned.
[[noreturn]] void fail_no_square_left() {
    std::fputs("Deberia haber celdas disponibles\n", stderr);
    std::abort();
}

/// `v` moved by `delta` (-1, 0 or +1), or nothing when that lies outside 0..9. Written so that
/// no step wraps around the ends of the unsigned range onto the board.
std::optional<std::uint64_t> step_within_board(std::uint64_t v, int delta) {
    if (delta < 0) {
        return v >= 1 && v <= BOARD_SIZE ? std::optional(v - 1) : std::nullopt;
    }
    if (delta > 0) {
        return v < BOARD_SIZE - 1 ? std::optional(v + 1) : std::nullopt;
    }
    return v < BOARD_SIZE ? std::optional(v) : std::nullopt;
}

} // namespace

tl::expected<Bot, BotError> Bot::create(std::uint8_t difficulty, bool no_touch,
                                        shared::random::RandomSource& source) {
    shared::game::Board board(no_touch);
    if (auto placed = board.place_fleet_randomly(source); !placed) {
        return tl::unexpected(BotError{placed.error()});
    }
    return Bot(std::move(board), difficulty);
}

Coord Bot::choose_shot(const game_state::EnemyView& grid, shared::random::RandomSource& source) {
    if (difficulty_ == 1 && targeting_ && !targets_.empty()) {
        std::erase_if(targets_, [&](const Coord& c) { return grid.is_shot(c.x, c.y); });
        if (!targets_.empty()) {
            const Coord next = targets_.back();
            targets_.pop_back();
            return next;
        }
        // An exhausted stack leaves targeting set: only a sinking ends the chase.
    }
    return hunt(grid, source);
}

Coord Bot::hunt(const game_state::EnemyView& grid, shared::random::RandomSource& source) const {
    const std::vector<Coord> available = available_cells(grid);
    if (available.empty()) {
        fail_no_square_left();
    }
    if (difficulty_ != 1) {
        return shared::random::choose(source, available);
    }
    std::vector<Coord> parity;
    std::copy_if(available.begin(), available.end(), std::back_inserter(parity),
                 [](const Coord& c) { return (c.x + c.y) % 2 == 0; });
    // No coin when the checkerboard is used up, so the odds of the other draws stay as they are.
    if (!parity.empty() && source.chance(PARITY_CHANCE)) {
        return shared::random::choose(source, parity);
    }
    return shared::random::choose(source, available);
}

void Bot::record_result(std::uint64_t x, std::uint64_t y, const shared::game::ShotResult& result) {
    switch (result.kind) {
    case shared::game::ShotResult::Kind::Miss:
        return;
    case shared::game::ShotResult::Kind::Sunk:
        targets_.clear();
        targeting_ = false;
        return;
    case shared::game::ShotResult::Kind::Hit:
        break;
    }
    targeting_ = true;
    // Pushed up, down, left, right: popped from the back, so right is tried first.
    queue_neighbour(x, y, 0, -1);
    queue_neighbour(x, y, 0, +1);
    queue_neighbour(x, y, -1, 0);
    queue_neighbour(x, y, +1, 0);
}

void Bot::queue_neighbour(std::uint64_t x, std::uint64_t y, int dx, int dy) {
    const auto nx = step_within_board(x, dx);
    const auto ny = step_within_board(y, dy);
    if (nx && ny) {
        queue_target(*nx, *ny);
    }
}

void Bot::queue_target(std::uint64_t x, std::uint64_t y) {
    const Coord square{x, y};
    if (std::find(targets_.begin(), targets_.end(), square) == targets_.end()) {
        targets_.push_back(square);
    }
}

std::vector<Coord> available_cells(const game_state::EnemyView& grid) {
    std::vector<Coord> squares;
    squares.reserve(BOARD_SIZE * BOARD_SIZE);
    for (std::uint64_t y = 0; y < BOARD_SIZE; ++y) {
        for (std::uint64_t x = 0; x < BOARD_SIZE; ++x) {
            if (!grid.is_shot(x, y)) {
                squares.push_back({x, y});
            }
        }
    }
    return squares;
}

} // namespace client::bot
