#pragma once

#include <engine/ecs/world.hpp>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::ecs {

/// Changes to the world held back until the end of the step that queued them, applied in the
/// order queued.
class CommandQueue {
public:
    /// Queues `apply`, a callable taking `World&`.
    template <class F>
    requires std::is_invocable_v<F&, World&>
    void push(F apply) { commands_.push_back(std::make_unique<Command<F>>(std::move(apply))); }
    /// Applies every queued command in order and empties the queue.
    void apply(World& world);
    [[nodiscard]] bool empty() const noexcept { return commands_.empty(); }
    [[nodiscard]] std::size_t size() const noexcept { return commands_.size(); }

private:
    struct CommandBase {
        CommandBase() = default;
        CommandBase(const CommandBase&) = delete;
        CommandBase& operator=(const CommandBase&) = delete;
        virtual ~CommandBase() = default;
        virtual void apply(World& world) = 0;
    };
    template <class F>
    struct Command final : CommandBase {
        explicit Command(F f) : fn(std::move(f)) {}
        void apply(World& world) override { fn(world); }
        F fn;
    };

    std::vector<std::unique_ptr<CommandBase>> commands_;
};

} // namespace engine::ecs
