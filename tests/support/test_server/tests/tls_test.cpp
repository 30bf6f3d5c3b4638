/*
 * Tests ScriptedServer over TLS and TestCa, which creates certificate authorities and issues
 * server identities. A wss client that checks both chain and name is pointed through SSL_CERT_FILE
 * at either the issuing CA or an unrelated one. It then connects to a server holding an identity
 * issued for some name, and each row says whether the handshake should succeed for the name the
 * client expects. Other tests check that an identity loads into an OpenSSL server context with a
 * matching key, that a copied TestCa issues for the same authority, and that requested validity
 * windows appear in the certificate.
 */
#include "beast_probe.hpp"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <test_server/scripted_server.hpp>
#include <test_server/test_ca.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace test_server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using testing::BOUND;
using testing::run_until;

/// SSL_CERT_FILE pointing at one CA's certificate for as long as it lives.
class TrustedCaFile {
public:
    // The process id in the file name keeps concurrent test processes from overwriting each
    // other's file. The variable must be set before a client context calls
    // set_default_verify_paths, because that call reads SSL_CERT_FILE.
    explicit TrustedCaFile(const std::string& pem)
        : path_(std::filesystem::temp_directory_path() /
                ("vantorel-test-ca-" + std::to_string(::getpid()) + ".pem")) {
        // The temporary stream is destroyed at the end of this statement, so the PEM is flushed
        // and the file closed before setenv points at it.
        std::ofstream(path_) << pem;
        ::setenv("SSL_CERT_FILE", path_.c_str(), 1);
    }
    ~TrustedCaFile() {
        ::unsetenv("SSL_CERT_FILE");
        std::filesystem::remove(path_);
    }
    // Not copyable: a copy's destructor would unset the variable and delete the file while the
    // original still depends on them.
    TrustedCaFile(const TrustedCaFile&) = delete;
    TrustedCaFile& operator=(const TrustedCaFile&) = delete;

private:
    std::filesystem::path path_;
};

/// A wss client as a careful one is built: the default verify paths (which honour
/// SSL_CERT_FILE), peer verification, and the name checked as DNS or IP. Returns the first
/// failure, or the text of the first message read.
tl::expected<std::string, std::string> connect_and_read(std::uint16_t port,
                                                        const std::string& expected_name) {
    // Each call has its own io_context, and all handlers run on the calling thread inside
    // run_until.
    asio::io_context io_context;
    ssl::context context(ssl::context::tls_client);
    context.set_default_verify_paths();
    context.set_verify_mode(ssl::verify_peer);
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(io_context, context);
    SSL* handle = ws.next_layer().native_handle();
    boost::system::error_code ec;
    // A name that parses as an IP address is checked against the certificate's IP entries. Any
    // other name is sent as SNI and checked as a DNS host. Without one of these, verify_peer would
    // check the chain alone and accept a certificate for any name.
    if (asio::ip::make_address(expected_name, ec); !ec) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(handle), expected_name.c_str());
    } else {
        SSL_set_tlsext_host_name(handle, expected_name.c_str());
        SSL_set1_host(handle, expected_name.c_str());
    }

    // Each stage's handler stores its error code in step. wait runs the context until step is set,
    // turns a timeout or an error into "what: message", and resets step for the next stage. The
    // "tls: " prefix is what TlsTest looks for.
    std::optional<beast::error_code> step;
    const auto wait = [&](const char* what) -> tl::expected<void, std::string> {
        if (!run_until(
                io_context, [&] { return step.has_value(); }, BOUND)) {
            return tl::unexpected(std::string(what) + ": timed out");
        }
        if (*step) {
            return tl::unexpected(std::string(what) + ": " + step->message());
        }
        step.reset();
        return {};
    };
    // The stages run strictly in order: TCP connect, TLS handshake, WebSocket handshake with
    // expected_name as Host, then a single read.
    beast::get_lowest_layer(ws).async_connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
        [&](beast::error_code result) { step = result; });
    if (auto done = wait("connect"); !done) {
        return tl::unexpected(done.error());
    }
    ws.next_layer().async_handshake(ssl::stream_base::client,
                                    [&](beast::error_code result) { step = result; });
    if (auto done = wait("tls"); !done) {
        return tl::unexpected(done.error());
    }
    ws.async_handshake(expected_name, "/ws", [&](beast::error_code result) { step = result; });
    if (auto done = wait("websocket"); !done) {
        return tl::unexpected(done.error());
    }
    beast::flat_buffer buffer;
    ws.async_read(buffer, [&](beast::error_code result, std::size_t) { step = result; });
    if (auto done = wait("read"); !done) {
        return tl::unexpected(done.error());
    }
    // Only the TCP socket is closed; no WebSocket close frame or TLS shutdown is sent.
    beast::get_lowest_layer(ws).close();
    return beast::buffers_to_string(buffer.data());
}

// issued_for is the name the certificate carries and expected_name is the one the client verifies.
// trusted selects which CA the client trusts, and connects is the expected outcome.
struct TlsCase {
    const char* name;
    const char* issued_for;
    const char* expected_name;
    bool trusted;
    bool connects;
};

class TlsTest : public ::testing::TestWithParam<TlsCase> {};

// For rows that must fail, the server's connection count stays 0: the TLS failure comes before any
// WebSocket connection is counted.
TEST_P(TlsTest, ClientConnectsOnlyToATrustedCertificateForItsHost) {
    const auto& row = GetParam();
    auto ca = TestCa::create();
    auto stranger = TestCa::create();
    ASSERT_TRUE(ca && stranger) << (ca ? stranger.error() : ca.error());
    auto identity = ca->issue(row.issued_for);
    ASSERT_TRUE(identity) << identity.error();

    auto server = ScriptedServer::start(ScriptedOptions{.tls = *identity});
    ASSERT_TRUE(server) << server.error();
    EXPECT_EQ((*server)->url(), "wss://127.0.0.1:" + std::to_string((*server)->port()) + "/ws");

    // The untrusted case trusts another CA, so that no certificate of the system's store can
    // make it pass by chance.
    const TrustedCaFile trust(row.trusted ? ca->certificate_pem() : stranger->certificate_pem());
    // connect_and_read blocks this thread until the first message arrives, so the message is sent
    // from another thread once the server has the connection. The thread is joined before any
    // assertion can return while it still uses the server.
    std::thread greeter;
    if (row.connects) {
        greeter = std::thread([&] {
            if ((*server)->wait_for_connections(1, BOUND)) {
                (*server)->send_text(0, "hola por tls");
            }
        });
    }
    const auto read = connect_and_read((*server)->port(), row.expected_name);
    if (greeter.joinable()) {
        greeter.join();
    }
    if (row.connects) {
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, "hola por tls");
    } else {
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find("tls: certificate verify failed"), std::string::npos)
            << read.error();
        EXPECT_EQ((*server)->connection_count(), 0U);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsTest,
    ::testing::Values(TlsCase{"TrustedName", "localhost", "localhost", true, true},
                      TlsCase{"TrustedIp", "127.0.0.1", "127.0.0.1", true, true},
                      TlsCase{"UntrustedCa", "localhost", "localhost", false, false},
                      TlsCase{"OtherHostName", "localhost", "juego.example", true, false},
                      TlsCase{"OtherIp", "127.0.0.2", "127.0.0.1", true, false},
                      TlsCase{"NameForIpCertificate", "127.0.0.1", "localhost", true, false}),
    [](const auto& row) { return std::string(row.param.name); });

// SSL_CTX_check_private_key returns 1 only when the loaded key matches the loaded certificate.
TEST(TestCaTest, IdentityLoadsIntoAServerContextAndCopiesIssueForTheSameAuthority) {
    auto ca = TestCa::create();
    ASSERT_TRUE(ca) << ca.error();
    auto identity = ca->issue("juego.example");
    ASSERT_TRUE(identity) << identity.error();
    EXPECT_NE(identity->certificate_pem.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_NE(identity->private_key_pem.find("PRIVATE KEY"), std::string::npos);

    // A server context takes the identity, key and certificate matching.
    ssl::context server(ssl::context::tls_server);
    boost::system::error_code ec;
    server.use_certificate_chain(asio::buffer(identity->certificate_pem), ec);
    ASSERT_FALSE(ec) << ec.message();
    server.use_private_key(asio::buffer(identity->private_key_pem), ssl::context::pem, ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(SSL_CTX_check_private_key(server.native_handle()), 1);

    // An empty name is refused, while an IPv6 literal such as ::1 is accepted.
    EXPECT_FALSE(ca->issue(""));
    // A copy issues for the same authority.
    const TestCa copy = *ca;
    EXPECT_EQ(copy.certificate_pem(), ca->certificate_pem());
    EXPECT_TRUE(copy.issue("::1"));
}

// The client's tests see an expired or a not yet valid certificate only through OpenSSL's
// verdict, which any date past or ahead gives: here the dates are the ones asked for.
TEST(TestCaTest, IssuesTheValidityAskedFor) {
    using std::chrono::hours;
    // Offsets from now, in hours; negative values lie in the past.
    struct Row {
        const char* name;
        hours not_before;
        hours not_after;
    };
    const Row rows[] = {
        {"expired", hours(-48), hours(-3)},
        {"not yet valid", hours(3), hours(48)},
    };
    auto ca = TestCa::create();
    ASSERT_TRUE(ca) << ca.error();
    // Seconds from now to `time`, negative for the past.
    const auto from_now = [](const ASN1_TIME* time) {
        int days = 0;
        int seconds = 0;
        EXPECT_EQ(ASN1_TIME_diff(&days, &seconds, nullptr, time), 1);
        return std::chrono::seconds(days * 24L * 60 * 60 + seconds);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto identity =
            ca->issue("127.0.0.1", {.not_before = row.not_before, .not_after = row.not_after});
        ASSERT_TRUE(identity) << identity.error();
        // The memory BIO reads identity's string in place, so identity must outlive the parse,
        // which it does inside the loop body.
        const std::unique_ptr<BIO, decltype(&BIO_free)> pem(
            BIO_new_mem_buf(identity->certificate_pem.data(),
                            static_cast<int>(identity->certificate_pem.size())),
            &BIO_free);
        const std::unique_ptr<X509, decltype(&X509_free)> certificate(
            PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr), &X509_free);
        ASSERT_TRUE(certificate);
        // A minute covers the time between issuing and reading.
        const auto close_to = [](std::chrono::seconds seen, std::chrono::seconds asked) {
            return std::chrono::abs(seen - asked) < std::chrono::minutes(1);
        };
        EXPECT_PRED2(close_to, from_now(X509_get0_notBefore(certificate.get())), row.not_before);
        EXPECT_PRED2(close_to, from_now(X509_get0_notAfter(certificate.get())), row.not_after);
    }
}

} // namespace
} // namespace test_server
