#include "frame_scanner.hpp"
#include "ws_server.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <test_server/flood_server.hpp>

#include <array>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

namespace test_server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

/// What one write carries at least, unless the source runs out: hundreds of small messages, so
/// that a system call and a wake-up of the client serve them all.
constexpr std::size_t WRITE_BYTES = 64 * 1024;

/// The answer to the client's close: status 1000, unmasked as a server's frames are.
constexpr std::string_view NORMAL_CLOSE_FRAME{"\x88\x02\x03\xe8", 4};

/// Appends `text` as one final, unmasked text frame.
void append_text_frame(std::string& out, std::string_view text) {
    out.push_back('\x81');
    const std::uint64_t length = text.size();
    int length_bytes = 0;
    if (length < 126) {
        out.push_back(static_cast<char>(length));
    } else if (length <= 0xFFFF) {
        out.push_back(static_cast<char>(126));
        length_bytes = 2;
    } else {
        out.push_back(static_cast<char>(127));
        length_bytes = 8;
    }
    for (int i = length_bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((length >> (8 * i)) & 0xFFU));
    }
    out.append(text);
}

} // namespace

/// Everything runs on the one thread of the io_context, so the handlers share the connection's
/// state without a strand; only what the test reads is under the lock.
///
/// Once the opening handshake is done, the WebSocket stream is never used again: its frames are
/// written straight onto the socket and what the client sends is only scanned, so that the
/// stream never writes on its own (an answer to a close) in the middle of a frame of the flood.
class FloodServer::Impl {
public:
    explicit Impl(FloodSource source)
        : source_(std::move(source)), work_(asio::make_work_guard(io_context_)),
          acceptor_(io_context_) {}

    ~Impl() {
        asio::post(io_context_, [this] {
            beast::error_code ec;
            static_cast<void>(acceptor_.close(ec));
            end();
            io_context_.stop();
        });
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    tl::expected<void, std::string> listen() {
        auto port =
            detail::open_listener(acceptor_, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
        if (!port) {
            return tl::unexpected(port.error());
        }
        port_ = *port;
        do_accept();
        thread_ = std::thread([this] { io_context_.run(); });
        return {};
    }

    [[nodiscard]] std::string url() const {
        return "ws://127.0.0.1:" + std::to_string(port_) + "/ws";
    }

    bool wait_for_end(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [this] { return ended_; });
    }

    [[nodiscard]] bool close_received() const {
        const std::lock_guard lock(mutex_);
        return close_received_;
    }

private:
    void do_accept() { acceptor_.async_accept(beast::bind_front_handler(&Impl::on_accept, this)); }

    void on_accept(beast::error_code ec, tcp::socket socket) {
        if (ec) {
            return; // the server is closing, or nobody came: there is no one to flood
        }
        // One client: nobody else is let in.
        static_cast<void>(acceptor_.close(ec));
        ws_.emplace(std::move(socket));
        ws_->async_accept(beast::bind_front_handler(&Impl::on_handshake, this));
    }

    void on_handshake(beast::error_code ec) {
        if (ec) {
            return end();
        }
        do_scan();
        do_flood();
    }

    void do_scan() {
        ws_->next_layer().async_read_some(asio::buffer(scan_buffer_),
                                          beast::bind_front_handler(&Impl::on_scan, this));
    }

    void on_scan(beast::error_code ec, std::size_t bytes) {
        if (ec) {
            return end();
        }
        if (scanner_.feed(std::string_view(scan_buffer_.data(), bytes))) {
            {
                const std::lock_guard lock(mutex_);
                close_received_ = true;
            }
            // A write in flight goes first, whole: its handler answers.
            if (!writing_) {
                answer_close();
            }
        }
        do_scan();
    }

    void do_flood() {
        batch_.clear();
        while (!source_done_ && batch_.size() < WRITE_BYTES) {
            std::optional<std::string> text = source_(made_++);
            if (!text) {
                source_done_ = true;
                break;
            }
            append_text_frame(batch_, *text);
        }
        if (batch_.empty()) {
            return; // the flood is over; the client ends the connection when it will
        }
        writing_ = true;
        asio::async_write(ws_->next_layer(), asio::buffer(batch_),
                          beast::bind_front_handler(&Impl::on_flood_written, this));
    }

    void on_flood_written(beast::error_code ec, std::size_t /*bytes*/) {
        writing_ = false;
        if (ec || ended_) {
            return end();
        }
        if (close_received()) {
            return answer_close();
        }
        do_flood();
    }

    void answer_close() {
        writing_ = true;
        asio::async_write(ws_->next_layer(), asio::buffer(NORMAL_CLOSE_FRAME),
                          beast::bind_front_handler(&Impl::on_close_answered, this));
    }

    void on_close_answered(beast::error_code /*ec*/, std::size_t /*bytes*/) {
        writing_ = false;
        end();
    }

    /// Ends the connection once: the client sees the end of the stream.
    void end() {
        {
            const std::lock_guard lock(mutex_);
            if (ended_ || !ws_) {
                return;
            }
            ended_ = true;
        }
        changed_.notify_all();
        beast::error_code ec;
        auto& socket = ws_->next_layer().socket();
        static_cast<void>(socket.shutdown(tcp::socket::shutdown_both, ec));
        static_cast<void>(socket.close(ec));
    }

    FloodSource source_;
    asio::io_context io_context_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    std::optional<websocket::stream<beast::tcp_stream>> ws_;

    std::array<char, 4096> scan_buffer_{};
    detail::FrameScanner scanner_;
    /// The frames of the write in flight.
    std::string batch_;
    std::uint64_t made_ = 0;
    bool source_done_ = false;
    bool writing_ = false;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    bool close_received_ = false;

    std::thread thread_;
};

FloodServer::FloodServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FloodServer::~FloodServer() = default;

tl::expected<std::unique_ptr<FloodServer>, std::string> FloodServer::start(FloodSource source) {
    auto impl = std::make_unique<Impl>(std::move(source));
    if (auto listening = impl->listen(); !listening) {
        return tl::unexpected(listening.error());
    }
    return std::make_unique<FloodServer>(std::move(impl));
}

std::string FloodServer::url() const {
    return impl_->url();
}

bool FloodServer::wait_for_end(std::chrono::milliseconds bound) {
    return impl_->wait_for_end(bound);
}

bool FloodServer::close_received() const {
    return impl_->close_received();
}

} // namespace test_server
