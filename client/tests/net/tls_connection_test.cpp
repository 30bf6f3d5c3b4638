#include "support/client_hello.hpp"
#include "support/loopback_name.hpp"
#include "support/network_client.hpp"

#include <shared/protocol/server_message.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <test_server/scripted_server.hpp>
#include <test_server/test_ca.hpp>
#include <unistd.h>

#include <cstdint>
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
using test_server::IssueOptions;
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

enum class Issuer : std::uint8_t { Trusted, Stranger };

constexpr IssueOptions VALID{};
constexpr IssueOptions EXPIRED{.not_before = -48h, .not_after = -1h};
constexpr IssueOptions NOT_YET_VALID{.not_before = 1h, .not_after = 48h};
constexpr IssueOptions SELF_SIGNED{.self_signed = true};
constexpr IssueOptions CN_ONLY{.subject_alt_name = false};

/// One connection attempt: the host the URL names, and the certificate that the server shows.
struct TlsCase {
    const char* name;
    std::string url_host;
    std::string certified_host;
    Issuer issuer;
    IssueOptions certificate;
    std::optional<std::string> verdict; // OpenSSL's reason for the refusal; none: connects
};

// A URL by address runs everywhere; by name it needs "localhost" to resolve.
const TlsCase CERTIFICATES[] = {
    {"trusted", "127.0.0.1", "127.0.0.1", Issuer::Trusted, VALID, std::nullopt},
    {"untrusted issuer", "127.0.0.1", "127.0.0.1", Issuer::Stranger, VALID,
     "unable to get local issuer certificate"},
    {"self-signed", "127.0.0.1", "127.0.0.1", Issuer::Trusted, SELF_SIGNED,
     "self-signed certificate"},
    {"expired", "127.0.0.1", "127.0.0.1", Issuer::Trusted, EXPIRED, "certificate has expired"},
    {"not yet valid", "127.0.0.1", "127.0.0.1", Issuer::Trusted, NOT_YET_VALID,
     "certificate is not yet valid"},
    {"wrong address", "127.0.0.1", "127.0.0.2", Issuer::Trusted, VALID, "IP address mismatch"},
    {"a name for an IP URL", "127.0.0.1", "localhost", Issuer::Trusted, VALID,
     "IP address mismatch"},
    {"trusted name", "localhost", "localhost", Issuer::Trusted, VALID, std::nullopt},
    {"untrusted issuer of a name", "localhost", "localhost", Issuer::Stranger, VALID,
     "unable to get local issuer certificate"},
    // A subject CN that reads like the host proves nothing; browsers stopped reading it in 2017.
    {"the name only in the subject's CN", "localhost", "localhost", Issuer::Trusted, CN_ONLY,
     "hostname mismatch"},
    {"wrong name", "localhost", "otro.example", Issuer::Trusted, VALID, "hostname mismatch"},
};

// The peer must show a certificate that is in its validity period, chains to a trusted root and
// names the host of the URL in its subjectAltName, as a DNS name or as an IP address; anything
// else is refused before a byte of WebSocket goes out, with OpenSSL's reason.
class TlsConnectionTest : public ::testing::Test {
protected:
    /// Runs the rows of `CERTIFICATES` whose URL names `url_host`.
    void expect_outcomes(const std::string& url_host) {
        auto trusted = TestCa::create();
        auto stranger = TestCa::create();
        ASSERT_TRUE(trusted) << trusted.error();
        ASSERT_TRUE(stranger) << stranger.error();
        const TrustedCa trust(*trusted);
        for (const TlsCase& c : CERTIFICATES) {
            if (c.url_host != url_host) {
                continue;
            }
            SCOPED_TRACE(c.name);
            const TestCa& issuer = c.issuer == Issuer::Trusted ? *trusted : *stranger;
            auto identity = issuer.issue(c.certified_host, c.certificate);
            ASSERT_TRUE(identity) << identity.error();
            auto server = ScriptedServer::start({.tls = *identity});
            ASSERT_TRUE(server) << server.error();
            NetworkClient client;
            const std::string url = (*server)->url(c.url_host);
            ASSERT_EQ(url.rfind("wss://", 0), 0U) << url;
            client.connect(url);

            if (c.verdict) {
                ASSERT_TRUE(client.wait_for_end());
                EXPECT_EQ(net_lines("ERROR"), 1U);
                EXPECT_EQ(LogCapture::instance().count(
                              "ERROR", "client::net",
                              "Error conectando: TLS handshake with " + c.url_host +
                                  ": certificate verify failed (" + *c.verdict + ")"),
                          1U)
                    << ::testing::PrintToString(LogCapture::instance().lines());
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
    expect_outcomes("127.0.0.1");
}

TEST_F(TlsConnectionTest, ConnectsOnlyToAServerThatProvesItIsTheNamedHost) {
    // The URL must name a host that the resolver knows; a root without /etc/hosts knows none.
    if (!client::testing::resolves_to_loopback("localhost")) {
        GTEST_SKIP() << "\"localhost\" does not resolve to a loopback address here";
    }
    expect_outcomes("localhost");
}

// The client offers nothing older than TLS 1.2: offered, 1.0 or 1.1 would be there for a server
// to pick, and OpenSSL's default security level completes such a handshake with RSA key exchange.
TEST_F(TlsConnectionTest, OffersNoVersionBelowTls12) {
    constexpr std::uint16_t TLS_1_2 = 0x0303;
    const client::testing::ClientHelloListener listener;
    ASSERT_NE(listener.port(), 0);
    NetworkClient client;
    client.connect("wss://127.0.0.1:" + std::to_string(listener.port()) + "/ws");

    const auto offered = client::testing::read_offered_tls_versions(listener.read_first_record(3s));
    ASSERT_TRUE(offered) << "no ClientHello with the versions it supports";
    EXPECT_THAT(*offered, ::testing::AllOf(::testing::Contains(TLS_1_2),
                                           ::testing::Each(::testing::Ge(TLS_1_2))));
    EXPECT_TRUE(client.wait_for_end());
}

} // namespace
} // namespace client::net
