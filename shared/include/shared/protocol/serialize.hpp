#pragma once

#include <shared/protocol/client_message.hpp>

#include <string>

namespace shared::protocol {

/// The compact JSON text of `message`: {"type":"<name>"} followed, for `Hello`, `PlaceFleet` and
/// `Fire`, by a "data" object with the payload's fields in declaration order. Never fails.
[[nodiscard]] std::string serialize_client_message(const ClientMessage& message);

} // namespace shared::protocol
