#pragma once

#include <engine/app/app.hpp>
#include <engine/app/state.hpp>
#include <engine/backend/headless_backend.hpp>
#include <engine/backend/image.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/type_info.hpp>
#include <engine/ecs/world.hpp>
#include <engine/input/key.hpp>
#include <engine/ui/color.hpp>
#include <engine/ui/geometry.hpp>

#include <tl/expected.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::testing {

/// Thrown when a test asks the harness for something that is not there (no font, no entity or
/// two with a marker, an entity that was never laid out); the test framework reports it as a
/// failure of the calling test and the test stops there.
class TestAppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An app over the headless backend, stepped by the test: pointer and keys go in, frames run,
/// and the world can be read without touching change detection.
///
/// Once the app has exited (an `AppExit`, a close request), further steps do nothing, so a
/// click on an exit button can finish its release without running a frame after the end.
class TestApp {
public:
    /// An App over a HeadlessBackend of `options`; throws `TestAppError` when the font is
    /// missing.
    explicit TestApp(backend::HeadlessOptions options = {});

    /// To add plugins, states and resources before the first step.
    [[nodiscard]] app::App& app() noexcept { return app_; }
    [[nodiscard]] ecs::World& world() noexcept { return app_.world(); }
    [[nodiscard]] backend::HeadlessBackend& backend() noexcept { return *backend_; }

    /// Runs `frames` frames, fewer if the app exits.
    void step(int frames = 1);

    // Each of these injects its input and runs one frame (two for the clicks and keys).
    /// Moves the pointer to `position`.
    void hover(ui::Vec2 position);
    /// Moves the pointer to `position` and presses the left button.
    void press_at(ui::Vec2 position);
    /// Releases the left button.
    void release();
    /// Presses at `position` (one frame), then releases (another).
    void click_at(ui::Vec2 position);
    /// Clicks the centre of the one entity that carries `Marker`.
    template <class Marker>
    void click() {
        click_at(centre(rect_of<Marker>()));
    }
    /// Moves the pointer over the centre of the one entity that carries `Marker`.
    template <class Marker>
    void hover_over() {
        hover(centre(rect_of<Marker>()));
    }
    /// Presses `key` (one frame) and releases it (another).
    void press_key(input::Key key);

    // Reading
    /// The one entity that carries `Marker`; throws unless there is exactly one.
    template <class Marker>
    [[nodiscard]] ecs::Entity find_one() {
        const std::vector<ecs::Entity> found = find_all<Marker>();
        if (found.size() != 1) {
            throw TestAppError("expected exactly one entity with " +
                               std::string(ecs::type_name<Marker>()) + ", found " +
                               std::to_string(found.size()));
        }
        return found.front();
    }
    /// Every entity that carries `Marker`, in spawn order.
    template <class Marker>
    [[nodiscard]] std::vector<ecs::Entity> find_all() {
        std::vector<ecs::Entity> found;
        if (const auto* storage = world().find_storage<Marker>(); storage != nullptr) {
            found.assign(storage->entities().begin(), storage->entities().end());
        }
        // Storage order changes as entities come and go; spawn order does not.
        std::sort(found.begin(), found.end(), [this](ecs::Entity a, ecs::Entity b) {
            return world().spawn_serial(a) < world().spawn_serial(b);
        });
        return found;
    }
    /// The rectangle the last layout gave `e`; throws if it has none.
    [[nodiscard]] ui::Rect rect(ecs::Entity e);
    /// The rectangle of the one entity that carries `Marker`.
    template <class Marker>
    [[nodiscard]] ui::Rect rect_of() {
        return rect(find_one<Marker>());
    }
    /// `e`'s background colour, if it has one.
    [[nodiscard]] std::optional<ui::Color> background(ecs::Entity e);
    /// Every Text value laid out, in painting order (parents before children).
    [[nodiscard]] std::vector<std::string> texts();
    /// Whether some laid-out entity's Text is exactly `text`.
    [[nodiscard]] bool has_text(std::string_view text);
    /// The first laid-out entity, in painting order, whose Text is exactly `text`.
    [[nodiscard]] std::optional<ecs::Entity> find_text(std::string_view text);
    /// The resource `T`, or null when absent. Read-only: reading through the harness must not
    /// count as a change for the systems (write through `world().resource_mut` instead).
    template <class T>
    [[nodiscard]] const T* resource() const {
        return app_.world().resource<T>();
    }
    /// The current value of the state type `S`; throws if `S` was never registered.
    template <app::StateType S>
    [[nodiscard]] S state() const {
        const app::StateStore<S>* store = app_.world().resource<app::StateStore<S>>();
        if (store == nullptr) {
            throw TestAppError("state type not registered: " + std::string(ecs::type_name<S>()));
        }
        return store->current;
    }
    /// The last picture drawn, rendered offscreen.
    [[nodiscard]] tl::expected<backend::Image, std::string> screenshot();

private:
    [[nodiscard]] static ui::Vec2 centre(const ui::Rect& r) {
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    app::App app_;
    backend::HeadlessBackend* backend_ = nullptr; // owned by app_
};

} // namespace engine::testing
