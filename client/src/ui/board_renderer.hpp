#pragma once

#include "game_state.hpp"

#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ui/color.hpp>
#include <engine/ui/components.hpp>
#include <shared/game.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace client::ui::board_renderer {

/// A cell button of the placement board.
struct PlacementCell {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};

/// A cell of the view of the player's own board.
struct PlayerBoardCell {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};

/// A cell button of the view of the shots at the enemy.
struct EnemyBoardCell {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};

/// The text inside a cell of a match view: "•" for water fired at, "X" for a hit.
struct CellMarker {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    bool is_enemy = false;
};

/// One line of a ship counter: the ships of `size` still afloat on one side.
struct ShipCountText {
    std::uint64_t size = 0;
    bool is_enemy = false;
};

/// The row holding the player's counter lines.
struct PlayerShipCounter {};
/// The row holding the enemy's counter lines.
struct EnemyShipCounter {};

/// The colours of the board views.
namespace colors {
inline constexpr engine::ui::Color WATER = engine::ui::Color::srgb(0.1F, 0.3F, 0.5F);
inline constexpr engine::ui::Color SHIP = engine::ui::Color::srgb(0.5F, 0.5F, 0.55F);
inline constexpr engine::ui::Color MISS = engine::ui::Color::srgb(0.15F, 0.2F, 0.3F);
inline constexpr engine::ui::Color HIT = engine::ui::Color::srgb(0.9F, 0.4F, 0.2F);
inline constexpr engine::ui::Color SUNK = engine::ui::Color::srgb(0.5F, 0.15F, 0.15F);
inline constexpr engine::ui::Color PREVIEW_FITS = engine::ui::Color::srgba(0.3F, 0.6F, 0.3F, 0.7F);
inline constexpr engine::ui::Color PREVIEW_BLOCKED =
    engine::ui::Color::srgba(0.8F, 0.2F, 0.2F, 0.7F);
} // namespace colors

/// The colour of a square of a board.
[[nodiscard]] engine::ui::Color square_color(const shared::game::Cell& cell);
/// The colour of a square of the record of shots at the enemy.
[[nodiscard]] engine::ui::Color square_color(game_state::EnemyCell cell);
/// The marker text of a square of a board: "•" for `Miss`, "X" for `Hit`, else empty.
[[nodiscard]] std::string_view marker_text(const shared::game::Cell& cell);
/// The marker text of a square of the enemy record: "•" for `Miss`, "X" for `Hit` and `Sunk`.
[[nodiscard]] std::string_view marker_text(game_state::EnemyCell cell);

/// A counter line: `size` glyphs "■", a blank, then "{afloat}/{total}".
[[nodiscard]] std::string ship_count_line(std::uint64_t size, std::uint64_t afloat,
                                          std::uint64_t total);
/// How many ships of `size` the fleet has; 0 for a size that is not in it.
[[nodiscard]] std::uint64_t fleet_count(std::uint64_t size);
/// How many ships of `size` on `board` are still afloat.
[[nodiscard]] std::uint64_t count_ships_afloat(const shared::game::Board& board,
                                               std::uint64_t size);
/// How many sunk enemy ships of `size` the view shows: each orthogonally joined group of `Sunk`
/// squares that forms a straight run of exactly `size` squares is one ship.
[[nodiscard]] std::uint64_t count_sunk_ships(const game_state::EnemyView& view, std::uint64_t size);

/// Adds the placement board under `parent`: column letters, row numbers and 10 x 10 cell
/// buttons of 35 px coloured from `board`.
void spawn_placement_board(engine::ecs::ChildBuilder& parent, const shared::game::Board& board);
/// Adds the view of the player's own board under `title`, with the player's ship counter.
void spawn_player_board(engine::ecs::ChildBuilder& parent, const shared::game::Board& board,
                        std::string title);
/// Adds the view of the shots at the enemy under `title`, with the enemy's ship counter.
void spawn_enemy_board(engine::ecs::ChildBuilder& parent, const game_state::EnemyView& view,
                       std::string title);
/// Adds the row of a match screen: the player's board "Tu Flota" beside the view of the shots
/// at the enemy "Flota Enemiga", 60 px apart.
void spawn_match_boards(engine::ecs::ChildBuilder& parent, const game_state::MatchState& match);
/// Adds the player's counter: the ships afloat per size of `board`.
void spawn_player_ship_counter(engine::ecs::ChildBuilder& parent, const shared::game::Board& board);
/// Adds the enemy's counter, which reads "?" until the first redraw of the enemy view.
void spawn_enemy_ship_counter(engine::ecs::ChildBuilder& parent);

/// Recolours the placement board from its board and tints the previewed ship under the pointer.
void update_placement_board(
    engine::ecs::Res<game_state::PlacementState> placement,
    engine::ecs::Query<const PlacementCell, engine::ui::BackgroundColor> cells);

/// Redraws the view of the player's own board and the player's counter from the match.
void update_player_board(
    engine::ecs::OptRes<game_state::MatchState> match,
    engine::ecs::Query<const PlayerBoardCell, engine::ui::BackgroundColor> cells,
    engine::ecs::Query<const CellMarker, engine::ui::Text> markers,
    engine::ecs::Query<const ShipCountText, engine::ui::Text> counters);

/// Redraws the view of the shots at the enemy and the enemy's counter from the match.
void update_enemy_board(engine::ecs::OptRes<game_state::MatchState> match,
                        engine::ecs::Query<const EnemyBoardCell, engine::ui::BackgroundColor> cells,
                        engine::ecs::Query<const CellMarker, engine::ui::Text> markers,
                        engine::ecs::Query<const ShipCountText, engine::ui::Text> counters);

} // namespace client::ui::board_renderer
