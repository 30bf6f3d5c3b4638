/*
 * Renders each record as one line ending in a newline. The line holds an ISO-8601 UTC timestamp
 * with microseconds, the level right-aligned in five columns and optionally coloured, then the
 * logger's name, a colon and the payload. clone returns a new formatter with the same colour
 * choice.
 */
#include "log/line_formatter.hpp"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <iterator>
#include <string_view>

namespace engine::log {
namespace {

struct LevelStyle {
    std::string_view name;
    std::string_view color;
};

constexpr std::string_view reset_color = "\x1b[0m";
constexpr std::size_t level_width = 5;

LevelStyle style_of(spdlog::level::level_enum level) {
    switch (level) {
    case spdlog::level::trace:
        return {"TRACE", "\x1b[35m"};
    case spdlog::level::debug:
        return {"DEBUG", "\x1b[34m"};
    case spdlog::level::info:
        return {"INFO", "\x1b[32m"};
    case spdlog::level::warn:
        return {"WARN", "\x1b[33m"};
    case spdlog::level::err:
    case spdlog::level::critical:
    case spdlog::level::off:
    case spdlog::level::n_levels:
        break;
    }
    // The program's levels stop at ERROR; a critical record from a library reads as one.
    return {"ERROR", "\x1b[31m"};
}

void append(spdlog::memory_buf_t& dest, std::string_view text) {
    dest.append(text.data(), text.data() + text.size());
}

} // namespace

void LineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
    using std::chrono::duration_cast;
    const auto since_epoch = msg.time.time_since_epoch();
    // floor rather than a truncating cast keeps the fraction non-negative before the epoch: -1.5 s
    // becomes -2 s plus 500000 microseconds.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
    const auto micros = duration_cast<std::chrono::microseconds>(since_epoch - seconds).count();
    const auto whole = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
    // UTC, so that lines from machines in different zones compare without a lookup.
    gmtime_r(&whole, &utc);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    fmt::format_to(std::back_inserter(dest), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z ",
                   utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                   utc.tm_sec, micros);

    const auto style = style_of(msg.level);
    // Padding goes before the colour codes so the escape bytes never count toward the width: INFO
    // gets one space, DEBUG none.
    for (auto pad = style.name.size(); pad < level_width; ++pad) {
        dest.push_back(' ');
    }
    if (color_) {
        append(dest, style.color);
    }
    append(dest, style.name);
    if (color_) {
        append(dest, reset_color);
    }
    dest.push_back(' ');
    // The name and payload are taken by data and size rather than as C strings.
    append(dest, std::string_view(msg.logger_name.data(), msg.logger_name.size()));
    append(dest, ": ");
    append(dest, std::string_view(msg.payload.data(), msg.payload.size()));
    dest.push_back('\n');
}

std::unique_ptr<spdlog::formatter> LineFormatter::clone() const {
    return std::make_unique<LineFormatter>(color_);
}

} // namespace engine::log
