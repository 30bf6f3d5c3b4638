#pragma once

#include <string>
#include <string_view>

namespace client::net {

/// The game server's endpoint built into the program: "wss://" + the build's server host +
/// "/ws".
[[nodiscard]] std::string_view built_in_server_url();

/// The WebSocket URL of the game server, read afresh from the environment at each call:
/// `SERVER_URL` unchanged when it is set and valid UTF-8 (an empty value included), else the
/// built-in endpoint.
[[nodiscard]] std::string resolve_server_url();

} // namespace client::net
