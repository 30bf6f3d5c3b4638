/*
 * Exercises the headless backend directly. It covers text measurement across the game's font sizes
 * and software rendering of rectangles and text into an Image checked pixel by pixel. It also
 * covers injected input and window requests delivered through wait_for_frame, the fixed frame
 * step, draw-list bookkeeping, the rendered-text cache, and the error when no font can be found.
 * The fixture creates one backend per test and renders by drawing a list and then calling render.
 */
#include <engine/backend/headless_backend.hpp>
#include <engine/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using engine::backend::DrawList;
using engine::backend::DrawText;
using engine::backend::FillRect;
using engine::backend::FrameWait;
using engine::backend::HeadlessBackend;
using engine::backend::HeadlessOptions;
using engine::backend::Image;
using engine::input::Key;
using engine::testing::ScopedEnv;
using engine::ui::Color;
using engine::ui::Rect;
using engine::ui::Rgba8;
using engine::ui::Size;
using engine::ui::to_rgba8;
using engine::ui::Vec2;

const Color BACKGROUND = Color::srgb(0.1F, 0.15F, 0.2F);
const Color BUTTON_BLUE = Color::srgb(0.2F, 0.4F, 0.8F);

// Turns a creation failure into a non-fatal test failure that shows the error and returns null, so
// callers can assert on the pointer.
std::unique_ptr<HeadlessBackend> make_backend(HeadlessOptions options = {}) {
    auto backend = HeadlessBackend::create(options);
    if (!backend) {
        ADD_FAILURE() << backend.error();
        return nullptr;
    }
    return std::move(*backend);
}

class HeadlessBackendTest : public testing::Test {
protected:
    void SetUp() override {
        backend_ = make_backend();
        ASSERT_NE(backend_, nullptr);
    }

    // Draws the list and then renders it; on failure it records the error and returns an empty
    // Image, so the test still reaches its own checks.
    Image render(const DrawList& list) {
        backend_->draw(list);
        auto image = backend_->render();
        EXPECT_TRUE(image) << image.error();
        return image ? std::move(*image) : Image{};
    }

    std::unique_ptr<HeadlessBackend> backend_;
};

// The font sizes that the screens use.
const std::vector<float> GAME_FONT_SIZES = {12, 14, 16, 18, 20, 24, 48, 64};

TEST_F(HeadlessBackendTest, MeasuredTextGrowsWithFontSize) {
    Size previous{0, 0};
    // The sizes are listed in ascending order, so each measurement must be strictly wider and
    // taller than the one before it.
    for (const float size : GAME_FONT_SIZES) {
        SCOPED_TRACE(size);
        const Size measured = backend_->measure_text("Jugar vs Bot", size);
        EXPECT_GT(measured.width, previous.width);
        EXPECT_GT(measured.height, previous.height);
        // A line is about as high as its em size, never far off it.
        EXPECT_GE(measured.height, size);
        EXPECT_LE(measured.height, size * 1.5F);
        previous = measured;
    }
}

// Empty text has zero width but keeps the height of a non-empty line at the same size.
TEST_F(HeadlessBackendTest, EmptyTextMeasuresNoWidthAndOneLineHeight) {
    for (const float size : GAME_FONT_SIZES) {
        SCOPED_TRACE(size);
        const Size empty = backend_->measure_text("", size);
        EXPECT_EQ(empty.width, 0);
        EXPECT_EQ(empty.height, backend_->measure_text("Salir", size).height);
    }
}

// Width adds up exactly for repeated glyphs: four copies must measure exactly four times one copy,
// with no extra spacing between them.
TEST_F(HeadlessBackendTest, LongerTextMeasuresWider) {
    const float one = backend_->measure_text("■", 12).width;
    const float four = backend_->measure_text("■■■■", 12).width;
    EXPECT_GT(one, 0);
    EXPECT_EQ(four, 4 * one);
}

/// The bounding box of every pixel that differs from `background`, if any does.
std::optional<Rect> ink_box(const Image& image, Rgba8 background) {
    // Starts from an inverted box, with left and top at the far edge and right and bottom at -1,
    // so the first differing pixel sets all four.
    int left = image.width;
    int top = image.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) != background) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Right stays -1 only when no pixel differed from the background.
    if (right < 0) {
        return std::nullopt;
    }
    // Right and bottom are inclusive pixel indices, hence the +1; for example, ink in columns 3 to
    // 5 gives x 3 and width 3.
    return Rect{static_cast<float>(left), static_cast<float>(top),
                static_cast<float>(right - left + 1), static_cast<float>(bottom - top + 1)};
}

struct GlyphCase {
    const char* name;
    const char* text;
    /// A glyph the font lacks is drawn as its hollow "missing" box.
    bool in_font;
};

class GlyphRendering : public HeadlessBackendTest, public testing::WithParamInterface<GlyphCase> {};

// Draws one glyph white on black and samples the centre of its ink box, where a solid glyph is
// white and the hollow missing box is not.
TEST_P(GlyphRendering, DrawsSolidGlyphOnlyWhenTheFontHasIt) {
    const Image image =
        render({Color::srgb(0, 0, 0), {DrawText{GetParam().text, 48, Color::grey(1), {20, 20}}}});
    const auto box = ink_box(image, to_rgba8(Color::srgb(0, 0, 0)));
    ASSERT_TRUE(box);
    const Rgba8 centre = image.at(static_cast<int>(box->x + box->width / 2),
                                  static_cast<int>(box->y + box->height / 2));
    EXPECT_EQ(centre == to_rgba8(Color::grey(1)), GetParam().in_font);
}

INSTANTIATE_TEST_SUITE_P(DefaultFont, GlyphRendering,
                         testing::Values(GlyphCase{"Bullet", "\u2022", true},
                                         GlyphCase{"BlackSquare", "\u25A0", true},
                                         GlyphCase{"PrivateUseMissing", "\uE000", false}),
                         [](const testing::TestParamInfo<GlyphCase>& param_info) {
                             return param_info.param.name;
                         });

// The first rectangle covers columns 10 to 59 and rows 10 to 39, so column 9 and row 40 lie
// outside it; each edge of both rectangles is probed from both sides.
TEST_F(HeadlessBackendTest, FilledRectanglesHaveTheirColourToTheirRoundedEdges) {
    const Image image =
        render({BACKGROUND,
                {FillRect{{10, 10, 50, 30}, BUTTON_BLUE},
                 FillRect{{40.5F, 20.25F, 30, 10}, Color::srgb(0.8F, 0.2F, 0.2F)}}});
    const Rgba8 background = to_rgba8(BACKGROUND);
    const Rgba8 blue = to_rgba8(BUTTON_BLUE);
    const Rgba8 red = to_rgba8(Color::srgb(0.8F, 0.2F, 0.2F));
    EXPECT_EQ(image.at(9, 10), background);
    EXPECT_EQ(image.at(10, 10), blue);
    EXPECT_EQ(image.at(40, 39), blue);
    EXPECT_EQ(image.at(10, 40), background);
    // The second rectangle covers the first where they overlap: painting order holds.
    // Its edges 40.5, 70.5, 20.25 and 30.25 round to device columns 41..70, rows 20..29.
    EXPECT_EQ(image.at(40, 25), blue);
    EXPECT_EQ(image.at(41, 25), red);
    EXPECT_EQ(image.at(70, 20), red);
    EXPECT_EQ(image.at(71, 20), background);
    EXPECT_EQ(image.at(50, 29), red);
    EXPECT_EQ(image.at(50, 30), blue);
    EXPECT_EQ(image.at(65, 30), background);
}

// Expects source-over blending per channel, 0.7 of white plus 0.3 of the background, within 1.5 to
// allow for rounding.
TEST_F(HeadlessBackendTest, TranslucentRectangleBlendsOverTheBackground) {
    const Image image =
        render({BACKGROUND, {FillRect{{0, 0, 20, 20}, Color::srgba(1, 1, 1, 0.7F)}}});
    const Rgba8 background = to_rgba8(BACKGROUND);
    const Rgba8 blended = image.at(5, 5);
    auto expect_channel = [](std::uint8_t actual, std::uint8_t under) {
        const double expected = 0.7 * 255 + 0.3 * under;
        EXPECT_NEAR(actual, expected, 1.5);
    };
    expect_channel(blended.r, background.r);
    expect_channel(blended.g, background.g);
    expect_channel(blended.b, background.b);
}

// The ink's bounding box must lie inside the measured box placed at the draw position.
TEST_F(HeadlessBackendTest, TextInkStaysInsideItsMeasuredBox) {
    const Vec2 position{100, 50};
    const Size measured = backend_->measure_text("Jugar vs Bot", 24);
    const Image image =
        render({BACKGROUND, {DrawText{"Jugar vs Bot", 24, Color::grey(0.95F), position}}});
    const auto box = ink_box(image, to_rgba8(BACKGROUND));
    ASSERT_TRUE(box);
    EXPECT_GE(box->x, position.x);
    EXPECT_GE(box->y, position.y);
    EXPECT_LE(box->right(), position.x + measured.width);
    EXPECT_LE(box->bottom(), position.y + measured.height);
    // Most of the box is used: the text was drawn, not a speck.
    EXPECT_GT(box->width, measured.width * 0.8F);
}

// Render fails before any draw; after a resize the image takes the new size, and its last pixel is
// the clear colour.
TEST_F(HeadlessBackendTest, RendersAtTheWindowSizeAndRefusesBeforeTheFirstDraw) {
    EXPECT_FALSE(backend_->render());
    backend_->resize({320, 200});
    const Image image = render({BACKGROUND, {}});
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.at(319, 199), to_rgba8(BACKGROUND));
}

// Input injected before a wait is reported together by that wait: the pointer position, the left
// press, and the keys pressed in order and released. The next wait carries only the left release,
// and a third carries nothing, so each event is delivered once.
TEST_F(HeadlessBackendTest, InjectedInputArrivesWithTheNextFrameOnly) {
    backend_->move_pointer({12, 34});
    backend_->press_left();
    backend_->press_key(Key::R);
    backend_->press_key(Key::LeftShift);
    backend_->release_key(Key::R);

    const auto first = backend_->wait_for_frame(FrameWait::at_once());
    ASSERT_TRUE(first.pointer);
    EXPECT_EQ(*first.pointer, (Vec2{12, 34}));
    EXPECT_TRUE(first.left_down);
    EXPECT_FALSE(first.left_up);
    EXPECT_EQ(first.keys_down, (std::vector<Key>{Key::R, Key::LeftShift}));
    EXPECT_EQ(first.keys_up, (std::vector<Key>{Key::R}));
    EXPECT_FALSE(first.close_requested);
    EXPECT_FALSE(first.redraw_requested);

    backend_->release_left();
    const auto second = backend_->wait_for_frame(FrameWait::at_once());
    EXPECT_FALSE(second.pointer);
    EXPECT_FALSE(second.left_down);
    EXPECT_TRUE(second.left_up);
    EXPECT_TRUE(second.keys_down.empty());

    const auto third = backend_->wait_for_frame(FrameWait::at_once());
    EXPECT_FALSE(third.left_up);
}

// A close request arrives once and then clears; a resize changes window_size at once and asks for
// a redraw in the next frame.
TEST_F(HeadlessBackendTest, CloseAndResizeArriveAsRequests) {
    backend_->request_close();
    EXPECT_TRUE(backend_->wait_for_frame(FrameWait::at_once()).close_requested);
    EXPECT_FALSE(backend_->wait_for_frame(FrameWait::at_once()).close_requested);

    backend_->resize({800, 600});
    EXPECT_EQ(backend_->window_size(), (Size{800, 600}));
    EXPECT_TRUE(backend_->wait_for_frame(FrameWait::at_once()).redraw_requested);
}

// The options set the window size and the fixed delta that every frame reports, checked for two
// different steps.
TEST(HeadlessBackendOptions, EveryFrameTakesTheFixedStep) {
    for (const double step : {1.0 / 60.0, 0.25}) {
        SCOPED_TRACE(step);
        const auto backend = make_backend({{640, 480}, step});
        ASSERT_NE(backend, nullptr);
        EXPECT_EQ(backend->window_size(), (Size{640, 480}));
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(backend->wait_for_frame(FrameWait::at_once()).delta_seconds, step);
        }
    }
}

// Draw only stores and counts lists, and waiting for a frame does not reset the count.
TEST_F(HeadlessBackendTest, DrawKeepsAndCountsListsWithoutRendering) {
    EXPECT_EQ(backend_->draw_count(), 0U);
    EXPECT_FALSE(backend_->last_draw_list());
    const DrawList first{BACKGROUND, {FillRect{{0, 0, 1, 1}, BUTTON_BLUE}}};
    const DrawList second{BACKGROUND, {}};
    backend_->draw(first);
    backend_->draw(second);
    EXPECT_EQ(backend_->draw_count(), 2U);
    ASSERT_TRUE(backend_->last_draw_list());
    EXPECT_EQ(*backend_->last_draw_list(), second);
    backend_->wait_for_frame(FrameWait::at_once());
    EXPECT_EQ(backend_->draw_count(), 2U);
}

TEST(HeadlessBackendTexts, RenderedTextsStayCachedWhileDrawnAndGoOnceLongUnused) {
    const auto backend = make_backend({{64, 32}});
    ASSERT_NE(backend, nullptr);
    const auto picture = [](const std::string& line) {
        return DrawList{BACKGROUND,
                        {DrawText{"Vantorel", 12, BUTTON_BLUE, {0, 0}},
                         DrawText{line, 12, BUTTON_BLUE, {0, 16}}}};
    };
    const auto render = [&](const DrawList& list) {
        backend->draw(list);
        ASSERT_TRUE(backend->render());
    };
    // Two renders of the same picture leave exactly two cached texts, one for each distinct line.
    render(picture("Jugar"));
    render(picture("Jugar"));
    EXPECT_EQ(backend->cached_text_count(), 2U) << "a text drawn again is made again";

    // A line that changes with every picture, as a long session's would: the texts no longer
    // drawn must go, or the cache grows with the session.
    constexpr int pictures = 400;
    for (int i = 0; i < pictures; ++i) {
        render(picture("Turno " + std::to_string(i)));
    }
    EXPECT_LT(backend->cached_text_count(), static_cast<std::size_t>(pictures) / 2);

    // A new window size makes the renderer again, with nothing cached.
    backend->resize({48, 32});
    render(picture("Jugar"));
    EXPECT_EQ(backend->cached_text_count(), 2U);
}

// Points fontconfig at an empty configuration through a scoped environment variable, so create
// fails, and the error must name both the font and its package.
TEST(HeadlessBackendFont, MissingFontIsAClearErrorNamingThePackage) {
    // A fontconfig set-up that knows no font directory at all.
    const auto config = std::filesystem::path(testing::TempDir()) / "no-fonts.conf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before create reads it.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                             "<fontconfig></fontconfig>\n";
    const ScopedEnv env("FONTCONFIG_FILE", config.string());
    const auto backend = HeadlessBackend::create();
    ASSERT_FALSE(backend);
    EXPECT_NE(backend.error().find("DejaVu Sans"), std::string::npos) << backend.error();
    EXPECT_NE(backend.error().find("fonts-dejavu-core"), std::string::npos) << backend.error();
}

} // namespace
