/*
 * Parses a ws or wss URL into a ServerUrl, or returns an English reason for refusing it; nothing
 * is escaped. parse_url checks the scheme first. It then requires the rest to be visible ASCII
 * with no fragment. It passes the text up to the first '/' or '?' to split_authority, which
 * separates and classifies the host and leaves the port text for parse_port. Last, it derives the
 * port, the target and the Host header. The helpers keep no state, and every check returns through
 * refuse as soon as it fails.
 */
#include "net/url.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace client::net {
namespace {

// These ports apply when the URL gives none. A port equal to the scheme's default is also left out
// of the Host header.
constexpr std::uint16_t WS_DEFAULT_PORT = 80;
constexpr std::uint16_t WSS_DEFAULT_PORT = 443;

// Wraps a reason as the error side of any tl::expected, so each check can return it directly
// whatever its success type.
tl::unexpected<std::string> refuse(std::string reason) {
    return tl::make_unexpected(std::move(reason));
}

// Compares ranges directly, so the result does not depend on the C locale the way std::isalpha's
// does.
bool is_ascii_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Letters, digits, '+', '-' and '.', starting with a letter: only then is it safe to quote back.
bool is_well_formed_scheme(std::string_view scheme) {
    return !scheme.empty() && is_ascii_alpha(scheme.front()) &&
           std::all_of(scheme.begin(), scheme.end(), [](char c) {
               return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
           });
}

std::string to_lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char keeps bytes above 0x7F from reaching std::tolower as negative
    // values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return lower;
}

// A byte that may go into the request line unchanged: visible ASCII. Everything else (space,
// CR, LF, other controls, DEL, bytes of UTF-8 sequences) could split or bend the request.
bool is_visible_ascii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F;
}

// Underscore is accepted alongside letters, digits, '-' and '.'; label length and the position of
// '-' are not checked.
bool is_name_character(char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_';
}

// Family is AF_INET or AF_INET6. The 16-byte buffer fits either address, and inet_pton returns 1
// only for a complete, valid literal of that family.
template <int Family>
bool is_ip_literal(const std::string& text) {
    std::array<unsigned char, 16> address{};
    return inet_pton(Family, text.c_str(), address.data()) == 1;
}

tl::expected<std::uint16_t, std::string> parse_port(std::string_view text) {
    if (text.empty()) {
        return refuse("missing port after ':'");
    }
    // Checking for digits before from_chars gives "8o" this message rather than the range message.
    if (!std::all_of(text.begin(), text.end(), is_ascii_digit)) {
        return refuse("the port must be a number");
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An overflow of unsigned, a value above 65535 and zero all get the range message, e.g.
    // "70000" or "0"; leading zeros pass, so "080" reads as 80.
    if (error != std::errc{} || end != text.data() + text.size() || value == 0 || value > 65535) {
        return refuse("the port must lie between 1 and 65535");
    }
    return static_cast<std::uint16_t>(value);
}

// host owns its text, but port is a view into the caller's authority text and is valid only while
// that text lives. has_port separates "host:" (present but empty) from no colon at all.
struct Authority {
    std::string host;
    HostKind kind = HostKind::Name;
    std::string_view port; // empty: none given
    bool has_port = false;
};

tl::expected<Authority, std::string> split_authority(std::string_view authority) {
    if (authority.find('@') != std::string_view::npos) {
        return refuse("user information in the URL is not supported");
    }
    Authority result;
    std::string_view after_host;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return refuse("an IPv6 address must end with ']'");
        }
        // close - 1 is the length between the brackets; "[]" gives an empty host, which inet_pton
        // then refuses.
        result.host = std::string(authority.substr(1, close - 1));
        // Zone identifiers have no meaning to the server and no safe form in a Host header.
        if (result.host.find('%') != std::string::npos || !is_ip_literal<AF_INET6>(result.host)) {
            return refuse("invalid IPv6 address in brackets");
        }
        result.kind = HostKind::Ipv6;
        after_host = authority.substr(close + 1);
        // Only a ':' with a port may follow the closing bracket; "[::1]x" is refused here.
        if (!after_host.empty() && after_host.front() != ':') {
            return refuse("unexpected text after the IPv6 address");
        }
    } else {
        const std::size_t colon = authority.find(':');
        result.host = std::string(authority.substr(0, colon));
        // after_host keeps its ':' in both branches, so the port step below treats them alike.
        after_host = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
        // A second colon means an unbracketed IPv6 address: "::1" is refused here before the
        // empty-host check is reached.
        if (after_host.find(':', 1) != std::string_view::npos) {
            return refuse("an IPv6 address must be written in brackets");
        }
        if (result.host.empty()) {
            return refuse("missing host");
        }
        if (!std::all_of(result.host.begin(), result.host.end(), is_name_character)) {
            return refuse("invalid character in the host name");
        }
        const bool dotted_digits = std::all_of(result.host.begin(), result.host.end(), [](char c) {
            return is_ascii_digit(c) || c == '.';
        });
        if (dotted_digits) {
            if (!is_ip_literal<AF_INET>(result.host)) {
                return refuse("invalid IPv4 address");
            }
            result.kind = HostKind::Ipv4;
        }
    }
    if (!after_host.empty()) {
        result.has_port = true;
        // substr(1) drops the ':'; "host:" leaves an empty port, which parse_port refuses as
        // missing.
        result.port = after_host.substr(1);
    }
    return result;
}

} // namespace

tl::expected<ServerUrl, std::string> parse_url(std::string_view text) {
    if (text.empty()) {
        return refuse("empty URL");
    }
    const std::size_t separator = text.find("://");
    if (separator == std::string_view::npos) {
        return refuse("missing scheme (expected ws:// or wss://)");
    }
    const std::string_view scheme_text = text.substr(0, separator);
    if (!is_well_formed_scheme(scheme_text)) {
        return refuse("malformed scheme (expected ws or wss)");
    }
    const std::string scheme = to_lower(scheme_text);
    if (scheme != "ws" && scheme != "wss") {
        return refuse("unsupported scheme \"" + scheme + "\" (expected ws or wss)");
    }
    const std::string_view rest = text.substr(separator + 3);
    if (!std::all_of(rest.begin(), rest.end(), is_visible_ascii)) {
        return refuse("the URL holds a space, a control character or a non-ASCII byte");
    }
    if (rest.find('#') != std::string_view::npos) {
        return refuse("a WebSocket URL cannot have a fragment");
    }

    const std::size_t authority_end = rest.find_first_of("/?");
    const auto authority = split_authority(rest.substr(0, authority_end));
    if (!authority) {
        return tl::make_unexpected(authority.error());
    }

    ServerUrl url;
    url.secure = scheme == "wss";
    url.host = authority->host;
    url.host_kind = authority->kind;
    const std::uint16_t default_port = url.secure ? WSS_DEFAULT_PORT : WS_DEFAULT_PORT;
    url.port = default_port;
    if (authority->has_port) {
        const auto port = parse_port(authority->port);
        if (!port) {
            return tl::make_unexpected(port.error());
        }
        url.port = *port;
    }

    const std::string_view target =
        authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
    url.target =
        target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);

    url.host_header = url.host_kind == HostKind::Ipv6 ? "[" + url.host + "]" : url.host;
    if (url.port != default_port) {
        url.host_header += ":" + std::to_string(url.port);
    }
    return url;
}

} // namespace client::net
