/*
 * Parses and applies a log filter: a comma-separated list of directives, each either a bare level
 * or module=level, with levels matched case-insensitively. parse stops at the first bad directive
 * and returns its error; an empty piece, such as one left by a trailing comma, is an error too.
 * resolve_level picks the longest module name among the directives that cover the given module,
 * and returns off when none covers it.
 */
#include <engine/log/filter.hpp>

#include <array>
#include <cctype>
#include <optional>

namespace engine::log {
namespace {

constexpr std::string_view separator = "::";

struct LevelName {
    std::string_view name;
    Level level;
};

constexpr std::array<LevelName, 6> level_names{{
    {"trace", Level::trace},
    {"debug", Level::debug},
    {"info", Level::info},
    {"warn", Level::warn},
    {"error", Level::err},
    {"off", Level::off},
}};

// Strips spaces and tabs from both ends; all-blank input yields an empty view.
std::string_view trim_blanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Plain ASCII folding: a byte outside ASCII never equals a level name's letter.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::optional<Level> parse_level(std::string_view text) {
    for (const auto& entry : level_names) {
        if (equals_ignoring_case(text, entry.name)) {
            return entry.level;
        }
    }
    return std::nullopt;
}

bool is_name_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Accepts only ASCII letters, digits and underscore; the byte check keeps isalnum from
    // accepting locale letters above 0x7F.
    return byte < 0x80 && (std::isalnum(byte) != 0 || c == '_');
}

// A module name is a namespace path: identifier segments joined by "::".
bool is_module_name(std::string_view text) {
    while (true) {
        std::size_t length = 0;
        while (length < text.size() && is_name_char(text[length])) {
            ++length;
        }
        // An empty segment fails, so a leading, trailing or doubled separator is rejected. For
        // "a::", after "a" and "::" the next segment has length 0.
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
        if (text.empty()) {
            return true;
        }
        if (!text.starts_with(separator)) {
            return false;
        }
        text.remove_prefix(separator.size());
    }
}

// `name` matches the module itself and every module below it, never a mere prefix of a
// segment: `client` covers `client::net` but not `clientele`.
bool covers(std::string_view name, std::string_view module) {
    // The empty name of a bare-level directive covers every module.
    if (name.empty()) {
        return true;
    }
    if (!module.starts_with(name)) {
        return false;
    }
    const auto rest = module.substr(name.size());
    return rest.empty() || rest.starts_with(separator);
}

tl::expected<Filter::Directive, std::string> parse_directive(std::string_view text) {
    const auto trimmed = trim_blanks(text);
    if (trimmed.empty()) {
        return tl::unexpected(std::string("empty directive"));
    }
    const auto equals = trimmed.find('=');
    // With no '=' the whole text is the level and the name stays empty, so the directive applies
    // everywhere.
    const auto name = equals == std::string_view::npos ? std::string_view{}
                                                       : trim_blanks(trimmed.substr(0, equals));
    const auto level_text =
        equals == std::string_view::npos ? trimmed : trim_blanks(trimmed.substr(equals + 1));
    // A name is checked only when '=' is present; "=info" gives an empty name, which
    // is_module_name rejects.
    if (equals != std::string_view::npos && !is_module_name(name)) {
        return tl::unexpected("invalid module name '" + std::string(name) + "'");
    }
    const auto level = parse_level(level_text);
    if (!level) {
        return tl::unexpected("unknown level '" + std::string(level_text) + "'");
    }
    return Filter::Directive{std::string(name), *level};
}

} // namespace

Filter Filter::make_default() {
    // Modules under client log at debug and engine::ecs at warn; every other module resolves to
    // off.
    return Filter({{"client", Level::debug}, {"engine::ecs", Level::warn}});
}

tl::expected<Filter, std::string> Filter::parse(std::string_view text) {
    std::vector<Directive> directives;
    while (true) {
        // When no comma is found, find returns npos and substr takes the rest, so the last piece
        // is parsed like the others.
        const auto comma = text.find(',');
        auto directive = parse_directive(text.substr(0, comma));
        if (!directive) {
            return tl::unexpected(std::move(directive).error());
        }
        directives.push_back(std::move(*directive));
        if (comma == std::string_view::npos) {
            return Filter(std::move(directives));
        }
        text.remove_prefix(comma + 1);
    }
}

Level Filter::resolve_level(std::string_view module) const {
    const Directive* best = nullptr;
    for (const auto& directive : directives_) {
        // Longer names are more specific; among equals the later directive wins.
        if (covers(directive.module, module) &&
            (best == nullptr || directive.module.size() >= best->module.size())) {
            best = &directive;
        }
    }
    return best == nullptr ? Level::off : best->level;
}

} // namespace engine::log
