#pragma once

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace client::testing {

/// How many entries a directory of /proc holds (threads in task/, descriptors in fd/).
inline std::size_t count_entries(const char* path) {
    std::error_code ec;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
         it.increment(ec)) {
        ++count;
    }
    return count;
}

/// The threads of this process.
inline std::size_t thread_count() {
    return count_entries("/proc/self/task");
}

/// The open file descriptors of this process (sockets, the epoll and event descriptors of an
/// io_context, files).
inline std::size_t open_fd_count() {
    return count_entries("/proc/self/fd");
}

/// The resident set of this process, in bytes.
inline std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total_pages = 0;
    std::size_t resident_pages = 0;
    statm >> total_pages >> resident_pages;
    return resident_pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

/// Polls `done` until it holds or `bound` has passed; whether it held.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// The threads of this process once their number has held still for a while: a thread that an
/// earlier test let go without joining (a name lookup's) may still be on its way out.
inline std::size_t settled_thread_count() {
    constexpr auto still = std::chrono::milliseconds(100);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::size_t count = thread_count();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - since < still &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (const std::size_t now = thread_count(); now != count) {
            count = now;
            since = std::chrono::steady_clock::now();
        }
    }
    return count;
}

} // namespace client::testing
