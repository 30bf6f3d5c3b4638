#pragma once

#include "frame_scanner.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility> // before Boost.Asio headers (Boost 1.74 with g++ 12)
#include <variant>
#include <vector>

namespace test_server::detail {

/// What the client asked for in its opening handshake.
struct Handshake {
    std::string target;
    std::string host;
};

/// One thing to send on a connection, in queue order.
struct Outgoing {
    enum class Kind : std::uint8_t {
        Text,
        Binary,
        Raw,    ///< bytes straight onto the stream, outside any frame
        Close,  ///< a normal WebSocket close
        Drop,   ///< the TCP connection shut down, no close frame
        Cork,   ///< hold small writes back until `Uncork`, so that a burst leaves together
        Uncork, ///< let everything held back go
    };
    Kind kind = Kind::Text;
    std::string bytes;
};

class WsConnection;

/// What a connection tells its server, always on the connection's strand. Each is optional.
struct ConnectionEvents {
    /// The opening handshake completed; returns the number the connection goes by from now on.
    std::function<std::size_t(const std::shared_ptr<WsConnection>&, Handshake)> opened;
    std::function<void(WsConnection&, std::string text)> text_received;
    std::function<void(WsConnection&, std::string bytes)> binary_received;
    /// The client sent a close frame (to begin the closing handshake or to answer one).
    std::function<void(WsConnection&)> close_received;
    /// The connection ended, from either side; the last event of a connection that opened.
    std::function<void(WsConnection&)> closed;
};

/// How a connection reads after its handshake.
struct ConnectionSettings {
    /// Read only at the byte level (so that the end of the connection and a passing close frame
    /// are noticed) and never answer anything.
    bool silent = false;
    /// Queue a normal close as soon as the handshake completes.
    bool close_after_handshake = false;
};

/// One server-side WebSocket connection, plain or TLS, on its own strand: the TLS handshake, the
/// upgrade request, the WebSocket accept, then one read loop and one queue of things to send
/// with a single write in flight.
class WsConnection : public std::enable_shared_from_this<WsConnection> {
public:
    /// `tls` null: plain ws. The socket's executor must be a strand.
    WsConnection(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context* tls,
                 ConnectionSettings settings, std::shared_ptr<const ConnectionEvents> events);

    /// Starts the handshakes.
    void run();
    /// Queues `items` to go out back to back; safe from any thread.
    void send(std::vector<Outgoing> items);
    /// Closes the socket at once, without any handshake. Call on the connection's strand (or
    /// on the only thread that runs the io_context).
    void close_now();
    /// The number that the server gave the connection when it opened.
    [[nodiscard]] std::size_t id() const { return id_; }

private:
    using PlainStream = boost::beast::websocket::stream<boost::beast::tcp_stream>;
    using TlsStream =
        boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

    void on_tls_handshake(boost::beast::error_code ec);
    void do_read_request();
    void on_read_request(boost::beast::error_code ec, std::size_t bytes);
    void on_accept(boost::beast::error_code ec);
    void do_read();
    void on_read(boost::beast::error_code ec, std::size_t bytes);
    void do_scan();
    void on_scan(boost::beast::error_code ec, std::size_t bytes);
    void on_send(std::vector<Outgoing> items);
    void do_write();
    void on_write(boost::beast::error_code ec, std::size_t bytes);
    void on_close(boost::beast::error_code ec);
    void set_cork(bool on);
    void report_close_received();
    /// Ends the connection once: closes the socket and reports it.
    void finish();

    boost::beast::tcp_stream& tcp();

    boost::asio::any_io_executor executor_;
    std::variant<PlainStream, TlsStream> stream_;
    ConnectionSettings settings_;
    std::shared_ptr<const ConnectionEvents> events_;

    boost::beast::flat_buffer buffer_;
    boost::beast::http::request<boost::beast::http::string_body> request_;
    std::array<char, 4096> scan_buffer_{};
    FrameScanner scanner_;

    std::deque<Outgoing> queue_;
    /// The item being written; it owns the bytes until the write completes.
    Outgoing writing_;
    bool write_in_flight_ = false;
    bool open_ = false;
    bool ended_ = false;
    bool close_reported_ = false;
    std::size_t id_ = 0;
};

} // namespace test_server::detail
