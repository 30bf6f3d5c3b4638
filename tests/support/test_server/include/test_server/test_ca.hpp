#pragma once

#include <test_server/tls_identity.hpp>
#include <tl/expected.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace test_server {

/// A throwaway certificate authority made in memory (OpenSSL's C API) for one test run.
class TestCa {
public:
    [[nodiscard]] static tl::expected<TestCa, std::string> create();
    /// A server identity for `host` (a DNS name or an IP literal, in the subjectAltName as
    /// DNS or IP accordingly), signed by this CA.
    [[nodiscard]] tl::expected<TlsIdentity, std::string> issue(std::string_view host) const;
    /// The CA's certificate in PEM: write it to a file and name that file in SSL_CERT_FILE to
    /// make OpenSSL's default verify paths trust it.
    [[nodiscard]] const std::string& certificate_pem() const;

private:
    explicit TestCa(TlsIdentity authority) : authority_(std::move(authority)) {}

    // Kept as PEM so that the CA copies like a value and its header needs no OpenSSL type.
    TlsIdentity authority_;
};

} // namespace test_server
