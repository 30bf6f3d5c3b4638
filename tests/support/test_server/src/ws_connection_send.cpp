// The sending half of a connection: the queue, its one write in flight, closing and the end.
// Apart from the reading half because each instantiates Beast's operations for both streams.
#include "ws_connection.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string_view>

namespace test_server::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

/// A server's close frame (unmasked) with status 1000, for a silent connection, whose stream
/// must not be asked to close because that would read the answer.
constexpr std::string_view NORMAL_CLOSE_FRAME{"\x88\x02\x03\xe8", 4};

} // namespace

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
