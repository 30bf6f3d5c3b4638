#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <test_server/test_client.hpp>

#include <deque>
#include <optional>

namespace test_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

/// Connecting and the opening handshake on 127.0.0.1 take milliseconds; this only stops a hang.
constexpr std::chrono::seconds CONNECT_BOUND{5};
/// How long the destructor waits for the server to answer its close.
constexpr std::chrono::seconds CLOSE_BOUND{1};

} // namespace

/// Every operation is asynchronous on a private io_context that the calling thread runs until
/// the operation completes or its bound runs out; so each call is bounded, and a read that
/// outlives one `receive_text` simply completes in a later one.
class TestClient::Impl {
public:
    Impl() : ws_(io_context_) {}

    tl::expected<void, std::string> connect(std::string_view host, std::uint16_t port,
                                            std::string_view target) {
        const auto deadline = std::chrono::steady_clock::now() + CONNECT_BOUND;
        tcp::resolver resolver(io_context_);
        beast::error_code ec;
        const auto endpoints = resolver.resolve(std::string(host), std::to_string(port), ec);
        if (ec) {
            return tl::unexpected("cannot resolve " + std::string(host) + ": " + ec.message());
        }
        std::optional<beast::error_code> connected;
        beast::get_lowest_layer(ws_).async_connect(
            endpoints, [&](beast::error_code result, const tcp::endpoint&) { connected = result; });
        if (auto done = run_until([&] { return connected.has_value(); }, deadline); !done) {
            return tl::unexpected("connect: " + done.error());
        }
        if (*connected) {
            return tl::unexpected("connect: " + connected->message());
        }
        static_cast<void>(
            beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ec));
        std::optional<beast::error_code> handshaken;
        ws_.async_handshake(std::string(host) + ":" + std::to_string(port), std::string(target),
                            [&](beast::error_code result) { handshaken = result; });
        if (auto done = run_until([&] { return handshaken.has_value(); }, deadline); !done) {
            return tl::unexpected("handshake: " + done.error());
        }
        if (*handshaken) {
            return tl::unexpected("handshake: " + handshaken->message());
        }
        return {};
    }

    tl::expected<void, std::string> send_text(std::string_view text) {
        if (failure_) {
            return tl::unexpected(*failure_);
        }
        std::optional<beast::error_code> written;
        ws_.text(true);
        ws_.async_write(asio::buffer(text.data(), text.size()),
                        [&](beast::error_code result, std::size_t) { written = result; });
        // A write to a live peer on 127.0.0.1 completes at once; the bound only stops a hang,
        // and an unfinished write leaves the stream unusable, so it counts as a failure.
        if (auto done = run_until([&] { return written.has_value(); },
                                  std::chrono::steady_clock::now() + CONNECT_BOUND);
            !done) {
            failure_ = "write: " + done.error();
            beast::get_lowest_layer(ws_).close();
            return tl::unexpected(*failure_);
        }
        if (*written) {
            failure_ = "write: " + written->message();
            return tl::unexpected(*failure_);
        }
        return {};
    }

    tl::expected<std::string, std::string> receive_text(std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (true) {
            if (!inbox_.empty()) {
                std::string text = std::move(inbox_.front());
                inbox_.pop_front();
                return text;
            }
            if (failure_) {
                return tl::unexpected(*failure_);
            }
            if (!read_in_flight_) {
                do_read();
            }
            if (auto done =
                    run_until([&] { return !inbox_.empty() || failure_.has_value(); }, deadline);
                !done) {
                return tl::unexpected("receive: " + done.error());
            }
        }
    }

    void close() {
        if (!failure_ && ws_.is_open()) {
            std::optional<beast::error_code> closed;
            ws_.async_close(websocket::close_code::normal,
                            [&](beast::error_code result) { closed = result; });
            static_cast<void>(run_until([&] { return closed.has_value(); },
                                        std::chrono::steady_clock::now() + CLOSE_BOUND));
        }
        beast::get_lowest_layer(ws_).close();
        // Let the aborted operations finish while what they write to still exists.
        io_context_.restart();
        io_context_.poll();
    }

private:
    void do_read() {
        read_in_flight_ = true;
        ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
            read_in_flight_ = false;
            if (ec) {
                failure_ = "read: " + ec.message();
                return;
            }
            // Binary messages are not what a test of the game expects; they are passed over.
            if (ws_.got_text()) {
                inbox_.push_back(beast::buffers_to_string(buffer_.data()));
            }
            buffer_.consume(buffer_.size());
        });
    }

    /// Runs the io_context until `done()` holds or `deadline` passes.
    template <typename Done>
    tl::expected<void, std::string> run_until(Done&& done,
                                              std::chrono::steady_clock::time_point deadline) {
        while (!done()) {
            io_context_.restart();
            if (io_context_.run_one_until(deadline) == 0 && !done()) {
                return tl::unexpected(std::string(std::chrono::steady_clock::now() >= deadline
                                                      ? "timed out"
                                                      : "nothing left to wait for"));
            }
        }
        return {};
    }

    asio::io_context io_context_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> inbox_;
    bool read_in_flight_ = false;
    std::optional<std::string> failure_;
};

TestClient::TestClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TestClient::~TestClient() {
    impl_->close();
}

tl::expected<std::unique_ptr<TestClient>, std::string>
TestClient::connect(std::string_view host, std::uint16_t port, std::string_view target) {
    auto impl = std::make_unique<Impl>();
    if (auto connected = impl->connect(host, port, target); !connected) {
        return tl::unexpected(connected.error());
    }
    return std::make_unique<TestClient>(std::move(impl));
}

tl::expected<void, std::string> TestClient::send_text(std::string_view text) {
    return impl_->send_text(text);
}

tl::expected<std::string, std::string> TestClient::receive_text(std::chrono::milliseconds bound) {
    return impl_->receive_text(bound);
}

} // namespace test_server
