#include "ui/online_menu.hpp"

#include "net/server_url.hpp"
#include "ui/common.hpp"

#include <engine/app/app.hpp>
#include <engine/ui/node.hpp>

#include <string>
#include <utility>

namespace client::ui::online_menu {

namespace eui = engine::ui;
using engine::ecs::ChildBuilder;
using engine::input::Key;

namespace {

constexpr eui::Color NICKNAME_BOX_BACKGROUND = eui::Color::srgb(0.15F, 0.15F, 0.2F);

void spawn_nickname_entry(ChildBuilder& column, std::string shown_name) {
    column.spawn(eui::Text{"Nickname:", 18, palette::TEXT_WHITE},
                 eui::Node{.margin = eui::Edges::only_bottom(10)});
    column
        .spawn(eui::Node{.width = eui::Val::px(300),
                         .height = eui::Val::px(40),
                         .flex_direction = eui::FlexDirection::Row,
                         .align_items = eui::AlignItems::Center,
                         .justify_content = eui::JustifyContent::FlexStart,
                         .padding = eui::Edges::all(10),
                         .border = eui::Edges::all(2)},
               eui::BackgroundColor{NICKNAME_BOX_BACKGROUND},
               eui::BorderColor{palette::BUTTON_BLUE}, NicknameInput{})
        .with_children([&](ChildBuilder& box) {
            box.spawn(eui::Text{std::move(shown_name), 18, palette::TEXT_WHITE}, NicknameText{});
        });
    column.spawn(eui::Text{"(Escribe tu nombre y pulsa Enter)", 12, palette::HINT_GREY},
                 eui::Node{.margin = eui::Edges::only_top(5)});
}

void spawn_buttons(ChildBuilder& column) {
    spawn_button(column, "Buscar Partida", SearchButton{});
    spawn_labelled_button(column, button_node(300, 60, eui::Edges::only_top(20)),
                          palette::SECONDARY_GREY, "Volver", 24, BackButton{});
}

} // namespace

void setup_online_menu(engine::ecs::Commands commands,
                       engine::ecs::ResMut<game_state::OnlineData> online) {
    // What the last match left behind goes; the nickname stays for the whole run. The write
    // also tells the queue screen to show its first status at once.
    game_state::OnlineData& data = online.write();
    std::string nickname = std::move(data.nickname);
    data = game_state::OnlineData{};
    data.nickname = std::move(nickname);

    const engine::ecs::Entity root = spawn_screen_root(commands);
    commands.entity(root).with_children([&](ChildBuilder& screen) {
        spawn_title(screen, "Juego Online");
        screen
            .spawn(eui::Node{.flex_direction = eui::FlexDirection::Column,
                             .align_items = eui::AlignItems::Center,
                             .margin = eui::Edges::only_bottom(30)},
                   NicknameColumn{})
            .with_children([&](ChildBuilder& column) {
                spawn_nickname_entry(column, std::string(data.sign_in_name()));
            });
        screen
            .spawn(eui::Node{.flex_direction = eui::FlexDirection::Column,
                             .align_items = eui::AlignItems::Center})
            .with_children(spawn_buttons);
    });
}

void handle_online_menu_buttons(engine::app::NextState<AppState> next_state,
                                engine::ecs::EventWriter<net::ConnectEvent> connect,
                                engine::ecs::Res<game_state::OnlineData> online,
                                engine::ecs::OptRes<net::NetworkSender> sender,
                                engine::ecs::Res<net::ConnectionState> connection,
                                engine::ecs::ResMut<net::ConnectionNotice> notice,
                                ChangedButtons<SearchButton> search,
                                ChangedButtons<BackButton> back) {
    if (was_pressed(search)) {
        // A new attempt: the notice of the last one has been read.
        if (notice->lost) {
            notice.write().lost = false;
        }
        std::string url = net::resolve_server_url();
        if (!connection->connected) {
            connect.send(net::ConnectEvent{std::move(url)});
        }
        // On a first search the sending end does not exist yet; the queue screen signs in as
        // soon as it does.
        if (sender) {
            sender->send_hello(std::string(online->sign_in_name()));
        }
        next_state.set(AppState::OnlineQueue);
    }
    if (was_pressed(back)) {
        next_state.set(AppState::MainMenu);
    }
}

void handle_text_input(
    engine::ecs::ResMut<game_state::OnlineData> online,
    engine::ecs::Res<engine::input::Keyboard> keyboard,
    engine::ecs::Query<eui::Text, engine::ecs::With<NicknameText>> nickname_texts) {
    // Only Shift picks the second character: Caps Lock plays no part.
    const bool shift = keyboard->held(Key::LeftShift) || keyboard->held(Key::RightShift);
    for (const NicknameKey& row : NICKNAME_KEYS) {
        // The length is tested before each append, so keys of one frame stop at the limit.
        if (keyboard->just_pressed(row.key) && online->nickname.size() < NICKNAME_MAX_BYTES) {
            online.write().nickname.push_back(shift ? row.shifted : row.plain);
        }
    }
    // After the appends: a letter and Backspace in one frame cancel out.
    if (keyboard->just_pressed(Key::Backspace)) {
        std::string& nickname = online.write().nickname;
        if (!nickname.empty()) {
            nickname.pop_back();
        }
    }
    // Written only when it differs, so that an idle menu is neither laid out nor drawn again.
    set_texts(nickname_texts, online->sign_in_name());
}

void update_connection_notice(
    engine::ecs::Res<net::ConnectionNotice> notice, engine::ecs::Commands commands,
    engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<NicknameColumn>> columns,
    engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<ConnectionLostText>> lines) {
    // Compared with what is shown rather than watched for changes: a flag that changed while
    // another screen was up must still show on entry.
    const bool shown = !lines.is_empty();
    if (notice->lost && !shown) {
        for (const engine::ecs::Entity column : columns) {
            commands.entity(column).with_children([](ChildBuilder& entry) {
                entry.spawn(eui::Text{"Sin conexion con el servidor", 16, palette::RED},
                            eui::Node{.margin = eui::Edges::only_top(10)}, ConnectionLostText{});
            });
        }
    } else if (!notice->lost && shown) {
        for (const engine::ecs::Entity line : lines) {
            commands.entity(line).despawn_recursive();
        }
    }
}

void OnlineMenuPlugin::build(engine::app::App& app) const {
    app.add_systems(engine::app::OnEnter{AppState::OnlineMenu}, setup_online_menu);
    app.add_systems(engine::app::Update, engine::app::in_state(AppState::OnlineMenu),
                    handle_online_menu_buttons, handle_text_input, update_connection_notice);
}

} // namespace client::ui::online_menu
