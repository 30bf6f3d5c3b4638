#pragma once

#include <spdlog/common.h>
#include <tl/expected.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::log {

/// A record level; `off` as a filter level shows nothing.
using Level = spdlog::level::level_enum;

/// Which records each module shows: the lowest level per module path.
class Filter {
public:
    /// One `name=level` rule; an empty module is a bare level that applies to every module.
    struct Directive {
        std::string module;
        Level level = Level::off;
        friend bool operator==(const Directive&, const Directive&) = default;
    };

    /// The program's modules (`client` and below) from DEBUG, `engine::ecs` from WARN,
    /// nothing from any other module.
    [[nodiscard]] static Filter make_default();

    /// Reads a filter such as `info,client::net=debug,engine=off`; refuses the whole text,
    /// with the reason, when any part of it does not parse.
    [[nodiscard]] static tl::expected<Filter, std::string> parse(std::string_view text);

    /// The lowest level that `module` shows: the most specific matching directive's level,
    /// where `client` matches `client` and `client::net` but not `clientele`.
    [[nodiscard]] Level resolve_level(std::string_view module) const;

    friend bool operator==(const Filter&, const Filter&) = default;

private:
    explicit Filter(std::vector<Directive> directives) : directives_(std::move(directives)) {}

    std::vector<Directive> directives_;
};

} // namespace engine::log
