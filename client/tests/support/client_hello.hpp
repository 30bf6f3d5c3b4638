#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client::testing {

/// The TLS versions that the ClientHello in `record` offers in its supported_versions extension;
/// nothing when `record` is not one whole TLS record holding a ClientHello with that extension.
[[nodiscard]] inline std::optional<std::vector<std::uint16_t>>
read_offered_tls_versions(std::string_view record) {
    constexpr std::uint32_t HANDSHAKE = 22;
    constexpr std::uint32_t CLIENT_HELLO = 1;
    constexpr std::uint32_t SUPPORTED_VERSIONS = 43;
    std::size_t at = 0;
    bool whole = true;
    // The next `size` bytes as a big-endian number; past the end, zero and no longer whole.
    const auto take = [&](std::size_t size) {
        std::uint32_t value = 0;
        if (record.size() - at < size) {
            whole = false;
            at = record.size();
            return value;
        }
        for (std::size_t i = 0; i < size; ++i) {
            value = value << 8 | static_cast<unsigned char>(record[at++]);
        }
        return value;
    };
    const auto skip = [&](std::size_t size) {
        whole = whole && record.size() - at >= size;
        at = whole ? at + size : record.size();
    };
    if (take(1) != HANDSHAKE) {
        return std::nullopt;
    }
    skip(2 + 2); // record version and length
    if (take(1) != CLIENT_HELLO) {
        return std::nullopt;
    }
    skip(3 + 2 + 32); // handshake length, legacy version, random
    skip(take(1));    // session id
    skip(take(2));    // cipher suites
    skip(take(1));    // compression methods
    const std::size_t extensions = take(2);
    const std::size_t end = at + extensions;
    while (whole && at < end) {
        const std::uint32_t type = take(2);
        const std::uint32_t size = take(2);
        if (type != SUPPORTED_VERSIONS) {
            skip(size);
            continue;
        }
        std::vector<std::uint16_t> versions;
        for (std::uint32_t left = take(1); whole && left >= 2; left -= 2) {
            versions.push_back(static_cast<std::uint16_t>(take(2)));
        }
        return whole ? std::optional(versions) : std::nullopt;
    }
    return std::nullopt;
}

/// A TCP socket on 127.0.0.1 that accepts one client and reads the first TLS record it sends
/// (a TLS client's first record is its ClientHello), then hangs up.
class ClientHelloListener {
public:
    ClientHelloListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    ClientHelloListener(const ClientHelloListener&) = delete;
    ClientHelloListener& operator=(const ClientHelloListener&) = delete;
    ~ClientHelloListener() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    /// The port, or 0 when the socket could not be set up.
    [[nodiscard]] std::uint16_t port() const { return port_; }

    /// The first record of the first client, or what came of it before `bound` passed.
    [[nodiscard]] std::string read_first_record(std::chrono::milliseconds bound) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        if (!wait_readable(fd_, deadline)) {
            return {};
        }
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return {};
        }
        constexpr std::size_t HEADER = 5; // type, version, 2-byte length
        std::string record;
        std::size_t wanted = HEADER;
        while (record.size() < wanted && wait_readable(client, deadline)) {
            char buffer[4096];
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            record.append(buffer, static_cast<std::size_t>(got));
            if (record.size() >= HEADER) {
                wanted = HEADER + (std::size_t{static_cast<unsigned char>(record[3])} << 8 |
                                   std::size_t{static_cast<unsigned char>(record[4])});
            }
        }
        ::close(client);
        return record.substr(0, wanted);
    }

private:
    static bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting{.fd = fd, .events = POLLIN, .revents = 0};
        return left.count() > 0 && ::poll(&waiting, 1, static_cast<int>(left.count())) == 1;
    }

    int fd_;
    std::uint16_t port_ = 0;
};

} // namespace client::testing
