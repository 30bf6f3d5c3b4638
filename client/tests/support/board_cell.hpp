#pragma once

#include <engine/ecs/entity.hpp>
#include <engine/testing/test_app.hpp>
#include <engine/ui/geometry.hpp>

#include <gtest/gtest.h>

#include <cstdint>

namespace client::testing {

/// The cell of the board view tagged `Cell` (a cell component with `x` and `y`) at square
/// (x, y) on the screen shown; fails the test when there is none.
template <class Cell>
[[nodiscard]] engine::ecs::Entity find_cell(engine::testing::TestApp& app, std::uint64_t x,
                                            std::uint64_t y) {
    for (const engine::ecs::Entity e : app.find_all<Cell>()) {
        const Cell* cell = app.world().get<Cell>(e);
        if (cell->x == x && cell->y == y) {
            return e;
        }
    }
    ADD_FAILURE() << "no cell " << x << "," << y;
    return {};
}

/// The centre of that cell, where the last layout placed it.
template <class Cell>
[[nodiscard]] engine::ui::Vec2 cell_centre(engine::testing::TestApp& app, std::uint64_t x,
                                           std::uint64_t y) {
    const engine::ui::Rect r = app.rect(find_cell<Cell>(app, x, y));
    return {r.x + r.width / 2, r.y + r.height / 2};
}

} // namespace client::testing
