#include "support/game_screens.hpp"

#include <algorithm>

namespace e2e::screens {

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

bool shows_online_menu(const Screenshot& shot) {
    return patches(shot, button_blue, 300, 60).size() == 1 &&
           patches(shot, secondary_grey, 300, 60).size() == 1;
}

bool shows_waiting_room(const Screenshot& shot) {
    return patches(shot, button_blue, 300, 60).size() == 1 &&
           patches(shot, red, 300, 60).size() == 1;
}

bool shows_placement(const Screenshot& shot) {
    // The pointer may rest on the board, where the preview covers up to four cells.
    return patches(shot, water, 35, 35).size() + patches(shot, ship, 35, 35).size() >= 96 &&
           patches(shot, button_blue, 200, 50).size() == 2;
}

bool shows_match(const Screenshot& shot) {
    return patches(shot, water, 28, 28).size() + patches(shot, ship, 28, 28).size() >= 100;
}

bool shows_result(const Screenshot& shot) {
    return patches(shot, button_blue, 300, 60).size() == 1 &&
           patches(shot, secondary_grey, 300, 60).empty() && !shows_match(shot);
}

} // namespace e2e::screens
