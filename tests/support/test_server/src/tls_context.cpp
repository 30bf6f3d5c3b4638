/*
 * Builds a heap-held server TLS context that presents a PEM certificate chain and private key,
 * with SSLv2, SSLv3, TLS 1.0 and TLS 1.1 switched off.
 */
#include "tls_context.hpp"

#include <boost/asio/buffer.hpp>

namespace test_server::detail {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;

tl::expected<std::unique_ptr<ssl::context>, std::string>
make_server_context(const TlsIdentity& identity) {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
    boost::system::error_code ec;
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                             ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                             ssl::context::no_tlsv1_1,
                         ec);
    // Each step runs only while `ec` is still clear, so the single message at the end reports the
    // first step that refused.
    if (!ec) {
        context->use_certificate_chain(asio::buffer(identity.certificate_pem), ec);
    }
    if (!ec) {
        context->use_private_key(asio::buffer(identity.private_key_pem), ssl::context::pem, ec);
    }
    if (ec) {
        return tl::unexpected("TLS identity refused: " + ec.message());
    }
    return context;
}

} // namespace test_server::detail
