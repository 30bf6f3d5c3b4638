#pragma once

#include <engine/log/settings.hpp>

#include <spdlog/logger.h>
#include <tl/expected.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine::log {

namespace detail {
class ForwardingSink;
} // namespace detail

/// A set of per-module loggers that write through one installed sink and filter. The
/// process has one behind `install_logger` and `logger`; tests build their own.
class LogRegistry {
public:
    LogRegistry();
    ~LogRegistry();
    LogRegistry(const LogRegistry&) = delete;
    LogRegistry& operator=(const LogRegistry&) = delete;

    /// Installs the sink, line form and filter; refuses with "failed to set global default
    /// subscriber" when settings are already installed, and then changes nothing.
    [[nodiscard]] tl::expected<void, std::string> install(Settings settings);

    /// The logger of `module`, a namespace path such as "client::net": created on first use
    /// with the level the filter gives that module, the same object on later calls. Before
    /// installation it prints nothing; it follows the filter once one is installed.
    [[nodiscard]] std::shared_ptr<spdlog::logger> get(std::string_view module);

private:
    std::mutex mutex_;
    std::shared_ptr<detail::ForwardingSink> sink_;
    std::optional<Filter> filter_;
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers_;
};

/// Installs the process-wide logger; fails with "failed to set global default subscriber"
/// when one is already installed.
[[nodiscard]] tl::expected<void, std::string> install_logger(Settings settings);

/// The process-wide logger of `module`, e.g. `logger("client::net")->info("...", url)`.
[[nodiscard]] std::shared_ptr<spdlog::logger> logger(std::string_view module);

} // namespace engine::log
