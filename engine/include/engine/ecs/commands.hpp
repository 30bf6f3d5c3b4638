#pragma once

#include <engine/ecs/command_queue.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/system.hpp>
#include <engine/ecs/world.hpp>

#include <concepts>
#include <utility>

namespace engine::ecs {

class EntityCommands;
class ChildBuilder;

/// System parameter: queues changes to the world (spawns, inserts, removals, despawns) that take
/// effect at the end of the current step. Entity ids are reserved at once, so a list of commands
/// can refer to the entities it spawns.
class Commands {
public:
    struct ParamState {};
    static ParamState init_state(World&) { return {}; }
    static Commands fetch(ParamState&, const SystemRun& run) {
        return Commands{run.world, run.commands};
    }

    Commands(World& world, CommandQueue& queue) : world_(&world), queue_(&queue) {}

    /// Reserves a new entity and queues the insertion of `components`, in order.
    template <class... Cs>
    EntityCommands spawn(Cs... components);
    /// Commands for an existing entity; those aimed at it once it is gone do nothing.
    EntityCommands entity(Entity e);
    /// Queues the insertion (or replacement) of a resource.
    template <class T>
    void insert_resource(T value) {
        queue_->push([v = std::move(value)](World& w) mutable { w.insert_resource(std::move(v)); });
    }
    /// Queues the removal of a resource; removing an absent one does nothing.
    template <class T>
    void remove_resource() {
        queue_->push([](World& w) { w.remove_resource<T>(); });
    }

private:
    friend class EntityCommands;
    friend class ChildBuilder;

    template <class F>
    void add(F apply) {
        queue_->push(std::move(apply));
    }

    World* world_;
    CommandQueue* queue_;
};

/// Commands aimed at one entity.
class EntityCommands {
public:
    EntityCommands(Commands commands, Entity e) : commands_(commands), entity_(e) {}

    /// The entity's id, valid at once.
    [[nodiscard]] Entity id() const noexcept { return entity_; }
    /// Queues the insertion (or replacement) of a component.
    template <class T>
    EntityCommands& insert(T component) {
        commands_.add([e = entity_, c = std::move(component)](World& w) mutable {
            if (w.is_alive(e)) {
                w.insert(e, std::move(c));
            }
        });
        return *this;
    }
    /// Queues the removal of a component; nothing happens when the entity has none.
    template <class T>
    EntityCommands& remove() {
        commands_.add([e = entity_](World& w) { w.remove<T>(e); });
        return *this;
    }
    /// Calls `build` with a builder whose spawns become this entity's next children, in order.
    template <class F>
    requires std::invocable<F&, ChildBuilder&> EntityCommands& with_children(F&& build);
    /// Queues the despawn of the entity with all its descendants.
    void despawn_recursive() {
        commands_.add([e = entity_](World& w) { w.despawn_recursive(e); });
    }

private:
    Commands commands_;
    Entity entity_;
};

/// Spawns children of one entity, each appended after the ones before.
class ChildBuilder {
public:
    ChildBuilder(Commands commands, Entity parent) : commands_(commands), parent_(parent) {}

    /// Spawns the parent's next child with `components`.
    template <class... Cs>
    EntityCommands spawn(Cs... components) {
        EntityCommands child = commands_.spawn(std::move(components)...);
        commands_.add([p = parent_, c = child.id()](World& w) {
            if (w.is_alive(p) && w.is_alive(c)) {
                w.add_child(p, c);
            }
        });
        return child;
    }
    /// The entity whose children this builder spawns.
    [[nodiscard]] Entity parent_entity() const noexcept { return parent_; }
    /// The commands of the system that builds.
    [[nodiscard]] Commands& commands() noexcept { return commands_; }

private:
    Commands commands_;
    Entity parent_;
};

template <class... Cs>
EntityCommands Commands::spawn(Cs... components) {
    const Entity e = world_->spawn();
    if constexpr (sizeof...(Cs) > 0) {
        queue_->push([e, ... cs = std::move(components)](World& w) mutable {
            if (w.is_alive(e)) {
                (w.insert(e, std::move(cs)), ...);
            }
        });
    }
    return EntityCommands{*this, e};
}

inline EntityCommands Commands::entity(Entity e) {
    return EntityCommands{*this, e};
}

template <class F>
requires std::invocable<F&, ChildBuilder&> EntityCommands&
EntityCommands::with_children(F&& build) {
    ChildBuilder builder{commands_, entity_};
    build(builder);
    return *this;
}

} // namespace engine::ecs
