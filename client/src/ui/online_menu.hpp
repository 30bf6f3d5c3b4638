#pragma once

#include "game_state.hpp"
#include "net/connection.hpp"
#include "states.hpp"
#include "ui/common.hpp"

#include <engine/app/state.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/event.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/input/key.hpp>
#include <engine/input/keyboard.hpp>
#include <engine/ui/components.hpp>

#include <array>
#include <cstddef>

namespace engine::app {
class App;
} // namespace engine::app

namespace client::ui::online_menu {

/// The box that shows the nickname.
struct NicknameInput {};
/// The text inside that box: the sign-in name.
struct NicknameText {};
/// "Buscar Partida".
struct SearchButton {};
/// "Volver".
struct BackButton {};
/// The column of the nickname entry; the connection-lost line hangs at its end.
struct NicknameColumn {};
/// "Sin conexion con el servidor", present only while the connection is known to be lost.
struct ConnectionLostText {};

/// The longest nickname, in bytes (every character the keys give is one byte).
inline constexpr std::size_t NICKNAME_MAX_BYTES = 20;

/// One key that types into the nickname: the character it gives without and with Shift.
struct NicknameKey {
    engine::input::Key key;
    char plain;
    char shifted;
};

/// The keys that type, by physical position, in the order their characters are appended when
/// several go down in one frame: the letters, the main block's digits, then minus.
inline constexpr std::array<NicknameKey, 37> NICKNAME_KEYS = [] {
    using engine::input::Key;
    std::array<NicknameKey, 37> keys{};
    std::size_t row = 0;
    for (int letter = 0; letter < 26; ++letter) {
        keys[row++] = {static_cast<Key>(static_cast<int>(Key::A) + letter),
                       static_cast<char>('a' + letter), static_cast<char>('A' + letter)};
    }
    // HID numbers the digits 1 to 9 and then 0.
    keys[row++] = {Key::Digit0, '0', '0'};
    for (int digit = 1; digit <= 9; ++digit) {
        const char c = static_cast<char>('0' + digit);
        keys[row++] = {static_cast<Key>(static_cast<int>(Key::Digit1) + digit - 1), c, c};
    }
    keys[row] = {Key::Minus, '-', '_'};
    return keys;
}();

/// Clears what an earlier visit learnt of the online game, keeping the nickname, and builds
/// the screen: the nickname box, "Buscar Partida" and "Volver".
void setup_online_menu(engine::ecs::Commands commands,
                       engine::ecs::ResMut<game_state::OnlineData> online);

/// "Buscar Partida" asks for a connection while none has been started, signs in at once over
/// one that has, and moves on to the queue; "Volver" returns to the main menu. Neither drops
/// the connection.
void handle_online_menu_buttons(engine::app::NextState<AppState> next_state,
                                engine::ecs::EventWriter<net::ConnectEvent> connect,
                                engine::ecs::Res<game_state::OnlineData> online,
                                engine::ecs::OptRes<net::NetworkSender> sender,
                                engine::ecs::Res<net::ConnectionState> connection,
                                engine::ecs::ResMut<net::ConnectionNotice> notice,
                                ChangedButtons<SearchButton> search,
                                ChangedButtons<BackButton> back);

/// The keyboard always edits the nickname here: the typing keys append (up to the limit),
/// Backspace then removes the last character, and the box shows the sign-in name.
void handle_text_input(
    engine::ecs::ResMut<game_state::OnlineData> online,
    engine::ecs::Res<engine::input::Keyboard> keyboard,
    engine::ecs::Query<engine::ui::Text, engine::ecs::With<NicknameText>> nickname_texts);

/// Shows the connection-lost line while the connection is known to be lost, and only then.
void update_connection_notice(
    engine::ecs::Res<net::ConnectionNotice> notice, engine::ecs::Commands commands,
    engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<NicknameColumn>> columns,
    engine::ecs::Query<engine::ecs::Entity, engine::ecs::With<ConnectionLostText>> lines);

/// The online menu.
struct OnlineMenuPlugin {
    void build(engine::app::App& app) const;
};

} // namespace client::ui::online_menu
