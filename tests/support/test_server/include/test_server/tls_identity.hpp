#pragma once

#include <string>

namespace test_server {

/// A certificate chain and its private key, in PEM.
struct TlsIdentity {
    std::string certificate_pem;
    std::string private_key_pem;
};

} // namespace test_server
