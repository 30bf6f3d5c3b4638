#include <engine/log/logger.hpp>

#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ostream_sink.h>

#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using engine::log::Level;
using engine::log::LogRegistry;
using engine::log::Settings;

constexpr std::string_view escape = "\x1b[";

// A registry of its own writing into a string, so that tests do not share the process's.
class LogRegistryTest : public testing::Test {
protected:
    void install(std::optional<std::string_view> spdlog_level,
                 std::optional<std::string_view> no_color) {
        auto settings = engine::log::build_settings(spdlog_level, no_color);
        settings.sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
        ASSERT_TRUE(registry_.install(std::move(settings)).has_value());
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out_.str());
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    }

    std::ostringstream out_;
    LogRegistry registry_;
};

TEST_F(LogRegistryTest, DefaultFilterShowsProgramDebugAndEcsWarnOnly) {
    install(std::nullopt, "1");
    registry_.get("client::net")->debug("programa");
    registry_.get("engine::ui")->info("framework info");
    registry_.get("engine::ecs")->info("ecs info");
    registry_.get("engine::ecs")->warn("ecs warn");
    registry_.get("clientele")->error("prefix only");

    const auto printed = lines();
    ASSERT_EQ(printed.size(), 2U) << out_.str();
    EXPECT_TRUE(printed[0].ends_with("DEBUG client::net: programa"));
    EXPECT_TRUE(printed[1].ends_with(" WARN engine::ecs: ecs warn"));
}

TEST_F(LogRegistryTest, InvalidSpdlogLevelLeavesTheDefaultFilterInForce) {
    install("client=loud", "1");
    registry_.get("client::net")->debug("shown");
    registry_.get("engine::ui")->error("hidden");
    ASSERT_EQ(lines().size(), 1U) << out_.str();
    EXPECT_TRUE(lines()[0].ends_with("client::net: shown"));
}

TEST_F(LogRegistryTest, ValidSpdlogLevelReplacesTheDefaultFilter) {
    install("engine=info", "1");
    registry_.get("client::net")->error("hidden: the default is replaced, not extended");
    registry_.get("engine::ui")->info("shown");
    ASSERT_EQ(lines().size(), 1U) << out_.str();
    EXPECT_TRUE(lines()[0].ends_with("engine::ui: shown"));
}

TEST_F(LogRegistryTest, LineHoldsTimestampLevelModuleAndMessageOnly) {
    install(std::nullopt, "1");
    registry_.get("client::net")->info("Conectado al servidor: {}", "wss://example.test/ws");
    // No thread id and no source location: exactly these fields, in this order.
    const std::regex form(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO client::net: )"
                          R"(Conectado al servidor: wss://example\.test/ws\n)");
    EXPECT_TRUE(std::regex_match(out_.str(), form)) << out_.str();
}

TEST_F(LogRegistryTest, LevelsAreNamedInCapitals) {
    install("trace", "1");
    const auto log = registry_.get("client");
    log->error("m");
    log->warn("m");
    log->info("m");
    log->debug("m");
    log->trace("m");
    const std::vector<std::string_view> expected{"ERROR client: m", " WARN client: m",
                                                 " INFO client: m", "DEBUG client: m",
                                                 "TRACE client: m"};
    const auto printed = lines();
    ASSERT_EQ(printed.size(), expected.size()) << out_.str();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_TRUE(printed[i].ends_with(expected[i])) << printed[i];
    }
}

struct ColorCase {
    std::string_view name;
    std::optional<std::string_view> no_color;
    bool colored;
};

void PrintTo(const ColorCase& row, std::ostream* out) {
    *out << row.name;
}

class NoColor : public LogRegistryTest, public testing::WithParamInterface<ColorCase> {};

TEST_P(NoColor, DecidesWhetherTheLevelCarriesColourCodes) {
    const auto& param = GetParam();
    install(std::nullopt, param.no_color);
    registry_.get("client")->warn("texto sin escapes");
    const auto text = out_.str();
    ASSERT_NE(text.find("WARN"), std::string::npos) << text;
    EXPECT_EQ(text.find(escape) != std::string::npos, param.colored) << text;
    if (param.colored) {
        // The colour wraps the level and is reset before the module.
        EXPECT_NE(text.find("\x1b[33mWARN\x1b[0m client: texto sin escapes\n"), std::string::npos)
            << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    LogRegistry, NoColor,
    testing::Values(ColorCase{"Unset", std::nullopt, true}, ColorCase{"Empty", "", true},
                    ColorCase{"NotValidText", "\xc3\x28", true},
                    ColorCase{"OverlongForm", "\xc0\xaf", true},
                    ColorCase{"Surrogate", "\xed\xa0\x80", true},
                    ColorCase{"PastTheLastCodePoint", "\xf4\x90\x80\x80", true},
                    ColorCase{"ValidNonAscii", "s\xc3\xad", false}, ColorCase{"One", "1", false},
                    ColorCase{"AnyNonEmptyValue", "false", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LogRegistryTest, SecondInstallationIsRefusedAndChangesNothing) {
    install(std::nullopt, "1");
    std::ostringstream other;
    Settings second = engine::log::build_settings("trace", std::nullopt);
    second.sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(other);

    const auto refused = registry_.install(std::move(second));

    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "failed to set global default subscriber");
    registry_.get("engine::ui")->info("hidden by the first filter");
    registry_.get("client")->info("to the first sink");
    EXPECT_EQ(other.str(), "");
    ASSERT_EQ(lines().size(), 1U) << out_.str();
    EXPECT_TRUE(lines()[0].ends_with("client: to the first sink"));
}

TEST_F(LogRegistryTest, LoggerTakenBeforeInstallationIsSilentThenFollowsTheFilter) {
    const auto early = registry_.get("client::net");
    const auto early_hidden = registry_.get("engine::ui");
    early->error("before");
    install(std::nullopt, "1");
    early->debug("after");
    early_hidden->error("hidden");

    EXPECT_EQ(registry_.get("client::net"), early);
    ASSERT_EQ(lines().size(), 1U) << out_.str();
    EXPECT_TRUE(lines()[0].ends_with("client::net: after"));
}

TEST_F(LogRegistryTest, ConcurrentUseYieldsOneLoggerPerModuleAndWholeLines) {
    install(std::nullopt, "1");
    constexpr int threads = 4;
    constexpr int records = 200;
    std::vector<std::shared_ptr<spdlog::logger>> seen(threads);
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([this, t, &seen] {
                for (int i = 0; i < records; ++i) {
                    seen[static_cast<std::size_t>(t)] = registry_.get("client::net");
                    seen[static_cast<std::size_t>(t)]->info("hilo {} registro {}", t, i);
                }
            });
        }
    }
    for (const auto& logger : seen) {
        EXPECT_EQ(logger, seen.front());
    }
    const std::regex whole(R"(\S+  INFO client::net: hilo \d registro \d+)");
    const auto printed = lines();
    EXPECT_EQ(printed.size(), static_cast<std::size_t>(threads * records));
    for (const auto& line : printed) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
}

TEST(ProcessLogger, SecondInstallationIsRefusedWithTheFixedText) {
    // Whether or not an earlier test in this process installed it, the second call must fail.
    auto quiet = [] {
        Settings settings;
        settings.sink = std::make_shared<spdlog::sinks::null_sink_mt>();
        return settings;
    };
    (void)engine::log::install_logger(quiet());
    const auto refused = engine::log::install_logger(quiet());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "failed to set global default subscriber");
    EXPECT_EQ(engine::log::logger("client::net"), engine::log::logger("client::net"));
    EXPECT_EQ(engine::log::logger("client::net")->level(), Level::debug);
}

} // namespace
