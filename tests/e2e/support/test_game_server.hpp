#pragma once

#include "support/child_process.hpp"

#include <tl/expected.hpp>

#include <chrono>
#include <string>

namespace e2e {

/// The test game server, a referee that plays the protocol as a real server would, run as a
/// program of its own on 127.0.0.1 and stopped when the object goes.
class TestGameServer {
public:
    /// Starts the server and waits at most `bound` for it to listen.
    [[nodiscard]] static tl::expected<TestGameServer, std::string>
    start(std::chrono::milliseconds bound);

    /// What to give the game in SERVER_URL, as the server printed it.
    [[nodiscard]] const std::string& url() const { return url_; }

    /// The server's record so far: one line per message in and out.
    [[nodiscard]] std::string log() const { return process_.errors(); }

private:
    TestGameServer(ChildProcess process, std::string url)
        : process_(std::move(process)), url_(std::move(url)) {}

    ChildProcess process_;
    std::string url_;
};

} // namespace e2e
