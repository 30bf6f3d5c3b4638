/*
 * Starts Xvfb with -displayfd, so Xvfb picks a free display itself and writes its number to a
 * pipe, and waits within a bound for that number. Both pipe ends are made close-on-exec, and only
 * the write end is passed to the child through inherited_fds. The parent drops its own copy of the
 * write end, so an Xvfb that dies early shows as end of file rather than as a timeout. The
 * destructor stops the process only for a server that still holds a display name.
 */
#include "support/xvfb_server.hpp"

#include "support/tools.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace e2e {
namespace {

// Reads the display number that Xvfb writes, newline-terminated, once it accepts clients.
tl::expected<std::string, std::string> read_display_number(int fd,
                                                           std::chrono::milliseconds bound) {
    // Bytes accumulate across reads because the number may arrive in pieces; only the text before
    // the first newline is returned.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        // Rounds up, so a remainder under a millisecond still gives poll a 1 ms wait instead of 0;
        // for example, 0.4 ms left gives 1.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return tl::unexpected(std::string("no display number within the bound"));
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        // A poll interrupted by a signal is retried with the remaining time recomputed, so the
        // overall bound still holds.
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 is a timeout; a negative result other than EINTR is an error. Both are
        // reported the same way.
        if (polled <= 0) {
            return tl::unexpected(std::string("no display number within the bound"));
        }
        std::array<char, 32> buffer{};
        const auto got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 means every write end is closed. That happens at Xvfb's exit only because
        // the parent has already dropped its own copy.
        if (got <= 0) {
            return tl::unexpected(std::string("Xvfb closed its display pipe without a number"));
        }
        number.append(buffer.data(), static_cast<std::size_t>(got));
        if (const auto end = number.find('\n'); end != std::string::npos) {
            return number.substr(0, end);
        }
    }
}

} // namespace

tl::expected<XvfbServer, std::string> XvfbServer::start(std::chrono::milliseconds bound,
                                                        WindowSize screen) {
    std::array<int, 2> fds{};
    // O_CLOEXEC keeps both ends out of any other program this process starts; Xvfb receives the
    // write end only because it is listed in inherited_fds.
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        return tl::unexpected(std::string("pipe2: ") + std::strerror(errno));
    }
    Pipe display_pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
    const int report_fd = display_pipe.write.get();

    ChildProcess::Options options;
    options.arguments = {"-displayfd",
                         std::to_string(report_fd),
                         "-screen",
                         "0",
                         std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24",
                         "-nolisten",
                         "tcp"};
    options.environment = make_base_environment();
    options.inherited_fds = {report_fd};
    auto process = ChildProcess::start(xvfb_program, std::move(options));
    if (!process) {
        return tl::unexpected(process.error());
    }
    // Only Xvfb may hold the write end now: its exit then shows as end of file.
    display_pipe.write.reset();

    auto number = read_display_number(display_pipe.read.get(), bound);
    if (!number) {
        // Stops the half-started Xvfb before returning, so it does not outlive the failure, and
        // appends its error output to the message.
        process->stop(std::chrono::seconds(2));
        return tl::unexpected("Xvfb did not start: " + number.error() + "\n" + process->errors());
    }
    // The name is ":" followed by the reported number, so "3" gives ":3".
    return XvfbServer(std::move(*process), ":" + *number);
}

XvfbServer::~XvfbServer() {
    // A moved-from server has nothing to stop; the process's own destructor handles that.
    if (!display_.empty()) {
        // SIGTERM first, so that Xvfb removes its socket and lock file.
        process_.stop(std::chrono::seconds(2));
    }
}

} // namespace e2e
