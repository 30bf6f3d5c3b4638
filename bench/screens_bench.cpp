// Frame cost of the game's screens on the headless backend, the program's whole app, each against
// an idle frame of the same screen measured in the same run:
// - the placement screen: a hover move from one board cell to its neighbour (the preview is
//   redrawn under the pointer) against a frame with no input;
// - the local match: an idle frame (200 cells, 8 counter lines, no input) against the placement
//   screen's idle frame, and the frame after a shot (both board views and counters rewritten)
//   against the match's idle frame;
// - the online match: an idle frame (the same boards under the opponent's name, waiting for the
//   server) against the local match's idle frame;
// - the online menu: a key press that changes the nickname (the box's text laid out and drawn
//   again) against an idle frame of the online menu.
#include "app_setup.hpp"
#include "game_state.hpp"
#include "ratio_reporter.hpp"
#include "states.hpp"
#include "ui/board_renderer.hpp"
#include "ui/local_setup.hpp"
#include "ui/main_menu.hpp"
#include "ui/online_menu.hpp"

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/backend/headless_backend.hpp>
#include <engine/ecs/world.hpp>
#include <engine/input/key.hpp>
#include <engine/ui/components.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace {

namespace eui = engine::ui;
using engine::backend::HeadlessBackend;

/// The program's app over the headless backend, with the pointer driven by hand.
struct HeadlessProgram {
    HeadlessBackend* backend = nullptr; // owned by app
    std::unique_ptr<engine::app::App> app;
};

std::optional<HeadlessProgram> start_program(benchmark::State& state) {
    auto created = HeadlessBackend::create();
    if (!created) {
        state.SkipWithError(created.error().c_str());
        return std::nullopt;
    }
    HeadlessProgram program;
    program.backend = created->get();
    program.app = std::make_unique<engine::app::App>(std::move(*created));
    client::build_client_app(*program.app);
    program.app->update();
    return program;
}

eui::Vec2 centre(const eui::Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

/// The centre of the one entity carrying `Marker` that `matches`, as the last layout placed it.
template <class Marker, class Matches>
std::optional<eui::Vec2> centre_of(engine::ecs::World& world, Matches matches) {
    for (const engine::ecs::Entity e : world.storage<Marker>().entities()) {
        if (matches(*world.get<Marker>(e))) {
            return centre(world.get<eui::ComputedNode>(e)->rect);
        }
    }
    return std::nullopt;
}

void click(HeadlessProgram& program, eui::Vec2 at) {
    program.backend->move_pointer(at);
    program.backend->press_left();
    program.app->update();
    program.backend->release_left();
    program.app->update();
}

/// Rests the pointer on `at` and lets two frames pass, so that hover and picture have settled.
void settle_pointer(HeadlessProgram& program, eui::Vec2 at) {
    program.backend->move_pointer(at);
    program.app->update();
    program.app->update();
}

/// Frames without input. An idle frame that laid out or redrew would be measuring something
/// else, so the layouts run are counted beside the time.
void measure_idle_frames(benchmark::State& state, HeadlessProgram& program) {
    const std::uint64_t layouts_before = program.app->layout_count();
    for (auto _ : state) {
        program.app->update();
    }
    state.counters["layouts"] = static_cast<double>(program.app->layout_count() - layouts_before);
}

/// The program on the placement screen, entered from the menu's "Jugar vs Bot", with the
/// centres of two neighbouring board cells.
struct PlacementScreen {
    HeadlessProgram program;
    eui::Vec2 cell;
    eui::Vec2 neighbour;
};

std::optional<PlacementScreen> open_placement_screen(benchmark::State& state) {
    auto program = start_program(state);
    if (!program) {
        return std::nullopt;
    }
    engine::ecs::World& world = program->app->world();
    const auto play =
        centre_of<client::ui::main_menu::PlayLocalButton>(world, [](auto&) { return true; });
    if (!play) {
        state.SkipWithError("no \"Jugar vs Bot\" button");
        return std::nullopt;
    }
    click(*program, *play);
    const auto at = [&](std::uint64_t x, std::uint64_t y) {
        return centre_of<client::ui::board_renderer::PlacementCell>(
            world, [&](const auto& cell) { return cell.x == x && cell.y == y; });
    };
    const auto cell = at(4, 4);
    const auto neighbour = at(5, 4);
    if (!cell || !neighbour) {
        state.SkipWithError("no placement board");
        return std::nullopt;
    }
    // The pointer rests on the first cell and the preview is drawn there.
    settle_pointer(*program, *cell);
    return PlacementScreen{std::move(*program), *cell, *neighbour};
}

void placement_idle_frame(benchmark::State& state) {
    auto screen = open_placement_screen(state);
    if (!screen) {
        return;
    }
    for (auto _ : state) {
        screen->program.app->update();
    }
}
BENCHMARK(placement_idle_frame)->Repetitions(10)->ReportAggregatesOnly(true);

void placement_hover_move(benchmark::State& state) {
    auto screen = open_placement_screen(state);
    if (!screen) {
        return;
    }
    const std::uint64_t draws_before = screen->program.app->draw_count();
    bool on_neighbour = false;
    for (auto _ : state) {
        on_neighbour = !on_neighbour;
        screen->program.backend->move_pointer(on_neighbour ? screen->neighbour : screen->cell);
        screen->program.app->update();
    }
    // Every move must have reached the picture, or the figure measures nothing.
    state.counters["draws_per_move"] =
        static_cast<double>(screen->program.app->draw_count() - draws_before) /
        static_cast<double>(state.iterations());
}
BENCHMARK(placement_hover_move)->Repetitions(10)->ReportAggregatesOnly(true);

/// The program in a local match, entered as a player does: "Aleatorio", then "Listo".
std::optional<HeadlessProgram> open_match_screen(benchmark::State& state) {
    auto screen = open_placement_screen(state);
    if (!screen) {
        return std::nullopt;
    }
    HeadlessProgram program = std::move(screen->program);
    engine::ecs::World& world = program.app->world();
    for (const auto& button :
         {centre_of<client::ui::local_setup::RandomButton>(world, [](auto&) { return true; }),
          centre_of<client::ui::local_setup::ReadyButton>(world, [](auto&) { return true; })}) {
        if (!button) {
            state.SkipWithError("no placement buttons");
            return std::nullopt;
        }
        click(program, *button);
    }
    if (world.resource<client::game_state::MatchState>() == nullptr) {
        state.SkipWithError("the match did not start");
        return std::nullopt;
    }
    // The pointer rests away from the boards and the first picture is drawn.
    settle_pointer(program, {5, 5});
    return program;
}

void match_idle_frame(benchmark::State& state) {
    auto program = open_match_screen(state);
    if (!program) {
        return;
    }
    measure_idle_frames(state, *program);
}
BENCHMARK(match_idle_frame)->Repetitions(10)->ReportAggregatesOnly(true);

// A shot as the match systems leave it: one square of each board changes and the match is
// written, so both views and both counters are rewritten and the new marker laid out and drawn.
// The square toggles so that every frame has something new to show.
void match_frame_after_shot(benchmark::State& state) {
    auto program = open_match_screen(state);
    if (!program) {
        return;
    }
    engine::ecs::World& world = program->app->world();
    const std::uint64_t draws_before = program->app->draw_count();
    std::uint64_t square = 0;
    for (auto _ : state) {
        auto& match = *world.resource_mut<client::game_state::MatchState>();
        auto& cell = match.enemy_view.cells[square % match.enemy_view.cells.size()];
        cell = cell == client::game_state::EnemyCell::Unknown
                   ? client::game_state::EnemyCell::Miss
                   : client::game_state::EnemyCell::Unknown;
        ++square;
        program->app->update();
    }
    state.counters["draws_per_shot"] =
        static_cast<double>(program->app->draw_count() - draws_before) /
        static_cast<double>(state.iterations());
}
BENCHMARK(match_frame_after_shot)->Repetitions(10)->ReportAggregatesOnly(true);

/// The program in an online match, as the server's start of the match leaves it: the opponent's
/// name known, the fleet placed at random, the player's turn.
std::optional<HeadlessProgram> open_online_match_screen(benchmark::State& state) {
    auto program = start_program(state);
    if (!program) {
        return std::nullopt;
    }
    engine::ecs::World& world = program->app->world();
    client::game_state::MatchState match{.my_turn = true};
    if (!match.player_board.place_fleet_randomly()) {
        state.SkipWithError("no random fleet");
        return std::nullopt;
    }
    world.resource_mut<client::game_state::OnlineData>()->opponent_nickname = "Rival";
    world.insert_resource(std::move(match));
    world.resource_mut<engine::app::StateStore<client::AppState>>()->pending =
        client::AppState::OnlineGame;
    program->app->update();
    if (world.resource<engine::app::StateStore<client::AppState>>()->current !=
        client::AppState::OnlineGame) {
        state.SkipWithError("the online match did not open");
        return std::nullopt;
    }
    // The pointer rests away from the boards and the first picture is drawn.
    settle_pointer(*program, {5, 5});
    return program;
}

void online_match_idle_frame(benchmark::State& state) {
    auto program = open_online_match_screen(state);
    if (!program) {
        return;
    }
    measure_idle_frames(state, *program);
}
BENCHMARK(online_match_idle_frame)->Repetitions(10)->ReportAggregatesOnly(true);

/// The program on the online menu, entered from the main menu's "Jugar Online", the pointer
/// resting on the background.
std::optional<HeadlessProgram> open_online_menu(benchmark::State& state) {
    auto program = start_program(state);
    if (!program) {
        return std::nullopt;
    }
    const auto online = centre_of<client::ui::main_menu::PlayOnlineButton>(
        program->app->world(), [](auto&) { return true; });
    if (!online) {
        state.SkipWithError("no \"Jugar Online\" button");
        return std::nullopt;
    }
    click(*program, *online);
    if (program->app->world().storage<client::ui::online_menu::NicknameText>().size() != 1) {
        state.SkipWithError("no nickname box");
        return std::nullopt;
    }
    settle_pointer(*program, {5, 5});
    return program;
}

void online_menu_idle_frame(benchmark::State& state) {
    auto program = open_online_menu(state);
    if (!program) {
        return;
    }
    measure_idle_frames(state, *program);
}
BENCHMARK(online_menu_idle_frame)->Repetitions(10)->ReportAggregatesOnly(true);

// One frame per key, each changing the name in the box, which is measured, laid out and drawn
// again. Letters come from a seeded source and about one key in three is Backspace, so the name
// wanders through lengths and letters, often one never measured before, as typing does. No key
// follows itself: a key let go and pressed again within one frame would not count as pressed.
void online_menu_key_press(benchmark::State& state) {
    auto program = open_online_menu(state);
    if (!program) {
        return;
    }
    using engine::input::Key;
    const std::string& nickname =
        program->app->world().resource<client::game_state::OnlineData>()->nickname;
    std::mt19937 source(7);
    std::uniform_int_distribution<int> pick(0, 38);
    const std::uint64_t draws_before = program->app->draw_count();
    Key last = Key::Backspace;
    for (auto _ : state) {
        program->backend->release_key(last);
        const int roll = pick(source);
        const bool full = nickname.size() == client::ui::online_menu::NICKNAME_MAX_BYTES;
        if (last != Key::Backspace && (full || (roll >= 26 && !nickname.empty()))) {
            last = Key::Backspace;
        } else {
            Key letter = static_cast<Key>(static_cast<int>(Key::A) + roll % 26);
            if (letter == last) {
                letter = letter == Key::Z ? Key::A : static_cast<Key>(static_cast<int>(letter) + 1);
            }
            last = letter;
        }
        program->backend->press_key(last);
        program->app->update();
    }
    // Every press must have reached the picture, or the figure measures nothing.
    state.counters["draws_per_press"] =
        static_cast<double>(program->app->draw_count() - draws_before) /
        static_cast<double>(state.iterations());
}
BENCHMARK(online_menu_key_press)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"placement_hover_move", "placement_idle_frame"},
                                   {"match_idle_frame", "placement_idle_frame"},
                                   {"match_frame_after_shot", "match_idle_frame"},
                                   {"online_match_idle_frame", "match_idle_frame"},
                                   {"online_menu_key_press", "online_menu_idle_frame"}});
}
