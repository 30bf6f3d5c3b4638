#pragma once

#include "support/unique_fd.hpp"

#include <tl/expected.hpp>

#include <chrono>
#include <string>

namespace e2e {

/// A plain connection to the socket of an X server, without the X handshake. It stays tied to
/// that one server: when the server ends, the connection ends with it, even if another server
/// takes the same display number at once.
class DisplaySocket {
public:
    /// Connects to the local socket of `display` (such as ":3").
    [[nodiscard]] static tl::expected<DisplaySocket, std::string>
    connect(const std::string& display);

    /// Waits at most `bound` for the server to close the connection; true once it has.
    [[nodiscard]] bool wait_for_hangup(std::chrono::milliseconds bound) const;

private:
    explicit DisplaySocket(UniqueFd fd) : fd_(std::move(fd)) {}

    UniqueFd fd_;
};

} // namespace e2e
