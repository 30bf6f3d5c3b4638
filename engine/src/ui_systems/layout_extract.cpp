/*
 * Runs the UI layout only when something it depends on changed: it turns the entity hierarchy into
 * a LayoutTree, computes it and writes the results back. build_tree flattens the entities with
 * Node or Text into index-based nodes, keeping entities_ as the map from index to entity;
 * compute_layout fills rects_ with the same indexing; write_results updates ComputedNode and
 * rebuilds PaintOrder from the tree. last_viewport_ and last_tick_ record what the last layout
 * saw, so needs_layout can skip frames where nothing changed.
 */
#include "ui_systems/layout_extract.hpp"

#include "ui_systems/paint_order.hpp"

#include <algorithm>

namespace engine::ui::detail {

LayoutExtractor::LayoutExtractor(ecs::World& world)
    : nodes_(&world.storage<Node>()), texts_(&world.storage<Text>()),
      parents_(&world.storage<ecs::Parent>()), children_(&world.storage<ecs::Children>()) {}

bool LayoutExtractor::run(ecs::World& world, backend::Backend& backend) {
    const Size viewport = backend.window_size();
    if (!needs_layout(viewport)) {
        return false;
    }
    build_tree(world, backend);
    compute_layout(tree_, viewport, rects_);
    write_results(world);
    // These are saved only after a layout ran, so the next check compares against what was
    // actually laid out.
    last_viewport_ = viewport;
    last_tick_ = world.change_tick();
    return true;
}

bool LayoutExtractor::needs_layout(Size viewport) const {
    // One comparison per storage: idle frames must not walk the entities.
    return !last_viewport_ || *last_viewport_ != viewport || nodes_->last_modified() > last_tick_ ||
           texts_->last_modified() > last_tick_ || parents_->last_modified() > last_tick_ ||
           children_->last_modified() > last_tick_;
}

void LayoutExtractor::build_tree(ecs::World& world, backend::Backend& backend) {
    tree_.nodes.clear();
    tree_.children.clear();
    tree_.roots.clear();
    entities_.clear();

    // A UI entity below a non-UI parent is laid out as a root of its own.
    const auto is_root = [&](ecs::Entity e) {
        const ecs::Parent* parent = parents_->find(e);
        return parent == nullptr || !is_ui(parent->entity);
    };
    // Entities with Node are collected first, then text-only ones, so no entity is listed twice.
    for (const ecs::Entity e : nodes_->entities()) {
        if (is_root(e)) {
            entities_.push_back(e);
        }
    }
    for (const ecs::Entity e : texts_->entities()) {
        if (!nodes_->contains(e) && is_root(e)) {
            entities_.push_back(e);
        }
    }
    // Sorting by spawn serial gives roots spawn order whatever the storage order, and later roots
    // paint on top.
    std::sort(entities_.begin(), entities_.end(), [&](ecs::Entity a, ecs::Entity b) {
        return world.spawn_serial(a) < world.spawn_serial(b);
    });

    const auto make_node = [&](ecs::Entity e) {
        LayoutNode node;
        if (const Node* style = nodes_->find(e); style != nullptr) {
            node.style = *style;
        }
        if (const Text* text = texts_->find(e); text != nullptr) {
            // Text content is measured through the cache with the backend and the text's font
            // size.
            node.content = measures_.measure(backend, text->value, text->font_size);
        }
        return node;
    };
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        // Roots take indices 0 to n - 1, so tree_.roots[i] equals i.
        tree_.roots.push_back(static_cast<std::uint32_t>(i));
        tree_.nodes.push_back(make_node(entities_[i]));
    }
    // Breadth first, so that each node's children sit side by side in `tree_.children`.
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        // entities_ grows inside this loop as children are appended, so the loop also visits every
        // added child; non-UI children are neither laid out nor descended into.
        const auto first = static_cast<std::uint32_t>(tree_.children.size());
        std::uint32_t count = 0;
        if (const ecs::Children* children = children_->find(entities_[i]); children != nullptr) {
            for (const ecs::Entity child : children->entities) {
                if (!is_ui(child)) {
                    continue;
                }
                // The child's index is the size of entities_ before the push, which matches the
                // node pushed just after.
                tree_.children.push_back(static_cast<std::uint32_t>(entities_.size()));
                entities_.push_back(child);
                tree_.nodes.push_back(make_node(child));
                ++count;
            }
        }
        tree_.nodes[i].first_child = first;
        tree_.nodes[i].child_count = count;
    }
}

void LayoutExtractor::write_results(ecs::World& world) {
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        const ComputedNode next{rects_[i]};
        // A ComputedNode is written only when it is missing or different, so unchanged nodes are
        // left untouched.
        if (const ComputedNode* current = world.get<ComputedNode>(entities_[i]);
            current == nullptr || *current != next) {
            world.insert(entities_[i], next);
        }
    }

    // Painting order: depth first, each node before its children, later siblings on top.
    std::vector<ecs::Entity>& order = world.resource_slot<PaintOrder>().value->entities;
    order.clear();
    // Roots and children are pushed in reverse so they pop in order: root A with children B and C,
    // where B has D, paints A, B, D, C.
    std::vector<std::uint32_t> stack(tree_.roots.rbegin(), tree_.roots.rend());
    while (!stack.empty()) {
        const std::uint32_t n = stack.back();
        stack.pop_back();
        order.push_back(entities_[n]);
        const LayoutNode& node = tree_.nodes[n];
        for (std::uint32_t k = node.child_count; k > 0; --k) {
            stack.push_back(tree_.children[node.first_child + k - 1]);
        }
    }
}

} // namespace engine::ui::detail
