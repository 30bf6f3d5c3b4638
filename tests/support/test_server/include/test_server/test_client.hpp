#pragma once

#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility> // before Boost.Asio headers (Boost 1.74 with g++ 12)

namespace test_server {

/// A small synchronous WebSocket client for tests that play a peer themselves (for example an
/// opponent with a hostile nickname against the referee). Plain ws only. Every call returns
/// within its bound (connecting: a few seconds); once the connection has failed, every later
/// call reports why.
class TestClient {
    class Impl;

public:
    /// Made by `connect`.
    explicit TestClient(std::unique_ptr<Impl> impl);
    [[nodiscard]] static tl::expected<std::unique_ptr<TestClient>, std::string>
    connect(std::string_view host, std::uint16_t port, std::string_view target = "/ws");
    [[nodiscard]] tl::expected<void, std::string> send_text(std::string_view text);
    /// The next text message, waiting at most `bound`. A message still on its way when the
    /// bound runs out is not lost: a later call returns it.
    [[nodiscard]] tl::expected<std::string, std::string>
    receive_text(std::chrono::milliseconds bound);
    /// Sends a normal close and waits a moment for the server's answer.
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace test_server
