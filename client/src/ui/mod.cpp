/*
 * Gathers the plugins of all nine screens into one, so the app adds the whole interface with a
 * single plugin. Each screen's plugin registers its own systems, tied to its own AppState.
 */
#include "ui/mod.hpp"

#include "ui/game_result.hpp"
#include "ui/local_game.hpp"
#include "ui/local_setup.hpp"
#include "ui/main_menu.hpp"
#include "ui/online_game.hpp"
#include "ui/online_menu.hpp"
#include "ui/online_queue.hpp"
#include "ui/online_setup.hpp"
#include "ui/online_waiting.hpp"

#include <engine/app/app.hpp>

namespace client::ui {

void UiPlugin::build(engine::app::App& app) const {
    app.add_plugins(main_menu::MainMenuPlugin{}, local_setup::LocalSetupPlugin{},
                    local_game::LocalGamePlugin{}, online_menu::OnlineMenuPlugin{},
                    online_queue::OnlineQueuePlugin{}, online_waiting::OnlineWaitingPlugin{},
                    online_setup::OnlineSetupPlugin{}, online_game::OnlineGamePlugin{},
                    game_result::GameResultPlugin{});
}

} // namespace client::ui
