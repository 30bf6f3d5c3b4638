// A whole online match between two windows of the program and the test game server, played by
// clicks and key presses only: nicknames typed, a search in each, the waiting room, random
// fleets sent, shots in each player's turn until one fleet is sunk, victory in one window and
// defeat in the other, both back to the menu, then a new search over a new connection. Each
// screen is recognised by the patches of its colours, and each step is matched against the
// lines that the program logs.
#include "support/game_screens.hpp"
#include "support/online_test.hpp"
#include "support/program_window.hpp"
#include "support/screenshot.hpp"

#include <gtest/gtest.h>
#include <tl/expected.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace e2e::screens;
using e2e::ProgramWindow;
using e2e::Screenshot;

constexpr auto exit_bound = 15s;
constexpr e2e::WindowSize window_size{1280, 720};

/// One key of a nickname, by its xdotool name, and whether Shift is held for it.
struct NicknameKey {
    std::string_view key;
    bool shift = false;
};

std::vector<e2e::Rgb> pixels_in(const Screenshot& shot, const e2e::PixelRect& area) {
    std::vector<e2e::Rgb> pixels;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            pixels.push_back(shot.at(x, y));
        }
    }
    return pixels;
}

/// The indices of the squares of `board` shown in `colour`.
std::vector<std::size_t> squares_of(const Screenshot& shot,
                                    const std::vector<e2e::PixelRect>& board, e2e::Rgb colour) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < board.size(); ++i) {
        if (square_colour(shot, board[i]) == colour) {
            found.push_back(i);
        }
    }
    return found;
}

bool is_players_turn(const Screenshot& shot) {
    // The turn line is the match screen's only green.
    return e2e::count_pixels(shot, green) > 0;
}

/// Lines logged at the two levels that say something went wrong.
bool logs_trouble(std::string_view output) {
    return output.find(" ERROR ") != std::string_view::npos ||
           output.find(" WARN ") != std::string_view::npos;
}

// Presses `key`, with Shift held down first when `shift` says so; Shift is left held.
tl::expected<void, std::string> type_key(ProgramWindow& program, std::string_view key, bool shift) {
    if (shift) {
        if (auto held = program.hold_key("shift"); !held) {
            return held;
        }
    }
    if (auto held = program.hold_key(key); !held) {
        return held;
    }
    return program.release_key(key);
}

class OnlineMatch : public e2e::OnlineTest {
protected:
    // Two windows of 1280 x 720 side by side, so that neither hides the other: a click goes to
    // the window on top, and a hidden window's pixels cannot be read.
    OnlineMatch() { screen_size_ = {2 * window_size.width, window_size.height}; }

    // Starts a player's program with its window at `left` on the screen.
    tl::expected<ProgramWindow*, std::string> start_player_at(std::string label, int left) {
        auto player = start_player(std::move(label));
        if (!player) {
            return player;
        }
        if (auto moved = viewer_->move_window((*player)->window(), {left, 0}, screen_bound);
            !moved) {
            return tl::unexpected(moved.error());
        }
        return player;
    }

    // Each key is pressed only once the one before has shown in the box: keys pressed in one
    // frame are taken in the table's order rather than the order typed, and Shift counts when
    // it is held as the frame reads the keys. The box's last picture is returned.
    std::optional<Screenshot> type_nickname(ProgramWindow& program, const Screenshot& menu,
                                            const std::vector<NicknameKey>& keys) {
        const auto box = find_nickname_box(menu);
        if (!box) {
            ADD_FAILURE() << "no nickname box";
            return std::nullopt;
        }
        Screenshot shown = menu;
        for (const auto& [key, shift] : keys) {
            SCOPED_TRACE(std::string(key));
            const auto before = pixels_in(shown, *box);
            if (const auto typed = type_key(program, key, shift); !typed) {
                ADD_FAILURE() << typed.error();
                return std::nullopt;
            }
            auto changed = program.wait_for(
                [&](const Screenshot& shot) { return pixels_in(shot, *box) != before; },
                screen_bound);
            // Shift goes up only once the key has shown: the frame that read the key saw it held.
            if (shift) {
                if (const auto released = program.release_key("shift"); !released) {
                    ADD_FAILURE() << released.error();
                    return std::nullopt;
                }
            }
            if (!changed) {
                ADD_FAILURE() << "the nickname box did not change";
                return std::nullopt;
            }
            shown = std::move(*changed);
        }
        return shown;
    }

    // Clicks the enemy square `index` in `shooter`'s window, in its turn, and waits until the
    // square shows one of `results` there and `target`'s own square shows `own_result`.
    void fire(ProgramWindow& shooter, const MatchBoards& shooter_boards, ProgramWindow& target,
              const MatchBoards& target_boards, std::size_t index,
              const std::vector<e2e::Rgb>& results, e2e::Rgb own_result) {
        SCOPED_TRACE("square " + std::to_string(index));
        ASSERT_TRUE(shooter.wait_for(is_players_turn, screen_bound)) << "not the shooter's turn";
        const auto& square = shooter_boards.enemy[index];
        ASSERT_NO_FATAL_FAILURE(click(shooter, square));
        ASSERT_TRUE(shooter.wait_for(
            [&](const Screenshot& shot) {
                const auto seen = square_colour(shot, square);
                return std::find(results.begin(), results.end(), seen) != results.end();
            },
            screen_bound))
            << "the enemy square never showed the shot";
        const auto& own = target_boards.own[index];
        ASSERT_TRUE(target.wait_for(
            [&](const Screenshot& shot) { return square_colour(shot, own) == own_result; },
            screen_bound))
            << "the target's own square never showed the shot";
    }
};

TEST_F(OnlineMatch, TwoPlayersPlayToVictoryAndDefeatAndOneSearchesAgain) {
    auto started_ana = start_player_at("ana", 0);
    ASSERT_TRUE(started_ana) << started_ana.error();
    auto started_bruno = start_player_at("bruno", window_size.width);
    ASSERT_TRUE(started_bruno) << started_bruno.error();
    ProgramWindow& ana = **started_ana;
    ProgramWindow& bruno = **started_bruno;

    // The online menu in each, and a nickname typed into each box in place of "Jugador".
    const auto ana_menu = open_online_menu(ana);
    ASSERT_TRUE(ana_menu);
    const auto bruno_menu = open_online_menu(bruno);
    ASSERT_TRUE(bruno_menu);
    const auto ana_named = type_nickname(ana, *ana_menu, {{"a", true}, {"n"}, {"a"}});
    ASSERT_TRUE(ana_named);
    const auto bruno_named = type_nickname(
        bruno, *bruno_menu, {{"b", true}, {"r"}, {"u"}, {"n"}, {"o"}, {"minus"}, {"2"}});
    ASSERT_TRUE(bruno_named);
    const auto ana_box = *find_nickname_box(*ana_named);

    // Ana searches first and waits alone in the queue, so that she is the first to fire.
    ASSERT_NO_FATAL_FAILURE(
        click(ana, patches(*ana_named, button_blue, 300, 60)[0])); // "Buscar Partida"
    ASSERT_TRUE(ana.wait_for(shows_queue, screen_bound)) << "Ana's queue never showed";
    ASSERT_TRUE(wait_for_log(ana, "Conectado al servidor: " + game_server_->url()));
    ASSERT_TRUE(wait_for_log(ana, "Registrado como "));
    ASSERT_TRUE(wait_for_log(
        ana, "Mensaje del servidor: QueueStatus { position: 1, estimated_wait: None }"));
    ASSERT_NO_FATAL_FAILURE(click(bruno, patches(*bruno_named, button_blue, 300, 60)[0]));
    ASSERT_TRUE(wait_for_log(
        bruno, "Mensaje del servidor: QueueStatus { position: 2, estimated_wait: None }"));

    // The waiting room, each with the other's name as it was typed.
    ASSERT_TRUE(wait_for_log(ana, "Partida encontrada contra Bruno-2"));
    ASSERT_TRUE(wait_for_log(bruno, "Partida encontrada contra Ana\n"));
    for (ProgramWindow* player : {&ana, &bruno}) {
        const auto room = player->wait_for(shows_waiting_room, screen_bound);
        ASSERT_TRUE(room) << "the waiting room never showed";
        ASSERT_NO_FATAL_FAILURE(
            click(*player, patches(*room, button_blue, 300, 60)[0])); // "Estoy Listo!"
    }
    ASSERT_TRUE(wait_for_log(
        ana, "Mensaje del servidor: ReadyStatus { you_ready: true, opponent_ready: true }"));

    // Placement in each: "Aleatorio", then "Enviar Flota" once twenty squares show ships.
    for (ProgramWindow* player : {&ana, &bruno}) {
        const auto placement = player->wait_for(shows_online_placement, screen_bound);
        ASSERT_TRUE(placement) << "the placement never showed";
        EXPECT_TRUE(patches(*placement, ship, 35, 35).empty());
        const auto buttons = patches(*placement, button_blue, 200, 50);
        ASSERT_NO_FATAL_FAILURE(click(*player, buttons[0])); // "Aleatorio"
        ASSERT_TRUE(player->wait_for(
            [](const Screenshot& shot) { return patches(shot, ship, 35, 35).size() == 20; },
            screen_bound))
            << "\"Aleatorio\" placed no fleet of twenty squares";
        ASSERT_NO_FATAL_FAILURE(click(*player, buttons[1])); // "Enviar Flota"
    }

    // The match: Ana, who queued first, has the first turn and the green turn line; each
    // window's own board shows its twenty ship squares and its enemy board is all unknown.
    const auto ana_match = ana.wait_for(
        [](const Screenshot& shot) { return shows_match(shot) && is_players_turn(shot); },
        screen_bound);
    ASSERT_TRUE(ana_match) << "Ana's match never showed with her turn";
    const auto bruno_match = bruno.wait_for(
        [](const Screenshot& shot) { return shows_match(shot) && !is_players_turn(shot); },
        screen_bound);
    ASSERT_TRUE(bruno_match) << "Bruno's match never showed with the opponent's turn";
    ASSERT_TRUE(wait_for_log(ana, "Partida iniciada, empiezo: true"));
    ASSERT_TRUE(wait_for_log(bruno, "Partida iniciada, empiezo: false"));
    const MatchBoards ana_boards = read_match_boards(*ana_match);
    const MatchBoards bruno_boards = read_match_boards(*bruno_match);
    ASSERT_FALSE(ana_boards.own.empty()) << "Ana's boards are not whole";
    ASSERT_FALSE(bruno_boards.own.empty()) << "Bruno's boards are not whole";
    const auto ana_ships = squares_of(*ana_match, ana_boards.own, ship);
    const auto bruno_ships = squares_of(*bruno_match, bruno_boards.own, ship);
    ASSERT_EQ(ana_ships.size(), 20U);
    ASSERT_EQ(bruno_ships.size(), 20U);
    EXPECT_EQ(squares_of(*ana_match, ana_boards.enemy, water).size(), 100U);
    EXPECT_EQ(squares_of(*bruno_match, bruno_boards.enemy, water).size(), 100U);

    // Each misses once, so that both shoot and the turn passes both ways; then Ana, who keeps
    // the turn while she hits, sinks every ship that Bruno's window shows.
    const auto ana_water = squares_of(*ana_match, ana_boards.own, water);
    const auto bruno_water = squares_of(*bruno_match, bruno_boards.own, water);
    fire(ana, ana_boards, bruno, bruno_boards, bruno_water.front(), {miss}, miss);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(bruno.wait_for(is_players_turn, screen_bound)) << "the turn never passed to Bruno";
    fire(bruno, bruno_boards, ana, ana_boards, ana_water.front(), {miss}, miss);
    ASSERT_FALSE(HasFatalFailure());
    for (std::size_t i = 0; i + 1 < bruno_ships.size(); ++i) {
        fire(ana, ana_boards, bruno, bruno_boards, bruno_ships[i], {hit, sunk}, hit);
        ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_TRUE(ana.wait_for(is_players_turn, screen_bound)) << "Ana lost the turn on a hit";
    ASSERT_NO_FATAL_FAILURE(click(ana, ana_boards.enemy[bruno_ships.back()]));

    // "Victoria!" in green for Ana, "Derrota" in red for Bruno, each above one button.
    const auto victory = ana.wait_for(shows_victory, screen_bound);
    ASSERT_TRUE(victory) << "Ana's victory never showed";
    const auto defeat = bruno.wait_for(shows_defeat, screen_bound);
    ASSERT_TRUE(defeat) << "Bruno's defeat never showed";
    ASSERT_TRUE(wait_for_log(ana, "Partida terminada: Victoria (AllShipsSunk)"));
    ASSERT_TRUE(wait_for_log(bruno, "Partida terminada: Derrota (AllShipsSunk)"));

    // "Volver al Menu" in both drops each connection.
    ASSERT_NO_FATAL_FAILURE(click(ana, patches(*victory, button_blue, 300, 60)[0]));
    ASSERT_NO_FATAL_FAILURE(click(bruno, patches(*defeat, button_blue, 300, 60)[0]));
    ASSERT_TRUE(ana.wait_for(shows_menu, screen_bound)) << "Ana's menu did not come back";
    ASSERT_TRUE(bruno.wait_for(shows_menu, screen_bound)) << "Bruno's menu did not come back";

    // Ana searches again: her nickname is still in the box, nothing says the connection was
    // lost, and the search reaches the queue over a connection of its own.
    const auto again = open_online_menu(ana);
    ASSERT_TRUE(again);
    EXPECT_EQ(pixels_in(*again, ana_box), pixels_in(*ana_named, ana_box)) << "the nickname";
    EXPECT_EQ(e2e::count_pixels(*again, red), 0U) << "a connection-lost line";
    ASSERT_NO_FATAL_FAILURE(click(ana, patches(*again, button_blue, 300, 60)[0]));
    ASSERT_TRUE(ana.wait_for(shows_queue, screen_bound)) << "the second queue never showed";
    ASSERT_TRUE(ana.process().wait_for_output(
        [](std::string_view output) {
            return e2e::count_occurrences(output, "Registrado como ") == 2;
        },
        screen_bound))
        << ana.process().output();
    EXPECT_EQ(e2e::count_occurrences(ana.process().output(), "Conectado al servidor: "), 2U);
    EXPECT_FALSE(logs_trouble(ana.process().output())) << ana.process().output();
    EXPECT_FALSE(logs_trouble(bruno.process().output())) << bruno.process().output();

    for (ProgramWindow* player : {&ana, &bruno}) {
        const auto closed = viewer_->send_close_request(player->window());
        ASSERT_TRUE(closed) << closed.error();
    }
    for (ProgramWindow* player : {&ana, &bruno}) {
        const auto status = player->process().wait_for_exit(exit_bound);
        ASSERT_TRUE(status) << status.error();
        EXPECT_EQ(*status, (e2e::ExitStatus{0, std::nullopt}));
    }
}

} // namespace
