#pragma once

#include <shared/protocol/server_message.hpp>

#include <string>

namespace test_server::detail {

/// The compact JSON text of `message` as a game server writes it: {"type":"<Name>","data":{...}}
/// with the payload's fields in declaration order, an absent optional left out, "Miss"/"Hit" and
/// {"Sunk":3} for shot results, names for error codes and game-over reasons, hyphenated
/// lower-case UUIDs; no "data" for a message without payload.
[[nodiscard]] std::string write_server_message(const shared::protocol::ServerMessage& message);

} // namespace test_server::detail
