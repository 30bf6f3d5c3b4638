/*
 * Recognises the game's screens in a screenshot by counting exactly sized patches of known
 * colours, which find_regions finds and patches sorts by position. Each shows_ predicate combines
 * such counts, and read_match_boards splits the match's cells into two boards by screen half.
 */
#include "support/game_screens.hpp"

#include <algorithm>

namespace e2e::screens {

// Regions of any other size are dropped, so a button and a board cell of the same colour are told
// apart by size alone; the sort is by y, then x.
std::vector<PixelRect> patches(const Screenshot& shot, Rgb colour, int width, int height) {
    std::vector<PixelRect> found;
    for (const auto& region : find_regions(shot, colour)) {
        if (region.bounds.width == width && region.bounds.height == height) {
            found.push_back(region.bounds);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return found;
}

bool shows_menu(const Screenshot& shot) {
    return patches(shot, button_blue, 300, 60).size() == 2 &&
           patches(shot, secondary_grey, 300, 60).size() == 1;
}

// At least 96 of the 100 cells must show water or ship, which leaves room for the four a preview
// may cover.
bool shows_placement(const Screenshot& shot) {
    // The pointer may rest on the board, where the preview covers up to four cells.
    return patches(shot, water, 35, 35).size() + patches(shot, ship, 35, 35).size() >= 96 &&
           patches(shot, button_blue, 200, 50).size() == 2;
}

bool shows_match(const Screenshot& shot) {
    return patches(shot, water, 28, 28).size() + patches(shot, ship, 28, 28).size() >= 100;
}

// All three 300 x 60 button colours are checked, and a visible board rules the screen out.
bool shows_result(const Screenshot& shot) {
    // The waiting room has one blue button too, beside a red one.
    return patches(shot, button_blue, 300, 60).size() == 1 &&
           patches(shot, secondary_grey, 300, 60).empty() && patches(shot, red, 300, 60).empty() &&
           !shows_match(shot);
}

// The title's colour fills the insides of its large letters; text in one colour never blends
// into the other.
constexpr std::size_t title_pixels = 100;

// A single red pixel refuses victory, so nothing red left on screen can pass for it; defeat
// mirrors this with green.
bool shows_victory(const Screenshot& shot) {
    return shows_result(shot) && count_pixels(shot, green) > title_pixels &&
           count_pixels(shot, red) == 0;
}

bool shows_defeat(const Screenshot& shot) {
    return shows_result(shot) && count_pixels(shot, red) > title_pixels &&
           count_pixels(shot, green) == 0;
}

bool shows_online_menu(const Screenshot& shot) {
    return patches(shot, button_blue, 300, 60).size() == 1 &&
           patches(shot, secondary_grey, 300, 60).size() == 1 && find_nickname_box(shot);
}

// Zero or several matching frames both give nothing, so a screen with a second blue 300 x 40 patch
// is not taken for the online menu.
std::optional<PixelRect> find_nickname_box(const Screenshot& shot) {
    const auto frames = patches(shot, button_blue, 300, 40);
    if (frames.size() != 1) {
        return std::nullopt;
    }
    return frames.front();
}

bool shows_queue(const Screenshot& shot) {
    return patches(shot, red, 200, 50).size() == 1 && patches(shot, button_blue, 300, 60).empty() &&
           patches(shot, secondary_grey, 300, 60).empty();
}

bool shows_waiting_room(const Screenshot& shot) {
    const auto ready = patches(shot, button_blue, 300, 60);
    const auto leave = patches(shot, red, 300, 60);
    // Only the y positions are compared: "Estoy Listo!" must sit above "Abandonar".
    return ready.size() == 1 && leave.size() == 1 && ready.front().y < leave.front().y;
}

bool shows_online_placement(const Screenshot& shot) {
    return shows_placement(shot) && patches(shot, secondary_grey, 200, 50).empty();
}

// Each 28 x 28 cell goes to the own board when its centre lies left of the screen's middle. On a
// 1000-pixel-wide shot, a cell at x 480 has its centre at 494 and is the player's. Cells are
// gathered colour by colour, so only the later sort puts them row by row.
MatchBoards read_match_boards(const Screenshot& shot) {
    MatchBoards boards;
    for (const Rgb colour : {water, ship, miss, hit, sunk}) {
        for (const auto& cell : patches(shot, colour, 28, 28)) {
            (cell.x + cell.width / 2 < shot.width / 2 ? boards.own : boards.enemy).push_back(cell);
        }
    }
    // Any count other than 100 per board gives empty boards, so an index y * 10 + x never points
    // at the wrong square.
    if (boards.own.size() != 100 || boards.enemy.size() != 100) {
        return {};
    }
    const auto row_by_row = [](const PixelRect& a, const PixelRect& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    };
    std::sort(boards.own.begin(), boards.own.end(), row_by_row);
    std::sort(boards.enemy.begin(), boards.enemy.end(), row_by_row);
    return boards;
}

// Reads the pixel two in from the top and left edges of the cell, away from the marker in the
// middle.
Rgb square_colour(const Screenshot& shot, const PixelRect& cell) {
    return shot.at(cell.x + 2, cell.y + 2);
}

} // namespace e2e::screens
