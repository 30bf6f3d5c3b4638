/*
 * Picks the session by the URL's scheme: secure URLs go to start_tls, the rest to start<false>,
 * with the same io_context, ends and deadline.
 */
#include "net/session.hpp"

#include "net/session_impl.hpp"

#include <utility>

namespace client::net {

std::function<void()> start_session(boost::asio::io_context& ioc, boost::asio::ssl::context* tls,
                                    ServerUrl url, ConnectionEnds ends,
                                    std::chrono::steady_clock::time_point deadline) {
    if (url.secure) {
        return session_detail::start_tls(ioc, tls, std::move(url), std::move(ends), deadline);
    }
    return session_detail::start<false>(ioc, tls, std::move(url), std::move(ends), deadline);
}

} // namespace client::net
