#pragma once

#include <engine/log/filter.hpp>

#include <spdlog/sinks/sink.h>

#include <memory>
#include <optional>
#include <string_view>

namespace engine::log {

/// How the process-wide logger filters, colours and writes its lines.
struct Settings {
    Filter filter = Filter::make_default();
    /// Colour codes around the level.
    bool color = true;
    /// Where the lines go; none means standard output. Tests hand in a sink of their own.
    std::shared_ptr<spdlog::sinks::sink> sink;
};

/// Builds the settings from the values of `SPDLOG_LEVEL` and `NO_COLOR` (nullopt when unset):
/// a filter that does not parse, or is not valid UTF-8, leaves the default filter in force
/// without a word; colours go off only for a non-empty, valid UTF-8 `NO_COLOR`.
[[nodiscard]] Settings build_settings(std::optional<std::string_view> spdlog_level,
                                      std::optional<std::string_view> no_color);

/// Builds the settings from this process's environment.
[[nodiscard]] Settings read_environment_settings();

} // namespace engine::log
