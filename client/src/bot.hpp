#pragma once

#include "game_state.hpp"

#include <shared/game.hpp>
#include <shared/random.hpp>

#include <tl/expected.hpp>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace client::bot {

/// Why a bot could not be made: its random fleet found no room.
struct BotError {
    /// The refusal of the random placement behind it.
    shared::game::RuleError cause;

    /// The text reported for the failure.
    [[nodiscard]] static constexpr std::string_view message() {
        return "El bot deberia poder colocar su flota";
    }
};

/// The computer opponent of a local match: its own fleet, and the choice of its shots.
class Bot {
public:
    /// How likely a hunting shot goes to the checkerboard of squares with x + y even.
    static constexpr double PARITY_CHANCE = 0.7;

    /// A bot with a random fleet; difficulty 1 hunts and targets, any other shoots at random.
    [[nodiscard]] static tl::expected<Bot, BotError>
    create(std::uint8_t difficulty, bool no_touch,
           shared::random::RandomSource& source = shared::random::thread_source());

    /// The next square to fire at, never one that `grid` marks as fired at; `grid` must have
    /// at least one square not fired at.
    [[nodiscard]] shared::game::Coord
    choose_shot(const game_state::EnemyView& grid,
                shared::random::RandomSource& source = shared::random::thread_source());
    /// Takes in the result of the bot's own shot at (x, y).
    void record_result(std::uint64_t x, std::uint64_t y, const shared::game::ShotResult& result);

    /// The bot's fleet, at which the player fires.
    [[nodiscard]] shared::game::Board& board() { return board_; }
    /// The bot's fleet, at which the player fires.
    [[nodiscard]] const shared::game::Board& board() const { return board_; }
    /// The squares queued next to hits; the last one is tried first.
    [[nodiscard]] const std::vector<shared::game::Coord>& targets() const { return targets_; }
    /// Set by a hit and cleared by a sinking.
    [[nodiscard]] bool targeting() const { return targeting_; }
    /// The difficulty the bot was made with.
    [[nodiscard]] std::uint8_t difficulty() const { return difficulty_; }

private:
    Bot(shared::game::Board board, std::uint8_t difficulty)
        : board_(std::move(board)), difficulty_(difficulty) {}

    [[nodiscard]] shared::game::Coord hunt(const game_state::EnemyView& grid,
                                           shared::random::RandomSource& source) const;
    void queue_neighbour(std::uint64_t x, std::uint64_t y, int dx, int dy);
    void queue_target(std::uint64_t x, std::uint64_t y);

    shared::game::Board board_;
    std::vector<shared::game::Coord> targets_;
    bool targeting_ = false;
    std::uint8_t difficulty_ = 1;
};

/// Every square that `grid` does not mark as fired at, row by row.
[[nodiscard]] std::vector<shared::game::Coord> available_cells(const game_state::EnemyView& grid);

} // namespace client::bot
