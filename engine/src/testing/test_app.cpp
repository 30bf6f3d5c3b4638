/*
 * Drives an application frame by frame against a headless backend for tests. The constructor keeps
 * a raw pointer to the backend it hands to the app. Input helpers feed pointer and key events
 * through that pointer and then step a frame so the systems see them. The queries read layout
 * results, colours and texts back out of the world, with texts taken in the painting order
 * recorded by the last layout.
 */
#include "ui_systems/paint_order.hpp"

#include <engine/testing/test_app.hpp>
#include <engine/ui/components.hpp>

#include <cassert>
#include <memory>
#include <utility>
#include <vector>

namespace engine::testing {
namespace {

// A failed backend creation becomes a TestAppError carrying the backend's own error message.
std::unique_ptr<backend::HeadlessBackend> make_backend(backend::HeadlessOptions options) {
    auto made = backend::HeadlessBackend::create(options);
    if (!made) {
        throw TestAppError("no headless backend: " + made.error());
    }
    return std::move(*made);
}

/// The texts of the last layout, top of the tree first; entities despawned since are left out.
std::vector<std::pair<ecs::Entity, const ui::Text*>> texts_in_paint_order(const ecs::World& world) {
    std::vector<std::pair<ecs::Entity, const ui::Text*>> found;
    const auto* order = world.resource<ui::detail::PaintOrder>();
    if (order == nullptr) {
        return found;
    }
    // PaintOrder can still name entities despawned after the last layout, so each is checked for
    // liveness before its Text is read.
    for (const ecs::Entity e : order->entities) {
        if (!world.is_alive(e)) {
            continue;
        }
        if (const auto* text = world.get<ui::Text>(e); text != nullptr) {
            found.emplace_back(e, text);
        }
    }
    return found;
}

} // namespace

TestApp::TestApp(backend::HeadlessOptions options) {
    auto headless = make_backend(options);
    // The raw pointer is taken before ownership moves into the app; the object it points to lives
    // on inside the app.
    backend_ = headless.get();
    app_.set_backend(std::move(headless));
}

void TestApp::step(int frames) {
    assert(frames >= 0 && "a negative number of frames");
    // Stops early once the app reports an exit status, so step(10) may run fewer than 10 updates.
    for (int i = 0; i < frames && !app_.exit_status(); ++i) {
        app_.update();
    }
}

void TestApp::hover(ui::Vec2 position) {
    backend_->move_pointer(position);
    step();
}

void TestApp::press_at(ui::Vec2 position) {
    backend_->move_pointer(position);
    backend_->press_left();
    step();
}

void TestApp::release() {
    backend_->release_left();
    step();
}

void TestApp::click_at(ui::Vec2 position) {
    press_at(position);
    release();
}

// Press and release each get their own frame, so systems see the key held for one frame before it
// is released.
void TestApp::press_key(input::Key key) {
    backend_->press_key(key);
    step();
    backend_->release_key(key);
    step();
}

// A dead entity and a live one without a ComputedNode throw different errors, the second pointing
// at a missing step since spawning.
ui::Rect TestApp::rect(ecs::Entity e) {
    if (!world().is_alive(e)) {
        throw TestAppError("rect of an entity that does not exist");
    }
    const ui::ComputedNode* computed = world().get<ui::ComputedNode>(e);
    if (computed == nullptr) {
        throw TestAppError("entity not laid out yet (no step since it was spawned?)");
    }
    return computed->rect;
}

std::optional<ui::Color> TestApp::background(ecs::Entity e) {
    if (const auto* found = world().get<ui::BackgroundColor>(e); found != nullptr) {
        return found->color;
    }
    return std::nullopt;
}

std::vector<std::string> TestApp::texts() {
    std::vector<std::string> found;
    for (const auto& [e, text] : texts_in_paint_order(world())) {
        found.push_back(text->value);
    }
    return found;
}

bool TestApp::has_text(std::string_view text) {
    return find_text(text).has_value();
}

// Returns the first match in painting order, so with duplicate texts the one painted first, at the
// bottom, is returned.
std::optional<ecs::Entity> TestApp::find_text(std::string_view text) {
    for (const auto& [e, t] : texts_in_paint_order(world())) {
        if (t->value == text) {
            return e;
        }
    }
    return std::nullopt;
}

tl::expected<backend::Image, std::string> TestApp::screenshot() {
    return backend_->render();
}

} // namespace engine::testing
