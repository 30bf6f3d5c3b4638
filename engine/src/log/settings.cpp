#include <engine/log/settings.hpp>
#include <engine/log/utf8.hpp>

#include <cstdlib>

namespace engine::log {
namespace {

std::optional<std::string_view> read_variable(const char* name) {
    // Read once at start-up, before any thread of ours exists, so getenv's lack of
    // synchronisation with setenv does not matter.
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string_view(value);
}

} // namespace

Settings build_settings(std::optional<std::string_view> spdlog_level,
                        std::optional<std::string_view> no_color) {
    Settings settings;
    // An invalid filter is dropped silently and the default stays in force. The filter's
    // grammar is ASCII, so text that is not valid UTF-8 never parses.
    if (spdlog_level) {
        if (auto filter = Filter::parse(*spdlog_level)) {
            settings.filter = std::move(*filter);
        }
    }
    settings.color = !(no_color && !no_color->empty() && is_valid_utf8(*no_color));
    return settings;
}

Settings read_environment_settings() {
    return build_settings(read_variable("SPDLOG_LEVEL"), read_variable("NO_COLOR"));
}

} // namespace engine::log
