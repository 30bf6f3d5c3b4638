#pragma once

#include <engine/ui/geometry.hpp>
#include <engine/ui/node.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace engine::ui {

/// One node of a tree handed to `compute_layout`.
struct LayoutNode {
    Node style;
    /// The measured size of a text leaf; a node without content fits its children.
    std::optional<Size> content;
    /// This node's children are `LayoutTree::children[first_child, first_child + child_count)`.
    std::uint32_t first_child = 0;
    std::uint32_t child_count = 0;
};

/// A forest of layout nodes, flat: nodes refer to each other by index.
struct LayoutTree {
    std::vector<LayoutNode> nodes;
    std::vector<std::uint32_t> children;
    /// Top-level nodes; each is laid out in the whole viewport at its top-left corner.
    std::vector<std::uint32_t> roots;
};

/// Computes the border box of every node of `tree` in window coordinates, by the flexbox
/// subset of `Node`, into `out` (resized to the node count).
void compute_layout(const LayoutTree& tree, Size viewport, std::vector<Rect>& out);

} // namespace engine::ui
