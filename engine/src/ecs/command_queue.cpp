#include <engine/ecs/command_queue.hpp>

namespace engine::ecs {

void CommandQueue::apply(World& world) {
    // By index: a command must not queue more, but the loop stays valid if one ever does.
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        commands_[i]->apply(world);
    }
    commands_.clear();
}

} // namespace engine::ecs
