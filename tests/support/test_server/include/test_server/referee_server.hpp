#pragma once

#include <test_server/tls_identity.hpp>
#include <tl/expected.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility> // before Boost.Asio headers (Boost 1.74 with g++ 12)

namespace test_server {

/// How the referee listens.
struct RefereeOptions {
    std::optional<TlsIdentity> tls;
    /// An IP literal or a name that resolves to one.
    std::string host = "127.0.0.1";
    std::uint16_t port = 0; ///< 0: a free port
    /// Called with one line per message in and out (control and non-ASCII bytes escaped), from
    /// the server's thread; empty: quiet.
    std::function<void(std::string_view line)> log;
};

/// A game server that plays the protocol as a real one would (matchmaking, readiness,
/// placement, turns, shots, game over), one seat per connection.
class RefereeServer {
    class Impl;

public:
    /// Made by `start`.
    explicit RefereeServer(std::unique_ptr<Impl> impl);
    [[nodiscard]] static tl::expected<std::unique_ptr<RefereeServer>, std::string>
    start(RefereeOptions options = {});
    /// Closes every connection at once and joins the server's thread.
    ~RefereeServer();
    RefereeServer(const RefereeServer&) = delete;
    RefereeServer& operator=(const RefereeServer&) = delete;

    [[nodiscard]] std::uint16_t port() const;
    /// "ws://HOST:PORT/ws" ("wss" with TLS), HOST as the options give it (an IPv6 literal in
    /// brackets).
    [[nodiscard]] std::string url(std::string_view target = "/ws") const;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace test_server

// The executable `vantorel_test_server` runs a RefereeServer until it is stopped (SIGINT/SIGTERM):
// `vantorel_test_server [--host H] [--port N] [--tls-cert FILE --tls-key FILE]`. Once listening it
// prints exactly one line on standard output, the URL to give the game in SERVER_URL, e.g.
// "ws://127.0.0.1:40123/ws", and flushes it; anything else it says goes to standard error.
