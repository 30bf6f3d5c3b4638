/*
 * Table tests for parse_url. Each accepted WebSocket URL must produce exactly the expected
 * ServerUrl, and each refused one must fail with an error text containing a given fragment. The
 * accepted rows fix the default ports (80 for ws, 443 for wss) and the rule that the Host header
 * carries the port only when it differs from the scheme's default. They also check that path and
 * query pass through byte for byte. The refused rows cover scheme, host, port, IPv6 brackets,
 * credentials, fragments, and control or non-ASCII bytes.
 */
#include "net/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace client::net {
namespace {

// One accepted input: a label for failure traces, the URL text, and the whole ServerUrl it must
// parse to, compared with == field by field.
struct Accepted {
    std::string_view name;
    std::string_view text;
    ServerUrl expected;
};

// Builds an expected ServerUrl positionally so each row fits on a line or two. The last argument
// is the Host header: bracketed for IPv6, and with ":port" only when the port is not the scheme's
// default.
ServerUrl url(bool secure, std::string host, HostKind kind, std::uint16_t port, std::string target,
              std::string host_header) {
    return ServerUrl{.secure = secure,
                     .host = std::move(host),
                     .host_kind = kind,
                     .port = port,
                     .target = std::move(target),
                     .host_header = std::move(host_header)};
}

TEST(ParseUrlTest, AcceptsWebSocketUrls) {
    // The scheme is matched without regard to case while the host keeps its case, and leading
    // zeros in the port are dropped: "h:08080" gives port 8080 and Host "h:8080".
    const Accepted cases[] = {
        {"ws default port", "ws://example.com/ws",
         url(false, "example.com", HostKind::Name, 80, "/ws", "example.com")},
        {"wss default port", "wss://example.com/ws",
         url(true, "example.com", HostKind::Name, 443, "/ws", "example.com")},
        {"scheme in capitals", "WSS://Example.COM/ws",
         url(true, "Example.COM", HostKind::Name, 443, "/ws", "Example.COM")},
        {"port other than the default shows in Host", "ws://127.0.0.1:40123/ws",
         url(false, "127.0.0.1", HostKind::Ipv4, 40123, "/ws", "127.0.0.1:40123")},
        {"default port written out stays out of Host", "wss://juego.example:443/ws",
         url(true, "juego.example", HostKind::Name, 443, "/ws", "juego.example")},
        {"ws on 443 is not a default", "ws://h:443/",
         url(false, "h", HostKind::Name, 443, "/", "h:443")},
        {"wss on 80 is not a default", "wss://h:80/",
         url(true, "h", HostKind::Name, 80, "/", "h:80")},
        {"no path means /", "ws://localhost",
         url(false, "localhost", HostKind::Name, 80, "/", "localhost")},
        {"no path with a port", "ws://localhost:8080",
         url(false, "localhost", HostKind::Name, 8080, "/", "localhost:8080")},
        {"query without a path", "ws://h?token=a%20b",
         url(false, "h", HostKind::Name, 80, "/?token=a%20b", "h")},
        {"path and query unchanged", "ws://h/a/b/../c?x=1&y=%2F;z",
         url(false, "h", HostKind::Name, 80, "/a/b/../c?x=1&y=%2F;z", "h")},
        {"IPv6 literal", "wss://[::1]/ws", url(true, "::1", HostKind::Ipv6, 443, "/ws", "[::1]")},
        {"IPv6 literal with port", "ws://[2001:db8::7]:9000/juego",
         url(false, "2001:db8::7", HostKind::Ipv6, 9000, "/juego", "[2001:db8::7]:9000")},
        {"lowest port", "ws://h:1/", url(false, "h", HostKind::Name, 1, "/", "h:1")},
        {"highest port", "ws://h:65535/", url(false, "h", HostKind::Name, 65535, "/", "h:65535")},
        {"leading zeros in the port", "ws://h:08080/",
         url(false, "h", HostKind::Name, 8080, "/", "h:8080")},
        {"underscore and hyphen in a name", "ws://srv_1.mi-juego.example/",
         url(false, "srv_1.mi-juego.example", HostKind::Name, 80, "/", "srv_1.mi-juego.example")},
    };
    for (const auto& [name, text, expected] : cases) {
        // Tags every failure with the row's label, so one loop reports which case broke.
        SCOPED_TRACE(name);
        const auto parsed = parse_url(text);
        // ASSERT leaves the whole test at the first URL that fails to parse, so later rows go
        // unchecked until it passes.
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(*parsed, expected);
    }
}

// The text is a std::string rather than a view so a row can hold an embedded NUL; the NUL row
// builds it with an explicit length of 10 so "\0" does not end it.
struct Refused {
    std::string_view name;
    std::string text;
    std::string_view reason; // a part of the description
};

// Only a fragment of each error is required, so wording may change around it. A port far past any
// integer width must draw the same range message as 65536, and a leading "+" counts as not a
// number.
TEST(ParseUrlTest, RefusesWhatCannotBeSentSafely) {
    const Refused cases[] = {
        {"empty", "", "empty URL"},
        {"no scheme", "example.com/ws", "missing scheme"},
        {"http", "http://example.com/ws", "unsupported scheme \"http\""},
        {"https", "https://example.com/ws", "unsupported scheme \"https\""},
        {"scheme with a space", "w s://h/", "malformed scheme"},
        {"only the scheme", "ws://", "missing host"},
        {"missing host before the port", "ws://:80/", "missing host"},
        {"port zero", "ws://h:0/", "between 1 and 65535"},
        {"port too large", "ws://h:65536/", "between 1 and 65535"},
        {"port far too large", "ws://h:99999999999999999999/", "between 1 and 65535"},
        {"signed port", "ws://h:+80/", "must be a number"},
        {"port with letters", "ws://h:80a/", "must be a number"},
        {"empty port", "ws://h:/", "missing port"},
        {"unbracketed IPv6", "ws://::1/", "brackets"},
        {"unclosed bracket", "ws://[::1/", "end with ']'"},
        {"not IPv6 in brackets", "ws://[example.com]/", "invalid IPv6"},
        {"zone identifier", "ws://[fe80::1%25eth0]/", "invalid IPv6"},
        {"text after the brackets", "ws://[::1]x/", "after the IPv6"},
        {"bad IPv4", "ws://256.1.1.1/", "invalid IPv4"},
        {"short IPv4", "ws://10.1/", "invalid IPv4"},
        {"user information", "wss://user:secret@h/", "user information"},
        {"fragment", "ws://h/ws#part", "fragment"},
        {"CR LF in the path", "ws://h/ws\r\nX-Injected: 1", "control character"},
        {"space in the path", "ws://h/a b", "control character"},
        {"space in the host", "ws://ex ample/", "control character"},
        {"NUL in the host", std::string("ws://h\0st/", 10), "control character"},
        {"non-ASCII host",
         "ws://ejemplo.espa\xc3\xb1"
         "a/",
         "non-ASCII"},
        {"percent in the host", "ws://h%41/", "host name"},
        {"slash-only authority", "ws:///ws", "missing host"},
    };
    for (const auto& [name, text, reason] : cases) {
        SCOPED_TRACE(name);
        const auto parsed = parse_url(text);
        // parsed is dereferenced only when the assertion fails, that is when it holds a value,
        // because gtest evaluates the streamed message only on failure.
        ASSERT_FALSE(parsed) << "accepted as host " << parsed->host << " target " << parsed->target;
        // A missing fragment prints the whole error, showing what was reported instead.
        EXPECT_NE(parsed.error().find(reason), std::string::npos) << parsed.error();
    }
}

} // namespace
} // namespace client::net
