#pragma once

#include <spdlog/formatter.h>

#include <memory>

namespace engine::log {

/// Formats a record as one line: UTC timestamp with microseconds, level, module, message.
class LineFormatter final : public spdlog::formatter {
public:
    /// `color` wraps the level in ANSI colour codes.
    explicit LineFormatter(bool color) : color_(color) {}

    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
    [[nodiscard]] std::unique_ptr<spdlog::formatter> clone() const override;

private:
    bool color_;
};

} // namespace engine::log
