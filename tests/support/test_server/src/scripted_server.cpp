/*
 * Gives tests a WebSocket server they drive by hand: it records each connection's handshake, the
 * texts it sends and its close events, and lets the test send texts, binary frames, raw bytes, a
 * close or a drop to a chosen connection. Server threads write into a Registry through the event
 * closures; test threads read it or block on its condition variable until a predicate over all
 * records holds. A connection's id is the index of its record, handed out by opened, and the other
 * events find their record through connection.id(). Sends lock the record's weak_ptr, so sending
 * to a connection that has gone does nothing.
 */
#include "ws_server.hpp"

#include <boost/asio/ip/address_v4.hpp>
#include <test_server/scripted_server.hpp>

#include <condition_variable>
#include <mutex>

namespace test_server {

namespace asio = boost::asio;
using detail::Outgoing;
using detail::WsConnection;

namespace {

/// What the test can ask about one connection.
struct ConnectionRecord {
    // Weak, so a record never keeps its connection alive after the server is done with it.
    std::weak_ptr<WsConnection> connection;
    // Target and Host header from the handshake, for request_target and host_header.
    std::string target;
    std::string host;
    // Texts in the order they arrived.
    std::vector<std::string> received;
    // Set by the close_received event; closed is set by the closed event.
    bool close_received = false;
    bool closed = false;
};

/// The records of every connection, shared by the test's threads and the server's.
class Registry {
public:
    // Records are never removed, so the returned index stays a valid id for the server's whole
    // life.
    std::size_t add(std::weak_ptr<WsConnection> connection, detail::Handshake handshake) {
        const std::lock_guard lock(mutex_);
        records_.push_back(ConnectionRecord{std::move(connection),
                                            std::move(handshake.target),
                                            std::move(handshake.host),
                                            {},
                                            false,
                                            false});
        // Wakes wait_for_connections waiters.
        changed_.notify_all();
        return records_.size() - 1;
    }

    /// Runs `change` on record `id` under the lock and wakes every waiter.
    template <typename Change>
    void update(std::size_t id, Change&& change) {
        const std::lock_guard lock(mutex_);
        // An unknown id skips the change but still wakes waiters, who only recheck their
        // predicate.
        if (id < records_.size()) {
            change(records_[id]);
        }
        changed_.notify_all();
    }

    /// `read` of record `id` under the lock, or `fallback` for an unknown connection.
    template <typename Read, typename Result>
    Result read(std::size_t id, Read&& read, Result fallback) const {
        const std::lock_guard lock(mutex_);
        // The read runs under the lock, so the result is returned by value and holds no reference
        // into records_.
        return id < records_.size() ? read(records_[id]) : fallback;
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return records_.size();
    }

    /// Waits at most `bound` until `done(records)` holds.
    template <typename Done>
    bool wait(std::chrono::milliseconds bound, Done&& done) {
        std::unique_lock lock(mutex_);
        // wait_for checks done first, so a condition that already holds returns true at once;
        // false means the bound passed with done still false.
        return changed_.wait_for(lock, bound, [&] { return done(records_); });
    }

    // Null for an unknown id or a connection that has gone.
    std::shared_ptr<WsConnection> connection(std::size_t id) const {
        return read(
            id, [](const ConnectionRecord& record) { return record.connection.lock(); },
            std::shared_ptr<WsConnection>());
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ConnectionRecord> records_;
};

std::shared_ptr<const detail::ConnectionEvents>
make_events(const std::shared_ptr<Registry>& registry, bool echo) {
    auto events = std::make_shared<detail::ConnectionEvents>();
    events->opened = [registry](const std::shared_ptr<WsConnection>& connection,
                                detail::Handshake handshake) {
        return registry->add(connection, std::move(handshake));
    };
    events->text_received = [registry, echo](WsConnection& connection, std::string text) {
        // The echo gets a copy of text, because text is moved into the record on the next
        // statement; swapping the two would echo an emptied string.
        if (echo) {
            connection.send({Outgoing{Outgoing::Kind::Text, text}});
        }
        // Capturing by reference is fine: update calls the lambda before it returns.
        registry->update(connection.id(), [&](ConnectionRecord& record) {
            record.received.push_back(std::move(text));
        });
    };
    events->close_received = [registry](WsConnection& connection) {
        registry->update(connection.id(),
                         [](ConnectionRecord& record) { record.close_received = true; });
    };
    events->closed = [registry](WsConnection& connection) {
        registry->update(connection.id(), [](ConnectionRecord& record) { record.closed = true; });
    };
    return events;
}

} // namespace

class ScriptedServer::Impl {
public:
    Impl(std::shared_ptr<Registry> registry, std::unique_ptr<detail::WsServer> server)
        : registry_(std::move(registry)), server_(std::move(server)) {}

    void send(std::size_t id, std::vector<Outgoing> items) const {
        if (auto connection = registry_->connection(id)) {
            connection->send(std::move(items));
        }
    }

    std::shared_ptr<Registry> registry_;
    std::unique_ptr<detail::WsServer> server_;
};

ScriptedServer::ScriptedServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ScriptedServer::~ScriptedServer() = default;

tl::expected<std::unique_ptr<ScriptedServer>, std::string>
ScriptedServer::start(ScriptedOptions options) {
    auto registry = std::make_shared<Registry>();
    // Aggregate order: silent, then close_after_handshake, as ConnectionSettings declares its
    // fields.
    const detail::ConnectionSettings settings{options.silent, options.close_after_handshake};
    auto server =
        detail::WsServer::start(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0),
                                options.tls, settings, make_events(registry, options.echo));
    if (!server) {
        return tl::unexpected(server.error());
    }
    return std::make_unique<ScriptedServer>(
        std::make_unique<Impl>(std::move(registry), std::move(*server)));
}

std::uint16_t ScriptedServer::port() const {
    return impl_->server_->port();
}

std::string ScriptedServer::url(std::string_view host, std::string_view target) const {
    // The host goes in as given, without brackets, so an IPv6 literal must come with them already,
    // as in "[::1]".
    return std::string(impl_->server_->uses_tls() ? "wss://" : "ws://") + std::string(host) + ":" +
           std::to_string(port()) + std::string(target);
}

// Counts every connection ever opened, closed ones included.
bool ScriptedServer::wait_for_connections(std::size_t count, std::chrono::milliseconds bound) {
    return impl_->registry_->wait(bound,
                                  [count](const auto& records) { return records.size() >= count; });
}

std::size_t ScriptedServer::connection_count() const {
    return impl_->registry_->size();
}

std::string ScriptedServer::request_target(std::size_t id) const {
    return impl_->registry_->read(
        id, [](const ConnectionRecord& record) { return record.target; }, std::string());
}

std::string ScriptedServer::host_header(std::size_t id) const {
    return impl_->registry_->read(
        id, [](const ConnectionRecord& record) { return record.host; }, std::string());
}

void ScriptedServer::send_texts(std::size_t id, std::vector<std::string> texts) {
    // Room for every text plus the Cork and Uncork items.
    std::vector<Outgoing> items;
    items.reserve(texts.size() + 2);
    // All texts go in one send call, between a Cork and an Uncork item.
    items.push_back(Outgoing{Outgoing::Kind::Cork, {}});
    for (auto& text : texts) {
        items.push_back(Outgoing{Outgoing::Kind::Text, std::move(text)});
    }
    items.push_back(Outgoing{Outgoing::Kind::Uncork, {}});
    impl_->send(id, std::move(items));
}

void ScriptedServer::send_text(std::size_t id, std::string text) {
    impl_->send(id, {Outgoing{Outgoing::Kind::Text, std::move(text)}});
}

void ScriptedServer::send_binary(std::size_t id, std::string bytes) {
    impl_->send(id, {Outgoing{Outgoing::Kind::Binary, std::move(bytes)}});
}

void ScriptedServer::send_raw(std::size_t id, std::string bytes) {
    impl_->send(id, {Outgoing{Outgoing::Kind::Raw, std::move(bytes)}});
}

void ScriptedServer::close(std::size_t id) {
    impl_->send(id, {Outgoing{Outgoing::Kind::Close, {}}});
}

void ScriptedServer::drop(std::size_t id) {
    impl_->send(id, {Outgoing{Outgoing::Kind::Drop, {}}});
}

std::vector<std::string> ScriptedServer::received(std::size_t id) const {
    // Returns a copy of the list, taken under the lock.
    return impl_->registry_->read(
        id, [](const ConnectionRecord& record) { return record.received; },
        std::vector<std::string>());
}

bool ScriptedServer::wait_for_received(std::size_t id, std::size_t count,
                                       std::chrono::milliseconds bound) {
    return impl_->registry_->wait(bound, [id, count](const auto& records) {
        // An id not yet opened keeps the wait going, since that connection may still arrive within
        // the bound.
        return id < records.size() && records[id].received.size() >= count;
    });
}

bool ScriptedServer::close_received(std::size_t id) const {
    return impl_->registry_->read(
        id, [](const ConnectionRecord& record) { return record.close_received; }, false);
}

bool ScriptedServer::wait_for_closed(std::size_t id, std::chrono::milliseconds bound) {
    // An id not yet opened is not an error; the wait goes on until the bound.
    return impl_->registry_->wait(
        bound, [id](const auto& records) { return id < records.size() && records[id].closed; });
}

} // namespace test_server
