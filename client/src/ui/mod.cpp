#include "ui/mod.hpp"

#include "ui/main_menu.hpp"

#include <engine/app/app.hpp>

namespace client::ui {

void UiPlugin::build(engine::app::App& app) const {
    app.add_plugins(main_menu::MainMenuPlugin{});
}

} // namespace client::ui
