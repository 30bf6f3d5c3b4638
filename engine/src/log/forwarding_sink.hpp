#pragma once

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace engine::log::detail {

/// The one sink every logger of a registry holds: it passes records on to the installed
/// sink, so loggers made before installation start writing once it happens, without
/// touching their sink lists (which spdlog does not guard).
class ForwardingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    /// Sends every later record to `target`.
    void set_target(std::shared_ptr<spdlog::sinks::sink> target) {
        const std::lock_guard lock(mutex_);
        target_ = std::move(target);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (target_) {
            target_->log(msg);
        }
    }
    void flush_() override {
        if (target_) {
            target_->flush();
        }
    }
    // The line form is the program's, the same for every module: a logger cannot change it.
    void set_pattern_(const std::string& /*pattern*/) override {}
    void set_formatter_(std::unique_ptr<spdlog::formatter> /*formatter*/) override {}

private:
    std::shared_ptr<spdlog::sinks::sink> target_;
};

} // namespace engine::log::detail
