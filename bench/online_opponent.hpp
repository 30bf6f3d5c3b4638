#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace test_server {
class TestClient;
} // namespace test_server

namespace bench {

/// The other player of an online match, played from outside the program through a WebSocket
/// client of its own against the test referee on 127.0.0.1. It signs in and queues before the
/// program does, so the referee gives it the first shot; it never fires, so the program waits.
/// Each step waits a few seconds at most for the server message it answers.
class OnlineOpponent {
public:
    /// Connects to the referee on `port`, signs in as "Rival" and queues.
    [[nodiscard]] static tl::expected<OnlineOpponent, std::string> queue_at(std::uint16_t port);
    OnlineOpponent(OnlineOpponent&&) noexcept;
    OnlineOpponent& operator=(OnlineOpponent&&) noexcept;
    /// Leaves with a normal close.
    ~OnlineOpponent();

    /// Once matched, declares itself ready.
    [[nodiscard]] tl::expected<void, std::string> ready_when_matched();
    /// Once placement starts, sends a random fleet.
    [[nodiscard]] tl::expected<void, std::string> place_fleet_when_asked();
    /// Once both fleets are in, whether the match is its to start.
    [[nodiscard]] tl::expected<bool, std::string> starts_the_match();

private:
    explicit OnlineOpponent(std::unique_ptr<test_server::TestClient> client);

    std::unique_ptr<test_server::TestClient> client_;
};

} // namespace bench
