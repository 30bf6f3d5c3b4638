#pragma once

#include <test_server/tls_identity.hpp>
#include <tl/expected.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility> // before Boost.Asio headers (Boost 1.74 with g++ 12)
#include <vector>

namespace test_server {

/// How a scripted server behaves on its own, before the test says anything.
struct ScriptedOptions {
    /// wss when set, ws otherwise.
    std::optional<TlsIdentity> tls;
    /// Sends a normal close right after each opening handshake.
    bool close_after_handshake = false;
    /// Never reads after the handshake, so it never answers the client's close (a silent peer).
    /// It still notices a close frame going past and the end of the connection.
    bool silent = false;
    /// Sends every text message it receives straight back (the round-trip peer of benchmarks).
    bool echo = false;
};

/// A WebSocket server on 127.0.0.1, on a free port, whose every move the test scripts. It runs
/// its own thread; every member is safe to call from any thread. Connections are numbered from
/// 0 in the order in which their opening handshake completed.
///
/// What the server sends on one connection goes out in the order of the calls, one after the
/// other: a `close` or `drop` acts once everything asked for before it has been written. A call
/// for a connection number that has not (yet) completed its handshake does nothing; a connection
/// that has ended ignores what it is asked to send.
class ScriptedServer {
    class Impl;

public:
    /// Made by `start`.
    explicit ScriptedServer(std::unique_ptr<Impl> impl);
    [[nodiscard]] static tl::expected<std::unique_ptr<ScriptedServer>, std::string>
    start(ScriptedOptions options = {});
    /// Closes every connection at once (no handshake) and joins the server's thread.
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    [[nodiscard]] std::uint16_t port() const;
    /// "ws://HOST:PORT/ws" ("wss" with TLS); `host` and `target` as given.
    [[nodiscard]] std::string url(std::string_view host = "127.0.0.1",
                                  std::string_view target = "/ws") const;

    /// Waits at most `bound` until `count` connections have completed their handshake.
    [[nodiscard]] bool wait_for_connections(std::size_t count, std::chrono::milliseconds bound);
    [[nodiscard]] std::size_t connection_count() const;
    /// The request target (path and query) and the Host header of connection `id`'s handshake;
    /// empty for an unknown connection.
    [[nodiscard]] std::string request_target(std::size_t id) const;
    [[nodiscard]] std::string host_header(std::size_t id) const;

    // What the server sends on connection `id`, in the order of the calls. The texts of one
    // `send_texts` go out back to back, one text frame each, as one burst.
    void send_texts(std::size_t id, std::vector<std::string> texts);
    /// One text frame; its bytes go out unchecked, so a test can send text that is not UTF-8.
    void send_text(std::size_t id, std::string text);
    void send_binary(std::size_t id, std::string bytes);
    /// Bytes written straight to the stream after the handshake, outside any frame.
    void send_raw(std::size_t id, std::string bytes);
    /// A normal WebSocket close from the server's side.
    void close(std::size_t id);
    /// Shuts the TCP connection down without a WebSocket close.
    void drop(std::size_t id);

    /// The text messages the client sent on connection `id`, in the order received.
    [[nodiscard]] std::vector<std::string> received(std::size_t id) const;
    /// Waits at most `bound` until connection `id` has received `count` text messages.
    [[nodiscard]] bool wait_for_received(std::size_t id, std::size_t count,
                                         std::chrono::milliseconds bound);
    /// Whether the client sent a WebSocket close on connection `id` (to begin the closing
    /// handshake or to answer the server's close).
    [[nodiscard]] bool close_received(std::size_t id) const;
    /// Waits at most `bound` until connection `id`'s socket has closed (from either side).
    [[nodiscard]] bool wait_for_closed(std::size_t id, std::chrono::milliseconds bound);

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace test_server
