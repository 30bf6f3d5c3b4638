#pragma once

#include "net/connection.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace client::net {

class ThreadControl;

/// How long a connection may take to open. The default is the program's; tests shorten it.
struct ConnectionLimits {
    /// Resolving, connecting, the TLS handshake and the WebSocket handshake together, from the
    /// request to connect.
    std::chrono::milliseconds attempt = std::chrono::seconds(10);
};

/// The network threads of the program's connections: one per accepted connection, each running
/// that connection on an io_context of its own until the connection ends. Threads that have
/// finished are joined when the next one starts; the rest are closed and joined when the
/// registry goes, so no thread outlives it. (A name lookup runs on a thread of its own that
/// nobody waits for: see NameLookup.)
class NetworkThreads {
public:
    explicit NetworkThreads(ConnectionLimits limits = {}) : limits_(limits) {}
    NetworkThreads(const NetworkThreads&) = delete;
    NetworkThreads& operator=(const NetworkThreads&) = delete;
    /// Closes every connection still running as a disconnect would; a connection still closing
    /// after `EXIT_WAIT` is dropped where it stands. Then joins every thread: the program's
    /// exit waits for no server.
    ~NetworkThreads();

    /// How long the registry's end waits for connections to close normally.
    static constexpr auto EXIT_WAIT = std::chrono::milliseconds(500);

    /// Starts a thread that connects to `ends.url` and joins the channel ends to the server.
    /// A failure to connect is logged on that thread, which then drops the ends.
    void start(ConnectionEnds ends);

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<ThreadControl> control;
    };

    ConnectionLimits limits_;
    std::mutex mutex_;
    std::vector<Running> running_;
};

/// The connector `NetworkPlugin` installs: it owns a `NetworkThreads`, so the threads end and
/// are joined with the world that holds it.
[[nodiscard]] NetworkConnector make_network_connector(ConnectionLimits limits = {});

} // namespace client::net
