#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

namespace client::testing {

/// Whether the system's resolver gives `name` a loopback address, as /etc/hosts does for
/// "localhost" on an installed system (a bare root made by debootstrap has no such file).
[[nodiscard]] inline bool resolves_to_loopback(const char* name) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0) {
        return false;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            const auto* ip = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            if ((ntohl(ip->sin_addr.s_addr) >> 24) == 127) {
                return true;
            }
        } else if (entry->ai_family == AF_INET6) {
            const auto* ip = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
            if (IN6_IS_ADDR_LOOPBACK(&ip->sin6_addr)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace client::testing
