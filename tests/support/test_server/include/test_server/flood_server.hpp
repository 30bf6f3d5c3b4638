#pragma once

#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility> // before Boost.Asio headers (Boost 1.74 with g++ 12)

namespace test_server {

/// A flood's texts, made on demand: the `n`th, counted from 0, or nothing once there are no more.
using FloodSource = std::function<std::optional<std::string>(std::uint64_t n)>;

/// A WebSocket server on 127.0.0.1, on a free port, that floods the first client to connect
/// (plain ws). From the opening handshake on it writes the source's texts as fast as the socket
/// takes them, one text frame each but many frames to a write, so that it outpaces any client;
/// a scripted server's one message a write does not. The texts of a write are made only when the
/// one before it is done, so a flood of any length holds one write's worth. Of what the client
/// sends it looks only for a close, which it answers once the write in flight is done, and then
/// ends the connection. It runs its own thread; every member is safe from any thread.
class FloodServer {
    class Impl;

public:
    /// Made by `start`.
    explicit FloodServer(std::unique_ptr<Impl> impl);
    /// `source` runs on the server's thread.
    [[nodiscard]] static tl::expected<std::unique_ptr<FloodServer>, std::string>
    start(FloodSource source);
    /// Closes the connection at once (no handshake) and joins the server's thread.
    ~FloodServer();
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    /// "ws://127.0.0.1:PORT/ws".
    [[nodiscard]] std::string url() const;
    /// Waits at most `bound` until the client's connection has ended, from either side.
    [[nodiscard]] bool wait_for_end(std::chrono::milliseconds bound);
    /// Whether the client sent a close (and so had its answer, unless the connection broke).
    [[nodiscard]] bool close_received() const;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace test_server
