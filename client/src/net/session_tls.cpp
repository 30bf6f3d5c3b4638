/*
 * Builds the TLS variant of the session template in a translation unit of its own; start_tls only
 * forwards every argument to start<true>.
 */
#include "net/session_impl.hpp"

#include <utility>

namespace client::net::session_detail {

std::function<void()> start_tls(asio::io_context& ioc, ssl::context* tls, ServerUrl url,
                                ConnectionEnds ends,
                                std::chrono::steady_clock::time_point deadline) {
    return start<true>(ioc, tls, std::move(url), std::move(ends), deadline);
}

} // namespace client::net::session_detail
