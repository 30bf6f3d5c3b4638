#pragma once

namespace engine::ui {

/// A length of the layout: automatic (fit to content), logical pixels, or percent of the
/// parent's content box.
struct Val {
    enum class Kind : unsigned char { Auto, Px, Percent };
    Kind kind = Kind::Auto;
    float value = 0;

    [[nodiscard]] static constexpr Val automatic() { return {}; }
    [[nodiscard]] static constexpr Val px(float v) { return {Kind::Px, v}; }
    [[nodiscard]] static constexpr Val percent(float v) { return {Kind::Percent, v}; }
    [[nodiscard]] constexpr bool is_auto() const { return kind == Kind::Auto; }
    friend constexpr bool operator==(const Val&, const Val&) = default;
};

/// Per-side lengths in logical pixels: margins, padding, borders.
struct Edges {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;

    [[nodiscard]] static constexpr Edges all(float v) { return {v, v, v, v}; }
    [[nodiscard]] static constexpr Edges only_top(float v) { return {0, 0, v, 0}; }
    [[nodiscard]] static constexpr Edges only_bottom(float v) { return {0, 0, 0, v}; }
    [[nodiscard]] static constexpr Edges only_left(float v) { return {v, 0, 0, 0}; }
    [[nodiscard]] static constexpr Edges only_right(float v) { return {0, v, 0, 0}; }
    [[nodiscard]] static constexpr Edges vertical(float v) { return {0, 0, v, v}; }
    [[nodiscard]] constexpr float horizontal_sum() const { return left + right; }
    [[nodiscard]] constexpr float vertical_sum() const { return top + bottom; }
    friend constexpr bool operator==(const Edges&, const Edges&) = default;
};

enum class FlexDirection : unsigned char { Row, Column };
enum class AlignItems : unsigned char { Stretch, FlexStart, FlexEnd, Center };
enum class JustifyContent : unsigned char { FlexStart, FlexEnd, Center, SpaceBetween };
enum class PositionType : unsigned char { Relative, Absolute };

/// The layout style of a UI entity: a subset of CSS flexbox with its defaults
/// (row, align-items stretch, justify-content start, no grow or shrink, fit-content sizes).
/// Designated initialisers follow the declaration order below.
struct Node {
    Val width;
    Val height;
    FlexDirection flex_direction = FlexDirection::Row;
    AlignItems align_items = AlignItems::Stretch;
    JustifyContent justify_content = JustifyContent::FlexStart;
    Edges margin;
    Edges padding;
    Edges border;
    float row_gap = 0;
    float column_gap = 0;
    PositionType position_type = PositionType::Relative;
    /// Offsets of an absolutely positioned node from its parent's padding box.
    Val left;
    Val right;
    Val top;
    Val bottom;

    friend constexpr bool operator==(const Node&, const Node&) = default;
};

} // namespace engine::ui
