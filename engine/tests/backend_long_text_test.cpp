#include <engine/backend/headless_backend.hpp>
#include <engine/ecs/world.hpp>
#include <engine/testing/test_app.hpp>
#include <engine/ui/components.hpp>
#include <engine/ui/node.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using engine::backend::DrawList;
using engine::backend::DrawText;
using engine::backend::HeadlessBackend;
using engine::backend::HeadlessOptions;
using engine::backend::Image;
using engine::testing::TestApp;
using engine::ui::Color;
using engine::ui::Rgba8;
using engine::ui::Size;
using engine::ui::to_rgba8;
using engine::ui::Vec2;

const Color BACKGROUND = Color::srgb(0.1F, 0.15F, 0.2F);
const Color INK = Color::grey(0.95F);

std::unique_ptr<HeadlessBackend> make_backend(Size window) {
    auto backend = HeadlessBackend::create(HeadlessOptions{window});
    if (!backend) {
        ADD_FAILURE() << backend.error();
        return nullptr;
    }
    return std::move(*backend);
}

std::string repeat_to(std::string_view unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) {
        text += unit;
    }
    return text;
}

std::optional<Image> render(HeadlessBackend& backend, const DrawText& text) {
    backend.draw(DrawList{BACKGROUND, {text}});
    auto image = backend.render();
    if (!image) {
        ADD_FAILURE() << image.error();
        return std::nullopt;
    }
    return std::move(*image);
}

struct LongLine {
    const char* name;
    std::string text;
    float font_size;
};

// Each line is thousands of characters long, short enough that the whole of it can still be
// rendered at once to compare against.
std::vector<LongLine> long_lines() {
    return {
        {"nickname", repeat_to("Jugador_42 ", 3000), 24},
        // Ink that reaches past the pen on both sides ('j', 'f', the combining tilde), two-byte
        // and three-byte characters, and capitals with accents that rise above the ascent at
        // this size, which moves the whole line down.
        {"accents and overhangs", repeat_to("fjñÁé€ ¡Ωq\u0303x ", 3000), 14},
        // A glyph that rises above the ascent only at the far left and a 'j' that reaches left
        // of the line's start: both move the whole line's picture, so the part drawn must move
        // with them. Broken UTF-8 and hidden marks are glyphs or nothing, as the shaper has it.
        {"first glyphs move the line, odd bytes",
         "j\u01D5" + repeat_to("Wa\xff\xE2\x82 b\u00AD\u200Bc\u202E", 3000), 20},
    };
}

/// The position that puts a line of `width` pixels across the window as `where` says.
struct Placement {
    const char* name;
    float (*left)(float width, float window_width);
};

const Placement PLACEMENTS[] = {
    {"centred", [](float width, float window) { return std::floor((window - width) / 2); }},
    {"off the right edge", [](float, float) { return 100.0F; }},
    {"off the left edge", [](float width, float window) { return window - 100 - width; }},
};

TEST(LongLineDrawing, ThePartInsideTheWindowIsThePictureOfTheWholeLine) {
    constexpr float PAD = 40;
    constexpr float REFERENCE_TOP = 20;
    constexpr int REFERENCE_HEIGHT = 100;
    constexpr float TOP = 300;
    const Size window{1280, 720};
    const auto clipped = make_backend(window);
    ASSERT_NE(clipped, nullptr);
    const Rgba8 background = to_rgba8(BACKGROUND);

    for (const LongLine& line : long_lines()) {
        SCOPED_TRACE(line.name);
        const float width = clipped->measure_text(line.text, line.font_size).width;
        ASSERT_GT(width, 4 * window.width);
        // The whole line, in a window wide enough to hold all of it.
        const auto whole = make_backend({std::ceil(width) + 2 * PAD, REFERENCE_HEIGHT});
        ASSERT_NE(whole, nullptr);
        const auto reference =
            render(*whole, DrawText{line.text, line.font_size, INK, {PAD, REFERENCE_TOP}});
        ASSERT_TRUE(reference);

        for (const Placement& placement : PLACEMENTS) {
            SCOPED_TRACE(placement.name);
            const float left = placement.left(width, window.width);
            const auto picture =
                render(*clipped, DrawText{line.text, line.font_size, INK, {left, TOP}});
            ASSERT_TRUE(picture);
            // Where each pixel of the window lies in the picture of the whole line.
            const auto offset_x = static_cast<int>(PAD - left);
            const auto offset_y = static_cast<int>(REFERENCE_TOP - TOP);
            std::size_t differing = 0;
            std::size_t inked = 0;
            std::optional<std::pair<int, int>> first_difference;
            for (int y = 0; y < picture->height; ++y) {
                for (int x = 0; x < picture->width; ++x) {
                    const int rx = x + offset_x;
                    const int ry = y + offset_y;
                    const bool covered =
                        ry >= 0 && ry < reference->height && rx >= 0 && rx < reference->width;
                    const Rgba8 expected = covered ? reference->at(rx, ry) : background;
                    inked += expected != background ? 1U : 0U;
                    if (picture->at(x, y) != expected) {
                        ++differing;
                        if (!first_difference) {
                            first_difference = {x, y};
                        }
                    }
                }
            }
            EXPECT_GT(inked, 1000U) << "the window shows a stretch of the line";
            EXPECT_EQ(differing, 0U)
                << "first at " << first_difference->first << "," << first_difference->second;
            EXPECT_LE(clipped->cached_text_pixels(),
                      static_cast<std::size_t>(window.width * window.height));
        }
    }
}

// Lines over a kilobyte are measured glyph by glyph rather than by the shaper: padded with
// characters that the shaper hides, a short line must measure what the shaper gives it alone.
TEST(LongLineMeasure, ALongLineMeasuresAsTheShaperWouldIt) {
    const auto backend = make_backend({1280, 720});
    ASSERT_NE(backend, nullptr);
    const std::string hidden = repeat_to("\u00AD\u200B\u2060\uFE0F\u202E\u200D", 1200);
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"nickname", "Jugador_42"},
        {"ink left of the start and past the end", "jugar a la flota f"},
        {"accents and marks", "ÁÉÍÓÚ ñÑ ü Ǖ q\u0303 \u0327c"},
        {"other scripts and missing glyphs", "中文 Ωμέγα שלום \U0001F600 \uE000"},
        {"control characters", "\t\n\r\x01\x1b[2J\x7f fin"},
        {"broken UTF-8", "a\xff"
                         "b\xE2\x82"
                         "c\xC3"
                         "d\xED\xA0\x80"
                         "e\xF4\x90\x80\x80"},
    };
    for (const float font_size : {12.0F, 20.0F, 48.0F}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.name << " at " << font_size);
            std::size_t half = row.text.size() / 2;
            while ((static_cast<unsigned char>(row.text[half]) & 0xC0U) == 0x80U) {
                ++half; // a cut inside a character would make other characters of it
            }
            const std::string padded =
                row.text.substr(0, half) + hidden + row.text.substr(half) + hidden;
            const Size alone = backend->measure_text(row.text, font_size);
            EXPECT_GT(alone.width, 0);
            EXPECT_EQ(backend->measure_text(padded, font_size), alone);
        }
    }
}

struct NameLine {};
struct ButtonBelow {};

// A server may send a nickname of megabytes. However long, the line is laid out and drawn within
// the frame, from a texture no larger than the window, and what is under it keeps its place.
TEST(LongLineInTheApp, AMegabyteLineIsLaidOutAndDrawnAtOnceFromAWindowsWorthOfTexture) {
    TestApp app;
    const Size window = app.backend().window_size();
    engine::ui::Node column;
    column.width = engine::ui::Val::percent(100);
    column.height = engine::ui::Val::percent(100);
    column.flex_direction = engine::ui::FlexDirection::Column;
    column.align_items = engine::ui::AlignItems::Center;
    column.justify_content = engine::ui::JustifyContent::Center;
    engine::ui::Node button;
    button.width = engine::ui::Val::px(300);
    button.height = engine::ui::Val::px(60);
    button.margin = engine::ui::Edges::only_top(20);
    const Color button_blue = Color::srgb(0.2F, 0.4F, 0.8F);

    auto& world = app.world();
    const auto root = world.spawn_with(column, engine::ui::BackgroundColor{BACKGROUND});
    const auto line = world.spawn_with(engine::ui::Text{"Oponente: Rival7", 24, INK}, NameLine{});
    const auto below =
        world.spawn_with(button, engine::ui::BackgroundColor{button_blue}, ButtonBelow{});
    world.add_child(root, line);
    world.add_child(root, below);
    world.spawn_with(engine::ui::Camera2d{});
    app.step();
    const engine::ui::Rect plain_button = app.rect_of<ButtonBelow>();

    const std::string nickname = repeat_to("Jugador_42 ñÁ€ ", std::size_t{4} << 20U);
    world.get_mut<engine::ui::Text>(line)->value = "Oponente: " + nickname;
    const auto start = std::chrono::steady_clock::now();
    app.step();
    const auto picture = app.screenshot();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_LT(elapsed, std::chrono::seconds(2)) << "a hang, not a slow frame";

    const engine::ui::Rect laid_out = app.rect_of<NameLine>();
    EXPECT_GT(laid_out.width, 1000 * window.width);
    // Centred: floats this large are exact to a few pixels only.
    EXPECT_NEAR(laid_out.x + laid_out.width / 2, window.width / 2, 16);
    EXPECT_EQ(app.rect_of<ButtonBelow>(), plain_button);
    EXPECT_LE(app.backend().cached_text_pixels(),
              static_cast<std::size_t>(window.width * window.height));

    // Drawn from edge to edge, and nothing over the button.
    const Rgba8 background = to_rgba8(BACKGROUND);
    const auto inked_between = [&](int from_x, int to_x) {
        for (int y = static_cast<int>(laid_out.y); y < static_cast<int>(laid_out.bottom()); ++y) {
            for (int x = from_x; x < to_x; ++x) {
                if (picture->at(x, y) != background) {
                    return true;
                }
            }
        }
        return false;
    };
    const auto right = static_cast<int>(window.width);
    EXPECT_TRUE(inked_between(0, 60));
    EXPECT_TRUE(inked_between(right / 2 - 30, right / 2 + 30));
    EXPECT_TRUE(inked_between(right - 60, right));
    const Rgba8 blue = to_rgba8(button_blue);
    EXPECT_EQ(
        picture->at(static_cast<int>(plain_button.x) + 2, static_cast<int>(plain_button.y) + 2),
        blue);
    EXPECT_EQ(picture->at(static_cast<int>(plain_button.right()) - 3,
                          static_cast<int>(plain_button.bottom()) - 3),
              blue);
}

} // namespace
