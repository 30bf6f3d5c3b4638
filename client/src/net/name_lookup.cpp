/*
 * Runs getaddrinfo on a detached thread and hands the result to a callback through a shared State,
 * unless the handle abandoned it first. State's mutex makes hand_over and abandon exclusive, so
 * the callback runs at most once and never after abandon returns. start_name_lookup fills State
 * before the thread starts.
 */
#include "net/name_lookup.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace client::net {

using boost::asio::ip::tcp;

struct NameLookup::State {
    std::mutex mutex;
    std::function<void(LookupResult)> deliver;

    void hand_over(LookupResult result) {
        const std::lock_guard lock(mutex);
        if (deliver) {
            deliver(std::move(result));
            deliver = nullptr;
        }
    }
};

namespace {

LookupResult look_up(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Only the families this machine has an address of, as Asio's resolver asks by default.
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (error != 0) {
        // EAI_SYSTEM leaves the real cause in errno, which gai_strerror would not describe.
        return tl::make_unexpected(error == EAI_SYSTEM ? std::generic_category().message(errno)
                                                       : std::string(::gai_strerror(error)));
    }
    // Frees the list on every return below, and if push_back throws.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, ::freeaddrinfo);
    std::vector<tcp::endpoint> endpoints;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) {
            continue;
        }
        tcp::endpoint endpoint;
        // Copies no more than the endpoint holds, whatever length the entry claims.
        const std::size_t size = std::min<std::size_t>(entry->ai_addrlen, endpoint.capacity());
        std::memcpy(endpoint.data(), entry->ai_addr, size);
        endpoint.resize(size);
        endpoints.push_back(endpoint);
    }
    if (endpoints.empty()) {
        return tl::make_unexpected(std::string("no address"));
    }
    return endpoints;
}

} // namespace

void NameLookup::abandon() {
    if (!state_) {
        return;
    }
    {
        const std::lock_guard lock(state_->mutex);
        state_->deliver = nullptr;
    }
    state_.reset();
}

NameLookup start_name_lookup(std::string host, std::uint16_t port,
                             std::function<void(LookupResult)> deliver) {
    NameLookup lookup;
    lookup.state_ = std::make_shared<NameLookup::State>();
    lookup.state_->deliver = std::move(deliver);
    try {
        // The thread owns its own reference, so State outlives an abandoned handle and the
        // delivery is dropped.
        std::thread([state = lookup.state_, host = std::move(host), port] {
            state->hand_over(look_up(host, port));
        }).detach();
    } catch (const std::system_error& e) {
        // Without a thread the error is delivered here, on the caller's thread, before the handle
        // is returned.
        lookup.state_->hand_over(tl::make_unexpected(std::string(e.what())));
    }
    return lookup;
}

} // namespace client::net
