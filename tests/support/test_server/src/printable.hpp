#pragma once

#include <string>
#include <string_view>

namespace test_server::detail {

/// `text` fit for one log line on a terminal: printable ASCII as it is, every other byte
/// (control characters, escape sequences, bytes of non-ASCII characters) as \xNN, so that a
/// peer can neither forge lines nor drive the terminal.
[[nodiscard]] std::string printable(std::string_view text);

} // namespace test_server::detail
