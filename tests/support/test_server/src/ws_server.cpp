/*
 * Runs a WebSocket listener on its own io_context and thread. `start` builds the optional TLS
 * context, opens the listener and queues the first accept before it launches the thread. Each
 * accepted socket gets its own strand and a `WsConnection`. The server keeps weak pointers to
 * these connections under a mutex. The destructor posts the shutdown onto the acceptor's strand,
 * then joins the thread.
 */
#include "ws_server.hpp"

#include "tls_context.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>

#include <algorithm>
#include <chrono>

namespace test_server::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

/// After a failed accept that is not the listener closing (out of descriptors, say), wait this
/// long before the next one instead of spinning on the same failure.
constexpr std::chrono::milliseconds ACCEPT_RETRY_DELAY{100};

} // namespace

// A literal address is used as it is; otherwise the name is resolved and the first result is
// taken.
tl::expected<tcp::endpoint, std::string> resolve_listen_endpoint(const std::string& host,
                                                                 std::uint16_t port) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (!ec) {
        return tcp::endpoint(address, port);
    }
    asio::io_context io_context;
    tcp::resolver resolver(io_context);
    const auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec || results.empty()) {
        return tl::unexpected("cannot resolve host " + host + ": " +
                              (ec ? ec.message() : std::string("no address")));
    }
    return results.begin()->endpoint();
}

// `work_` keeps `run` from returning while nothing is pending, as between a failed accept and its
// retry. The retry timer shares the acceptor's strand.
WsServer::WsServer(std::unique_ptr<asio::ssl::context> tls, ConnectionSettings settings,
                   std::shared_ptr<const ConnectionEvents> events)
    : tls_(std::move(tls)), settings_(settings), events_(std::move(events)),
      work_(asio::make_work_guard(io_context_)), acceptor_(asio::make_strand(io_context_)),
      retry_timer_(acceptor_.get_executor()) {}

tl::expected<std::unique_ptr<WsServer>, std::string>
WsServer::start(const tcp::endpoint& endpoint, const std::optional<TlsIdentity>& tls,
                ConnectionSettings settings, std::shared_ptr<const ConnectionEvents> events) {
    std::unique_ptr<asio::ssl::context> context;
    if (tls) {
        auto made = make_server_context(*tls);
        if (!made) {
            return tl::unexpected(made.error());
        }
        context = std::move(*made);
    }
    auto server = std::make_unique<WsServer>(std::move(context), settings, std::move(events));
    auto port = open_listener(server->acceptor_, endpoint);
    if (!port) {
        return tl::unexpected(port.error());
    }
    server->port_ = *port;
    server->do_accept();
    // The thread holds a raw pointer; the destructor joins it, so the server outlives the thread.
    server->thread_ = std::thread([raw = server.get()] { raw->io_context_.run(); });
    return server;
}

tl::expected<std::uint16_t, std::string> open_listener(tcp::acceptor& acceptor,
                                                       const tcp::endpoint& endpoint) {
    beast::error_code ec;
    const auto refuse = [&](const char* step) {
        return tl::unexpected(std::string("cannot listen on ") + endpoint.address().to_string() +
                              ":" + std::to_string(endpoint.port()) + " (" + step +
                              "): " + ec.message());
    };
    if (acceptor.open(endpoint.protocol(), ec); ec) {
        return refuse("open");
    }
    // Lets a restarted test server bind a port still held by an earlier connection's TIME_WAIT.
    if (acceptor.set_option(asio::socket_base::reuse_address(true), ec); ec) {
        return refuse("reuse_address");
    }
    if (acceptor.bind(endpoint, ec); ec) {
        return refuse("bind");
    }
    if (acceptor.listen(asio::socket_base::max_listen_connections, ec); ec) {
        return refuse("listen");
    }
    // This reports the port actually bound; with port 0 requested, the system chooses one and it
    // is read back here.
    const std::uint16_t port = acceptor.local_endpoint(ec).port();
    if (ec) {
        return refuse("local_endpoint");
    }
    return port;
}

void WsServer::do_accept() {
    // A fresh strand per socket serializes each connection's handlers apart from the others', as
    // `WsConnection` requires.
    acceptor_.async_accept(asio::make_strand(io_context_),
                           beast::bind_front_handler(&WsServer::on_accept, this));
}

void WsServer::on_accept(beast::error_code ec, tcp::socket socket) {
    // When the destructor closes the acceptor, the pending accept fails with `operation_aborted`;
    // in both cases the accept loop stops.
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) {
        return;
    }
    // Other failures wait `ACCEPT_RETRY_DELAY` and resume in `on_retry`.
    if (ec) {
        retry_timer_.expires_after(ACCEPT_RETRY_DELAY);
        retry_timer_.async_wait(beast::bind_front_handler(&WsServer::on_retry, this));
        return;
    }
    // Messages are small and each one matters at once: no waiting for the peer's ack first.
    static_cast<void>(socket.set_option(tcp::no_delay(true), ec));
    auto connection =
        std::make_shared<WsConnection>(std::move(socket), tls_.get(), settings_, events_);
    {
        const std::lock_guard lock(connections_mutex_);
        // Expired entries are pruned on each accept, so the list grows only with the number of
        // connections alive at once.
        std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
        connections_.push_back(connection);
    }
    // The connection is registered before `run`, so the destructor can reach it even while its
    // handshake is pending.
    connection->run();
    do_accept();
}

void WsServer::on_retry(beast::error_code ec) {
    // A cancelled wait, from the destructor, carries an error and ends the retry loop.
    if (!ec) {
        do_accept();
    }
}

WsServer::~WsServer() {
    // On the acceptor's strand, closing the acceptor and cancelling the timer cannot interleave
    // with `on_accept` or `on_retry`. Live connections are copied out under the mutex and closed
    // after it is released.
    asio::post(acceptor_.get_executor(), [this] {
        beast::error_code ec;
        static_cast<void>(acceptor_.close(ec));
        retry_timer_.cancel();
        std::vector<std::shared_ptr<WsConnection>> live;
        {
            const std::lock_guard lock(connections_mutex_);
            for (const auto& weak : connections_) {
                if (auto connection = weak.lock()) {
                    live.push_back(std::move(connection));
                }
            }
        }
        // The one thread runs every strand, so this handler may act on each connection.
        for (const auto& connection : live) {
            connection->close_now();
        }
        // This makes `run` return even though `work_` is still held; handlers still queued are not
        // run.
        io_context_.stop();
    });
    // The thread is joinable only if `start` launched it; without a thread, nothing runs the
    // posted shutdown.
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace test_server::detail
