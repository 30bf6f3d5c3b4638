#pragma once

#include "net/connection.hpp"
#include "net/url.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <functional>
#include <utility> // before Boost.Asio

namespace client::net {

/// Opens the WebSocket connection of `ends` to `url` on `ioc` by `deadline` (resolving,
/// connecting, the TLS and WebSocket handshakes; past it the attempt fails naming the step that
/// ran out of time) and keeps it going there until it ends: the server's text messages go to
/// `ends.incoming`, the client's messages from `ends.outgoing` go to the server, and both ends are
/// dropped when the connection ends. `tls` (required for a wss URL) must outlive the connection.
/// Returns the way to close the connection from any thread, as the main loop dropping its ends
/// would; it may be called until `ioc` is destroyed.
[[nodiscard]] std::function<void()> start_session(boost::asio::io_context& ioc,
                                                  boost::asio::ssl::context* tls, ServerUrl url,
                                                  ConnectionEnds ends,
                                                  std::chrono::steady_clock::time_point deadline);

} // namespace client::net
