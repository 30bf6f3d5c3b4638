#include "support/loopback_name.hpp"
#include "support/network_client.hpp"

#include <shared/protocol/server_message.hpp>

#include <gtest/gtest.h>
#include <test_server/scripted_server.hpp>
#include <test_server/test_ca.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace client::net {
namespace {

using namespace std::chrono_literals;
using client::testing::LogCapture;
using client::testing::net_lines;
using client::testing::NetworkClient;
using test_server::ScriptedServer;
using test_server::TestCa;

// Makes OpenSSL's default trust store the given CA alone, for as long as the object lives.
class TrustedCa {
public:
    explicit TrustedCa(const TestCa& ca)
        : path_(std::filesystem::temp_directory_path() /
                ("vantorel-ca-" + std::to_string(::getpid()) + ".pem")) {
        std::ofstream(path_) << ca.certificate_pem();
        if (const char* previous = std::getenv("SSL_CERT_FILE")) {
            previous_ = previous;
        }
        ::setenv("SSL_CERT_FILE", path_.c_str(), 1);
    }
    TrustedCa(const TrustedCa&) = delete;
    TrustedCa& operator=(const TrustedCa&) = delete;
    ~TrustedCa() {
        if (previous_) {
            ::setenv("SSL_CERT_FILE", previous_->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

/// One connection attempt: whose certificate for which host, and the host the URL names.
struct TlsCase {
    const char* name;
    bool trusted_issuer;
    std::string certified_host;
    std::string url_host;
    std::optional<std::string> refusal; // a part of the error; none: connects
};

// The peer must chain to a trusted root and name the host of the URL, as a DNS name or as an
// IP address; anything else is refused before a byte of WebSocket goes out.
class TlsConnectionTest : public ::testing::Test {
protected:
    void expect_outcomes(const std::vector<TlsCase>& cases) {
        auto trusted = TestCa::create();
        auto stranger = TestCa::create();
        ASSERT_TRUE(trusted) << trusted.error();
        ASSERT_TRUE(stranger) << stranger.error();
        const TrustedCa trust(*trusted);
        for (const TlsCase& c : cases) {
            SCOPED_TRACE(c.name);
            auto identity = (c.trusted_issuer ? *trusted : *stranger).issue(c.certified_host);
            ASSERT_TRUE(identity) << identity.error();
            auto server = ScriptedServer::start({.tls = *identity});
            ASSERT_TRUE(server) << server.error();
            NetworkClient client;
            const std::string url = (*server)->url(c.url_host);
            ASSERT_EQ(url.rfind("wss://", 0), 0U) << url;
            client.connect(url);

            if (c.refusal) {
                ASSERT_TRUE(client.wait_for_end());
                EXPECT_EQ(net_lines("ERROR", "Error conectando: TLS handshake with " + c.url_host),
                          1U);
                EXPECT_EQ(LogCapture::instance().count_containing(*c.refusal), 1U);
                EXPECT_EQ(net_lines("INFO"), 0U);
                EXPECT_EQ((*server)->connection_count(), 0U);
                continue;
            }
            ASSERT_TRUE((*server)->wait_for_connections(1, 3s));
            client.sender().send_hello("Ana");
            ASSERT_TRUE((*server)->wait_for_received(0, 1, 3s));
            (*server)->send_text(0, R"({"type":"Turn","data":{"your_turn":true}})");
            EXPECT_EQ(client.receive(1), std::vector<shared::protocol::ServerMessage>{
                                             shared::protocol::Turn{.your_turn = true}});
            EXPECT_EQ(net_lines("INFO", "Conectado al servidor: " + url), 1U);
        }
    }
};

TEST_F(TlsConnectionTest, ConnectsOnlyToAServerThatProvesItIsTheAddress) {
    expect_outcomes({
        {"trusted IP address", true, "127.0.0.1", "127.0.0.1", std::nullopt},
        {"untrusted issuer", false, "127.0.0.1", "127.0.0.1", "certificate verify failed"},
        {"another IP address", true, "127.0.0.2", "127.0.0.1", "IP address mismatch"},
        {"a name for an IP URL", true, "localhost", "127.0.0.1", "IP address mismatch"},
    });
}

TEST_F(TlsConnectionTest, ConnectsOnlyToAServerThatProvesItIsTheNamedHost) {
    // The URL must name a host that the resolver knows; a root without /etc/hosts knows none.
    if (!client::testing::resolves_to_loopback("localhost")) {
        GTEST_SKIP() << "\"localhost\" does not resolve to a loopback address here";
    }
    expect_outcomes({
        {"trusted name", true, "localhost", "localhost", std::nullopt},
        {"untrusted issuer", false, "localhost", "localhost", "certificate verify failed"},
        {"another name", true, "otro.example", "localhost", "hostname mismatch"},
    });
}

} // namespace
} // namespace client::net
