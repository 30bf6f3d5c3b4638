#pragma once

#include <boost/asio/ssl/context.hpp>
#include <test_server/tls_identity.hpp>
#include <tl/expected.hpp>

#include <memory>
#include <string>
#include <utility> // before Boost.Asio headers (Boost 1.74 with g++ 12)

namespace test_server::detail {

/// A server-side TLS context that presents `identity`.
[[nodiscard]] tl::expected<std::unique_ptr<boost::asio::ssl::context>, std::string>
make_server_context(const TlsIdentity& identity);

} // namespace test_server::detail
