/*
 * Builds and refreshes the board widgets: the placement grid and, in a match, the player's fleet
 * beside the enemy view, each with a row of per-size ship counters. The spawn functions tag
 * entities with coordinates (PlacementCell, PlayerBoardCell, EnemyBoardCell, CellMarker) or a ship
 * size (ShipCountText). The update systems later find them through those tags and rewrite colours
 * and texts from PlacementState or MatchState, only in frames where that resource changed.
 * CellMarker and ShipCountText carry an is_enemy flag because one query sees both boards' markers
 * and counters, and each update system touches only its own side.
 */
#include "ui/board_renderer.hpp"

#include "ui/common.hpp"

#include <engine/ui/node.hpp>

#include <algorithm>
#include <array>
#include <vector>

namespace client::ui::board_renderer {

namespace eui = engine::ui;
using engine::ecs::ChildBuilder;
using game_state::EnemyCell;
using shared::game::BOARD_SIZE;
using shared::game::Cell;

namespace {

// A placement cell is 35 px with 1 px margin on each side, a 37 px step. That matches a header
// letter slot of 35 px plus its 2 px right margin.
constexpr float PLACEMENT_CELL_SIZE = 35;
constexpr float MATCH_CELL_SIZE = 28;
constexpr float LABEL_FONT_SIZE = 14;
constexpr float MARKER_FONT_SIZE = 16;
constexpr float COUNTER_FONT_SIZE = 12;
// Iterating the string_view yields exactly ten letters, one per column, with no terminating NUL.
constexpr std::string_view COLUMN_LETTERS = "ABCDEFGHIJ";

// One filled square per unit of size: size 3 gives three squares, and size 0 gives an empty
// string.
std::string ship_glyphs(std::uint64_t size) {
    std::string glyphs;
    for (std::uint64_t i = 0; i < size; ++i) {
        glyphs += "\u25A0";
    }
    return glyphs;
}

// A counter line is dimmed once nothing of its size is left afloat.
eui::Color count_color(std::uint64_t afloat) {
    return afloat > 0 ? palette::TEXT_WHITE : palette::HINT_GREY;
}

// Writes only what differs: writing marks the text changed, which makes the layout measure it
// again and the frame be drawn again.
void set_text(const engine::ecs::Mut<eui::Text>& text, std::string_view value, eui::Color color) {
    if (text->value != value || text->color != color) {
        eui::Text& written = text.write();
        written.value = value;
        written.color = color;
    }
}

void set_background(const engine::ecs::Mut<eui::BackgroundColor>& background, eui::Color color) {
    if (background->color != color) {
        background.write().color = color;
    }
}

// True when (x, y) lies on the ship being placed, which starts at the hovered cell and runs right
// or down for current_size squares. x - hx is taken only after x >= hx, so it cannot wrap.
// Example: hover (2, 4), horizontal, size 3 covers x 2 to 4 on row 4. A missing hover coordinate
// means no preview.
bool in_preview(const game_state::PlacementState& placement, std::uint64_t x, std::uint64_t y) {
    if (!placement.hover_x || !placement.hover_y) {
        return false;
    }
    const std::uint64_t hx = *placement.hover_x;
    const std::uint64_t hy = *placement.hover_y;
    const std::uint64_t size = placement.current_size;
    if (placement.orientation == shared::game::Orientation::Horizontal) {
        return y == hy && x >= hx && x - hx < size;
    }
    return x == hx && y >= hy && y - hy < size;
}

// The panel, title and ten rows of cells shared by the two match views; `spawn_cell` adds the
// cell of (x, y) with its marker, `spawn_counter` the counter below the grid.
template <class SpawnCell, class SpawnCounter>
void spawn_match_view(ChildBuilder& parent, std::string title, SpawnCell spawn_cell,
                      SpawnCounter spawn_counter) {
    parent
        .spawn(eui::Node{.flex_direction = eui::FlexDirection::Column,
                         .align_items = eui::AlignItems::Center,
                         .padding = eui::Edges::all(10)})
        .with_children([&](ChildBuilder& panel) {
            panel.spawn(eui::Text{std::move(title), 20, palette::TEXT_WHITE},
                        eui::Node{.margin = eui::Edges::only_bottom(10)});
            panel.spawn(eui::Node{.flex_direction = eui::FlexDirection::Column})
                .with_children([&](ChildBuilder& grid) {
                    for (std::uint64_t y = 0; y < BOARD_SIZE; ++y) {
                        grid.spawn(eui::Node{}).with_children([&](ChildBuilder& row) {
                            for (std::uint64_t x = 0; x < BOARD_SIZE; ++x) {
                                spawn_cell(row, x, y);
                            }
                        });
                    }
                });
            // The counter row goes under the grid inside the same centred panel.
            spawn_counter(panel);
        });
}

eui::Node match_cell_node() {
    return eui::Node{
        .width = eui::Val::px(MATCH_CELL_SIZE),
        .height = eui::Val::px(MATCH_CELL_SIZE),
        .align_items = eui::AlignItems::Center,
        .justify_content = eui::JustifyContent::Center,
        .margin = eui::Edges::all(1),
    };
}

// Every marker starts white; the update systems also write it white, so only its text ever
// changes.
eui::Text marker(std::string_view value) {
    return eui::Text{std::string(value), MARKER_FONT_SIZE, palette::TEXT_WHITE};
}

// The row of four counter lines, sizes in fleet order; `spawn_line` adds the line of one size.
template <class Marker, class SpawnLine>
void spawn_counter_row(ChildBuilder& parent, Marker marker_component, SpawnLine spawn_line) {
    // marker_component tags the row itself, and one line per FLEET entry follows in fleet order.
    parent
        .spawn(eui::Node{.margin = eui::Edges::only_top(10), .column_gap = 8},
               std::move(marker_component))
        .with_children([&](ChildBuilder& counter) {
            for (const shared::game::FleetEntry& entry : shared::game::FLEET) {
                spawn_line(counter, entry);
            }
        });
}

} // namespace

// The player's own cell: each Kind has a colour. The return after the switch covers a value
// outside the enum.
eui::Color square_color(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Empty:
        return colors::WATER;
    case Cell::Kind::Occupied:
        return colors::SHIP;
    case Cell::Kind::Miss:
        return colors::MISS;
    case Cell::Kind::Hit:
        return colors::HIT;
    }
    return colors::WATER;
}

// Sunk has a colour apart from Hit; count_sunk_ships groups exactly those squares.
eui::Color square_color(EnemyCell cell) {
    switch (cell) {
    case EnemyCell::Unknown:
        return colors::WATER;
    case EnemyCell::Miss:
        return colors::MISS;
    case EnemyCell::Hit:
        return colors::HIT;
    case EnemyCell::Sunk:
        return colors::SUNK;
    }
    return colors::WATER;
}

// Occupied has no marker, so an untouched ship shows by colour alone; a miss shows a dot and a hit
// an X.
std::string_view marker_text(const Cell& cell) {
    switch (cell.kind) {
    case Cell::Kind::Miss:
        return "\u2022";
    case Cell::Kind::Hit:
        return "X";
    case Cell::Kind::Empty:
    case Cell::Kind::Occupied:
        break;
    }
    return "";
}

// Hit and Sunk share the X and differ only by background colour.
std::string_view marker_text(EnemyCell cell) {
    switch (cell) {
    case EnemyCell::Miss:
        return "\u2022";
    case EnemyCell::Hit:
    case EnemyCell::Sunk:
        return "X";
    case EnemyCell::Unknown:
        break;
    }
    return "";
}

// Example: size 4 with 1 afloat of 1 gives four squares followed by " 1/1".
std::string ship_count_line(std::uint64_t size, std::uint64_t afloat, std::uint64_t total) {
    return ship_glyphs(size) + " " + std::to_string(afloat) + "/" + std::to_string(total);
}

// Returns the count of the first FLEET entry of this size, or 0 when FLEET has none.
std::uint64_t fleet_count(std::uint64_t size) {
    for (const shared::game::FleetEntry& entry : shared::game::FLEET) {
        if (entry.size == size) {
            return entry.count;
        }
    }
    return 0;
}

// Counts the player's ships of exactly this size that are not sunk, straight from the board's ship
// list.
std::uint64_t count_ships_afloat(const shared::game::Board& board, std::uint64_t size) {
    return static_cast<std::uint64_t>(std::count_if(
        board.ships().begin(), board.ships().end(),
        [size](const shared::game::Ship& ship) { return ship.size == size && !ship.is_sunk(); }));
}

std::uint64_t count_sunk_ships(const game_state::EnemyView& view, std::uint64_t size) {
    // Ships never touch, so the squares of one sunk ship form a group of their own: counting
    // groups keeps a sunk 3 from also counting as a 2 and a 1.
    constexpr std::uint64_t n = BOARD_SIZE;
    const auto sunk = [&](std::uint64_t x, std::uint64_t y) {
        return view.cells[y * n + x] == EnemyCell::Sunk;
    };
    // Flood fill with an explicit stack. seen marks each Sunk square when it is first pushed, so
    // each square is walked once. pending is shared across groups, since each fill empties it.
    std::array<bool, n * n> seen{};
    std::vector<shared::game::Coord> pending;
    std::uint64_t count = 0;
    for (std::uint64_t y = 0; y < n; ++y) {
        for (std::uint64_t x = 0; x < n; ++x) {
            if (!sunk(x, y) || seen[y * n + x]) {
                continue;
            }
            // squares and the bounding box describe the group being filled from (x, y).
            std::uint64_t squares = 0;
            std::uint64_t min_x = x, max_x = x, min_y = y, max_y = y;
            seen[y * n + x] = true;
            pending.push_back({x, y});
            while (!pending.empty()) {
                const shared::game::Coord c = pending.back();
                pending.pop_back();
                ++squares;
                min_x = std::min(min_x, c.x);
                max_x = std::max(max_x, c.x);
                min_y = std::min(min_y, c.y);
                max_y = std::max(max_y, c.y);
                const auto visit = [&](std::uint64_t nx, std::uint64_t ny) {
                    if (nx < n && ny < n && sunk(nx, ny) && !seen[ny * n + nx]) {
                        seen[ny * n + nx] = true;
                        pending.push_back({nx, ny});
                    }
                };
                // Unsigned wrap-around below zero lands outside the board and is skipped.
                visit(c.x - 1, c.y);
                visit(c.x + 1, c.y);
                visit(c.x, c.y - 1);
                visit(c.x, c.y + 1);
            }
            // A group counts only if it lies in one row or one column and has exactly size
            // squares. A straight group of 3 counts for size 3 alone; an L of 3 squares counts for
            // no size.
            const bool straight = min_x == max_x || min_y == max_y;
            if (straight && squares == size) {
                ++count;
            }
        }
    }
    return count;
}

void spawn_placement_board(ChildBuilder& parent, const shared::game::Board& board) {
    // Grey labels for the column letters and the row numbers.
    const auto label = [](ChildBuilder& where, std::string text) {
        where.spawn(eui::Text{std::move(text), LABEL_FONT_SIZE, palette::HINT_GREY});
    };
    parent
        .spawn(
            eui::Node{.flex_direction = eui::FlexDirection::Column, .padding = eui::Edges::all(30)})
        .with_children([&](ChildBuilder& panel) {
            // The letters start past the column of row numbers and step like the cells do.
            panel.spawn(eui::Node{.margin = eui::Edges::only_left(37)})
                .with_children([&](ChildBuilder& header) {
                    for (const char letter : COLUMN_LETTERS) {
                        header
                            .spawn(eui::Node{.width = eui::Val::px(PLACEMENT_CELL_SIZE),
                                             .justify_content = eui::JustifyContent::Center,
                                             .margin = eui::Edges::only_right(2)})
                            .with_children(
                                [&](ChildBuilder& slot) { label(slot, std::string(1, letter)); });
                    }
                });
            for (std::uint64_t y = 0; y < BOARD_SIZE; ++y) {
                panel.spawn(eui::Node{}).with_children([&](ChildBuilder& row) {
                    // The row number sits in a slot one cell wide at the start of the row,
                    // numbered from 1.
                    row.spawn(eui::Node{.width = eui::Val::px(PLACEMENT_CELL_SIZE),
                                        .align_items = eui::AlignItems::Center,
                                        .justify_content = eui::JustifyContent::Center})
                        .with_children(
                            [&](ChildBuilder& slot) { label(slot, std::to_string(y + 1)); });
                    for (std::uint64_t x = 0; x < BOARD_SIZE; ++x) {
                        // Each placement cell is a Button tagged with its coordinates. Its first
                        // colour comes from the board, and update_placement_board later paints the
                        // preview over it.
                        row.spawn(eui::Button{},
                                  eui::Node{.width = eui::Val::px(PLACEMENT_CELL_SIZE),
                                            .height = eui::Val::px(PLACEMENT_CELL_SIZE),
                                            .margin = eui::Edges::all(1)},
                                  eui::BackgroundColor{square_color(board.cell(x, y))},
                                  PlacementCell{x, y});
                    }
                });
            }
        });
}

void spawn_player_ship_counter(ChildBuilder& parent, const shared::game::Board& board) {
    spawn_counter_row(parent, PlayerShipCounter{},
                      [&](ChildBuilder& counter, const shared::game::FleetEntry& entry) {
                          const std::uint64_t afloat = count_ships_afloat(board, entry.size);
                          // is_enemy false on ShipCountText keeps update_enemy_board away from
                          // this line; the line is dimmed at once if afloat is 0.
                          counter.spawn(eui::Text{ship_count_line(entry.size, afloat, entry.count),
                                                  COUNTER_FONT_SIZE, count_color(afloat)},
                                        ShipCountText{entry.size, false});
                      });
}

void spawn_enemy_ship_counter(ChildBuilder& parent) {
    spawn_counter_row(
        parent, EnemyShipCounter{},
        [](ChildBuilder& counter, const shared::game::FleetEntry& entry) {
            // Nothing is known of the enemy's fleet before the first redraw.
            counter.spawn(eui::Text{ship_glyphs(entry.size) + " ?/" + std::to_string(entry.count),
                                    COUNTER_FONT_SIZE, palette::TEXT_WHITE},
                          ShipCountText{entry.size, true});
        });
}

void spawn_player_board(ChildBuilder& parent, const shared::game::Board& board, std::string title) {
    spawn_match_view(
        parent, std::move(title),
        [&](ChildBuilder& row, std::uint64_t x, std::uint64_t y) {
            // Colour and marker come from the same Cell, read once.
            const Cell cell = board.cell(x, y);
            row.spawn(match_cell_node(), eui::BackgroundColor{square_color(cell)},
                      PlayerBoardCell{x, y})
                .with_children([&](ChildBuilder& slot) {
                    slot.spawn(marker(marker_text(cell)), CellMarker{x, y, false});
                });
        },
        [&](ChildBuilder& panel) { spawn_player_ship_counter(panel, board); });
}

void spawn_enemy_board(ChildBuilder& parent, const game_state::EnemyView& view, std::string title) {
    spawn_match_view(
        parent, std::move(title),
        [&](ChildBuilder& row, std::uint64_t x, std::uint64_t y) {
            const EnemyCell cell = view.cells[y * BOARD_SIZE + x];
            // Only enemy cells are Buttons; the player's cells are plain nodes.
            row.spawn(eui::Button{}, match_cell_node(), eui::BackgroundColor{square_color(cell)},
                      EnemyBoardCell{x, y})
                .with_children([&](ChildBuilder& slot) {
                    slot.spawn(marker(marker_text(cell)), CellMarker{x, y, true});
                });
        },
        [](ChildBuilder& panel) { spawn_enemy_ship_counter(panel); });
}

// The two views share one centred row, 60 px apart, player's board on the left.
void spawn_match_boards(ChildBuilder& parent, const game_state::MatchState& match) {
    parent
        .spawn(eui::Node{.flex_direction = eui::FlexDirection::Row,
                         .justify_content = eui::JustifyContent::Center,
                         .column_gap = 60})
        .with_children([&](ChildBuilder& boards) {
            spawn_player_board(boards, match.player_board, "Tu Flota");
            spawn_enemy_board(boards, match.enemy_view, "Flota Enemiga");
        });
}

// Runs only in frames where PlacementState changed. Each cell's colour is computed from the board,
// then the preview squares get the fits or blocked colour instead. set_background writes only
// colours that differ.
void update_placement_board(
    engine::ecs::Res<game_state::PlacementState> placement,
    engine::ecs::Query<const PlacementCell, engine::ui::BackgroundColor> cells) {
    if (!placement.is_changed()) {
        return;
    }
    const game_state::PlacementState& state = *placement;
    for (auto [cell, background] : cells) {
        eui::Color color = square_color(state.board.cell(cell.x, cell.y));
        if (in_preview(state, cell.x, cell.y)) {
            color = state.preview_valid ? colors::PREVIEW_FITS : colors::PREVIEW_BLOCKED;
        }
        set_background(background, color);
    }
}

void update_player_board(
    engine::ecs::OptRes<game_state::MatchState> match,
    engine::ecs::Query<const PlayerBoardCell, engine::ui::BackgroundColor> cells,
    engine::ecs::Query<const CellMarker, engine::ui::Text> markers,
    engine::ecs::Query<const ShipCountText, engine::ui::Text> counters) {
    // No MatchState, or one that has not changed this frame, leaves every widget as it is.
    if (!match || !match.is_changed()) {
        return;
    }
    const shared::game::Board& board = match->player_board;
    for (auto [cell, background] : cells) {
        set_background(background, square_color(board.cell(cell.x, cell.y)));
    }
    for (auto [cell, text] : markers) {
        // The markers query also returns the enemy board's markers; is_enemy keeps this loop to
        // the player's own.
        if (!cell.is_enemy) {
            set_text(text, marker_text(board.cell(cell.x, cell.y)), palette::TEXT_WHITE);
        }
    }
    for (auto [line, text] : counters) {
        if (!line.is_enemy) {
            const std::uint64_t afloat = count_ships_afloat(board, line.size);
            // The total comes from FLEET and afloat from the player's own ship list, e.g. "■■ 1/2"
            // while one of two size-2 ships still floats.
            set_text(text, ship_count_line(line.size, afloat, fleet_count(line.size)),
                     count_color(afloat));
        }
    }
}

void update_enemy_board(engine::ecs::OptRes<game_state::MatchState> match,
                        engine::ecs::Query<const EnemyBoardCell, engine::ui::BackgroundColor> cells,
                        engine::ecs::Query<const CellMarker, engine::ui::Text> markers,
                        engine::ecs::Query<const ShipCountText, engine::ui::Text> counters) {
    if (!match || !match.is_changed()) {
        return;
    }
    const game_state::EnemyView& view = match->enemy_view;
    // view.cells is row-major, y * BOARD_SIZE + x, as in count_sunk_ships.
    const auto at = [&](std::uint64_t x, std::uint64_t y) {
        return view.cells[y * BOARD_SIZE + x];
    };
    for (auto [cell, background] : cells) {
        set_background(background, square_color(at(cell.x, cell.y)));
    }
    for (auto [cell, text] : markers) {
        if (cell.is_enemy) {
            set_text(text, marker_text(at(cell.x, cell.y)), palette::TEXT_WHITE);
        }
    }
    for (auto [line, text] : counters) {
        if (line.is_enemy) {
            const std::uint64_t total = fleet_count(line.size);
            const std::uint64_t sunk = count_sunk_ships(view, line.size);
            // The enemy's afloat count is derived as FLEET total minus sunk groups in the view,
            // clamped at 0. Example: 2 ships of size 2 and one sunk group gives 1/2; more groups
            // than ships gives 0 rather than an unsigned wrap.
            const std::uint64_t afloat = sunk < total ? total - sunk : 0;
            set_text(text, ship_count_line(line.size, afloat, total), count_color(afloat));
        }
    }
}

} // namespace client::ui::board_renderer
