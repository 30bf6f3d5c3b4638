#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace client::testing {

/// A TCP socket listening on 127.0.0.1 that never answers: the kernel completes a client's
/// connect while `backlog` allows (once it is full, further requests are dropped unanswered),
/// and the client then waits for an answer that never comes. The test may accept connections,
/// to count them; they stay open, silent, while the listener lives.
class TcpListener {
public:
    explicit TcpListener(int backlog = 16) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, backlog) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
    }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    ~TcpListener() {
        close();
        for (const int client : accepted_) {
            ::close(client);
        }
    }

    /// The port, or 0 when the socket could not be set up.
    [[nodiscard]] std::uint16_t port() const { return port_; }

    /// Waits at most `bound` until a client's connection waits to be accepted.
    [[nodiscard]] bool wait_for_client(std::chrono::milliseconds bound) const {
        pollfd waiting{.fd = fd_, .events = POLLIN, .revents = 0};
        return ::poll(&waiting, 1, static_cast<int>(bound.count())) == 1;
    }

    /// Waits at most `bound` for a client's connection and accepts it.
    [[nodiscard]] bool accept_client(std::chrono::milliseconds bound) {
        if (!wait_for_client(bound)) {
            return false;
        }
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return false;
        }
        accepted_.push_back(client);
        return true;
    }

    /// Stops listening; a connect to the port is then refused.
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
    std::vector<int> accepted_;
};

} // namespace client::testing
