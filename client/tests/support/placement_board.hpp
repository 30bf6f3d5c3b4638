#pragma once

#include "ui/board_renderer.hpp"

#include <engine/ecs/entity.hpp>
#include <engine/testing/test_app.hpp>
#include <engine/ui/color.hpp>
#include <engine/ui/geometry.hpp>
#include <shared/game.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace client::testing {

/// A square of a board: x, then y.
using Square = std::pair<std::uint64_t, std::uint64_t>;

/// The placement board of the placement screen shown, its cells found by square and driven
/// with the pointer. The systems of a frame run in no fixed order, so what an input changes may
/// reach the board colours and the status line only in the frame after: each action lets one
/// more frame pass.
class PlacementBoard {
public:
    /// The board now on screen; fails the test unless it has its hundred cells.
    explicit PlacementBoard(engine::testing::TestApp& app) : app_(&app) {
        for (const engine::ecs::Entity e : app.find_all<ui::board_renderer::PlacementCell>()) {
            const ui::board_renderer::PlacementCell* cell =
                app.world().get<ui::board_renderer::PlacementCell>(e);
            cells_.emplace(Square{cell->x, cell->y}, e);
        }
        EXPECT_EQ(cells_.size(), 100U);
    }

    [[nodiscard]] engine::ecs::Entity cell(Square square) const { return cells_.at(square); }
    [[nodiscard]] engine::ui::Vec2 centre(Square square) const {
        const engine::ui::Rect r = app_->rect(cell(square));
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void hover(Square square) const {
        app_->hover(centre(square));
        app_->step();
    }
    void click(Square square) const {
        app_->click_at(centre(square));
        app_->step();
    }

    /// The background of every cell, squares in order.
    [[nodiscard]] std::vector<std::optional<engine::ui::Color>> colours() const {
        std::vector<std::optional<engine::ui::Color>> colours;
        for (const auto& [square, e] : cells_) {
            colours.push_back(app_->background(e));
        }
        return colours;
    }

    /// Every cell in the colour of its square of `board`, except `tinted`, which carry `tint`.
    void expect_colours(const shared::game::Board& board, const std::set<Square>& tinted = {},
                        engine::ui::Color tint = {}) const {
        for (const auto& [square, e] : cells_) {
            const engine::ui::Color expected =
                tinted.contains(square)
                    ? tint
                    : ui::board_renderer::square_color(board.cell(square.first, square.second));
            EXPECT_EQ(app_->background(e), expected)
                << "(" << square.first << ", " << square.second << ")";
        }
    }

private:
    engine::testing::TestApp* app_;
    std::map<Square, engine::ecs::Entity> cells_;
};

} // namespace client::testing
