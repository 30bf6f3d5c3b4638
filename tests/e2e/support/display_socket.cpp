/*
 * Connects to a local X server's Unix socket by display number and waits for that server to drop
 * the connection. connect maps a display such as ":3" to the socket path for that number.
 * wait_for_hangup polls the connected socket and peeks to tell a closed connection from data.
 */
#include "support/display_socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace e2e {

tl::expected<DisplaySocket, std::string> DisplaySocket::connect(const std::string& display) {
    // Only a colon followed by digits is accepted, so ":3" becomes "/tmp/.X11-unix/X3", while
    // ":3.0" or "host:0" are refused.
    const bool numbered = display.size() > 1 && display.front() == ':' &&
                          std::all_of(display.begin() + 1, display.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
    if (!numbered) {
        return tl::unexpected("not a local display: " + display);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + display.substr(1);
    // The address starts zeroed and at most one byte fewer than the field is copied, so the path
    // always ends with a terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) {
        return tl::unexpected(std::string("socket: ") + std::strerror(errno));
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return tl::unexpected("connect " + path + ": " + std::strerror(errno));
    }
    return DisplaySocket(std::move(fd));
}

bool DisplaySocket::wait_for_hangup(std::chrono::milliseconds bound) const {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd_.get(), POLLIN | POLLRDHUP, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            return false;
        }
        // The server sends nothing before the handshake that never comes: what can be read is
        // the end of the connection.
        char byte = 0;
        // MSG_PEEK leaves any byte in the socket. Zero means the server closed the connection and
        // ECONNRESET that it reset it, while a readable byte counts as no hang-up.
        const auto got = ::recv(fd_.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno == ECONNRESET);
    }
}

} // namespace e2e
