#include "ws_connection.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <string_view>

namespace test_server::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

/// Bounds the TLS handshake and the upgrade request, as a real server would; the WebSocket's own
/// suggested time-outs take over after that.
constexpr std::chrono::seconds HANDSHAKE_BOUND{30};

/// A server's close frame (unmasked) with status 1000, for a silent connection, whose stream
/// must not be asked to close because that would read the answer.
constexpr std::string_view NORMAL_CLOSE_FRAME{"\x88\x02\x03\xe8", 4};

template <typename Variant>
Variant make_stream(tcp::socket socket, ssl::context* tls) {
    if (tls != nullptr) {
        return Variant(std::in_place_index<1>, std::move(socket), *tls);
    }
    return Variant(std::in_place_index<0>, std::move(socket));
}

} // namespace

WsConnection::WsConnection(tcp::socket socket, ssl::context* tls, ConnectionSettings settings,
                           std::shared_ptr<const ConnectionEvents> events)
    : executor_(socket.get_executor()),
      stream_(make_stream<std::variant<PlainStream, TlsStream>>(std::move(socket), tls)),
      settings_(settings), events_(std::move(events)) {}

beast::tcp_stream& WsConnection::tcp() {
    return std::visit([](auto& ws) -> beast::tcp_stream& { return beast::get_lowest_layer(ws); },
                      stream_);
}

void WsConnection::run() {
    asio::dispatch(executor_, [self = shared_from_this()] {
        self->tcp().expires_after(HANDSHAKE_BOUND);
        if (auto* ws = std::get_if<TlsStream>(&self->stream_)) {
            ws->next_layer().async_handshake(
                ssl::stream_base::server,
                beast::bind_front_handler(&WsConnection::on_tls_handshake, self));
        } else {
            self->do_read_request();
        }
    });
}

void WsConnection::on_tls_handshake(beast::error_code ec) {
    if (ec) {
        return finish();
    }
    do_read_request();
}

void WsConnection::do_read_request() {
    std::visit(
        [this](auto& ws) {
            http::async_read(
                ws.next_layer(), buffer_, request_,
                beast::bind_front_handler(&WsConnection::on_read_request, shared_from_this()));
        },
        stream_);
}

void WsConnection::on_read_request(beast::error_code ec, std::size_t /*bytes*/) {
    if (ec) {
        return finish();
    }
    tcp().expires_never();
    std::visit(
        [this](auto& ws) {
            ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
            // One frame per message, whatever its size: tests count frames.
            ws.auto_fragment(false);
            ws.async_accept(
                request_, beast::bind_front_handler(&WsConnection::on_accept, shared_from_this()));
        },
        stream_);
}

void WsConnection::on_accept(beast::error_code ec) {
    if (ec) {
        return finish();
    }
    open_ = true;
    Handshake handshake{std::string(request_.target()), std::string(request_[http::field::host])};
    request_ = {};
    buffer_.consume(buffer_.size());
    if (events_->opened) {
        id_ = events_->opened(shared_from_this(), std::move(handshake));
    }
    if (settings_.close_after_handshake) {
        queue_.push_back(Outgoing{Outgoing::Kind::Close, {}});
    }
    if (settings_.silent) {
        do_scan();
    } else {
        do_read();
    }
    do_write();
}

void WsConnection::do_read() {
    std::visit(
        [this](auto& ws) {
            ws.async_read(buffer_,
                          beast::bind_front_handler(&WsConnection::on_read, shared_from_this()));
        },
        stream_);
}

void WsConnection::on_read(beast::error_code ec, std::size_t /*bytes*/) {
    if (ec) {
        if (ec == websocket::error::closed) {
            report_close_received();
        }
        return finish();
    }
    const bool text = std::visit([](auto& ws) { return ws.got_text(); }, stream_);
    std::string message = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (text && events_->text_received) {
        events_->text_received(*this, std::move(message));
    } else if (!text && events_->binary_received) {
        events_->binary_received(*this, std::move(message));
    }
    do_read();
}

void WsConnection::do_scan() {
    std::visit(
        [this](auto& ws) {
            ws.next_layer().async_read_some(
                asio::buffer(scan_buffer_),
                beast::bind_front_handler(&WsConnection::on_scan, shared_from_this()));
        },
        stream_);
}

void WsConnection::on_scan(beast::error_code ec, std::size_t bytes) {
    if (ec) {
        return finish();
    }
    if (scanner_.feed(std::string_view(scan_buffer_.data(), bytes))) {
        report_close_received();
    }
    do_scan();
}

void WsConnection::send(std::vector<Outgoing> items) {
    asio::post(executor_, beast::bind_front_handler(&WsConnection::on_send, shared_from_this(),
                                                    std::move(items)));
}

void WsConnection::on_send(std::vector<Outgoing> items) {
    if (ended_) {
        return;
    }
    for (auto& item : items) {
        queue_.push_back(std::move(item));
    }
    do_write();
}

void WsConnection::do_write() {
    // One write in flight: the stream forbids two.
    if (write_in_flight_ || !open_) {
        return;
    }
    while (!queue_.empty() && !ended_) {
        writing_ = std::move(queue_.front());
        queue_.pop_front();
        switch (writing_.kind) {
        case Outgoing::Kind::Cork:
        case Outgoing::Kind::Uncork:
            set_cork(writing_.kind == Outgoing::Kind::Cork);
            continue;
        case Outgoing::Kind::Drop:
            finish();
            continue;
        case Outgoing::Kind::Text:
        case Outgoing::Kind::Binary:
            write_in_flight_ = true;
            std::visit(
                [this](auto& ws) {
                    ws.text(writing_.kind == Outgoing::Kind::Text);
                    ws.async_write(
                        asio::buffer(writing_.bytes),
                        beast::bind_front_handler(&WsConnection::on_write, shared_from_this()));
                },
                stream_);
            return;
        case Outgoing::Kind::Close:
            if (!settings_.silent) {
                write_in_flight_ = true;
                std::visit(
                    [this](auto& ws) {
                        ws.async_close(
                            websocket::close_code::normal,
                            beast::bind_front_handler(&WsConnection::on_close, shared_from_this()));
                    },
                    stream_);
                return;
            }
            writing_.bytes = NORMAL_CLOSE_FRAME;
            [[fallthrough]];
        case Outgoing::Kind::Raw:
            write_in_flight_ = true;
            std::visit(
                [this](auto& ws) {
                    asio::async_write(
                        ws.next_layer(), asio::buffer(writing_.bytes),
                        beast::bind_front_handler(&WsConnection::on_write, shared_from_this()));
                },
                stream_);
            return;
        }
    }
}

void WsConnection::on_write(beast::error_code ec, std::size_t /*bytes*/) {
    write_in_flight_ = false;
    if (ec) {
        return finish();
    }
    do_write();
}

void WsConnection::on_close(beast::error_code ec) {
    write_in_flight_ = false;
    // The close completes only once the client's close frame has come back.
    if (!ec) {
        report_close_received();
    }
    finish();
}

void WsConnection::set_cork(bool on) {
    const int value = on ? 1 : 0;
    auto& socket = tcp().socket();
    if (socket.is_open()) {
        // Best effort: without it a burst still goes out in order, only maybe in more segments.
        static_cast<void>(
            ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_CORK, &value, sizeof value));
    }
}

void WsConnection::report_close_received() {
    if (close_reported_) {
        return;
    }
    close_reported_ = true;
    if (events_->close_received) {
        events_->close_received(*this);
    }
}

void WsConnection::close_now() {
    finish();
}

void WsConnection::finish() {
    if (ended_) {
        return;
    }
    ended_ = true;
    queue_.clear();
    beast::error_code ec;
    auto& socket = tcp().socket();
    // The peer sees the end of the stream, never a WebSocket close.
    static_cast<void>(socket.shutdown(tcp::socket::shutdown_both, ec));
    tcp().close();
    if (open_ && events_->closed) {
        events_->closed(*this);
    }
}

} // namespace test_server::detail
