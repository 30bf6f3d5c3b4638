#include <engine/log/filter.hpp>
#include <engine/log/settings.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using engine::log::Filter;
using engine::log::Level;

struct Expectation {
    std::string_view module;
    Level level;
};

void expect_levels(const Filter& filter, const std::vector<Expectation>& expectations) {
    for (const auto& [module, level] : expectations) {
        SCOPED_TRACE(std::string(module));
        EXPECT_EQ(filter.resolve_level(module), level);
    }
}

TEST(LogFilter, DefaultShowsTheProgramFromDebugAndTheEcsFromWarnOnly) {
    expect_levels(Filter::make_default(), {
                                              {"client", Level::debug},
                                              {"client::net", Level::debug},
                                              {"client::ui::online_game", Level::debug},
                                              {"engine::ecs", Level::warn},
                                              {"engine::ecs::schedule", Level::warn},
                                              {"engine", Level::off},
                                              {"engine::ui", Level::off},
                                              {"engine::ecsx", Level::off},
                                              {"clientele", Level::off},
                                              {"sdl", Level::off},
                                          });
}

struct ValidCase {
    std::string_view name;
    std::string_view text;
    std::vector<Expectation> expectations;
};

void PrintTo(const ValidCase& row, std::ostream* out) {
    *out << '"' << row.text << '"';
}

class ValidSpdlogLevel : public testing::TestWithParam<ValidCase> {};

TEST_P(ValidSpdlogLevel, ReplacesTheDefaultFilter) {
    const auto& param = GetParam();
    const auto settings = engine::log::build_settings(param.text, std::nullopt);
    expect_levels(settings.filter, param.expectations);
}

INSTANTIATE_TEST_SUITE_P(
    LogFilter, ValidSpdlogLevel,
    testing::Values(
        ValidCase{"BareLevelAppliesEverywhere",
                  "info",
                  {{"client::net", Level::info}, {"engine::ui", Level::info}, {"x", Level::info}}},
        ValidCase{"LetterCaseIsFree", "WaRn", {{"client", Level::warn}}},
        ValidCase{"EveryLevelName",
                  "trace,a=debug,b=info,c=warn,d=error,e=off",
                  {{"z", Level::trace},
                   {"a", Level::debug},
                   {"b", Level::info},
                   {"c", Level::warn},
                   {"d", Level::err},
                   {"e", Level::off}}},
        ValidCase{"DirectiveCoversSubModulesNotPrefixes",
                  "client=trace",
                  {{"client", Level::trace},
                   {"client::ui::local_game", Level::trace},
                   {"clientele", Level::off},
                   {"engine::ecs", Level::off}}},
        ValidCase{"MostSpecificWinsWhateverTheOrder",
                  "client::ui=debug,client=error,client::ui::main_menu=off",
                  {{"client::net", Level::err},
                   {"client::ui::online_game", Level::debug},
                   {"client::ui::main_menu", Level::off},
                   {"client::ui::main_menu::x", Level::off}}},
        ValidCase{"DirectiveOverridesBareLevel",
                  "engine::ecs=off,warn",
                  {{"engine::ecs", Level::off}, {"engine::ui", Level::warn}}},
        ValidCase{"LaterDirectiveForTheSameNameWins",
                  "client=info,client=error",
                  {{"client", Level::err}}},
        ValidCase{"BlanksAroundTokensAreAllowed",
                  " client = debug ,\tengine=warn ",
                  {{"client::net", Level::debug}, {"engine::ui", Level::warn}}},
        ValidCase{"NamesWithDigitsAndUnderscores",
                  "client::ui::online_game2=info",
                  {{"client::ui::online_game2", Level::info}, {"client::ui", Level::off}}}),
    [](const auto& row) { return std::string(row.param.name); });

struct InvalidCase {
    std::string_view name;
    std::string_view text;
};

void PrintTo(const InvalidCase& row, std::ostream* out) {
    *out << '"' << row.text << '"';
}

class InvalidSpdlogLevel : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidSpdlogLevel, IsIgnoredAndTheDefaultStays) {
    const auto& param = GetParam();
    EXPECT_FALSE(Filter::parse(param.text).has_value());
    EXPECT_EQ(engine::log::build_settings(param.text, std::nullopt).filter, Filter::make_default());
}

INSTANTIATE_TEST_SUITE_P(
    LogFilter, InvalidSpdlogLevel,
    testing::Values(InvalidCase{"Empty", ""}, InvalidCase{"OnlyBlanks", "  "},
                    InvalidCase{"UnknownLevel", "verbose"},
                    InvalidCase{"LevelWithStrayCharacter", "debug;"},
                    InvalidCase{"OneBadDirectiveSpoilsAll", "client=debug,engine=loud"},
                    InvalidCase{"TrailingComma", "client=debug,"},
                    InvalidCase{"LeadingComma", ",client=debug"},
                    InvalidCase{"EmptyMiddleDirective", "info,,client=debug"},
                    InvalidCase{"MissingLevel", "client="}, InvalidCase{"MissingName", "=debug"},
                    InvalidCase{"TwoEqualsSigns", "client=debug=info"},
                    InvalidCase{"SingleColon", "client:net=debug"},
                    InvalidCase{"TripleColon", "client:::net=debug"},
                    InvalidCase{"LeadingSeparator", "::client=debug"},
                    InvalidCase{"TrailingSeparator", "client::=debug"},
                    InvalidCase{"BlankInsideName", "cli ent=debug"},
                    InvalidCase{"NonAsciiName", "cliént=debug"},
                    InvalidCase{"NotValidUtf8", "client=debug\xff"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(LogFilter, UnsetSpdlogLevelKeepsTheDefault) {
    EXPECT_EQ(engine::log::build_settings(std::nullopt, std::nullopt).filter,
              Filter::make_default());
}

} // namespace
