#pragma once

#include "app_setup.hpp"
#include "net/connection.hpp"
#include "states.hpp"

#include <engine/app/app.hpp>
#include <engine/ecs/event.hpp>
#include <engine/ecs/res.hpp>
#include <engine/testing/test_app.hpp>

#include <gtest/gtest.h>

#include <cstdint>

namespace client::testing {

/// How many `DisconnectEvent`s were sent, as seen by a reader that runs every frame.
struct DisconnectCount {
    int value = 0;
};

inline void count_disconnects(engine::ecs::EventReader<net::DisconnectEvent> events,
                              engine::ecs::ResMut<DisconnectCount> count) {
    if (const auto read = events.read(); !read.empty()) {
        count.write().value += static_cast<int>(read.size());
    }
}

/// The program's whole app over the headless backend, its per-frame systems shuffled from a seed.
class ClientApp {
public:
    explicit ClientApp(std::uint64_t seed) {
        test.app().set_system_order_seed(seed);
        build_client_app(test.app());
        test.app().init_resource<DisconnectCount>();
        test.app().add_systems(engine::app::Update, count_disconnects);
    }

    /// Asks for `state` as a screen would; it is entered at the start of the next frame.
    void request(AppState state) {
        test.world().resource_slot<engine::app::StateStore<AppState>>().value->pending = state;
    }
    /// Sends an event from outside the frame, before the next one runs.
    template <class E>
    void send(E event) {
        test.world().resource_slot<engine::ecs::Events<E>>().value->send(std::move(event));
    }
    [[nodiscard]] AppState state() { return test.state<AppState>(); }
    [[nodiscard]] int disconnects() { return test.resource<DisconnectCount>()->value; }

    engine::testing::TestApp test;
};

/// The per-frame orders the screen tests run under.
inline constexpr std::uint64_t ORDER_SEEDS[] = {1, 7, 2024};

} // namespace client::testing
