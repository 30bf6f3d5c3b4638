#include "backend/font_set.hpp"

#include "backend/code_points.hpp"
#include "backend/font_locator.hpp"
#include "backend/text_line.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace engine::backend {
namespace {

// Any size proves the file is a font SDL_ttf can use.
constexpr int PROBE_PIXEL_SIZE = 16;

// SDL_ttf shapes a whole line before it measures it, at up to tens of microseconds and tens of
// bytes a character: a nickname of megabytes would freeze the game for seconds and take
// gigabytes. Lines longer than this are measured glyph by glyph instead. A line that fits in
// the window is far shorter, so every line that can be seen whole keeps SDL_ttf's own measure.
constexpr std::size_t SHAPED_MEASURE_MAX_BYTES = 1024;

tl::expected<std::vector<unsigned char>, std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return tl::make_unexpected("No se pudo abrir la fuente " + path + ": " +
                                   std::strerror(errno));
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) {
        return tl::make_unexpected("No se pudo leer la fuente " + path);
    }
    // SDL's memory streams take an int size.
    if (data.size() > static_cast<std::size_t>(INT_MAX)) {
        return tl::make_unexpected("La fuente " + path + " es demasiado grande");
    }
    return data;
}

} // namespace

tl::expected<TtfLibrary, std::string> TtfLibrary::init() {
    if (TTF_Init() != 0) {
        return tl::make_unexpected(std::string("No se pudo iniciar SDL_ttf: ") + TTF_GetError());
    }
    return TtfLibrary();
}

TtfLibrary::~TtfLibrary() {
    if (active_) {
        TTF_Quit();
    }
}

FontSet::FontSet(TtfLibrary library, std::vector<unsigned char> data)
    : library_(std::move(library)), data_(std::move(data)) {}

tl::expected<FontSet, std::string> FontSet::open_default() {
    auto path = find_font_file(DEFAULT_FONT_FAMILY);
    if (!path) {
        return tl::make_unexpected("No se encontró la fuente " + std::string(DEFAULT_FONT_FAMILY) +
                                   " (" + path.error() + "); instale el paquete " +
                                   std::string(DEFAULT_FONT_PACKAGE));
    }
    return open_file(*path);
}

tl::expected<FontSet, std::string> FontSet::open_file(const std::string& path) {
    auto library = TtfLibrary::init();
    if (!library) {
        return tl::make_unexpected(library.error());
    }
    auto data = read_file(path);
    if (!data) {
        return tl::make_unexpected(data.error());
    }
    FontSet fonts(std::move(*library), std::move(*data));
    if (fonts.font(PROBE_PIXEL_SIZE) == nullptr) {
        return tl::make_unexpected("La fuente " + path + " no se puede usar: " + TTF_GetError());
    }
    return fonts;
}

TTF_Font* FontSet::font(int pixel_size) {
    assert(pixel_size >= 1 && "font pixel size must be positive");
    const auto found = fonts_.find(pixel_size);
    if (found != fonts_.end()) {
        return found->second.get();
    }
    SDL_RWops* source = SDL_RWFromConstMem(data_.data(), static_cast<int>(data_.size()));
    if (source == nullptr) {
        return nullptr;
    }
    // freesrc = 1: the font owns the stream and closes it with itself, also on failure.
    FontPtr opened(TTF_OpenFontRW(source, 1, pixel_size));
    if (!opened) {
        return nullptr;
    }
    return fonts_.emplace(pixel_size, std::move(opened)).first->second.get();
}

GlyphBoxes* FontSet::glyphs(int pixel_size) {
    const auto found = glyphs_.find(pixel_size);
    if (found != glyphs_.end()) {
        return found->second.get();
    }
    TTF_Font* face = font(pixel_size);
    if (face == nullptr) {
        return nullptr;
    }
    return glyphs_.emplace(pixel_size, std::make_unique<GlyphBoxes>(*face, *glyph_indices_))
        .first->second.get();
}

ui::Size FontSet::measure_text(std::string_view text, float font_size) {
    const int size = pixel_size(font_size, 1);
    TTF_Font* face = font(size);
    if (face == nullptr) {
        return {};
    }
    const std::string_view line = drawn_part(text);
    float width = 0;
    if (line.size() > SHAPED_MEASURE_MAX_BYTES) {
        if (GlyphBoxes* boxes = glyphs(size); boxes != nullptr) {
            width = static_cast<float>(measure_line(line, *boxes).width());
        }
    } else if (!line.empty()) {
        int shaped = 0;
        int height = 0;
        if (TTF_SizeUTF8(face, std::string(line).c_str(), &shaped, &height) == 0) {
            width = static_cast<float>(shaped);
        }
    }
    return {width, static_cast<float>(TTF_FontHeight(face))};
}

int FontSet::pixel_size(float font_size, float scale) {
    assert(font_size > 0 && scale > 0 && "font size and scale must be positive");
    return std::max(1, static_cast<int>(std::lround(font_size * scale)));
}

} // namespace engine::backend
