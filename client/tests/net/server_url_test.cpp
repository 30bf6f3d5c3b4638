/*
 * Checks that the built-in server address is a wss URL ending in /ws with a slash-free host. It
 * also checks that resolve_server_url reads SERVER_URL again on every call. A set value, including
 * an empty or non-ASCII one, comes back unchanged. An unset variable, or one that is not valid
 * UTF-8, falls back to the built-in address.
 */
#include "net/server_url.hpp"

#include <engine/testing/scoped_env.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace client::net {
namespace {

using engine::testing::ScopedEnv;

TEST(ServerUrlTest, BuiltInEndpointIsASecureWebSocketAtWs) {
    const std::string_view url = built_in_server_url();
    ASSERT_TRUE(url.starts_with("wss://")) << url;
    ASSERT_TRUE(url.ends_with("/ws")) << url;
    const std::string_view host = url.substr(6, url.size() - 9);
    EXPECT_FALSE(host.empty());
    EXPECT_EQ(host.find('/'), std::string_view::npos) << url;
}

TEST(ServerUrlTest, TheEnvironmentIsReadAtEachCall) {
    const ScopedEnv unset("SERVER_URL", std::nullopt);
    EXPECT_EQ(resolve_server_url(), built_in_server_url());
    {
        const ScopedEnv set("SERVER_URL", "ws://otro:1/ws");
        EXPECT_EQ(resolve_server_url(), "ws://otro:1/ws");
        const ScopedEnv beyond_ascii("SERVER_URL", "wss://servidor.es/ñ");
        EXPECT_EQ(resolve_server_url(), "wss://servidor.es/ñ");
        const ScopedEnv again("SERVER_URL", "");
        // An empty value counts as set, so it is returned rather than replaced by the built-in
        // address.
        EXPECT_EQ(resolve_server_url(), "");
        // A lone continuation byte, a truncated sequence, an encoded surrogate.
        for (const char* invalid : {"ws://\x80/ws", "ws://a\xE2\x82", "ws://\xED\xA0\x80/ws"}) {
            const ScopedEnv bad("SERVER_URL", invalid);
            EXPECT_EQ(resolve_server_url(), built_in_server_url()) << invalid;
        }
    }
    // Once the scopes close, the variable is unset again and the built-in address returns.
    EXPECT_EQ(resolve_server_url(), built_in_server_url());
}

} // namespace
} // namespace client::net
