#include "backend/font_locator.hpp"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <memory>
#include <string>

namespace engine::backend {
namespace {

struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* as_fc(const std::string& text) {
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

bool has_family(FcPattern& match, const std::string& family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(&match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

tl::expected<std::string, std::string> find_font_file(std::string_view family_view) {
    const std::string family(family_view);
    // A configuration of our own rather than fontconfig's process-wide one: it is released
    // when we are done and nothing else in the process can change it under us.
    const ConfigPtr config(FcInitLoadConfigAndFonts());
    if (!config) {
        return tl::make_unexpected(std::string("fontconfig no pudo cargar su configuración"));
    }
    const PatternPtr pattern(FcPatternCreate());
    if (!pattern || !FcPatternAddString(pattern.get(), FC_FAMILY, as_fc(family))) {
        return tl::make_unexpected(std::string("fontconfig sin memoria"));
    }
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const PatternPtr match(FcFontMatch(config.get(), pattern.get(), &result));
    // fontconfig always offers its best substitute; only the family we asked for will do,
    // since layout and the look of the screens depend on its metrics and glyphs.
    if (!match || result != FcResultMatch || !has_family(*match, family)) {
        return tl::make_unexpected("fontconfig no conoce la familia «" + family + "»");
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) {
        return tl::make_unexpected("fontconfig no da el archivo de «" + family + "»");
    }
    return std::string(reinterpret_cast<const char*>(file));
}

} // namespace engine::backend
