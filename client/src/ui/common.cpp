/*
 * Builds the shared pieces every screen is made of: button labels and nodes, the full-window
 * screen root, titles and plain text lines, all with white text from the one palette. The root is
 * tagged with StateUi and returned as an id, so a screen's setup attaches its children afterwards
 * through commands.entity(root).with_children.
 */
#include "ui/common.hpp"

#include "states.hpp"

namespace client::ui {

namespace eui = engine::ui;

eui::Text label_text(std::string value, float font_size) {
    return eui::Text{std::move(value), font_size, palette::TEXT_WHITE};
}

// Both alignments are centred, so the label spawned as the button's child sits in its middle
// whatever the size.
eui::Node button_node(float width, float height, eui::Edges margin) {
    return eui::Node{
        .width = eui::Val::px(width),
        .height = eui::Val::px(height),
        .align_items = eui::AlignItems::Center,
        .justify_content = eui::JustifyContent::Center,
        .margin = margin,
    };
}

// The root takes 100 % of the window on both axes and centres a column, so a screen's content
// stays in the middle however the window is resized.
engine::ecs::Entity spawn_screen_root(engine::ecs::Commands& commands) {
    return commands
        .spawn(
            eui::Node{
                .width = eui::Val::percent(100),
                .height = eui::Val::percent(100),
                .flex_direction = eui::FlexDirection::Column,
                .align_items = eui::AlignItems::Center,
                .justify_content = eui::JustifyContent::Center,
            },
            eui::BackgroundColor{palette::SCREEN_BACKGROUND}, StateUi{})
        .id();
}

void spawn_title(engine::ecs::ChildBuilder& parent, std::string text) {
    parent.spawn(eui::Text{std::move(text), 48, palette::TEXT_WHITE},
                 eui::Node{.margin = eui::Edges::only_bottom(40)});
}

engine::ecs::Entity spawn_text(engine::ecs::ChildBuilder& parent, std::string text,
                               float font_size) {
    return parent
        .spawn(eui::Text{std::move(text), font_size, palette::TEXT_WHITE},
               eui::Node{.margin = eui::Edges::all(10)})
        .id();
}

} // namespace client::ui
