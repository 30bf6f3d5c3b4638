#pragma once

#include <engine/ecs/commands.hpp>
#include <engine/ecs/query.hpp>

#include <array>
#include <cstdint>

namespace engine::app {
class App;
} // namespace engine::app

namespace client {

/// The screen shown: one state per screen, entered and left by the frame loop's transition step.
enum class AppState : std::uint8_t {
    MainMenu,
    LocalSetup,
    LocalGame,
    OnlineMenu,
    OnlineQueue,
    OnlineWaitingReady,
    OnlineSetup,
    OnlineGame,
    GameResult,
};

inline constexpr std::array ALL_APP_STATES{
    AppState::MainMenu,    AppState::LocalSetup,  AppState::LocalGame,
    AppState::OnlineMenu,  AppState::OnlineQueue, AppState::OnlineWaitingReady,
    AppState::OnlineSetup, AppState::OnlineGame,  AppState::GameResult,
};

/// Marks the root of a screen's UI; leaving the screen despawns the root with everything under it.
struct StateUi {};

/// Exit system of every state: despawns each screen root with its descendants.
void cleanup_ui(engine::ecs::Commands commands,
                engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<StateUi>> roots);

/// Registers `cleanup_ui` on leaving each of the nine states.
struct StatePlugin {
    void build(engine::app::App& app) const;
};

} // namespace client
