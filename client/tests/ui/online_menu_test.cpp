/*
 * Checks the online menu: its layout, editing the nickname with keys, what a search sends and
 * connects over a new or an already open connection, how the server URL is read, the
 * connection-lost line and that an idle menu is not redrawn. Each test starts on the menu with the
 * test playing the server through `NetworkDouble`, and runs once for every seed of `ORDER_SEEDS`,
 * so that no result may depend on the order of a frame's systems. The helpers let extra frames
 * pass after each input, because what one frame's keys change may reach the shown text only in the
 * next.
 */
#include "game_state.hpp"
#include "net/connection.hpp"
#include "net/server_url.hpp"
#include "states.hpp"
#include "support/online_screens.hpp"
#include "ui/common.hpp"
#include "ui/online_menu.hpp"
#include "ui/online_queue.hpp"

#include <engine/input/key.hpp>
#include <engine/testing/scoped_env.hpp>
#include <engine/ui/components.hpp>
#include <shared/protocol/client_message.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace client::ui::online_menu {
namespace {

namespace eui = engine::ui;
using client::testing::count_of;
using client::testing::hello;
using engine::input::Key;
using shared::protocol::ClientMessage;
using shared::protocol::Hello;

class OnlineMenuTest : public client::testing::OnlineScreenTest {
protected:
    /// Holds `keys` down for one frame, together with `held` (held from before, so they are
    /// not pressed in this frame), then lets everything go in the next.
    void press_together(const std::vector<Key>& keys, const std::vector<Key>& held = {}) {
        // Held keys go down one frame early, so in the following frame they are down but not newly
        // pressed, as a Shift held before a letter is.
        for (const Key key : held) {
            client.test.backend().press_key(key);
        }
        client.test.step();
        for (const Key key : keys) {
            client.test.backend().press_key(key);
        }
        // The only frame in which `keys` count as pressed.
        client.test.step();
        // Letting everything go, then one more frame, lets the edit reach the shown name before
        // the caller reads it.
        for (const Key key : keys) {
            client.test.backend().release_key(key);
        }
        for (const Key key : held) {
            client.test.backend().release_key(key);
        }
        client.test.step();
    }
    void type_nickname(const std::string& nickname) {
        // Written through `resource_mut`, so the menu sees a change; the step then lets the shown
        // name follow it.
        server_writes_online().nickname = nickname;
        client.test.step();
    }
    [[nodiscard]] std::string shown_name() { return text_of<NicknameText>(); }
    [[nodiscard]] std::size_t hellos(const std::vector<ClientMessage>& messages) {
        return count_of<Hello>(messages);
    }
    /// Presses "Buscar Partida" for one frame, without letting go.
    void press_search() {
        // Only presses at the button's centre; the search acts on the press, so a test can read
        // what was sent before the release.
        const eui::Rect r = client.test.rect_of<SearchButton>();
        client.test.press_at({r.x + r.width / 2, r.y + r.height / 2});
    }
    /// A first search, then "Cancelar" once the queue has signed in: the menu again, over an
    /// open connection, with nothing unread on it.
    void connect_and_come_back() {
        // The step gives the queue its second frame, by which its sign-in is out; `sent()` below
        // drains it so later reads start empty.
        client.test.click<SearchButton>();
        client.test.step();
        ASSERT_EQ(client.state(), AppState::OnlineQueue);
        client.test.click<online_queue::CancelButton>();
        ASSERT_EQ(client.state(), AppState::OnlineMenu);
        ASSERT_TRUE(has_sender());
        (void)sent();
    }
};

TEST_P(OnlineMenuTest, ShowsTheNicknameBoxAndTheButtonsAsBuilt) {
    const eui::Rect title = client.test.rect(*client.test.find_text("Juego Online"));
    const eui::Rect label = client.test.rect(*client.test.find_text("Nickname:"));
    const eui::Rect box = client.test.rect_of<NicknameInput>();
    const eui::Rect name = client.test.rect_of<NicknameText>();
    const auto hint_entity = client.test.find_text("(Escribe tu nombre y pulsa Enter)");
    ASSERT_TRUE(hint_entity);
    const eui::Rect hint = client.test.rect(*hint_entity);
    const eui::Rect search = client.test.rect_of<SearchButton>();
    const eui::Rect back = client.test.rect_of<BackButton>();

    // With nothing typed the text shows "Jugador" while `OnlineData::nickname` stays empty.
    EXPECT_EQ(shown_name(), "Jugador");
    EXPECT_EQ(box.width, 300);
    EXPECT_EQ(box.height, 40);
    EXPECT_FLOAT_EQ(box.x + box.width / 2, 640);
    EXPECT_EQ(client.test.background(client.test.find_one<NicknameInput>()),
              eui::Color::srgb(0.15F, 0.15F, 0.2F));
    EXPECT_EQ(
        client.test.world().get<eui::BorderColor>(client.test.find_one<NicknameInput>())->color,
        palette::BUTTON_BLUE);
    // The name sits inside the border and the padding, at the left, centred across the box.
    EXPECT_FLOAT_EQ(name.x, box.x + 12);
    EXPECT_NEAR(name.y + name.height / 2, box.y + box.height / 2, 0.5F);

    // Gaps between the stacked elements, in pixels, measured from the bottom of the one above.
    EXPECT_FLOAT_EQ(label.y - title.bottom(), 40);
    EXPECT_FLOAT_EQ(box.y - label.bottom(), 10);
    EXPECT_FLOAT_EQ(hint.y - box.bottom(), 5);
    // The entry column's 30 px, then the search button's own 10.
    EXPECT_FLOAT_EQ(search.y - hint.bottom(), 40);
    EXPECT_FLOAT_EQ(back.y - search.bottom(), 30);
    for (const eui::Rect& button : {search, back}) {
        EXPECT_EQ(button.width, 300);
        EXPECT_EQ(button.height, 60);
        // 490 is 640 minus half of 300, so both buttons are centred on the same line as the
        // nickname box.
        EXPECT_FLOAT_EQ(button.x, 490);
    }
    EXPECT_EQ(client.test.background(client.test.find_one<SearchButton>()), palette::BUTTON_BLUE);
    EXPECT_EQ(client.test.background(client.test.find_one<BackButton>()), palette::SECONDARY_GREY);

    const eui::Text* hint_text = client.test.world().get<eui::Text>(*hint_entity);
    EXPECT_EQ(hint_text->font_size, 12);
    EXPECT_EQ(hint_text->color, palette::HINT_GREY);
    const eui::Text* name_text =
        client.test.world().get<eui::Text>(client.test.find_one<NicknameText>());
    EXPECT_EQ(name_text->font_size, 18);
    EXPECT_EQ(name_text->color, palette::TEXT_WHITE);
    EXPECT_TRUE(client.test.find_all<ConnectionLostText>().empty());
}

TEST_P(OnlineMenuTest, KeysEditTheNickname) {
    struct Frame {
        std::vector<Key> keys;
        std::vector<Key> held = {};
    };
    struct Row {
        const char* name;
        std::string before;
        std::vector<Frame> frames;
        std::string after;
    };
    // Twenty characters is the longest nickname the rows accept: `twenty` refuses every key,
    // `nineteen` takes one more.
    const std::string nineteen = "abcdefghijklmnopqrs";
    const std::string twenty = nineteen + "t";
    const std::vector<Row> rows{
        {"a letter", "", {{{Key::A}}}, "a"},
        {"left Shift gives the capital", "", {{{Key::A}, {Key::LeftShift}}}, "A"},
        {"right Shift too", "x", {{{Key::Z}, {Key::RightShift}}}, "xZ"},
        {"Shift leaves a digit a digit", "", {{{Key::Digit7}, {Key::LeftShift}}}, "7"},
        {"minus", "", {{{Key::Minus}}}, "-"},
        {"Shift and minus", "", {{{Key::Minus}, {Key::LeftShift}}}, "_"},
        {"the key at Q's place", "", {{{Key::Q}}}, "q"},
        {"the digits of one frame in ascending order",
         "",
         {{{Key::Digit9, Key::Digit1, Key::Digit0, Key::Digit5}}},
         "0159"},
        {"one frame's keys in table order: letters, digits, minus",
         "",
         {{{Key::Minus, Key::Digit2, Key::C, Key::B}}},
         "bc2-"},
        {"frames append in their order", "", {{{Key::C}}, {{Key::A}}, {{Key::B}}}, "cab"},
        {"the limit cuts two keys of one frame in table order",
         nineteen,
         {{{Key::B, Key::A}}},
         nineteen + "a"},
        {"a full nickname refuses letters, digits and minus",
         twenty,
         {{{Key::A}}, {{Key::Digit3}}, {{Key::Minus}}},
         twenty},
        {"Backspace removes the last character", "abc", {{{Key::Backspace}}}, "ab"},
        {"Backspace still works on a full nickname", twenty, {{{Key::Backspace}}}, nineteen},
        {"Backspace on an empty nickname", "", {{{Key::Backspace}}}, ""},
        {"a letter and Backspace in one frame cancel out",
         "ab",
         {{{Key::Backspace, Key::C}}},
         "ab"},
        {"at the limit the letter is refused and Backspace still removes",
         twenty,
         {{{Key::C, Key::Backspace}}},
         nineteen},
        {"keys outside the table",
         "ok",
         {{{Key::Enter}},
          {{Key::Space}},
          {{Key::Tab}},
          {{Key::Escape}},
          {{Key::CapsLock}},
          {{Key::Keypad1}},
          {{Key::Keypad0}},
          {{Key::KeypadMinus}},
          {{Key::KeypadEnter}}},
         "ok"},
        {"Caps Lock plays no part",
         "",
         {{{Key::CapsLock, Key::D}}, {{Key::E}, {Key::CapsLock}}},
         "de"},
    };
    // Every row first sets its own starting nickname, so no row depends on what the row before
    // left.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        type_nickname(row.before);
        for (const Frame& frame : row.frames) {
            press_together(frame.keys, frame.held);
        }
        EXPECT_EQ(online().nickname, row.after);
        // An empty result is shown as "Jugador", as at the start.
        EXPECT_EQ(shown_name(), row.after.empty() ? "Jugador" : row.after);
    }
}

// The backend reports a key once when it goes down; a key held over frames, and a repeat that
// arrives while it is held, add nothing more.
TEST_P(OnlineMenuTest, AHeldKeyActsOnce) {
    for (const Key key : {Key::K, Key::Backspace}) {
        SCOPED_TRACE(static_cast<int>(key));
        type_nickname("xy");
        // The second `press_key` while the key is still down stands for a repeat; after both, "xy"
        // must become "xyk" for K and "x" for Backspace.
        client.test.backend().press_key(key);
        client.test.step(3);
        client.test.backend().press_key(key);
        client.test.step(3);
        client.test.backend().release_key(key);
        client.test.step();
        EXPECT_EQ(online().nickname, key == Key::K ? "xyk" : "x");
    }
}

TEST_P(OnlineMenuTest, JugadorIsShownWhileEmptyAndNeverTyped) {
    press_together({Key::A});
    EXPECT_EQ(shown_name(), "a");
    press_together({Key::Backspace});
    EXPECT_EQ(online().nickname, "");
    EXPECT_EQ(shown_name(), "Jugador");
    // Backspace over the shown "Jugador" edits nothing: there is nothing typed.
    press_together({Key::Backspace});
    // Typing still appends from the empty nickname after the refused Backspace.
    press_together({Key::X});
    EXPECT_EQ(online().nickname, "x");
}

TEST_P(OnlineMenuTest, EnteringAgainKeepsTheNicknameAndClearsTheRest) {
    game_state::OnlineData& data = server_writes_online();
    // Every field is set so that the check below shows each of them, except the nickname, back at
    // its default.
    data = game_state::OnlineData{.queue_position = 4,
                                  .nickname = "Capitan_7",
                                  .opponent_nickname = "Rival",
                                  .player_id = shared::protocol::Uuid{},
                                  .match_id = shared::protocol::Uuid{},
                                  .you_ready = true,
                                  .opponent_ready = true};
    client.test.click<BackButton>();
    ASSERT_EQ(client.state(), AppState::MainMenu);
    open_online_menu();
    // Leaving and entering again resets `OnlineData` to defaults with only the nickname carried
    // over.
    EXPECT_EQ(online(), game_state::OnlineData{.nickname = "Capitan_7"});
    EXPECT_EQ(shown_name(), "Capitan_7");
}

TEST_P(OnlineMenuTest, FirstSearchAsksForTheConnectionAndTheQueueSignsIn) {
    type_nickname("Ana");
    client.test.click<SearchButton>();
    EXPECT_EQ(client.state(), AppState::OnlineQueue);
    // The queue's first frame may still find no sending end; by its second the sign-in is out.
    client.test.step();
    // The fixture's `ScopedEnv` set `SERVER_URL`, so the one accepted connection is to `SERVER`.
    ASSERT_EQ(network.connection_count(), 1U);
    EXPECT_EQ(network.connection().url, SERVER);
    const std::vector<ClientMessage> messages = sent();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages.front(), hello("Ana"));
    // Three more frames send nothing: the queue signs in once per entry, not once per frame.
    client.test.step(3);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(network.connection_count(), 1U);
    // The queue may ask once more before the first request is taken; that one starts nothing.
    ASSERT_FALSE(connect_requests().empty());
    EXPECT_LE(connect_requests().size(), 2U);
    for (const std::string& url : connect_requests()) {
        EXPECT_EQ(url, SERVER);
    }
}

TEST_P(OnlineMenuTest, SearchOverAnOpenConnectionSignsInOnThePressAndAgainInTheQueue) {
    connect_and_come_back();
    // The count before the press, so the check below shows that this search asked for no new
    // connection.
    const std::size_t requests = connect_requests().size();
    press_search();
    // Over an open connection the sign-in goes out on the press itself, and with nothing typed it
    // carries "Jugador".
    EXPECT_EQ(sent(), std::vector<ClientMessage>{hello("Jugador")});
    client.test.release();
    EXPECT_EQ(client.state(), AppState::OnlineQueue);
    // Entering the queue signs in once more on the same connection.
    EXPECT_EQ(hellos(sent()), 1U);
    client.test.step(2);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(connect_requests().size(), requests);
    EXPECT_EQ(network.connection_count(), 1U);
}

TEST_P(OnlineMenuTest, VolverKeepsTheConnection) {
    connect_and_come_back();
    client.test.click<BackButton>();
    EXPECT_EQ(client.state(), AppState::MainMenu);
    EXPECT_TRUE(connected());
    EXPECT_TRUE(has_sender());
    EXPECT_EQ(client.disconnects(), 0);
    // The server's end of the connection is still open after the menu was left.
    EXPECT_TRUE(network.connection().to_client->is_connected());
    EXPECT_TRUE(sent().empty());

    open_online_menu();
    client.test.click<SearchButton>();
    client.test.step();
    EXPECT_EQ(network.connection_count(), 1U);
    // One sign-in from the press and one from the queue, both on the single connection.
    EXPECT_EQ(hellos(sent()), 2U);
}

TEST_P(OnlineMenuTest, EachSearchReadsTheServerUrlAfresh) {
    const std::string built_in(net::built_in_server_url());
    struct Row {
        const char* name;
        std::optional<std::string> value;
        std::string url;
    };
    // Each row sets or clears `SERVER_URL`; an unset or non-UTF-8 value falls back to the built-in
    // URL, while an empty one is used as it is.
    const Row rows[] = {
        {"unset", std::nullopt, built_in},
        {"set", "ws://127.0.0.1:1/ws", "ws://127.0.0.1:1/ws"},
        {"empty, used as it is", "", ""},
        {"not valid UTF-8", std::string("ws://\xC3\x28/ws"), built_in},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Restores the variable when the row ends, so rows do not leak into each other or into
        // later tests.
        const engine::testing::ScopedEnv env("SERVER_URL", row.value);
        // A disconnect, as after a match, lets the next search ask again.
        client.send(net::DisconnectEvent{});
        client.test.step();
        ASSERT_FALSE(connected());
        const std::size_t before = network.connection_count();
        client.test.click<SearchButton>();
        // Each row's search must open exactly one new connection, whose URL is then checked.
        ASSERT_EQ(network.connection_count(), before + 1);
        EXPECT_EQ(network.connection().url, row.url);
        client.test.click<online_queue::CancelButton>();
        ASSERT_EQ(client.state(), AppState::OnlineMenu);
    }
}

TEST_P(OnlineMenuTest, ConnectionLostLineFollowsTheNoticeUntilTheNextSearch) {
    const auto lost_line = [&] { return client.test.find_all<ConnectionLostText>(); };
    // The notice is set directly, as the network side would on losing the connection.
    client.test.world().resource_mut<net::ConnectionNotice>()->lost = true;
    client.test.step();
    ASSERT_EQ(lost_line().size(), 1U);
    const eui::Text* line = client.test.world().get<eui::Text>(lost_line().front());
    EXPECT_EQ(line->value, "Sin conexion con el servidor");
    EXPECT_EQ(line->font_size, 16);
    EXPECT_EQ(line->color, palette::RED);
    const eui::Rect hint =
        client.test.rect(*client.test.find_text("(Escribe tu nombre y pulsa Enter)"));
    const eui::Rect rect = client.test.rect(lost_line().front());
    // The line goes 10 px below the hint, and the search button stays 40 px below whatever comes
    // last, here the line.
    EXPECT_FLOAT_EQ(rect.y - hint.bottom(), 10);
    EXPECT_NEAR(rect.x + rect.width / 2, 640, 0.5F);
    EXPECT_FLOAT_EQ(client.test.rect_of<SearchButton>().y - rect.bottom(), 40);

    // The line follows the notice: clearing it removes the line in the next frame.
    client.test.world().resource_mut<net::ConnectionNotice>()->lost = false;
    client.test.step();
    EXPECT_TRUE(lost_line().empty());

    // Lost while another screen was up: shown from the first frame of the next visit.
    client.test.click<BackButton>();
    // Set while the main menu is up, so the menu must build the line on entry rather than on a
    // change.
    client.test.world().resource_mut<net::ConnectionNotice>()->lost = true;
    open_online_menu();
    EXPECT_EQ(lost_line().size(), 1U);
    EXPECT_TRUE(client.test.has_text("Sin conexion con el servidor"));

    client.test.click<SearchButton>();
    // A search clears the notice, so the line is gone on the way back from the queue.
    EXPECT_FALSE(client.test.resource<net::ConnectionNotice>()->lost);
    client.test.click<online_queue::CancelButton>();
    ASSERT_EQ(client.state(), AppState::OnlineMenu);
    EXPECT_FALSE(client.test.has_text("Sin conexion con el servidor"));
}

TEST_P(OnlineMenuTest, AnIdleMenuIsNeitherLaidOutNorDrawn) {
    // A key and a hover, then two frames for their effects to settle, before the counts are taken.
    press_together({Key::N});
    client.test.hover({5, 5});
    client.test.step(2);
    const std::uint64_t layouts = client.test.app().layout_count();
    const std::uint64_t draws = client.test.app().draw_count();
    // Five frames with no input must neither lay out nor draw.
    client.test.step(5);
    EXPECT_EQ(client.test.app().layout_count(), layouts);
    EXPECT_EQ(client.test.app().draw_count(), draws);
    // A key does reach the picture.
    press_together({Key::M});
    EXPECT_GT(client.test.app().draw_count(), draws);
}

// One instance per seed in `ORDER_SEEDS`, each running the systems of a frame in a different
// order.
INSTANTIATE_TEST_SUITE_P(ShuffledOrders, OnlineMenuTest,
                         ::testing::ValuesIn(client::testing::ORDER_SEEDS));

} // namespace
} // namespace client::ui::online_menu
