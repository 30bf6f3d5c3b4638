// Frame cost of the game's screens on the headless backend, the program's whole app, each against
// an idle frame of the same screen measured in the same run:
// - the placement screen: a hover move from one board cell to its neighbour (the preview is
//   redrawn under the pointer) against a frame with no input.
#include "app_setup.hpp"
#include "ratio_reporter.hpp"
#include "states.hpp"
#include "ui/board_renderer.hpp"
#include "ui/main_menu.hpp"

#include <engine/app/app.hpp>
#include <engine/backend/headless_backend.hpp>
#include <engine/ecs/world.hpp>
#include <engine/ui/components.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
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
    // Settle: the pointer rests on the first cell and the preview is drawn there.
    program->backend->move_pointer(*cell);
    program->app->update();
    program->app->update();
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

} // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv, {{"placement_hover_move", "placement_idle_frame"}});
}
