#pragma once

namespace engine::app {
class App;
} // namespace engine::app

namespace client::ui {

/// Adds every screen's plugin.
struct UiPlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui
