/*
 * Computes border-box rectangles for a flattened UI tree with a single-line flexbox. A LayoutPass
 * walks each root. In-flow nodes are sized from their own lengths or, for auto, from their
 * content, with the content-fitted sizes memoised per node. Each container then places its in-flow
 * children along the main axis by its justify and align rules and recurses into them; children
 * placed out of flow are positioned afterwards against the parent's padding box. Results go into
 * out, indexed like tree.nodes. Sizing and placing are written once in main and cross terms and
 * mapped to x and y by the flex direction.
 */
#include <engine/ui/layout.hpp>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace engine::ui {
namespace {

// The flex algorithm is written once for the main axis and once for the cross axis; these
// helpers turn a (main, cross) pair into (x, y) and back for a direction.
struct AxisPair {
    float main = 0;
    float cross = 0;
};

bool is_row(FlexDirection direction) {
    return direction == FlexDirection::Row;
}

// For a row the main axis is x, so Size{100, 40} becomes main 100, cross 40; any direction other
// than Row is treated as a column and gives main 40, cross 100.
AxisPair to_axes(Size size, FlexDirection direction) {
    return is_row(direction) ? AxisPair{size.width, size.height}
                             : AxisPair{size.height, size.width};
}

Size from_axes(AxisPair axes, FlexDirection direction) {
    return is_row(direction) ? Size{axes.main, axes.cross} : Size{axes.cross, axes.main};
}

/// Padding plus border on each axis: the smallest border box a node can have.
Size frame_of(const Node& style) {
    return {style.padding.horizontal_sum() + style.border.horizontal_sum(),
            style.padding.vertical_sum() + style.border.vertical_sum()};
}

Size margin_sum(const Node& style) {
    return {style.margin.horizontal_sum(), style.margin.vertical_sum()};
}

// Shrinks a rect by the edges, clamping width and height at zero, so a 10 px wide box with 8 px on
// each side becomes 0 wide rather than -6.
Rect inset(Rect rect, const Edges& edges) {
    return {rect.x + edges.left, rect.y + edges.top,
            std::max(0.0F, rect.width - edges.horizontal_sum()),
            std::max(0.0F, rect.height - edges.vertical_sum())};
}

/// A length against its percent base; `fallback` stands for auto.
float resolve(Val val, float percent_base, float fallback) {
    // 50 percent of a base of 300 resolves to 150; Auto ignores the base and returns the fallback.
    switch (val.kind) {
    case Val::Kind::Px:
        return val.value;
    case Val::Kind::Percent:
        return val.value / 100.0F * percent_base;
    case Val::Kind::Auto:
        break;
    }
    return fallback;
}

// Only Relative nodes take part in flex flow; every other position type is placed out of flow.
bool is_in_flow(const Node& style) {
    return style.position_type == PositionType::Relative;
}

class LayoutPass {
public:
    LayoutPass(const LayoutTree& tree, std::vector<Rect>& out)
        : tree_(tree), out_(out), fitted_(tree.nodes.size()) {}

    // An in-flow root is sized against the viewport and offset by its own margin; an out-of-flow
    // root is placed with the whole viewport serving as both padding box and content box.
    void lay_out_root(std::uint32_t root, Size viewport) {
        const Rect whole{0, 0, viewport.width, viewport.height};
        const Node& style = node(root).style;
        if (is_in_flow(style)) {
            const Size size = size_without_stretch(root, viewport);
            out_[root] = {style.margin.left, style.margin.top, size.width, size.height};
            lay_out_children(root);
        } else {
            place_out_of_flow(root, whole, whole);
        }
    }

private:
    const LayoutNode& node(std::uint32_t index) const {
        assert(index < tree_.nodes.size() && "layout node index out of range");
        return tree_.nodes[index];
    }

    std::span<const std::uint32_t> children_of(std::uint32_t index) const {
        const LayoutNode& n = node(index);
        assert(std::size_t{n.first_child} + n.child_count <= tree_.children.size() &&
               "layout children range out of range");
        return std::span<const std::uint32_t>(tree_.children).subspan(n.first_child, n.child_count);
    }

    /// The border box a node takes when nothing stretches it: its pixel sizes, and for auto
    /// sizes its content. A percent size counts as auto here: it cannot depend on a parent
    /// that is itself being fitted to it (CSS's cyclic percentages).
    Size fitted_size(std::uint32_t index) {
        // The cached size depends only on the tree, so it stays valid for the whole pass even
        // though a node is fitted both while its parent is fitted and while it is sized itself.
        if (fitted_[index]) {
            return *fitted_[index];
        }
        const LayoutNode& n = node(index);
        const Size frame = frame_of(n.style);
        // Measured content takes the place of the children: a node with content does not fit its
        // children at all.
        Size inner = n.content ? *n.content : fit_children(index);
        Size size{inner.width + frame.width, inner.height + frame.height};
        // A pixel size overrides the content but never shrinks the box below its padding plus
        // border.
        if (n.style.width.kind == Val::Kind::Px) {
            size.width = std::max(n.style.width.value, frame.width);
        }
        if (n.style.height.kind == Val::Kind::Px) {
            size.height = std::max(n.style.height.value, frame.height);
        }
        fitted_[index] = size;
        return size;
    }

    /// The content size that holds the in-flow children side by side with their gaps.
    Size fit_children(std::uint32_t index) {
        const Node& style = node(index).style;
        const FlexDirection direction = style.flex_direction;
        AxisPair sum;
        std::uint32_t count = 0;
        // Out-of-flow children take no space; each in-flow child adds its margin box along the
        // main axis, while the cross size is the largest of them.
        for (const std::uint32_t child : children_of(index)) {
            const Node& child_style = node(child).style;
            if (!is_in_flow(child_style)) {
                continue;
            }
            const Size fitted = fitted_size(child);
            const Size margins = margin_sum(child_style);
            const AxisPair outer =
                to_axes({fitted.width + margins.width, fitted.height + margins.height}, direction);
            sum.main += outer.main;
            sum.cross = std::max(sum.cross, outer.cross);
            ++count;
        }
        // n children have n - 1 gaps: three children with a gap of 5 add 10.
        if (count > 1) {
            sum.main += gap_of(style) * static_cast<float>(count - 1);
        }
        return from_axes(sum, direction);
    }

    // In a row the space between children is the column gap; in a column it is the row gap.
    static float gap_of(const Node& style) {
        return is_row(style.flex_direction) ? style.column_gap : style.row_gap;
    }

    /// The border box by the node's own sizes, percents taken of `percent_base`.
    Size size_without_stretch(std::uint32_t index, Size percent_base) {
        // Unlike fitted_size, percent sizes resolve here against the base; auto falls back to the
        // fitted size.
        const Node& style = node(index).style;
        const Size fitted = fitted_size(index);
        const Size frame = frame_of(style);
        return {std::max(resolve(style.width, percent_base.width, fitted.width), frame.width),
                std::max(resolve(style.height, percent_base.height, fitted.height), frame.height)};
    }

    void lay_out_children(std::uint32_t index) {
        const Node& style = node(index).style;
        // Flow children go inside the content box, while out-of-flow children measure offsets from
        // the padding box, so both boxes are derived from the node's already final border box.
        const Rect padding_box = inset(out_[index], style.border);
        const Rect content_box = inset(padding_box, style.padding);
        lay_out_flow(index, content_box);
        for (const std::uint32_t child : children_of(index)) {
            if (!is_in_flow(node(child).style)) {
                place_out_of_flow(child, padding_box, content_box);
            }
        }
    }

    void lay_out_flow(std::uint32_t index, Rect content_box) {
        const Node& style = node(index).style;
        const FlexDirection direction = style.flex_direction;
        const Size content_size{content_box.width, content_box.height};
        const AxisPair available = to_axes(content_size, direction);
        const bool stretch = style.align_items == AlignItems::Stretch;

        // First the sizes, so that the free space is known before anything is placed.
        float used_main = 0;
        std::uint32_t count = 0;
        for (const std::uint32_t child : children_of(index)) {
            const Node& child_style = node(child).style;
            if (!is_in_flow(child_style)) {
                continue;
            }
            // Percent sizes of children resolve against the parent's content size.
            Size size = size_without_stretch(child, content_size);
            const Val cross_val = is_row(direction) ? child_style.height : child_style.width;
            // Stretch applies only to children whose cross size is auto: they fill the available
            // cross space minus their margins but not below their frame, so 200 available with 10
            // of margins gives 190.
            if (stretch && cross_val.is_auto()) {
                const AxisPair margins = to_axes(margin_sum(child_style), direction);
                const AxisPair frame = to_axes(frame_of(child_style), direction);
                AxisPair axes = to_axes(size, direction);
                axes.cross = std::max(available.cross - margins.cross, frame.cross);
                size = from_axes(axes, direction);
            }
            out_[child].width = size.width;
            out_[child].height = size.height;
            used_main +=
                to_axes(size, direction).main + to_axes(margin_sum(child_style), direction).main;
            ++count;
        }
        if (count == 0) {
            return;
        }
        const float gap = gap_of(style);
        // With 300 available, children 100 and 80 without margins and a gap of 10, free is 300 -
        // 180 - 10 = 110, and Center starts at 55; free goes negative when children overflow, and
        // FlexEnd or Center then start before the content box.
        const float free = available.main - used_main - gap * static_cast<float>(count - 1);

        float offset = 0;
        float between = gap;
        switch (style.justify_content) {
        case JustifyContent::FlexStart:
            break;
        case JustifyContent::FlexEnd:
            offset = free;
            break;
        case JustifyContent::Center:
            offset = free / 2;
            break;
        case JustifyContent::SpaceBetween:
            // Like flex-start when there is no room to share or nobody to share it with.
            if (free > 0 && count > 1) {
                // With free 110 and two children, the gap grows to 120, which puts the last child
                // flush with the end.
                between += free / static_cast<float>(count - 1);
            }
            break;
        }

        const AxisPair origin = to_axes({content_box.x, content_box.y}, direction);
        float cursor = origin.main + offset;
        for (const std::uint32_t child : children_of(index)) {
            const Node& child_style = node(child).style;
            if (!is_in_flow(child_style)) {
                continue;
            }
            const AxisPair size = to_axes({out_[child].width, out_[child].height}, direction);
            const AxisPair margin_start =
                to_axes({child_style.margin.left, child_style.margin.top}, direction);
            const AxisPair margins = to_axes(margin_sum(child_style), direction);
            const float outer_cross = size.cross + margins.cross;
            float cross = origin.cross + margin_start.cross;
            // Stretch shares FlexStart's position because the child was already sized to fill the
            // cross space.
            switch (style.align_items) {
            case AlignItems::Stretch:
            case AlignItems::FlexStart:
                break;
            case AlignItems::FlexEnd:
                // If the child's margin box is larger than the available cross space, this offset
                // is negative.
                cross += available.cross - outer_cross;
                break;
            case AlignItems::Center:
                cross += (available.cross - outer_cross) / 2;
                break;
            }
            // The start margin shifts the child; the cursor then advances past the whole margin
            // box plus the gap, widened for SpaceBetween.
            const Size position = from_axes({cursor + margin_start.main, cross}, direction);
            out_[child].x = position.width;
            out_[child].y = position.height;
            cursor += size.main + margins.main + between;
            // Recursion happens only after the child's rect is final, since its children are
            // placed inside it.
            lay_out_children(child);
        }
    }

    /// Sizes are taken of the content box like every other percent; offsets are measured
    /// from the padding box, so a right offset of 10 leaves 10 px to the padding edge.
    void place_out_of_flow(std::uint32_t index, Rect padding_box, Rect content_box) {
        const Node& style = node(index).style;
        const Size size = size_without_stretch(index, {content_box.width, content_box.height});
        // Without a horizontal offset the node sits at the content box's start plus its margin;
        // left wins over right when both are set.
        float x = content_box.x + style.margin.left;
        if (!style.left.is_auto()) {
            x = padding_box.x + resolve(style.left, padding_box.width, 0) + style.margin.left;
        } else if (!style.right.is_auto()) {
            // A padding box whose right edge is at 400, with right 10, no margin and width 50,
            // gives x = 340.
            x = padding_box.right() - resolve(style.right, padding_box.width, 0) -
                style.margin.right - size.width;
        }
        float y = content_box.y + style.margin.top;
        if (!style.top.is_auto()) {
            y = padding_box.y + resolve(style.top, padding_box.height, 0) + style.margin.top;
        } else if (!style.bottom.is_auto()) {
            y = padding_box.bottom() - resolve(style.bottom, padding_box.height, 0) -
                style.margin.bottom - size.height;
        }
        out_[index] = {x, y, size.width, size.height};
        lay_out_children(index);
    }

    const LayoutTree& tree_;
    std::vector<Rect>& out_;
    std::vector<std::optional<Size>> fitted_;
};

} // namespace

void compute_layout(const LayoutTree& tree, Size viewport, std::vector<Rect>& out) {
    // Every slot starts as an empty rect, so a node reached from no root keeps one.
    out.assign(tree.nodes.size(), Rect{});
    LayoutPass pass(tree, out);
    // Each root is laid out on its own against the full viewport.
    for (const std::uint32_t root : tree.roots) {
        pass.lay_out_root(root, viewport);
    }
}

} // namespace engine::ui
