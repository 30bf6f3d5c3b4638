/*
 * Holds one process-wide registry of module loggers that all write through a single forwarding
 * sink. get creates a logger per module on first request and reuses it after that; before install
 * a new logger sits at off. install succeeds once: it sets the target sink with the line
 * formatter, re-levels every logger made so far and stores the filter. All of this happens under
 * the lock that get also takes.
 */
#include "log/forwarding_sink.hpp"
#include "log/line_formatter.hpp"

#include <engine/log/logger.hpp>

#include <spdlog/sinks/stdout_sinks.h>

#include <cassert>
#include <memory>
#include <utility>

namespace engine::log {
namespace {

// Keeps its value alive until the process ends: detached threads (the network thread) may
// still log while static objects are being destroyed at exit.
template <typename T>
class NeverDestroyed {
public:
    NeverDestroyed() : value_() {}
    ~NeverDestroyed() {}
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return value_; }

private:
    // value_ is constructed in the constructor, but the empty destructor never destroys it, so the
    // registry outlives static destruction.
    union {
        T value_;
    };
};

LogRegistry& process_registry() {
    // The process-wide logger is the one piece of global state the program has by design.
    static NeverDestroyed<LogRegistry> registry;
    return registry.get();
}

} // namespace

LogRegistry::LogRegistry() : sink_(std::make_shared<detail::ForwardingSink>()) {}

LogRegistry::~LogRegistry() = default;

tl::expected<void, std::string> LogRegistry::install(Settings settings) {
    const std::lock_guard lock(mutex_);
    // A second install is refused, and the loggers keep the sink and levels set by the first.
    if (filter_) {
        return tl::unexpected(std::string("failed to set global default subscriber"));
    }
    // Without a given sink, records go to standard output.
    auto target = settings.sink ? std::move(settings.sink)
                                : std::make_shared<spdlog::sinks::stdout_sink_mt>();
    target->set_formatter(std::make_unique<LineFormatter>(settings.color));
    sink_->set_target(std::move(target));
    for (const auto& [module, existing] : loggers_) {
        existing->set_level(settings.filter.resolve_level(module));
    }
    filter_ = std::move(settings.filter);
    return {};
}

std::shared_ptr<spdlog::logger> LogRegistry::get(std::string_view module) {
    assert(!module.empty() && "a logger is named after its module");
    const std::lock_guard lock(mutex_);
    if (const auto found = loggers_.find(module); found != loggers_.end()) {
        return found->second;
    }
    auto created = std::make_shared<spdlog::logger>(std::string(module), sink_);
    created->set_level(filter_ ? filter_->resolve_level(module) : Level::off);
    loggers_.emplace(std::string(module), created);
    return created;
}

tl::expected<void, std::string> install_logger(Settings settings) {
    return process_registry().install(std::move(settings));
}

std::shared_ptr<spdlog::logger> logger(std::string_view module) {
    return process_registry().get(module);
}

} // namespace engine::log
