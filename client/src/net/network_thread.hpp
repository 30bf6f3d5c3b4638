#pragma once

#include "net/connection.hpp"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace client::net {

class ThreadControl;

/// The network threads of the program's connections: one per accepted connection, each running
/// that connection on an io_context of its own until the connection ends. Threads that have
/// finished are joined when the next one starts; the rest are closed and joined when the
/// registry goes, so no thread outlives it.
class NetworkThreads {
public:
    NetworkThreads() = default;
    NetworkThreads(const NetworkThreads&) = delete;
    NetworkThreads& operator=(const NetworkThreads&) = delete;
    /// Closes every connection still running as a disconnect would, waiting about a second at
    /// most for a server that does not answer, and joins every thread.
    ~NetworkThreads();

    /// Starts a thread that connects to `ends.url` and joins the channel ends to the server.
    /// A failure to connect is logged on that thread, which then drops the ends.
    void start(ConnectionEnds ends);

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<ThreadControl> control;
    };

    std::mutex mutex_;
    std::vector<Running> running_;
};

/// The connector `NetworkPlugin` installs: it owns a `NetworkThreads`, so the threads end and
/// are joined with the world that holds it.
[[nodiscard]] NetworkConnector make_network_connector();

} // namespace client::net
