#include "backend/wake_event.hpp"

#include <engine/app/wake.hpp>

#include <mutex>
#include <type_traits>

namespace engine::backend {
namespace {

// The one place a thread of another library meets the window: the lock keeps a push from
// racing the queue's shutdown, which SDL does not guard against itself.
struct WakeTarget {
    std::mutex mutex;
    Uint32 type = 0; // 0: no queue takes wakes now
};

// Constant-initialised and trivially destroyed, so a thread that outlives main's objects still
// finds a valid lock.
constinit WakeTarget wake_target_;
static_assert(std::is_trivially_destructible_v<WakeTarget>);

WakeTarget& wake_target() {
    return wake_target_;
}

} // namespace

WakeEvent::WakeEvent() : type_(SDL_RegisterEvents(1)) {
    if (type_ == static_cast<Uint32>(-1)) {
        type_ = 0; // every user event type is taken: frames then wait for input as before
        return;
    }
    WakeTarget& target = wake_target();
    const std::lock_guard lock(target.mutex);
    target.type = type_;
}

WakeEvent::~WakeEvent() {
    if (type_ == 0) {
        return;
    }
    WakeTarget& target = wake_target();
    const std::lock_guard lock(target.mutex);
    if (target.type == type_) {
        target.type = 0;
    }
}

} // namespace engine::backend

namespace engine::app {

void wake_main_loop() noexcept {
    backend::WakeTarget& target = backend::wake_target();
    const std::lock_guard lock(target.mutex);
    if (target.type == 0) {
        return;
    }
    SDL_Event event{};
    event.type = target.type;
    // A full queue already holds something that wakes the loop.
    (void)SDL_PushEvent(&event);
}

} // namespace engine::app
