/*
 * Runs the referee behind a WebSocket server. Every connection event goes through one shared
 * Table, which takes a lock, logs the event, asks the Referee for the messages the event causes
 * and writes each one as JSON text to its seat's connection. start resolves the listen endpoint,
 * builds the Table and hands the server event closures that each hold the Table, so it lives as
 * long as any of them. The opened event returns the seat number, and the other events use
 * connection.id() as the seat, so that id has to be the number opened returned.
 */
#include "printable.hpp"
#include "referee.hpp"
#include "server_message_writer.hpp"
#include "ws_server.hpp"

#include <test_server/referee_server.hpp>

#include <mutex>
#include <unordered_map>

namespace test_server {

using detail::Delivery;
using detail::Outgoing;
using detail::WsConnection;

namespace {

/// The referee and the connection of each seat. Connections run on their own strands, so one
/// lock serialises the referee and keeps the messages of one event together and in order.
class Table {
public:
    // log may be empty; the private log() checks it before each call.
    explicit Table(std::function<void(std::string_view)> log) : log_(std::move(log)) {}

    std::size_t open(const std::shared_ptr<WsConnection>& connection,
                     const detail::Handshake& handshake) {
        const std::lock_guard lock(mutex_);
        // The seat is opened under the lock, so seat numbers follow the order in which this table
        // sees connections.
        const std::size_t seat = referee_.open_seat();
        // Only a weak_ptr is kept, so the table never keeps a connection alive.
        connections_[seat] = connection;
        log(seat, "conectado a " + detail::printable(handshake.target));
        return seat;
    }

    void receive(std::size_t seat, const std::string& text) {
        const std::lock_guard lock(mutex_);
        log(seat, "<- " + detail::printable(text));
        // Delivering under the same lock keeps one event's replies together and in order; no other
        // seat's event can slip messages in between.
        deliver(referee_.receive(seat, text));
    }

    void receive_binary(std::size_t seat) {
        const std::lock_guard lock(mutex_);
        log(seat, "<- (mensaje binario)");
        deliver(referee_.receive_binary(seat));
    }

    void close(std::size_t seat) {
        const std::lock_guard lock(mutex_);
        log(seat, "desconectado");
        // The closing seat's entry goes before its deliveries, so anything the referee addresses
        // to that seat is dropped and only the opponent's messages are sent.
        connections_.erase(seat);
        deliver(referee_.close_seat(seat));
    }

private:
    void deliver(const std::vector<Delivery>& deliveries) {
        for (const auto& delivery : deliveries) {
            const auto found = connections_.find(delivery.seat);
            // A seat with no entry (closed, or never opened here) is skipped without writing or
            // logging its message.
            if (found == connections_.end()) {
                continue;
            }
            std::string text = detail::write_server_message(delivery.message);
            log(delivery.seat, "-> " + detail::printable(text));
            // The entry can outlive its connection; then the text is logged but not sent.
            if (auto connection = found->second.lock()) {
                connection->send({Outgoing{Outgoing::Kind::Text, std::move(text)}});
            }
        }
    }

    void log(std::size_t seat, const std::string& what) const {
        if (log_) {
            // For example, text received on seat 2 is logged as "asiento 2 <- " followed by the
            // printable text.
            log_("asiento " + std::to_string(seat) + " " + what);
        }
    }

    std::mutex mutex_;
    detail::Referee referee_;
    std::unordered_map<std::size_t, std::weak_ptr<WsConnection>> connections_;
    std::function<void(std::string_view)> log_;
};

// Each closure captures the shared_ptr by value, so the Table stays alive while the server holds
// any of these events.
std::shared_ptr<const detail::ConnectionEvents> make_events(const std::shared_ptr<Table>& table) {
    auto events = std::make_shared<detail::ConnectionEvents>();
    events->opened = [table](const std::shared_ptr<WsConnection>& connection,
                             detail::Handshake handshake) {
        return table->open(connection, handshake);
    };
    events->text_received = [table](WsConnection& connection, std::string text) {
        table->receive(connection.id(), text);
    };
    events->binary_received = [table](WsConnection& connection, std::string /*bytes*/) {
        table->receive_binary(connection.id());
    };
    events->closed = [table](WsConnection& connection) { table->close(connection.id()); };
    return events;
}

/// `host` as a URL writes it: an IPv6 literal in brackets.
std::string url_host(const std::string& host) {
    return host.find(':') != std::string::npos && !host.starts_with('[') ? "[" + host + "]" : host;
}

} // namespace

class RefereeServer::Impl {
public:
    Impl(std::string host, std::unique_ptr<detail::WsServer> server)
        : host_(std::move(host)), server_(std::move(server)) {}

    std::string host_;
    std::unique_ptr<detail::WsServer> server_;
};

RefereeServer::RefereeServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RefereeServer::~RefereeServer() = default;

tl::expected<std::unique_ptr<RefereeServer>, std::string>
RefereeServer::start(RefereeOptions options) {
    const auto endpoint = detail::resolve_listen_endpoint(options.host, options.port);
    // A bad host or port fails here, before any table or server exists.
    if (!endpoint) {
        return tl::unexpected(endpoint.error());
    }
    auto table = std::make_shared<Table>(std::move(options.log));
    auto server = detail::WsServer::start(*endpoint, options.tls, detail::ConnectionSettings{},
                                          make_events(table));
    if (!server) {
        return tl::unexpected(server.error());
    }
    // Impl keeps the host as the caller wrote it, for url().
    return std::make_unique<RefereeServer>(
        std::make_unique<Impl>(std::move(options.host), std::move(*server)));
}

std::uint16_t RefereeServer::port() const {
    // The port comes from the running server, not from options.
    return impl_->server_->port();
}

std::string RefereeServer::url(std::string_view target) const {
    return std::string(impl_->server_->uses_tls() ? "wss://" : "ws://") + url_host(impl_->host_) +
           ":" + std::to_string(port()) + std::string(target);
}

} // namespace test_server
