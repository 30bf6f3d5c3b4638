/*
 * Checks compute_layout's flexbox geometry against rectangles worked out by hand. TreeBuilder
 * appends nodes bottom-up into a flat LayoutTree: each box records where its children start in a
 * shared child-index array and how many it has, and roots are listed separately. Each LayoutCase
 * builds a tree, returns the rectangles some of its nodes must get, and runs as a named
 * parameterised test at its viewport. A main-menu tree is checked for spacing at several window
 * sizes, and a final test checks how the output vector is sized and what unreachable nodes get.
 */
#include <engine/ui/layout.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// g++ 12 flags designated initialisers that leave members at their defaults; leaving the
// rest of a `Node` at its defaults is exactly what these trees mean.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using engine::ui::AlignItems;
using engine::ui::compute_layout;
using engine::ui::Edges;
using engine::ui::FlexDirection;
using engine::ui::JustifyContent;
using engine::ui::LayoutTree;
using engine::ui::Node;
using engine::ui::PositionType;
using engine::ui::Rect;
using engine::ui::Size;
using engine::ui::Val;

/// Builds a flat tree bottom-up: children first, so that a parent's children are contiguous.
class TreeBuilder {
public:
    // A text leaf carries its measured size and no children, so its child start and count are both
    // 0.
    std::uint32_t text(Node style, Size measured) {
        tree_.nodes.push_back({style, measured, 0, 0});
        return last();
    }
    std::uint32_t box(Node style, std::initializer_list<std::uint32_t> children = {}) {
        // The new box's children start at the current end of the shared array and are appended
        // contiguously. A box's children therefore occupy indices first through first + count - 1.
        // The children must already be built, since their indices are passed in.
        const auto first = static_cast<std::uint32_t>(tree_.children.size());
        tree_.children.insert(tree_.children.end(), children);
        tree_.nodes.push_back(
            {style, std::nullopt, first, static_cast<std::uint32_t>(children.size())});
        return last();
    }
    // Only nodes reachable from a listed root are laid out. Others get an empty rectangle, as the
    // last test checks.
    void root(std::uint32_t index) { tree_.roots.push_back(index); }
    [[nodiscard]] const LayoutTree& tree() const { return tree_; }

private:
    // The index of the node just pushed. Every caller pushes first, so nodes is never empty here.
    std::uint32_t last() const { return static_cast<std::uint32_t>(tree_.nodes.size() - 1); }
    LayoutTree tree_;
};

std::string describe(const Rect& r) {
    std::ostringstream out;
    out << "{x " << r.x << ", y " << r.y << ", w " << r.width << ", h " << r.height << "}";
    return out.str();
}

testing::AssertionResult same_rect(const Rect& actual, const Rect& expected) {
    // Rectangles are compared exactly, so every expected value is chosen to be exact in float.
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "got " << describe(actual) << ", expected " << describe(expected);
}

using Expected = std::vector<std::pair<std::uint32_t, Rect>>;

struct LayoutCase {
    std::string name;
    Size viewport;
    /// Builds the tree and names the rectangles that some of its nodes must get.
    std::function<Expected(TreeBuilder&)> build;
};

// gtest calls this to print a failing parameter, showing the case name instead of raw bytes.
void PrintTo(const LayoutCase& layout_case, std::ostream* out) {
    *out << layout_case.name;
}

// Only width and height are fixed, and every other field keeps its default.
Node px_box(float width, float height) {
    return {.width = Val::px(width), .height = Val::px(height)};
}

// A row of three fixed items (20, 30, 40 wide) in a container of the given width.
Expected justify_row(TreeBuilder& b, JustifyContent justify, float width, float gap,
                     std::initializer_list<float> xs) {
    // The items have px heights of 10 in a container 50 high, so their own heights hold and they
    // stay at y 0.
    const auto a = b.box(px_box(20, 10));
    const auto c = b.box(px_box(30, 10));
    const auto d = b.box(px_box(40, 10));
    const auto row = b.box({.width = Val::px(width),
                            .height = Val::px(50),
                            .justify_content = justify,
                            .column_gap = gap},
                           {a, c, d});
    b.root(row);
    // xs is read through a pointer, so it must hold three positions: for a, c and d in order.
    const auto* x = xs.begin();
    return {{a, {x[0], 0, 20, 10}}, {c, {x[1], 0, 30, 10}}, {d, {x[2], 0, 40, 10}}};
}

// One auto-sized item (50 x 20 measured, 4 left and 6 right margin) in a 200 x 100 column.
Expected align_column(TreeBuilder& b, AlignItems align, Rect expected_item) {
    // The braced margin is left 4, right 6, top 0, bottom 0, so the item's outer width is 60.
    const auto item = b.text({.margin = {4, 6, 0, 0}}, {50, 20});
    const auto column = b.box({.width = Val::px(200),
                               .height = Val::px(100),
                               .flex_direction = FlexDirection::Column,
                               .align_items = align},
                              {item});
    b.root(column);
    return {{item, expected_item}};
}

// The version text of the main menu: absolute, 10 px from the right and bottom edges.
Expected corner_text(TreeBuilder& b, Size viewport) {
    // The text is absolute, so the root's centring does not move it. For 800 x 600 it lands at
    // (738, 573).
    const auto version = b.text(
        {.position_type = PositionType::Absolute, .right = Val::px(10), .bottom = Val::px(10)},
        {52, 17});
    const auto root = b.box({.width = Val::percent(100),
                             .height = Val::percent(100),
                             .flex_direction = FlexDirection::Column,
                             .align_items = AlignItems::Center,
                             .justify_content = JustifyContent::Center},
                            {version});
    b.root(root);
    return {{root, {0, 0, viewport.width, viewport.height}},
            {version, {viewport.width - 10 - 52, viewport.height - 10 - 17, 52, 17}}};
}

std::vector<LayoutCase> layout_cases() {
    return {
        {"PercentOfViewportForRoots",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             // 50% of 800 is 400 and 25% of 600 is 150, measured against the viewport because this
             // node is a root.
             const auto root = b.box({.width = Val::percent(50), .height = Val::percent(25)});
             b.root(root);
             return {{root, {0, 0, 400, 150}}};
         }},
        {"PercentOfParentContentBox",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             const auto child = b.box({.width = Val::percent(50), .height = Val::percent(10)});
             // Percentages resolve against the parent's content box: 50% of 370 is 185 and 10% of
             // 270 is 27. The child then sits at the content origin (15, 15).
             const auto parent = b.box({.width = Val::px(400),
                                        .height = Val::px(300),
                                        .align_items = AlignItems::FlexStart,
                                        .padding = Edges::all(10),
                                        .border = Edges::all(5)},
                                       {child});
             b.root(parent);
             // Content box: 400 - 2 * 15 = 370 wide, 270 high, starting at (15, 15).
             return {{parent, {0, 0, 400, 300}}, {child, {15, 15, 185, 27}}};
         }},
        {"FitContentRowWithPaddingBorderMarginsAndGap",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             const auto first = b.text({.margin = Edges::all(5)}, {30, 10});
             const auto second = b.text({.margin = {1, 2, 3, 4}}, {20, 12});
             // The row sets no width or height, so it fits its content. Its left and top margins
             // of 7 and 9 place it at (7, 9).
             const auto row = b.box({.margin = {7, 0, 9, 0},
                                     .padding = {4, 6, 2, 8},
                                     .border = Edges::all(1),
                                     .column_gap = 7},
                                    {first, second});
             b.root(row);
             // Width: (30 + 10) + 7 + (20 + 3) + padding 10 + border 2 = 82.
             // Height: max(10 + 10, 12 + 7) + padding 10 + border 2 = 32.
             // Content box at (7 + 1 + 4, 9 + 1 + 2) = (12, 12), 70 x 20; stretch gives
             // each text the content height less its own vertical margins.
             return {{row, {7, 9, 82, 32}},
                     {first, {17, 17, 30, 10}},
                     {second, {12 + 40 + 7 + 1, 15, 20, 13}}};
         }},
        {"FitContentColumnTakesWidestChild",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             // The column fits its widest child, 300. Its height is 60 + gap 5 + narrow's 20 plus
             // 20 of margins, which is 105.
             const auto wide = b.box(px_box(300, 60));
             const auto narrow = b.text({.margin = Edges::all(10)}, {40, 20});
             const auto column = b.box({.flex_direction = FlexDirection::Column,
                                        .align_items = AlignItems::Center,
                                        .row_gap = 5},
                                       {wide, narrow});
             b.root(column);
             // narrow's outer width of 60 is centred in 300 at x 120, plus its 10 margin gives
             // 130. Its y is 60 + 5 + 10 = 75.
             return {{column, {0, 0, 300, 60 + 5 + 40}},
                     {wide, {0, 0, 300, 60}},
                     {narrow, {130, 75, 40, 20}}};
         }},
        {"PixelSizeNeverSmallerThanPaddingAndBorder",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             // Padding 8 and border 2 on each side need 20 in each axis, so the px width 10 and
             // height 0 both grow to 20.
             const auto root = b.box({.width = Val::px(10),
                                      .height = Val::px(0),
                                      .padding = Edges::all(8),
                                      .border = Edges::all(2)});
             b.root(root);
             return {{root, {0, 0, 20, 20}}};
         }},
        {"TextLeafInsideFixedButtonIsCentred",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             const auto label = b.text({}, {117, 28});
             const auto button = b.box({.width = Val::px(300),
                                        .height = Val::px(60),
                                        .align_items = AlignItems::Center,
                                        .justify_content = JustifyContent::Center,
                                        .margin = Edges::all(10)},
                                       {label});
             b.root(button);
             // The label is centred in 300 x 60: (300 - 117) / 2 = 91.5 and (60 - 28) / 2 = 16.
             // Both are offset by the button's 10 margin.
             return {{button, {10, 10, 300, 60}}, {label, {10 + 91.5F, 10 + 16, 117, 28}}};
         }},
        {"TextLeafWithPaddingAndBorder",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             // Padding left 3, right 5, top 2, bottom 4 adds 8 across and 6 down, and the border
             // adds 2 in each axis, giving 70 x 25.
             const auto text = b.text({.padding = {3, 5, 2, 4}, .border = Edges::all(1)}, {60, 17});
             const auto column = b.box(
                 {.flex_direction = FlexDirection::Column, .align_items = AlignItems::FlexEnd},
                 {text});
             b.root(column);
             // The column fits the text's 70 width, so flex-end alignment still leaves it at x 0.
             return {{text, {0, 0, 60 + 8 + 2, 17 + 6 + 2}}};
         }},
        {"AlignStretchFillsCrossLessMargins",
         {800, 600},
         [](TreeBuilder& b) {
             // Stretch fills 200 less margins 4 and 6, giving width 190 at x 4.
             return align_column(b, AlignItems::Stretch, {4, 0, 190, 20});
         }},
        {"AlignFlexStart",
         {800, 600},
         [](TreeBuilder& b) {
             return align_column(b, AlignItems::FlexStart, {4, 0, 50, 20});
         }},
        {"AlignCenter",
         {800, 600},
         [](TreeBuilder& b) {
             // The outer width 60 is centred in 200 at 70, and the left margin moves the item to
             // 74.
             return align_column(b, AlignItems::Center, {74, 0, 50, 20});
         }},
        {"AlignFlexEnd",
         {800, 600},
         [](TreeBuilder& b) {
             // 200 minus right margin 6 minus width 50 gives x 144.
             return align_column(b, AlignItems::FlexEnd, {144, 0, 50, 20});
         }},
        {"StretchLeavesSizedCrossAlone",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             // The column leaves align_items at its default, yet the px width 30 is kept although
             // the column is 200 wide.
             const auto sized = b.box({.width = Val::px(30), .height = Val::px(5)});
             const auto column =
                 b.box({.width = Val::px(200), .flex_direction = FlexDirection::Column}, {sized});
             b.root(column);
             return {{sized, {0, 0, 30, 5}}};
         }},
        {"CentredItemWiderThanParentOverflowsBothSides",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             const auto item = b.box(px_box(140, 10));
             const auto column = b.box({.width = Val::px(100),
                                        .flex_direction = FlexDirection::Column,
                                        .align_items = AlignItems::Center},
                                       {item});
             b.root(column);
             // Centring 140 in 100 gives (100 - 140) / 2 = -20, so the item overflows 20 on each
             // side.
             return {{item, {-20, 0, 140, 10}}};
         }},
        {"JustifyStart",
         {800, 600},
         [](TreeBuilder& b) {
             return justify_row(b, JustifyContent::FlexStart, 200, 0, {0, 20, 50});
         }},
        {"JustifyEnd",
         {800, 600},
         [](TreeBuilder& b) {
             // The items total 90, so flex-end shifts them by 200 - 90 = 110.
             return justify_row(b, JustifyContent::FlexEnd, 200, 0, {110, 130, 160});
         }},
        {"JustifyCenter",
         {800, 600},
         [](TreeBuilder& b) {
             // Half of the free 110 is 55.
             return justify_row(b, JustifyContent::Center, 200, 0, {55, 75, 105});
         }},
        {"JustifySpaceBetween",
         {800, 600},
         [](TreeBuilder& b) {
             // The 110 free is split into two spaces of 55: 0, then 20 + 55 = 75, then 75 + 30 +
             // 55 = 160.
             return justify_row(b, JustifyContent::SpaceBetween, 200, 0, {0, 75, 160});
         }},
        {"JustifySpaceBetweenKeepsGaps",
         {800, 600},
         [](TreeBuilder& b) {
             // With gap 5 the free space is 200 - 90 - 10 = 100, split into 50s. The gaps are
             // absorbed, so the positions match the gapless case.
             return justify_row(b, JustifyContent::SpaceBetween, 200, 5, {0, 75, 160});
         }},
        {"JustifyEndWithGap",
         {800, 600},
         [](TreeBuilder& b) {
             // Items plus two gaps take 100, so the row starts at 100: 100, 125, 160.
             return justify_row(b, JustifyContent::FlexEnd, 200, 5, {100, 125, 160});
         }},
        {"OverflowJustifyStart",
         {800, 600},
         [](TreeBuilder& b) {
             return justify_row(b, JustifyContent::FlexStart, 60, 0, {0, 20, 50});
         }},
        {"OverflowJustifyEnd",
         {800, 600},
         [](TreeBuilder& b) {
             // The items need 90 in a 60 row, so flex-end starts at 60 - 90 = -30.
             return justify_row(b, JustifyContent::FlexEnd, 60, 0, {-30, -10, 20});
         }},
        {"OverflowJustifyCenterSpillsEqually",
         {800, 600},
         [](TreeBuilder& b) {
             // The 30 px overflow is split evenly, starting the row at -15.
             return justify_row(b, JustifyContent::Center, 60, 0, {-15, 5, 35});
         }},
        {"OverflowSpaceBetweenActsAsStart",
         {800, 600},
         [](TreeBuilder& b) {
             // With negative free space, space-between places items as flex-start does.
             return justify_row(b, JustifyContent::SpaceBetween, 60, 0, {0, 20, 50});
         }},
        {"SpaceBetweenWithOneItemActsAsStart",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             const auto only = b.box(px_box(20, 10));
             const auto row = b.box(
                 {.width = Val::px(200), .justify_content = JustifyContent::SpaceBetween}, {only});
             b.root(row);
             return {{only, {0, 0, 20, 10}}};
         }},
        {"RowGapOnlyBetweenInFlowItems",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             // The absolute box takes no gap. The column is 10 + 20 + 30 plus two gaps of 8, which
             // is 76. second starts at 10 + 8 = 18 and third at 18 + 20 + 8 = 46. column_gap has
             // no effect in a column.
             const auto first = b.box(px_box(10, 10));
             const auto floating = b.box({.width = Val::px(5),
                                          .height = Val::px(5),
                                          .position_type = PositionType::Absolute});
             const auto second = b.box(px_box(10, 20));
             const auto third = b.box(px_box(10, 30));
             const auto column =
                 b.box({.flex_direction = FlexDirection::Column, .row_gap = 8, .column_gap = 100},
                       {first, floating, second, third});
             b.root(column);
             return {{column, {0, 0, 10, 60 + 2 * 8}},
                     {first, {0, 0, 10, 10}},
                     {second, {0, 18, 10, 20}},
                     {third, {0, 46, 10, 30}},
                     {floating, {0, 0, 5, 5}}};
         }},
        {"ColumnGapInRow",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             const auto first = b.box(px_box(10, 10));
             const auto second = b.box(px_box(10, 10));
             // In a row only column_gap applies: 10 + 8 + 10 = 28 wide and 10 high, with row_gap
             // 100 ignored.
             const auto row = b.box({.row_gap = 100, .column_gap = 8}, {first, second});
             b.root(row);
             return {{row, {0, 0, 28, 10}}, {second, {18, 0, 10, 10}}};
         }},
        {"AbsoluteRightBottomAt1280x720",
         {1280, 720},
         [](TreeBuilder& b) {
             return corner_text(b, {1280, 720});
         }},
        {"AbsoluteRightBottomAt800x600",
         {800, 600},
         [](TreeBuilder& b) {
             return corner_text(b, {800, 600});
         }},
        {"AbsoluteOffsetsFromPaddingBox",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             // The parent's margin 50 and border 2 put its padding box from 52 to 448 across and
             // 52 to 348 down. Right and bottom offsets of 10, plus margin 3, then give (415,
             // 325).
             const auto by_right = b.box({.width = Val::px(20),
                                          .height = Val::px(10),
                                          .margin = Edges::all(3),
                                          .position_type = PositionType::Absolute,
                                          .right = Val::px(10),
                                          .bottom = Val::px(10)});
             // With a fixed width and both left and right set, left decides the position, and
             // right 99 has no effect.
             const auto by_left = b.box({.width = Val::px(20),
                                         .height = Val::px(10),
                                         .margin = Edges::all(3),
                                         .position_type = PositionType::Absolute,
                                         .left = Val::px(10),
                                         .right = Val::px(99),
                                         .top = Val::px(10)});
             // Without offsets, the absolute box sits at the content-box origin plus its own
             // margin.
             const auto unplaced = b.box({.width = Val::px(20),
                                          .height = Val::px(10),
                                          .margin = Edges::all(3),
                                          .position_type = PositionType::Absolute});
             const auto parent = b.box({.width = Val::px(400),
                                        .height = Val::px(300),
                                        .margin = Edges::all(50),
                                        .padding = Edges::all(20),
                                        .border = Edges::all(2)},
                                       {by_right, by_left, unplaced});
             b.root(parent);
             // Padding box: (52, 52) to (448, 348); content box starts at (72, 72).
             return {{by_right, {448 - 10 - 3 - 20, 348 - 10 - 3 - 10, 20, 10}},
                     {by_left, {52 + 10 + 3, 52 + 10 + 3, 20, 10}},
                     {unplaced, {72 + 3, 72 + 3, 20, 10}}};
         }},
        {"AbsoluteAutoSizeFitsContent",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             // The floating box fits its child: 40 x 12 plus 2 of padding on each side gives 44 x
             // 16. Both rectangles coincide at (0, 0).
             const auto text = b.text({.padding = Edges::all(2)}, {40, 12});
             const auto floating = b.box(
                 {.position_type = PositionType::Absolute, .left = Val::px(0), .top = Val::px(0)},
                 {text});
             const auto root =
                 b.box({.width = Val::percent(100), .height = Val::percent(100)}, {floating});
             b.root(root);
             return {{floating, {0, 0, 44, 16}}, {text, {0, 0, 44, 16}}};
         }},
        {"RootsLaidOutIndependentlyAtMargins",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             const auto first =
                 b.box({.width = Val::px(100), .height = Val::px(50), .margin = {5, 0, 7, 0}});
             const auto second = b.box({.width = Val::percent(100), .height = Val::px(20)});
             b.root(first);
             b.root(second);
             // Roots are not stacked: second starts at (0, 0) and takes the full viewport width
             // 800, while first sits at its own margins (5, 7).
             return {{first, {5, 7, 100, 50}}, {second, {0, 0, 800, 20}}};
         }},
        {"AbsoluteRootPlacedInViewport",
         {800, 600},
         [](TreeBuilder& b) -> Expected {
             const auto root = b.box({.width = Val::px(100),
                                      .height = Val::px(50),
                                      .position_type = PositionType::Absolute,
                                      .right = Val::px(0),
                                      .bottom = Val::px(0)});
             b.root(root);
             // The absolute root is placed in the viewport: 800 - 100 = 700 and 600 - 50 = 550.
             return {{root, {700, 550, 100, 50}}};
         }},
    };
}

class LayoutGeometry : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutGeometry, MatchesHandComputedRectangles) {
    TreeBuilder builder;
    const Expected expected = GetParam().build(builder);
    std::vector<Rect> out;
    compute_layout(builder.tree(), GetParam().viewport, out);
    // compute_layout must give one rectangle per node, including nodes that have no expectation.
    ASSERT_EQ(out.size(), builder.tree().nodes.size());
    for (const auto& [index, rect] : expected) {
        EXPECT_TRUE(same_rect(out[index], rect)) << "node " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Flexbox, LayoutGeometry, testing::ValuesIn(layout_cases()),
                         [](const testing::TestParamInfo<LayoutCase>& param_info) {
                             return param_info.param.name;
                         });

// The main menu's stack: title, a column of two large buttons and the exit button, and the
// version text in the corner. Text sizes are stand-ins for what the font measures.
struct MainMenu {
    // Indices into tree.nodes for the nodes that the spacing checks read.
    std::uint32_t root, title, column, play_local, play_online, exit, version;
    LayoutTree tree;
};

MainMenu build_main_menu() {
    TreeBuilder b;
    MainMenu m{};
    // Each large button is a 300 x 60 box whose text label, 28 high, is centred inside it.
    auto large_button = [&b](float label_width, Edges margin) {
        const auto label = b.text({}, {label_width, 28});
        return b.box({.width = Val::px(300),
                      .height = Val::px(60),
                      .align_items = AlignItems::Center,
                      .justify_content = JustifyContent::Center,
                      .margin = margin},
                     {label});
    };
    m.title = b.text({.margin = Edges::only_bottom(40)}, {221, 56});
    m.play_local = large_button(139, Edges::all(10));
    m.play_online = large_button(141, Edges::all(10));
    // Play online's 10 bottom margin plus exit's 30 top margin keeps a 40 gap, because adjacent
    // margins add.
    m.exit = large_button(43, Edges::only_top(30));
    // The column fits its content: 300 plus 20 of margins makes 320 across, and 80 + 80 + 90 makes
    // 250 down.
    m.column = b.box({.flex_direction = FlexDirection::Column, .align_items = AlignItems::Center},
                     {m.play_local, m.play_online, m.exit});
    // The version text is absolute, so it takes no part in the centred stack.
    m.version = b.text(
        {.position_type = PositionType::Absolute, .right = Val::px(10), .bottom = Val::px(10)},
        {49, 17});
    m.root = b.box({.width = Val::percent(100),
                    .height = Val::percent(100),
                    .flex_direction = FlexDirection::Column,
                    .align_items = AlignItems::Center,
                    .justify_content = JustifyContent::Center},
                   {m.title, m.column, m.version});
    b.root(m.root);
    m.tree = b.tree();
    return m;
}

class MainMenuLayout : public testing::TestWithParam<Size> {};

TEST_P(MainMenuLayout, KeepsItsSpacingAtAnyWindowSize) {
    const Size viewport = GetParam();
    const MainMenu m = build_main_menu();
    std::vector<Rect> out;
    compute_layout(m.tree, viewport, out);

    EXPECT_EQ(out[m.column].y - out[m.title].bottom(), 40);
    EXPECT_EQ(out[m.play_online].y - out[m.play_local].bottom(), 20);
    EXPECT_EQ(out[m.exit].y - out[m.play_online].bottom(), 40);
    EXPECT_EQ(viewport.width - out[m.version].right(), 10);
    EXPECT_EQ(viewport.height - out[m.version].bottom(), 10);

    // The stack (title 56 + 40, buttons 80 + 80 + 90) is centred both ways.
    const float stack = 56 + 40 + 250;
    // For 720 high the title starts at (720 - 346) / 2 = 187. For 1001 it starts at 327.5, which
    // float still compares exactly.
    EXPECT_EQ(out[m.title].y, (viewport.height - stack) / 2);
    EXPECT_EQ(out[m.title].x + out[m.title].width / 2, viewport.width / 2);
    // The buttons are 300 wide, so a centred button's x plus 150 is the midpoint.
    EXPECT_EQ(out[m.play_local].x + 150, viewport.width / 2);
    EXPECT_EQ(out[m.exit].x, out[m.play_local].x);
    EXPECT_TRUE(same_rect(out[m.column],
                          {(viewport.width - 320) / 2, out[m.title].bottom() + 40, 320, 250}));
}

// 1917 x 1001 produces half-pixel positions, such as the column at x 798.5.
INSTANTIATE_TEST_SUITE_P(WindowSizes, MainMenuLayout,
                         testing::Values(Size{1280, 720}, Size{800, 600}, Size{1917, 1001}));

TEST(LayoutOutput, UnreachableNodesGetEmptyRectanglesAndOutputIsResized) {
    TreeBuilder b;
    // orphan is never listed as a root, so it must receive a default Rect.
    const auto orphan = b.box(px_box(10, 10));
    const auto root = b.box(px_box(30, 30));
    b.root(root);
    // The output starts with seven stale rectangles. compute_layout must resize it to the two
    // nodes and overwrite the stale values.
    std::vector<Rect> out(7, Rect{1, 2, 3, 4});
    compute_layout(b.tree(), {100, 100}, out);
    ASSERT_EQ(out.size(), 2U);
    EXPECT_TRUE(same_rect(out[orphan], {}));
    EXPECT_TRUE(same_rect(out[root], {0, 0, 30, 30}));
}

} // namespace
