/*
 * Drives the receiving half of a server WebSocket connection, plain or TLS. `run` moves onto the
 * connection's strand, does the TLS handshake when there is one, reads the HTTP upgrade request
 * under a time bound, then accepts the WebSocket. After the accept it starts either a message read
 * loop or, for a silent connection, a raw byte scan, and flushes the send queue. Every handler is
 * bound to a `shared_from_this` pointer, so the connection lives while any operation is pending.
 * Any error ends it through `finish`.
 */
#include "ws_connection.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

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

// Index 1 must be the TLS stream and index 0 the plain one, matching the order of
// `std::variant<PlainStream, TlsStream>` in the constructor; a non-null context selects TLS.
template <typename Variant>
Variant make_stream(tcp::socket socket, ssl::context* tls) {
    if (tls != nullptr) {
        return Variant(std::in_place_index<1>, std::move(socket), *tls);
    }
    return Variant(std::in_place_index<0>, std::move(socket));
}

} // namespace

// `executor_` is declared before `stream_`, so it reads the socket's executor before the socket is
// moved into the stream.
WsConnection::WsConnection(tcp::socket socket, ssl::context* tls, ConnectionSettings settings,
                           std::shared_ptr<const ConnectionEvents> events)
    : executor_(socket.get_executor()),
      stream_(make_stream<std::variant<PlainStream, TlsStream>>(std::move(socket), tls)),
      settings_(settings), events_(std::move(events)) {}

beast::tcp_stream& WsConnection::tcp() {
    return std::visit([](auto& ws) -> beast::tcp_stream& { return beast::get_lowest_layer(ws); },
                      stream_);
}

// Dispatching onto the strand orders the start of the handshake with anything else posted to this
// connection.
void WsConnection::run() {
    asio::dispatch(executor_, [self = shared_from_this()] {
        // This one expiry covers both the TLS handshake and the request read; `on_read_request`
        // lifts it once the request has arrived.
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

// The request is read below the WebSocket layer, so `request_` still holds its target and Host
// header for the `Handshake` and can be handed to the accept.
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
    // The TCP expiry is turned off so it cannot cut an open connection; from here the suggested
    // WebSocket time-outs govern.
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
    // `open_` gates `do_write` and whether `finish` reports `closed`, so it is set before anything
    // is queued or can end the connection.
    open_ = true;
    Handshake handshake{std::string(request_.target()), std::string(request_[http::field::host])};
    // The handshake data has been copied out; `buffer_` is reused by the message read loop.
    request_ = {};
    buffer_.consume(buffer_.size());
    if (events_->opened) {
        id_ = events_->opened(shared_from_this(), std::move(handshake));
    }
    // The close goes behind any items that `send` queued before the accept, so those are written
    // first.
    if (settings_.close_after_handshake) {
        queue_.push_back(Outgoing{Outgoing::Kind::Close, {}});
    }
    // A silent connection never calls the stream's read, so pings and close frames are never
    // answered.
    if (settings_.silent) {
        do_scan();
    } else {
        do_read();
    }
    // Flushes items queued while `open_` was still false, including the close just queued.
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
        // In Beast, `closed` means the client's close frame arrived during the read; it is
        // reported once, then the connection ends.
        if (ec == websocket::error::closed) {
            report_close_received();
        }
        return finish();
    }
    // For example, a binary message with no `binary_received` handler is read and dropped.
    const bool text = std::visit([](auto& ws) { return ws.got_text(); }, stream_);
    std::string message = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (text && events_->text_received) {
        events_->text_received(*this, std::move(message));
    } else if (!text && events_->binary_received) {
        events_->binary_received(*this, std::move(message));
    }
    // Each completed read starts the next, so one read is in flight until an error ends the loop.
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
    // On TLS, `next_layer` is the SSL stream, so the scanner sees decrypted bytes. A chunk holds
    // at most 4096 bytes and may split frames. A true result from `feed` is reported as a received
    // close.
    if (scanner_.feed(std::string_view(scan_buffer_.data(), bytes))) {
        report_close_received();
    }
    // Scanning goes on after a close so that the end of the connection still surfaces as an error
    // and reaches `finish`.
    do_scan();
}

} // namespace test_server::detail
