#pragma once

// One WebSocket connection on the network thread, for ws and for wss. Only session.cpp and
// session_tls.cpp include this: each instantiates one kind, a long compile of its own.

#include "net/session.hpp"

#include <engine/log/logger.hpp>
#include <shared/protocol/parse.hpp>
#include <shared/protocol/serialize.hpp>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace client::net::session_detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using shared::protocol::ClientMessage;
using shared::protocol::ServerMessage;

// How long a closing client waits for the server to answer its close before it drops the
// socket: a silent server must not keep the thread, or the program's exit, waiting.
inline constexpr auto CLOSE_ANSWER_BOUND = std::chrono::seconds(1);

// A read buffer grown past this by one large message is given back once the message is
// handled, so that one burst does not pin its memory for the rest of the connection.
inline constexpr std::size_t RETAINED_READ_BUFFER = 64 * 1024;

using Strand = asio::strand<asio::io_context::executor_type>;

// OpenSSL's verdict on the certificate says more than the handshake's "certificate verify
// failed": which check refused it.
inline std::string describe_tls_failure(SSL* ssl, const beast::error_code& ec) {
    const long verdict = SSL_get_verify_result(ssl);
    if (verdict == X509_V_OK) {
        return ec.message();
    }
    return fmt::format("{} ({})", ec.message(), X509_verify_cert_error_string(verdict));
}

/// One WebSocket connection on the network thread: the handler chain from resolving to the
/// opening handshake, then one read loop and one write in flight with a queue in front.
/// `Tls` picks wss over ws.
template <bool Tls>
class Session : public std::enable_shared_from_this<Session<Tls>> {
    using Stream = std::conditional_t<Tls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                      websocket::stream<beast::tcp_stream>>;

public:
    Session(asio::io_context& ioc, ssl::context* tls, ServerUrl url, ConnectionEnds ends)
        : strand_(asio::make_strand(ioc)), resolver_(strand_), ws_(make_stream(strand_, tls)),
          close_timer_(strand_), url_(std::move(url)), url_text_(std::move(ends.url)),
          incoming_(std::move(ends.incoming)), outgoing_(std::move(ends.outgoing)) {}

    /// Starts the connection attempt; call once, on the strand or before the io_context runs.
    void run() {
        outgoing_->set_waker(on_strand(&Session::on_outgoing));
        // Messages queued before the waker was set have woken nobody.
        on_outgoing();
        if (phase_ != Phase::Connecting) {
            return;
        }
        beast::error_code ec;
        const auto address = asio::ip::make_address(url_.host, ec);
        if (!ec) {
            // A literal needs no resolver, and so no resolver thread either.
            const std::array endpoints{tcp::endpoint(address, url_.port)};
            beast::get_lowest_layer(ws_).async_connect(
                endpoints, beast::bind_front_handler(&Session::on_connect, self()));
            return;
        }
        resolver_.async_resolve(url_.host, std::to_string(url_.port),
                                beast::bind_front_handler(&Session::on_resolve, self()));
    }

    /// A function that runs `handler` on this session's strand, from any thread, for as long
    /// as the session lives.
    std::function<void()> on_strand(void (Session::*handler)()) {
        return [weak = this->weak_from_this(), strand = strand_, handler] {
            asio::post(strand, [weak, handler] {
                if (const auto session = weak.lock()) {
                    ((*session).*handler)();
                }
            });
        };
    }

    /// Ends the connection as the main loop asked: an attempt under way is abandoned without
    /// a word; an open connection is closed normally, waiting a bounded time for the answer.
    void disconnect() {
        switch (phase_) {
        case Phase::Connecting:
            end();
            break;
        case Phase::Open:
            phase_ = Phase::Closing;
            drop_queued();
            close_timer_.expires_after(CLOSE_ANSWER_BOUND);
            close_timer_.async_wait(beast::bind_front_handler(&Session::on_close_timeout, self()));
            if (!writing_) {
                do_close();
            } // else on_write closes once the write in flight is done
            break;
        case Phase::Closing:
        case Phase::Ended:
            break;
        }
    }

private:
    enum class Phase : std::uint8_t {
        Connecting, ///< resolving, connecting, TLS and WebSocket handshakes
        Open,       ///< the handshake succeeded; reading and writing
        Closing,    ///< our close is under way
        Ended,      ///< nothing more happens; the channel ends are gone
    };

    static Stream make_stream(const Strand& strand, ssl::context* tls) {
        if constexpr (Tls) {
            return Stream(strand, *tls);
        } else {
            (void)tls;
            return Stream(strand);
        }
    }

    std::shared_ptr<Session> self() { return this->shared_from_this(); }

    std::string endpoint_text() const {
        return url_.host_kind == HostKind::Ipv6 ? fmt::format("[{}]:{}", url_.host, url_.port)
                                                : fmt::format("{}:{}", url_.host, url_.port);
    }

    void on_resolve(beast::error_code ec, const tcp::resolver::results_type& results) {
        if (phase_ == Phase::Ended) {
            return;
        }
        if (ec) {
            fail(fmt::format("resolving {}: {}", url_.host, ec.message()));
            return;
        }
        beast::get_lowest_layer(ws_).async_connect(
            results, beast::bind_front_handler(&Session::on_connect, self()));
    }

    void on_connect(beast::error_code ec, const tcp::endpoint& /*endpoint*/) {
        if (phase_ == Phase::Ended) {
            return;
        }
        if (ec) {
            fail(fmt::format("connecting to {}: {}", endpoint_text(), ec.message()));
            return;
        }
        if constexpr (Tls) {
            if (const auto refused = prepare_peer_check()) {
                fail(*refused);
                return;
            }
            ws_.next_layer().async_handshake(
                ssl::stream_base::client,
                beast::bind_front_handler(&Session::on_ssl_handshake, self()));
        } else {
            do_handshake();
        }
    }

    // SNI and the host-name or IP check, set on this connection before its TLS handshake; the
    // context already demands a certificate that chains to a trusted root.
    std::optional<std::string> prepare_peer_check() {
        SSL* ssl = ws_.next_layer().native_handle();
        // Only the subjectAltName proves a name: OpenSSL otherwise falls back to a subject CN
        // that merely reads like the host (browsers stopped accepting that in 2017), and lets
        // "f*.example.com" stand for "foo.example.com".
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT |
                                   X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (url_.host_kind == HostKind::Name) {
            if (SSL_set_tlsext_host_name(ssl, url_.host.c_str()) != 1 ||
                SSL_set1_host(ssl, url_.host.c_str()) != 1) {
                return fmt::format("TLS set-up for {}: {}", url_.host, openssl_error());
            }
        } else if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), url_.host.c_str()) != 1) {
            return fmt::format("TLS set-up for {}: {}", url_.host, openssl_error());
        }
        return std::nullopt;
    }

    static std::string openssl_error() {
        return beast::error_code(static_cast<int>(::ERR_get_error()),
                                 asio::error::get_ssl_category())
            .message();
    }

    void on_ssl_handshake(beast::error_code ec) {
        if (phase_ == Phase::Ended) {
            return;
        }
        if (ec) {
            if constexpr (Tls) {
                fail(fmt::format("TLS handshake with {}: {}", url_.host,
                                 describe_tls_failure(ws_.next_layer().native_handle(), ec)));
            }
            return;
        }
        do_handshake();
    }

    void do_handshake() {
        ws_.async_handshake(url_.host_header, url_.target,
                            beast::bind_front_handler(&Session::on_handshake, self()));
    }

    void on_handshake(beast::error_code ec) {
        if (phase_ == Phase::Ended) {
            return;
        }
        if (ec) {
            fail(fmt::format("WebSocket handshake with {}: {}", url_.host_header, ec.message()));
            return;
        }
        phase_ = Phase::Open;
        ws_.text(true);
        // Each message goes out as one frame, however long.
        ws_.auto_fragment(false);
        logger()->info("Conectado al servidor: {}", url_text_);
        do_read();
        // What the main loop queued while the connection was being made goes first, in order.
        on_outgoing();
    }

    void do_read() {
        ws_.async_read(buffer_, beast::bind_front_handler(&Session::on_read, self()));
    }

    void on_read(beast::error_code ec, std::size_t /*bytes*/) {
        if (phase_ == Phase::Ended) {
            return;
        }
        if (ec) {
            // A close from the server, the end of the stream, or a limit of the WebSocket's
            // own (message size, text that is not UTF-8): the connection ends as a whole.
            end();
            return;
        }
        if (ws_.got_text()) {
            forward(
                std::string_view(static_cast<const char*>(buffer_.data().data()), buffer_.size()));
        } // binary messages mean nothing to this client
        buffer_.consume(buffer_.size());
        if (buffer_.capacity() > RETAINED_READ_BUFFER) {
            buffer_.shrink_to_fit();
        }
        do_read();
    }

    void forward(std::string_view text) {
        auto message = shared::protocol::parse_server_message(text);
        if (!message) {
            return; // what is not a server message is dropped without a word
        }
        if (incoming_ && !incoming_->send(std::move(*message))) {
            disconnect(); // the main loop has let go of this connection
        }
    }

    // The outgoing channel woke us: queue what waits; its sender gone means disconnect.
    void on_outgoing() {
        if (!outgoing_ || phase_ == Phase::Closing || phase_ == Phase::Ended) {
            return;
        }
        auto batch = outgoing_->take_all();
        if (batch.disconnected) {
            disconnect();
            return;
        }
        for (const ClientMessage& message : batch.values) {
            queue_.push_back(shared::protocol::serialize_client_message(message));
        }
        if (phase_ == Phase::Open) {
            do_write();
        }
    }

    void do_write() {
        if (writing_ || queue_.empty()) {
            return;
        }
        // One write in flight: the stream allows no second one.
        writing_ = true;
        ws_.async_write(asio::buffer(queue_.front()),
                        beast::bind_front_handler(&Session::on_write, self()));
    }

    void on_write(beast::error_code ec, std::size_t /*bytes*/) {
        writing_ = false;
        if (!queue_.empty()) {
            queue_.pop_front();
        }
        if (phase_ == Phase::Ended) {
            return;
        }
        if (ec) {
            // The connection is broken: end it as a whole rather than leave a reader alone.
            end();
            return;
        }
        if (phase_ == Phase::Closing) {
            do_close();
            return;
        }
        do_write();
    }

    void do_close() {
        ws_.async_close(websocket::close_code::normal,
                        beast::bind_front_handler(&Session::on_close, self()));
    }

    void on_close(beast::error_code /*ec*/) {
        // Answered, refused or cut: in every case the connection is over.
        end();
    }

    void on_close_timeout(beast::error_code ec) {
        if (ec == asio::error::operation_aborted) {
            return;
        }
        end(); // the server never answered the close
    }

    void fail(const std::string& description) {
        logger()->error("Error conectando: {}", description);
        end();
    }

    // Messages not yet written go; the one in flight stays until its write completes, since
    // the stream still reads from it.
    void drop_queued() {
        queue_.erase(writing_ ? std::next(queue_.begin()) : queue_.begin(), queue_.end());
    }

    void end() {
        if (phase_ == Phase::Ended) {
            return;
        }
        const bool was_open = phase_ != Phase::Connecting;
        phase_ = Phase::Ended;
        resolver_.cancel();
        close_timer_.cancel();
        // Whatever is still pending on the socket completes now, with an error.
        beast::get_lowest_layer(ws_).close();
        drop_queued();
        if (was_open) {
            logger()->info("Desconectado del servidor");
        }
        // From here on the main loop's sends fail with a log line rather than vanish, and
        // once it has taken what came before, it sees that nothing more will come.
        outgoing_.reset();
        incoming_.reset();
    }

    static std::shared_ptr<spdlog::logger> logger() { return engine::log::logger("client::net"); }

    Strand strand_;
    tcp::resolver resolver_;
    Stream ws_;
    asio::steady_timer close_timer_;
    beast::flat_buffer buffer_;
    ServerUrl url_;
    std::string url_text_;
    std::optional<Sender<ServerMessage>> incoming_;
    std::optional<Receiver<ClientMessage>> outgoing_;
    std::deque<std::string> queue_;
    Phase phase_ = Phase::Connecting;
    bool writing_ = false;
};

template <bool Tls>
std::function<void()> start(asio::io_context& ioc, ssl::context* tls, ServerUrl url,
                            ConnectionEnds ends) {
    auto session = std::make_shared<Session<Tls>>(ioc, tls, std::move(url), std::move(ends));
    session->run();
    return session->on_strand(&Session<Tls>::disconnect);
}

/// The wss connection, instantiated apart from the plain one.
std::function<void()> start_tls(asio::io_context& ioc, ssl::context* tls, ServerUrl url,
                                ConnectionEnds ends);

} // namespace client::net::session_detail
