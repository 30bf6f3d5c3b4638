// The engine's cost per frame on a main-menu-like screen (root column, title, three buttons, a
// version line) over the headless backend, each against a peer measured in the same run:
// - an idle frame (nothing changed: no layout, no draw) against a frame whose layout is forced by
//   a touched node (layout and draw with every text measure cached);
// - a frame in which a text changes to a new value (measured by the font, laid out, drawn)
//   against the same forced-layout frame.
#include <engine/app/app.hpp>
#include <engine/backend/headless_backend.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/res.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace app = engine::app;
namespace ecs = engine::ecs;
namespace ui = engine::ui;

struct PlayLocalButton {};
struct PlayOnlineButton {};
struct ExitButton {};

struct Presses {
    int count = 0;
};

// Stands in for the menu's button handling: one changed-interaction query per button.
void handle_menu_buttons(
    ecs::Query<const ui::Interaction, ecs::Changed<ui::Interaction>, ecs::With<PlayLocalButton>>
        local,
    ecs::Query<const ui::Interaction, ecs::Changed<ui::Interaction>, ecs::With<PlayOnlineButton>>
        online,
    ecs::Query<const ui::Interaction, ecs::Changed<ui::Interaction>, ecs::With<ExitButton>> exit,
    ecs::ResMut<Presses> presses) {
    for (const ui::Interaction i : local) {
        presses.write().count += i == ui::Interaction::Pressed ? 1 : 0;
    }
    for (const ui::Interaction i : online) {
        presses.write().count += i == ui::Interaction::Pressed ? 1 : 0;
    }
    for (const ui::Interaction i : exit) {
        presses.write().count += i == ui::Interaction::Pressed ? 1 : 0;
    }
}

/// A menu screen and the two entities the benchmarks touch.
struct Menu {
    std::unique_ptr<app::App> app;
    ecs::Entity root;
    ecs::Entity version;
};

template <class Marker>
void spawn_button(ecs::World& world, ecs::Entity parent, const char* label, Marker marker) {
    ui::Node node;
    node.width = ui::Val::px(300);
    node.height = ui::Val::px(60);
    node.margin = ui::Edges::all(10);
    node.justify_content = ui::JustifyContent::Center;
    node.align_items = ui::AlignItems::Center;
    const ecs::Entity button = world.spawn_with(
        ui::Button{}, node, ui::BackgroundColor{ui::Color::srgb(0.2F, 0.4F, 0.8F)}, marker);
    world.add_child(parent, button);
    world.add_child(button, world.spawn_with(ui::Text{label, 24}));
}

Menu make_menu() {
    auto backend = engine::backend::HeadlessBackend::create();
    if (!backend) {
        std::fprintf(stderr, "%s\n", backend.error().c_str());
        std::exit(1);
    }
    Menu menu{std::make_unique<app::App>(std::move(*backend)), {}, {}};
    app::App& a = *menu.app;
    a.init_resource<Presses>();
    a.add_systems(app::Update, handle_menu_buttons);
    ecs::World& world = a.world();
    world.spawn_with(ui::Camera2d{});

    ui::Node column;
    column.width = ui::Val::percent(100);
    column.height = ui::Val::percent(100);
    column.flex_direction = ui::FlexDirection::Column;
    column.justify_content = ui::JustifyContent::Center;
    column.align_items = ui::AlignItems::Center;
    menu.root = world.spawn_with(column, ui::BackgroundColor{ui::Color::srgb(0.1F, 0.15F, 0.2F)});

    ui::Node title;
    title.margin = ui::Edges::only_bottom(40);
    world.add_child(menu.root, world.spawn_with(title, ui::Text{"Vantorel", 48}));
    spawn_button(world, menu.root, "Jugar vs Bot", PlayLocalButton{});
    spawn_button(world, menu.root, "Jugar Online", PlayOnlineButton{});
    spawn_button(world, menu.root, "Salir", ExitButton{});
    ui::Node line;
    line.margin = ui::Edges::all(10);
    menu.version = world.spawn_with(line, ui::Text{"v1.0.0", 14});
    world.add_child(menu.root, menu.version);

    // Start-up and the first layout and draw are not what is measured.
    a.update();
    a.update();
    return menu;
}

void idle_frame(benchmark::State& state) {
    Menu menu = make_menu();
    const std::uint64_t layouts = menu.app->layout_count();
    const std::uint64_t draws = menu.app->draw_count();
    for (auto _ : state) {
        menu.app->update();
    }
    if (menu.app->layout_count() != layouts || menu.app->draw_count() != draws) {
        state.SkipWithError("an idle frame laid out or drew");
    }
}
BENCHMARK(idle_frame)->Repetitions(10)->ReportAggregatesOnly(true);

/// Fails the run unless every measured frame laid out and drew.
void check_every_frame_redrawn(benchmark::State& state, const app::App& a,
                               std::uint64_t layouts_before, std::uint64_t draws_before) {
    const auto frames = static_cast<std::uint64_t>(state.iterations());
    if (a.layout_count() - layouts_before != frames || a.draw_count() - draws_before != frames) {
        state.SkipWithError("a measured frame skipped the layout or the draw");
    }
}

void layout_forced_frame(benchmark::State& state) {
    Menu menu = make_menu();
    const std::uint64_t layouts = menu.app->layout_count();
    const std::uint64_t draws = menu.app->draw_count();
    for (auto _ : state) {
        // A write access counts as a change whether or not the value differs.
        benchmark::DoNotOptimize(menu.app->world().get_mut<ui::Node>(menu.root));
        menu.app->update();
    }
    check_every_frame_redrawn(state, *menu.app, layouts, draws);
}
BENCHMARK(layout_forced_frame)->Repetitions(10)->ReportAggregatesOnly(true);

void text_changed_frame(benchmark::State& state) {
    Menu menu = make_menu();
    const std::uint64_t layouts = menu.app->layout_count();
    const std::uint64_t draws = menu.app->draw_count();
    std::uint64_t n = 0;
    for (auto _ : state) {
        // A value not seen before, so the font measures it, as a counter on screen would need.
        menu.app->world().get_mut<ui::Text>(menu.version)->value = "v1.0." + std::to_string(++n);
        menu.app->update();
    }
    check_every_frame_redrawn(state, *menu.app, layouts, draws);
}
BENCHMARK(text_changed_frame)->Repetitions(10)->ReportAggregatesOnly(true);

/// Prints the usual table, then each measured median against its peer's.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        print_ratio("idle_frame", "layout_forced_frame");
        print_ratio("text_changed_frame", "layout_forced_frame");
    }

private:
    void print_ratio(const std::string& measured, const std::string& peer) const {
        const auto m = medians_.find(measured);
        const auto p = medians_.find(peer);
        if (m != medians_.end() && p != medians_.end() && p->second > 0) {
            std::printf("median %s = %.3f x %s (%.1f ns vs %.1f ns)\n", measured.c_str(),
                        m->second / p->second, peer.c_str(), m->second, p->second);
        }
    }
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
