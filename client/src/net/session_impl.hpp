#pragma once

// One WebSocket connection on the network thread, for ws and for wss. Only session.cpp and
// session_tls.cpp include this: each instantiates one kind, a long compile of its own.

#include "net/name_lookup.hpp"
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
#include <openssl/x509v3.h>

#include <algorithm>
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
// socket: a silent server must not keep the thread waiting.
inline constexpr auto CLOSE_ANSWER_BOUND = std::chrono::seconds(1);

// The largest server message read; the protocol's largest is far below it, and one above it
// ends the connection, so neither a message nor the read buffer can take the program's memory.
inline constexpr std::size_t MESSAGE_SIZE_LIMIT = 64 * 1024;

// Reading stops while this many messages wait for the main loop, and goes on once it has taken
// some: the socket's own buffers then slow a server that floods, and memory stays bounded.
inline constexpr std::size_t READ_PAUSE_AT = 1024;

using Strand = asio::strand<asio::io_context::executor_type>;

// Beast's own time limits end a step with `timeout`, whose text speaks of a socket.
inline std::string describe_failure(const beast::error_code& ec) {
    return ec == beast::error::timeout ? std::string("timed out") : ec.message();
}

// OpenSSL's verdict on the certificate says more than the handshake's "certificate verify
// failed": which check refused it.
inline std::string describe_tls_failure(SSL* ssl, const beast::error_code& ec) {
    const long verdict = SSL_get_verify_result(ssl);
    if (verdict == X509_V_OK) {
        return describe_failure(ec);
    }
    return fmt::format("{} ({})", ec.message(), X509_verify_cert_error_string(verdict));
}

/// One WebSocket connection on the network thread: the handler chain from resolving to the
/// opening handshake within one deadline, then one read loop that pauses while the main loop is
/// behind, and one write in flight with a queue in front. `Tls` picks wss over ws.
template <bool Tls>
class Session : public std::enable_shared_from_this<Session<Tls>> {
    using Stream = std::conditional_t<Tls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                      websocket::stream<beast::tcp_stream>>;

public:
    Session(asio::io_context& ioc, ssl::context* tls, ServerUrl url, ConnectionEnds ends,
            std::chrono::steady_clock::time_point deadline)
        : strand_(asio::make_strand(ioc)), ws_(make_stream(strand_, tls)), lookup_timer_(strand_),
          pause_timer_(strand_), url_(std::move(url)), url_text_(std::move(ends.url)),
          deadline_(deadline), incoming_(std::move(ends.incoming)),
          outgoing_(std::move(ends.outgoing)) {
        ws_.read_message_max(MESSAGE_SIZE_LIMIT);
    }

    /// Starts the connection attempt; call once, on the strand or before the io_context runs.
    void run() {
        outgoing_->set_waker(on_strand(&Session::on_outgoing));
        incoming_->set_waker(on_strand(&Session::on_taken));
        // Messages queued before the waker was set have woken nobody.
        on_outgoing();
        if (phase_ != Phase::Connecting) {
            return;
        }
        // Beast's limit on the stream covers the TCP connect and the TLS handshake.
        beast::get_lowest_layer(ws_).expires_at(deadline_);
        beast::error_code ec;
        const auto address = asio::ip::make_address(url_.host, ec);
        if (!ec) {
            // A literal needs no lookup, and so no lookup thread either.
            connect(std::array{tcp::endpoint(address, url_.port)});
            return;
        }
        // Nothing of Beast's bounds a name lookup: the attempt's deadline does.
        lookup_timer_.expires_at(deadline_);
        lookup_timer_.async_wait(beast::bind_front_handler(&Session::on_lookup_deadline, self()));
        lookup_ = start_name_lookup(url_.host, url_.port, on_strand(&Session::on_resolve));
    }

    /// A function that runs `handler` on this session's strand, from any thread, for as long
    /// as the session lives.
    template <class... Args>
    std::function<void(Args...)> on_strand(void (Session::*handler)(Args...)) {
        return [weak = this->weak_from_this(), strand = strand_, handler](Args... args) {
            asio::post(strand, [weak, handler, ... args = std::move(args)]() mutable {
                if (const auto session = weak.lock()) {
                    ((*session).*handler)(std::move(args)...);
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

    void on_resolve(LookupResult result) {
        if (phase_ != Phase::Connecting || !lookup_.pending()) {
            return; // the deadline came first
        }
        lookup_.abandon();
        lookup_timer_.cancel();
        if (!result) {
            fail(fmt::format("resolving {}: {}", url_.host, result.error()));
            return;
        }
        connect(*result);
    }

    void on_lookup_deadline(beast::error_code ec) {
        if (ec == asio::error::operation_aborted || phase_ != Phase::Connecting ||
            !lookup_.pending()) {
            return; // the lookup answered first
        }
        // The lookup thread goes on alone; its answer, if it ever comes, goes nowhere.
        fail(fmt::format("resolving {}: {}", url_.host, describe_failure(beast::error::timeout)));
    }

    template <class Endpoints>
    void connect(const Endpoints& endpoints) {
        beast::get_lowest_layer(ws_).async_connect(
            endpoints, beast::bind_front_handler(&Session::on_connect, self()));
    }

    void on_connect(beast::error_code ec, const tcp::endpoint& /*endpoint*/) {
        if (phase_ == Phase::Ended) {
            return;
        }
        if (ec) {
            fail(fmt::format("connecting to {}: {}", endpoint_text(), describe_failure(ec)));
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
        // From here the WebSocket's own limit takes over from the stream's, for what is left
        // of the attempt's time.
        beast::get_lowest_layer(ws_).expires_never();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        set_handshake_limit(std::max(left, std::chrono::milliseconds(1)));
        ws_.async_handshake(url_.host_header, url_.target,
                            beast::bind_front_handler(&Session::on_handshake, self()));
    }

    // Bounds the opening handshake and, once open, the wait for the answer to a close; a read
    // has no bound, since the server may rightly say nothing for a long time.
    template <class Duration>
    void set_handshake_limit(Duration limit) {
        ws_.set_option(websocket::stream_base::timeout{
            .handshake_timeout = limit,
            .idle_timeout = websocket::stream_base::none(),
            .keep_alive_pings = false,
        });
    }

    void on_handshake(beast::error_code ec) {
        if (phase_ == Phase::Ended) {
            return;
        }
        if (ec) {
            fail(fmt::format("WebSocket handshake with {}: {}", url_.host_header,
                             describe_failure(ec)));
            return;
        }
        phase_ = Phase::Open;
        set_handshake_limit(CLOSE_ANSWER_BOUND);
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
        bool room = true;
        if (ws_.got_text()) {
            room = forward(
                std::string_view(static_cast<const char*>(buffer_.data().data()), buffer_.size()));
        } // binary messages mean nothing to this client
        buffer_.consume(buffer_.size());
        if (!room) {
            pause_reading();
            return;
        }
        do_read();
    }

    // Gives whether there is room for more: false once READ_PAUSE_AT messages wait.
    bool forward(std::string_view text) {
        auto message = shared::protocol::parse_server_message(text);
        if (!message || !incoming_) {
            return true; // what is not a server message is dropped without a word
        }
        const auto waiting = incoming_->send(std::move(*message));
        if (!waiting) {
            disconnect(); // the main loop has let go of this connection
            return true;
        }
        return *waiting < READ_PAUSE_AT;
    }

    // The main loop took messages, or let go of its end.
    void on_taken() {
        if (!incoming_ || phase_ == Phase::Ended) {
            return;
        }
        if (!incoming_->is_connected()) {
            disconnect();
            return;
        }
        if (reading_paused_ && incoming_->waiting() < READ_PAUSE_AT) {
            reading_paused_ = false;
            pause_timer_.cancel();
            do_read();
        }
    }

    // Until the main loop takes some: see on_taken. No read is pending meanwhile, so this wait
    // is what keeps the session, and the io_context's work, alive.
    void pause_reading() {
        reading_paused_ = true;
        pause_timer_.expires_at(std::chrono::steady_clock::time_point::max());
        pause_timer_.async_wait([self = self()](beast::error_code /*ec*/) {});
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
        // Answered, refused, cut or unanswered within the bound: the connection is over.
        end();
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
        lookup_.abandon();
        lookup_timer_.cancel();
        pause_timer_.cancel();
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
    Stream ws_;
    asio::steady_timer lookup_timer_;
    asio::steady_timer pause_timer_;
    NameLookup lookup_;
    beast::flat_buffer buffer_;
    ServerUrl url_;
    std::string url_text_;
    std::chrono::steady_clock::time_point deadline_;
    std::optional<Sender<ServerMessage>> incoming_;
    std::optional<Receiver<ClientMessage>> outgoing_;
    std::deque<std::string> queue_;
    Phase phase_ = Phase::Connecting;
    bool writing_ = false;
    bool reading_paused_ = false;
};

template <bool Tls>
std::function<void()> start(asio::io_context& ioc, ssl::context* tls, ServerUrl url,
                            ConnectionEnds ends, std::chrono::steady_clock::time_point deadline) {
    auto session =
        std::make_shared<Session<Tls>>(ioc, tls, std::move(url), std::move(ends), deadline);
    session->run();
    return session->on_strand(&Session<Tls>::disconnect);
}

/// The wss connection, instantiated apart from the plain one.
std::function<void()> start_tls(asio::io_context& ioc, ssl::context* tls, ServerUrl url,
                                ConnectionEnds ends,
                                std::chrono::steady_clock::time_point deadline);

} // namespace client::net::session_detail
