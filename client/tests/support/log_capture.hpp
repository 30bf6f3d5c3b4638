#pragma once

#include <engine/log/logger.hpp>
#include <engine/log/settings.hpp>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace client::testing {

/// The program's log lines as a test sees them: the process-wide logger, installed once per test
/// binary with the default filter and no colours, writes here instead of to standard output.
class LogCapture {
public:
    /// The capture of this process; installs the logger on first use.
    static LogCapture& instance() {
        static LogCapture capture;
        return capture;
    }

    /// Forgets every line so far.
    void clear() {
        const std::lock_guard lock(sink_->mutex());
        sink_->lines().clear();
    }
    /// Every line since the last `clear`, as "timestamp LEVEL module: message".
    [[nodiscard]] std::vector<std::string> lines() const {
        const std::lock_guard lock(sink_->mutex());
        return sink_->lines();
    }
    /// How many lines end with "LEVEL module: message" (`level` as the line spells it: "INFO").
    [[nodiscard]] std::size_t count(std::string_view level, std::string_view module,
                                    std::string_view message) const {
        const std::string tail =
            std::string(level) + " " + std::string(module) + ": " + std::string(message);
        const auto all = lines();
        return static_cast<std::size_t>(std::count_if(
            all.begin(), all.end(), [&](const std::string& line) { return line.ends_with(tail); }));
    }
    /// How many lines contain `text` anywhere.
    [[nodiscard]] std::size_t count_containing(std::string_view text) const {
        const auto all = lines();
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            }));
    }
    /// Waits at most `bound` for a line that contains `text`; for lines of other threads.
    [[nodiscard]] bool wait_for(std::string_view text, std::chrono::milliseconds bound) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (count_containing(text) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    class Sink final : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::mutex& mutex() { return mutex_; }
        std::vector<std::string>& lines() { return lines_; }

    protected:
        void sink_it_(const spdlog::details::log_msg& msg) override {
            spdlog::memory_buf_t formatted;
            formatter_->format(msg, formatted);
            std::string line(formatted.data(), formatted.size());
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
            lines_.push_back(std::move(line));
        }
        void flush_() override {}

    private:
        std::vector<std::string> lines_;
    };

    LogCapture() : sink_(std::make_shared<Sink>()) {
        auto settings = engine::log::build_settings(std::nullopt, "1");
        settings.sink = sink_;
        const auto installed = engine::log::install_logger(std::move(settings));
        if (!installed) {
            ADD_FAILURE() << "the test binary's logger was installed elsewhere: "
                          << installed.error();
        }
    }

    std::shared_ptr<Sink> sink_;
};

} // namespace client::testing
