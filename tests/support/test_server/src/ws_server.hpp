#pragma once

#include "ws_connection.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <test_server/tls_identity.hpp>
#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility> // before Boost.Asio headers (Boost 1.74 with g++ 12)
#include <vector>

namespace test_server::detail {

/// The address to listen on for `host` (an IP literal, or a name resolved to its first address)
/// and `port`.
[[nodiscard]] tl::expected<boost::asio::ip::tcp::endpoint, std::string>
resolve_listen_endpoint(const std::string& host, std::uint16_t port);

/// Opens `acceptor` and makes it listen on `endpoint`; gives the port it listens on, or which
/// step failed.
[[nodiscard]] tl::expected<std::uint16_t, std::string>
open_listener(boost::asio::ip::tcp::acceptor& acceptor,
              const boost::asio::ip::tcp::endpoint& endpoint);

/// A listening socket and the one thread that runs every connection accepted on it.
class WsServer {
public:
    WsServer(std::unique_ptr<boost::asio::ssl::context> tls, ConnectionSettings settings,
             std::shared_ptr<const ConnectionEvents> events);
    /// Listens on `endpoint` and runs the thread; use this, not the constructor.
    [[nodiscard]] static tl::expected<std::unique_ptr<WsServer>, std::string>
    start(const boost::asio::ip::tcp::endpoint& endpoint, const std::optional<TlsIdentity>& tls,
          ConnectionSettings settings, std::shared_ptr<const ConnectionEvents> events);
    /// Closes the listener and every connection at once and joins the thread.
    ~WsServer();
    WsServer(const WsServer&) = delete;
    WsServer& operator=(const WsServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] bool uses_tls() const { return tls_ != nullptr; }

private:
    void do_accept();
    void on_accept(boost::beast::error_code ec, boost::asio::ip::tcp::socket socket);
    void on_retry(boost::beast::error_code ec);

    // Declared first so that it goes last: the connections' TLS streams were made from it.
    std::unique_ptr<boost::asio::ssl::context> tls_;
    ConnectionSettings settings_;
    std::shared_ptr<const ConnectionEvents> events_;
    boost::asio::io_context io_context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer retry_timer_;
    std::uint16_t port_ = 0;

    std::mutex connections_mutex_;
    std::vector<std::weak_ptr<WsConnection>> connections_;
    std::thread thread_;
};

} // namespace test_server::detail
