#pragma once

// Writes a server message back as text, in each envelope the reader takes, so that the fuzz
// checks can tell whether every way of saying the same message reads as the same message.

#include <shared/protocol/server_message.hpp>

#include <string>

namespace vantorel::fuzz {

/// The three envelopes: "type" before "data", "data" before "type" (the buffered path), and the
/// array of name and payload.
enum class Envelope { TypeFirst, DataFirst, Array };

/// The text of `message` in `envelope`. An absent optional field is written as null in the first
/// and last envelopes and left out in the buffered one, so both spellings get read.
[[nodiscard]] std::string write_server_text(const shared::protocol::ServerMessage& message,
                                            Envelope envelope);

} // namespace vantorel::fuzz
