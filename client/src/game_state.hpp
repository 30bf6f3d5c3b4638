#pragma once

#include <shared/game.hpp>
#include <shared/protocol/uuid.hpp>
#include <shared/random.hpp>

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::game_state {

/// The game settings, fixed for the whole run.
struct GameConfig {
    /// The no-touch flag given to every new board.
    bool no_touch = true;
    /// The difficulty given to the bot of a local match.
    std::uint8_t bot_difficulty = 1;
    friend constexpr bool operator==(const GameConfig&, const GameConfig&) = default;
};

/// Whether the player chose play against the bot or online play.
enum class GameMode : std::uint8_t {
    Local = 0,
    Online = 1,
};

/// What the client knows of the online game.
struct OnlineData {
    std::optional<std::uint64_t> queue_position;
    std::string nickname;
    std::optional<std::string> opponent_nickname;
    std::optional<shared::protocol::Uuid> player_id;
    std::optional<shared::protocol::Uuid> match_id;
    bool you_ready = false;
    bool opponent_ready = false;

    /// The name the player signs in under and sees in the nickname box: the nickname, or
    /// "Jugador" while it is empty (which the nickname itself never holds).
    [[nodiscard]] std::string_view sign_in_name() const {
        return nickname.empty() ? std::string_view("Jugador") : std::string_view(nickname);
    }
    friend bool operator==(const OnlineData&, const OnlineData&) = default;
};

/// The fleet being placed on a placement screen.
struct PlacementState {
    /// An empty board with the given no-touch flag and the whole fleet still to place.
    explicit PlacementState(bool no_touch);

    std::optional<std::uint64_t> hover_x;
    std::optional<std::uint64_t> hover_y;
    shared::game::Board board;
    /// The sizes still to place, largest first; empty once the fleet is complete.
    std::vector<std::uint64_t> remaining;
    /// The size that the next click places; keeps its last value once `remaining` is empty.
    std::uint64_t current_size = 1;
    shared::game::Orientation orientation = shared::game::Orientation::Horizontal;
    /// Whether a ship of `current_size` and `orientation` fits at the hovered square.
    bool preview_valid = false;

    /// Replaces the fleet by the whole fleet placed at random, leaving nothing to place. When
    /// the random placement fails the board is empty, so the whole fleet is to place again.
    tl::expected<void, shared::game::RuleError>
    place_fleet_randomly(shared::random::RandomSource& source = shared::random::thread_source());

    friend bool operator==(const PlacementState&, const PlacementState&) = default;
};

/// One square of the record of shots fired at the opponent.
enum class EnemyCell : std::uint8_t {
    Unknown = 0,
    Miss = 1,
    Hit = 2,
    Sunk = 3, ///< a square of a ship known to be sunk
};

/// The shots fired at the opponent, row by row like a board: square (x, y) is cells[y * 10 + x].
struct EnemyView {
    std::array<EnemyCell, shared::game::BOARD_SIZE * shared::game::BOARD_SIZE> cells{};

    /// Records the result of a shot at (x, y); a square outside the board changes nothing.
    void mark_shot(std::uint64_t x, std::uint64_t y, const shared::game::ShotResult& result);
    /// Marks every square of a sunk ship `Sunk`, so that the ship counts as sunk as a whole and
    /// not only at the square of the shot that sank it; squares outside the board are skipped.
    void mark_sunk_ship(std::span<const shared::game::Coord> squares);
    /// Records a shot at (x, y) that sank a ship of `size` when only the shots are known, not
    /// the ship. The ship is the straight run of exactly `size` squares through (x, y), made of
    /// that square and earlier `Hit` squares and ended by the edge or a square that is not
    /// `Hit`, along the row or the column. When exactly one such run exists it turns `Sunk` as a
    /// whole; otherwise (x, y) turns `Hit`, since a lone `Sunk` square would count as a sunk
    /// ship of 1. A square outside the board, or one already `Sunk`, changes nothing.
    void mark_sunk_through(std::uint64_t x, std::uint64_t y, std::uint64_t size);
    /// Whether (x, y) was fired at; a square outside the board never was.
    [[nodiscard]] bool is_shot(std::uint64_t x, std::uint64_t y) const;
    friend constexpr bool operator==(const EnemyView&, const EnemyView&) = default;
};

/// The match in progress.
struct MatchState {
    /// The player's own fleet; the opponent's shots land here.
    shared::game::Board player_board;
    EnemyView enemy_view;
    bool my_turn = false;
    bool game_over = false;
    /// Empty while the match runs; then whether the player won.
    std::optional<bool> winner;
    friend bool operator==(const MatchState&, const MatchState&) = default;
};

/// What the result screen shows.
struct GameResult {
    std::string message;
    bool won = false;
    /// Whether the result came from the server rather than a local match.
    bool online = false;
    friend bool operator==(const GameResult&, const GameResult&) = default;
};

/// Inserts `GameConfig`, `GameMode` and `OnlineData` with their defaults where none is present.
struct GameStatePlugin {
    /// Registers the three lasting resources; adds no system.
    void build(engine::app::App& app) const;
};

} // namespace client::game_state
