// Fuzz target for the server-message reader. Beyond "no crash, no leak, no undefined behaviour"
// it checks what every text must satisfy:
// - an accepted message, written again in each envelope ("type" first, "data" first, array),
//   reads back as the same message, so the text path and the buffered path agree;
// - its debug text is one line;
// - a refusal points at a place inside the text and says what went wrong.
// A failed check aborts, which both libFuzzer and the corpus replay report as a crash.

#include "server_text.hpp"

#include <shared/protocol/debug_text.hpp>
#include <shared/protocol/parse.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace protocol = shared::protocol;
using vantorel::fuzz::Envelope;

void check(bool holds, std::string_view what, std::string_view text) {
    if (!holds) {
        std::fprintf(stderr, "check failed: %.*s\ntext (%zu bytes): %.*s\n",
                     static_cast<int>(what.size()), what.data(), text.size(),
                     static_cast<int>(std::min<std::size_t>(text.size(), 2000)), text.data());
        std::abort();
    }
}

void check_accepted(const protocol::ServerMessage& message) {
    const std::string shown = protocol::debug_text(message);
    check(shown.find('\n') == std::string::npos && shown.find('\r') == std::string::npos,
          "the debug text is one line", shown);

    for (const Envelope envelope : {Envelope::TypeFirst, Envelope::DataFirst, Envelope::Array}) {
        const std::string again = vantorel::fuzz::write_server_text(message, envelope);
        const auto reread = protocol::parse_server_message(again);
        check(reread.has_value(), "the message written again reads", again);
        check(*reread == message, "the message written again reads as the same message", again);
    }
}

void check_refused(const protocol::ParseError& error, std::string_view text) {
    check(!error.description.empty(), "a refusal has a description", text);
    check(error.line >= 1 && error.column >= 1, "lines and columns count from 1", text);

    // The place must exist: that line exists, and the column is within it or just past its end.
    std::size_t line_start = 0;
    for (std::size_t line = 1; line < error.line; ++line) {
        const auto newline = text.find('\n', line_start);
        check(newline != std::string_view::npos, "the line of a refusal is in the text", text);
        line_start = newline + 1;
    }
    const auto line_end = std::min(text.find('\n', line_start), text.size());
    check(error.column <= line_end - line_start + 1, "the column of a refusal is on its line",
          text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto message = protocol::parse_server_message(text);
    if (message) {
        check_accepted(*message);
    } else {
        check_refused(message.error(), text);
    }
    return 0;
}
