#pragma once

#include <engine/ecs/commands.hpp>
#include <engine/ecs/entity.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ui/color.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>

#include <string>
#include <string_view>

namespace client::ui {

/// The one palette every screen draws from.
namespace palette {
inline constexpr engine::ui::Color SCREEN_BACKGROUND = engine::ui::Color::srgb(0.1F, 0.15F, 0.2F);
inline constexpr engine::ui::Color BUTTON_BLUE = engine::ui::Color::srgb(0.2F, 0.4F, 0.8F);
inline constexpr engine::ui::Color SECONDARY_GREY = engine::ui::Color::srgb(0.3F, 0.3F, 0.35F);
inline constexpr engine::ui::Color RED = engine::ui::Color::srgb(0.8F, 0.2F, 0.2F);
inline constexpr engine::ui::Color GREEN = engine::ui::Color::srgb(0.2F, 0.7F, 0.3F);
inline constexpr engine::ui::Color TEXT_WHITE = engine::ui::Color::srgb(0.95F, 0.95F, 0.95F);
inline constexpr engine::ui::Color HINT_GREY = engine::ui::Color::srgb(0.6F, 0.6F, 0.6F);
} // namespace palette

/// The buttons carrying `Marker` whose interaction changed since the system last ran.
template <class Marker>
using ChangedButtons =
    engine::ecs::Query<const engine::ui::Interaction, engine::ecs::Changed<engine::ui::Interaction>,
                       engine::ecs::With<Marker>>;

/// Whether one of `buttons` became pressed: a button acts once, when its press begins.
template <class Marker>
[[nodiscard]] bool was_pressed(const ChangedButtons<Marker>& buttons) {
    bool pressed = false;
    for (const engine::ui::Interaction interaction : buttons) {
        pressed = pressed || interaction == engine::ui::Interaction::Pressed;
    }
    return pressed;
}

/// Sets every text of `texts` to `value`, writing only those that differ: a text written
/// again is laid out and drawn again even when its value is the same.
template <class Marker>
void set_texts(const engine::ecs::Query<engine::ui::Text, engine::ecs::With<Marker>>& texts,
               std::string_view value) {
    for (const engine::ecs::Mut<engine::ui::Text>& text : texts) {
        if (text->value != value) {
            text.write().value = value;
        }
    }
}

/// A white text of `font_size` with no layout settings: the label of a button.
[[nodiscard]] engine::ui::Text label_text(std::string value, float font_size);

/// The node of a button of `width` x `height` whose label sits in its centre.
[[nodiscard]] engine::ui::Node button_node(float width, float height, engine::ui::Edges margin);

/// Spawns a screen root covering the window, stacking its children in a centred column.
engine::ecs::Entity spawn_screen_root(engine::ecs::Commands& commands);

/// Adds a title (48 px, 40 px of space below) as the parent's next child.
void spawn_title(engine::ecs::ChildBuilder& parent, std::string text);

/// Adds a text line with 10 px of space on every side; an empty text still takes its margins.
engine::ecs::Entity spawn_text(engine::ecs::ChildBuilder& parent, std::string text,
                               float font_size);

/// Adds a button with its label as its only child and `marker` on the button.
template <class Marker>
void spawn_labelled_button(engine::ecs::ChildBuilder& parent, engine::ui::Node node,
                           engine::ui::Color background, std::string label, float font_size,
                           Marker marker) {
    parent
        .spawn(engine::ui::Button{}, node, engine::ui::BackgroundColor{background},
               std::move(marker))
        .with_children([&](engine::ecs::ChildBuilder& button) {
            button.spawn(label_text(std::move(label), font_size));
        });
}

/// A large button: 300 x 60, 10 px of margin, label 24 px.
template <class Marker>
void spawn_button(engine::ecs::ChildBuilder& parent, std::string label, Marker marker) {
    spawn_labelled_button(parent, button_node(300, 60, engine::ui::Edges::all(10)),
                          palette::BUTTON_BLUE, std::move(label), 24, std::move(marker));
}

/// A small button: 200 x 50, 10 px of margin, label 20 px.
template <class Marker>
void spawn_small_button(engine::ecs::ChildBuilder& parent, std::string label, Marker marker) {
    spawn_labelled_button(parent, button_node(200, 50, engine::ui::Edges::all(10)),
                          palette::BUTTON_BLUE, std::move(label), 20, std::move(marker));
}

} // namespace client::ui
