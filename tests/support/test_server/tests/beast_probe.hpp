#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility> // before Boost.Asio headers (Boost 1.74 with g++ 12)

namespace test_server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

/// Every wait of these tests: long enough never to fail a working server, short enough to end a
/// hang quickly.
inline constexpr std::chrono::milliseconds BOUND{3000};

/// Runs `io_context` until `done()` holds; false when `bound` ran out first.
template <typename Done>
bool run_until(asio::io_context& io_context, Done&& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        io_context.restart();
        if (io_context.run_one_until(deadline) == 0 && !done()) {
            return false;
        }
    }
    return true;
}

/// One message read by the probe, or why the read failed.
struct Read {
    beast::error_code error;
    std::string payload;
    bool text = false;
    bool timed_out = false;
};

/// A plain Beast WebSocket client that sees what the scripted server does at the frame level:
/// frame types, close codes, read errors. Every call is bounded.
class BeastProbe {
public:
    explicit BeastProbe(std::size_t read_limit = 0) : ws_(io_context_) {
        if (read_limit != 0) {
            ws_.read_message_max(read_limit);
        }
    }

    /// Connects to 127.0.0.1:`port`, sending `host` as the Host header.
    beast::error_code connect(std::uint16_t port, const std::string& host = "127.0.0.1",
                              const std::string& target = "/ws") {
        std::optional<beast::error_code> result;
        beast::get_lowest_layer(ws_).async_connect(
            asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
            [&](beast::error_code ec) { result = ec; });
        if (!run_until(
                io_context_, [&] { return result.has_value(); }, BOUND) ||
            *result) {
            return result.value_or(beast::error::timeout);
        }
        result.reset();
        ws_.async_handshake(host, target, [&](beast::error_code ec) { result = ec; });
        if (!run_until(
                io_context_, [&] { return result.has_value(); }, BOUND)) {
            return beast::error::timeout;
        }
        return *result;
    }

    Read read(std::chrono::milliseconds bound = BOUND) {
        std::optional<Read> result;
        ws_.async_read(buffer_, [&](beast::error_code ec, std::size_t) {
            result = Read{ec, beast::buffers_to_string(buffer_.data()), ws_.got_text(), false};
            buffer_.consume(buffer_.size());
        });
        if (!run_until(
                io_context_, [&] { return result.has_value(); }, bound)) {
            abandon();
            return Read{{}, {}, false, true};
        }
        return *result;
    }

    beast::error_code write(const std::string& text) {
        std::optional<beast::error_code> result;
        ws_.text(true);
        ws_.async_write(asio::buffer(text),
                        [&](beast::error_code ec, std::size_t) { result = ec; });
        if (!run_until(
                io_context_, [&] { return result.has_value(); }, BOUND)) {
            abandon();
            return beast::error::timeout;
        }
        return *result;
    }

    /// A normal close; times out when the server never answers, and then leaves the socket
    /// open (as a client still waiting would) until `abandon`.
    beast::error_code close(std::chrono::milliseconds bound = BOUND) {
        close_result_.reset();
        ws_.async_close(websocket::close_code::normal,
                        [this](beast::error_code ec) { close_result_ = ec; });
        if (!run_until(
                io_context_, [&] { return close_result_.has_value(); }, bound)) {
            return beast::error::timeout;
        }
        return *close_result_;
    }

    /// Closes the socket and lets the aborted operation finish while its buffers exist.
    void abandon() {
        beast::get_lowest_layer(ws_).close();
        io_context_.restart();
        io_context_.poll();
    }

    ~BeastProbe() { abandon(); }
    BeastProbe(const BeastProbe&) = delete;
    BeastProbe& operator=(const BeastProbe&) = delete;

private:
    asio::io_context io_context_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::optional<beast::error_code> close_result_;
};

} // namespace test_server::testing
