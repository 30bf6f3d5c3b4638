#pragma once

#include <shared/protocol/client_message.hpp>

#include <tl/expected.hpp>

#include <string>
#include <string_view>

namespace test_server::detail {

/// Reads one client text in the envelope {"type":"<Name>","data":{...}} ("data" only for
/// `Hello`, `PlaceFleet` and `Fire`; absent or null for the others; other members passed over),
/// or says in Spanish why it is not a client message.
[[nodiscard]] tl::expected<shared::protocol::ClientMessage, std::string>
read_client_message(std::string_view text);

} // namespace test_server::detail
