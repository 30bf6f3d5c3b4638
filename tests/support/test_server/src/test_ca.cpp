/*
 * Makes a throwaway certificate authority and server certificates for TLS tests with OpenSSL.
 * TestCa::create generates a P-256 key, builds a self-issued certificate with CA extensions, signs
 * it and keeps certificate and key as PEM text. issue reads that PEM back on each call, generates
 * a fresh key, builds a certificate for the host with server extensions and signs it with the CA's
 * key, or with its own when the options ask for a self-signed one. Each OpenSSL object sits in a
 * unique_ptr with its own free function, so every early return releases what was made, and
 * failures come back as text with an OpenSSL error appended.
 */
#include <boost/asio/ip/address.hpp>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <test_server/test_ca.hpp>

#include <memory>
#include <utility> // before Boost.Asio headers (Boost 1.74 with g++ 12)

namespace test_server {
namespace {

// The free function is a template argument, so each alias below gets a stateless deleter of its
// own type.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* pointer) const {
        Free(pointer);
    }
};

using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using GeneralNames = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES_free>>;
using GeneralName = std::unique_ptr<GENERAL_NAME, Deleter<GENERAL_NAME_free>>;
using BigNumber = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

/// OpenSSL's most recent error as text, after `what`.
std::string openssl_failure(std::string_view what) {
    std::string text(what);
    // ERR_get_error takes one code off the thread's error queue; ERR_clear_error then empties the
    // rest, so a later failure cannot report a stale error.
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char buffer[256];
        // ERR_error_string_n cuts the text to the buffer's size and always ends it with a NUL.
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

tl::expected<Key, std::string> make_key() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) {
        return tl::unexpected(openssl_failure("cannot make an EC key"));
    }
    return key;
}

/// An extension from OpenSSL's configuration syntax; only ever given fixed texts.
bool add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // No configuration database: the fixed texts need none.
    X509V3_set_ctx_nodb(&context);
    // Setting both issuer and subject lets "hash" read the subject's key and "keyid:always" read
    // the issuer's subject key identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    // The unique_ptr frees the extension; X509_add_ext stores a copy of it.
    const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

/// The subjectAltName for `host`, built as a value so that no text of the caller's is ever read
/// as configuration.
bool add_subject_alt_name(X509* certificate, const std::string& host, bool is_ip) {
    const GeneralNames names(GENERAL_NAMES_new());
    GeneralName name(GENERAL_NAME_new());
    // On failure, each unique_ptr frees whichever of the two was made.
    if (!names || !name) {
        return false;
    }
    if (is_ip) {
        // a2i_IPADDRESS parses IPv4 or IPv6 text into address bytes and returns null for text it
        // cannot parse.
        ASN1_OCTET_STRING* address = a2i_IPADDRESS(host.c_str());
        if (address == nullptr) {
            return false;
        }
        // set0 hands the address to name, which now frees it.
        GENERAL_NAME_set0_value(name.get(), GEN_IPADD, address);
    } else {
        ASN1_IA5STRING* dns = ASN1_IA5STRING_new();
        if (dns == nullptr ||
            ASN1_STRING_set(dns, host.data(), static_cast<int>(host.size())) != 1) {
            // dns is not yet owned by name, so it is freed here.
            ASN1_IA5STRING_free(dns);
            return false;
        }
        GENERAL_NAME_set0_value(name.get(), GEN_DNS, dns);
    }
    // On failure the push took nothing, and name's unique_ptr still frees it.
    if (sk_GENERAL_NAME_push(names.get(), name.get()) == 0) {
        return false;
    }
    static_cast<void>(name.release()); // `names` owns it now
    // The call encodes names into the extension, so names stays ours and its unique_ptr frees it
    // along with name.
    return X509_add1_ext_i2d(certificate, NID_subject_alt_name, names.get(), 0,
                             X509V3_ADD_DEFAULT) == 1;
}

/// An unsigned certificate for `key` named `common_name`, issued by `issuer` (itself when null),
/// with the fields that every certificate has and the validity of `options`.
tl::expected<Certificate, std::string> make_certificate(EVP_PKEY* key,
                                                        const std::string& common_name,
                                                        X509* issuer, const IssueOptions& options) {
    Certificate certificate(X509_new());
    if (!certificate) {
        return tl::unexpected(openssl_failure("cannot make a certificate"));
    }
    // Sixteen random bytes, read as a big-endian integer.
    unsigned char serial_bytes[16];
    if (RAND_bytes(serial_bytes, sizeof serial_bytes) != 1) {
        return tl::unexpected(openssl_failure("cannot draw a serial number"));
    }
    // Clearing the top bit of the first byte keeps the integer positive, as X.509 serials must be.
    serial_bytes[0] &= 0x7F; // a positive serial
    const BigNumber serial(BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr));
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const bool filled =
        serial && X509_set_version(certificate.get(), X509_VERSION_3) == 1 &&
        BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) != nullptr &&
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()),
                        static_cast<long>(options.not_before.count())) != nullptr &&
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()),
                        static_cast<long>(options.not_after.count())) != nullptr &&
        X509_set_pubkey(certificate.get(), key) == 1 &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(common_name.c_str()),
                                   static_cast<int>(common_name.size()), -1, 0) == 1 &&
        X509_set_issuer_name(certificate.get(),
                             issuer != nullptr ? X509_get_subject_name(issuer) : name) == 1;
    if (!filled) {
        return tl::unexpected(openssl_failure("cannot fill in the certificate"));
    }
    return certificate;
}

bool sign(X509* certificate, EVP_PKEY* key) {
    // X509_sign returns the signature's length, or zero or less on failure.
    return X509_sign(certificate, key, EVP_sha256()) > 0;
}

tl::expected<std::string, std::string> bio_text(BIO* bio) {
    char* data = nullptr;
    // The data stays the BIO's own, so it is copied into the string before the BIO is freed.
    const long size = BIO_get_mem_data(bio, &data);
    if (size <= 0 || data == nullptr) {
        return tl::unexpected(openssl_failure("cannot write PEM"));
    }
    return std::string(data, static_cast<std::size_t>(size));
}

tl::expected<TlsIdentity, std::string> to_pem(X509* certificate, EVP_PKEY* key) {
    const Bio certificate_bio(BIO_new(BIO_s_mem()));
    const Bio key_bio(BIO_new(BIO_s_mem()));
    if (!certificate_bio || !key_bio ||
        PEM_write_bio_X509(certificate_bio.get(), certificate) != 1 ||
        PEM_write_bio_PrivateKey(key_bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return tl::unexpected(openssl_failure("cannot write PEM"));
    }
    auto certificate_pem = bio_text(certificate_bio.get());
    auto key_pem = bio_text(key_bio.get());
    if (!certificate_pem || !key_pem) {
        return tl::unexpected(openssl_failure("cannot write PEM"));
    }
    return TlsIdentity{std::move(*certificate_pem), std::move(*key_pem)};
}

} // namespace

tl::expected<TestCa, std::string> TestCa::create() {
    auto key = make_key();
    if (!key) {
        return tl::unexpected(key.error());
    }
    // The CA lasts as long as the certificates it issues by default.
    auto certificate = make_certificate(key->get(), "Vantorel test CA", nullptr, IssueOptions{});
    if (!certificate) {
        return tl::unexpected(certificate.error());
    }
    X509* raw = certificate->get();
    // The subject key identifier is needed: an issued certificate's "keyid:always" reads it from
    // the CA and fails without it.
    const bool extended = add_extension(raw, raw, NID_basic_constraints, "critical,CA:TRUE") &&
                          add_extension(raw, raw, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                          add_extension(raw, raw, NID_subject_key_identifier, "hash");
    // Signing comes after every extension, since the signature covers them.
    if (!extended || !sign(raw, key->get())) {
        return tl::unexpected(openssl_failure("cannot make the CA certificate"));
    }
    auto pem = to_pem(raw, key->get());
    if (!pem) {
        return tl::unexpected(pem.error());
    }
    return TestCa(std::move(*pem));
}

tl::expected<TlsIdentity, std::string> TestCa::issue(std::string_view host,
                                                     const IssueOptions& options) const {
    if (host.empty()) {
        return tl::unexpected(std::string("cannot issue a certificate for an empty host"));
    }
    const std::string name(host);
    boost::system::error_code ec;
    static_cast<void>(boost::asio::ip::make_address(name, ec));
    const bool is_ip = !ec;

    // BIO_new_mem_buf reads the PEM in place without copying, so authority_ must outlive these
    // BIOs, which it does as a member.
    const Bio authority_certificate_bio(BIO_new_mem_buf(
        authority_.certificate_pem.data(), static_cast<int>(authority_.certificate_pem.size())));
    const Bio authority_key_bio(BIO_new_mem_buf(
        authority_.private_key_pem.data(), static_cast<int>(authority_.private_key_pem.size())));
    const Certificate authority(
        authority_certificate_bio
            ? PEM_read_bio_X509(authority_certificate_bio.get(), nullptr, nullptr, nullptr)
            : nullptr);
    const Key authority_key(authority_key_bio ? PEM_read_bio_PrivateKey(authority_key_bio.get(),
                                                                        nullptr, nullptr, nullptr)
                                              : nullptr);
    // The CA is parsed from PEM again on each call; a failure here returns before any new key is
    // made.
    if (!authority || !authority_key) {
        return tl::unexpected(openssl_failure("cannot read the CA"));
    }

    auto key = make_key();
    if (!key) {
        return tl::unexpected(key.error());
    }
    auto certificate = make_certificate(key->get(), name,
                                        options.self_signed ? nullptr : authority.get(), options);
    if (!certificate) {
        return tl::unexpected(certificate.error());
    }
    X509* raw = certificate->get();
    // The extension context's issuer: the certificate itself when self-signed, otherwise the CA.
    X509* issuer = options.self_signed ? raw : authority.get();
    EVP_PKEY* signer = options.self_signed ? key->get() : authority_key.get();
    const bool extended =
        add_extension(raw, issuer, NID_basic_constraints, "critical,CA:FALSE") &&
        add_extension(raw, issuer, NID_key_usage, "critical,digitalSignature") &&
        add_extension(raw, issuer, NID_ext_key_usage, "serverAuth") &&
        // Only a certificate that the CA signs points to the CA's key.
        (options.self_signed ||
         add_extension(raw, issuer, NID_authority_key_identifier, "keyid:always")) &&
        (!options.subject_alt_name || add_subject_alt_name(raw, name, is_ip));
    if (!extended || !sign(raw, signer)) {
        return tl::unexpected(openssl_failure("cannot issue a certificate for " + name));
    }
    // The key in the result is the new certificate's own key, never the CA's.
    return to_pem(raw, key->get());
}

// Only the CA's certificate is exposed; its key stays inside this object.
const std::string& TestCa::certificate_pem() const {
    return authority_.certificate_pem;
}

} // namespace test_server
