#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace client::net {

/// How the host of a URL is written; it decides how the peer's certificate is checked.
enum class HostKind : std::uint8_t {
    Name, ///< a DNS name, resolved before connecting
    Ipv4, ///< a dotted IPv4 literal
    Ipv6, ///< an IPv6 literal, written in brackets in the URL
};

/// A WebSocket URL taken apart for the connection.
struct ServerUrl {
    /// wss: TLS over TCP; ws: plain TCP.
    bool secure = false;
    /// The host as written, without the brackets of an IPv6 literal.
    std::string host;
    HostKind host_kind = HostKind::Name;
    std::uint16_t port = 0;
    /// The path and query, as written ("/" when the URL has no path).
    std::string target;
    /// The Host header: the host (in brackets for IPv6), with ":port" unless it is the scheme's
    /// default.
    std::string host_header;

    friend bool operator==(const ServerUrl&, const ServerUrl&) = default;
};

/// Reads a ws:// or wss:// URL, or says in English what is wrong with it. The host, port and
/// target must be safe to write into a request as they are, so control characters, spaces and
/// anything outside ASCII are refused rather than escaped.
[[nodiscard]] tl::expected<ServerUrl, std::string> parse_url(std::string_view text);

} // namespace client::net
