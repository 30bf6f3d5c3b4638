#pragma once

#include "support/unique_fd.hpp"

#include <tl/expected.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace bench {

/// The far end of a program's standard output, read no faster than a set pace as a slow
/// terminal reads it: once the pipe between them is full, the program's writes wait. Each line
/// is handed, cut to its first bytes, to a function of the caller's on the reading thread; the
/// rest is only counted, so that gigabytes of log cost this process nothing.
class SlowTerminal {
public:
    /// What a line began with, up to `line_head_bytes`, without its newline.
    using LineSeen = std::function<void(std::string_view head)>;

    static constexpr std::size_t line_head_bytes = 256;

    /// Reads at most `bytes_per_second` (0: as fast as the program writes).
    [[nodiscard]] static tl::expected<std::unique_ptr<SlowTerminal>, std::string>
    open(std::size_t bytes_per_second, LineSeen line_seen);
    /// Stops reading: the program's side may be left full.
    ~SlowTerminal();
    SlowTerminal(const SlowTerminal&) = delete;
    SlowTerminal& operator=(const SlowTerminal&) = delete;

    /// The descriptor to give the program as its standard output.
    [[nodiscard]] int program_side() const { return program_side_.get(); }
    /// Drops this process's copy of the program's side once the program holds its own, so that
    /// the output ends when the program does.
    void close_program_side() { program_side_.reset(); }

    /// Bytes read so far.
    [[nodiscard]] std::uint64_t bytes_read() const { return bytes_read_.load(); }

private:
    SlowTerminal(e2e::Pipe pipe, std::size_t bytes_per_second, LineSeen line_seen);

    void read_until_ended();
    void take(std::string_view bytes);

    e2e::UniqueFd reading_side_;
    e2e::UniqueFd program_side_;
    std::size_t bytes_per_second_;
    LineSeen line_seen_;
    std::string line_head_;
    std::atomic<std::uint64_t> bytes_read_{0};
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};

} // namespace bench
