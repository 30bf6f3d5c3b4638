#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <tl/expected.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility> // before Boost.Asio
#include <vector>

namespace client::net {

/// The addresses of a host, or why there are none, in English for the log.
using LookupResult = tl::expected<std::vector<boost::asio::ip::tcp::endpoint>, std::string>;

/// A name lookup under way on a thread of its own. getaddrinfo cannot be interrupted, and a
/// resolver that never answers must hold back neither a connection nor the program's exit, so
/// nobody waits for that thread: it ends when the lookup returns, or with the process, and it
/// touches nothing but what it shares with this handle.
class NameLookup {
public:
    NameLookup() = default;
    NameLookup(NameLookup&&) noexcept = default;
    NameLookup& operator=(NameLookup&& other) noexcept {
        if (this != &other) {
            abandon();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;
    ~NameLookup() { abandon(); }

    /// Whether a lookup was started and not abandoned since.
    [[nodiscard]] bool pending() const { return state_ != nullptr; }
    /// Once this returns, the result is never delivered; a delivery under way is waited for.
    void abandon();

private:
    struct State;
    friend NameLookup start_name_lookup(std::string host, std::uint16_t port,
                                        std::function<void(LookupResult)> deliver);

    std::shared_ptr<State> state_;
};

/// Looks `host` up for TCP port `port` as the system's resolver does (getaddrinfo, addresses of
/// the families configured here) and hands the result to `deliver` on the lookup's thread,
/// unless the lookup has been abandoned by then.
[[nodiscard]] NameLookup start_name_lookup(std::string host, std::uint16_t port,
                                           std::function<void(LookupResult)> deliver);

} // namespace client::net
