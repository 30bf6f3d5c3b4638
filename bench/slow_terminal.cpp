#include "slow_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

/// How often a reader waiting on a quiet program looks whether it is asked to stop.
constexpr int stop_poll_ms = 100;
/// A read of this much at 2 MB/s takes 2 ms: the pace stays even at that grain.
constexpr std::size_t paced_read_bytes = 4096;
constexpr std::size_t unpaced_read_bytes = 64 * 1024;

} // namespace

tl::expected<std::unique_ptr<SlowTerminal>, std::string>
SlowTerminal::open(std::size_t bytes_per_second, LineSeen line_seen) {
    std::array<int, 2> fds{};
    // Close-on-exec: only the program started with this side as its output may hold it.
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        return tl::unexpected(std::string("pipe2: ") + std::strerror(errno));
    }
    return std::unique_ptr<SlowTerminal>(
        new SlowTerminal(e2e::Pipe{e2e::UniqueFd(fds[0]), e2e::UniqueFd(fds[1])}, bytes_per_second,
                         std::move(line_seen)));
}

SlowTerminal::SlowTerminal(e2e::Pipe pipe, std::size_t bytes_per_second, LineSeen line_seen)
    : reading_side_(std::move(pipe.read)), program_side_(std::move(pipe.write)),
      bytes_per_second_(bytes_per_second), line_seen_(std::move(line_seen)) {
    reader_ = std::thread([this] { read_until_ended(); });
}

SlowTerminal::~SlowTerminal() {
    stopping_ = true;
    reader_.join();
}

void SlowTerminal::read_until_ended() {
    std::vector<char> buffer(bytes_per_second_ == 0 ? unpaced_read_bytes : paced_read_bytes);
    // When the next read may start. A terminal that has waited for output does not then take a
    // burst faster than its pace: it never runs ahead of now.
    auto due = Clock::now();
    pollfd readable{reading_side_.get(), POLLIN, 0};
    while (!stopping_) {
        const int ready = ::poll(&readable, 1, stop_poll_ms);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        const auto got = ::read(reading_side_.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // the program's side is closed everywhere: the output is over
        }
        const auto bytes = static_cast<std::size_t>(got);
        take(std::string_view(buffer.data(), bytes));
        if (bytes_per_second_ != 0) {
            due = std::max(due, Clock::now()) +
                  std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                      static_cast<double>(bytes) / static_cast<double>(bytes_per_second_)));
            std::this_thread::sleep_until(due);
        }
    }
    if (!line_head_.empty()) {
        line_seen_(line_head_);
    }
}

void SlowTerminal::take(std::string_view bytes) {
    bytes_read_ += bytes.size();
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const auto line = bytes.substr(0, end);
        if (line_head_.size() < line_head_bytes) {
            line_head_.append(line.substr(0, line_head_bytes - line_head_.size()));
        }
        if (end == std::string_view::npos) {
            return;
        }
        line_seen_(line_head_);
        line_head_.clear();
        bytes.remove_prefix(end + 1);
    }
}

} // namespace bench
