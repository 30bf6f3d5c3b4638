#pragma once

#include <test_server/tls_identity.hpp>
#include <tl/expected.hpp>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

namespace test_server {

/// What a certificate says beyond its host. The defaults make one that a careful client accepts;
/// each field changed makes one that it must refuse.
struct IssueOptions {
    /// The start of validity, from now: an hour ago allows for a little clock skew, a time
    /// ahead makes a certificate not yet valid.
    std::chrono::seconds not_before = std::chrono::hours(-1);
    /// The end of validity, from now: a day outlasts any test run, a time past makes an expired
    /// certificate.
    std::chrono::seconds not_after = std::chrono::hours(24);
    /// Whether the subjectAltName names the host; without it only the subject's CN does, as in
    /// certificates from before subjectAltName.
    bool subject_alt_name = true;
    /// Signed with its own key instead of the CA's: a certificate that no authority vouches for.
    bool self_signed = false;
};

/// A throwaway certificate authority made in memory (OpenSSL's C API) for one test run.
class TestCa {
public:
    [[nodiscard]] static tl::expected<TestCa, std::string> create();
    /// A server identity for `host` (a DNS name or an IP literal, in the subjectAltName as
    /// DNS or IP accordingly, and in the subject's CN), signed by this CA unless `options` say
    /// otherwise.
    [[nodiscard]] tl::expected<TlsIdentity, std::string>
    issue(std::string_view host, const IssueOptions& options = {}) const;
    /// The CA's certificate in PEM: write it to a file and name that file in SSL_CERT_FILE to
    /// make OpenSSL's default verify paths trust it.
    [[nodiscard]] const std::string& certificate_pem() const;

private:
    explicit TestCa(TlsIdentity authority) : authority_(std::move(authority)) {}

    // Kept as PEM so that the CA copies like a value and its header needs no OpenSSL type.
    TlsIdentity authority_;
};

} // namespace test_server
