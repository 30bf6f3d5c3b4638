#pragma once

// How GoogleTest shows protocol values in failure messages.

#include <shared/protocol/debug_text.hpp>
#include <shared/protocol/parse.hpp>

#include <ostream>

namespace shared::protocol {

inline void PrintTo(ParseErrorKind kind, std::ostream* out) {
    *out << kind_name(kind);
}

inline void PrintTo(const ParseError& error, std::ostream* out) {
    *out << kind_name(error.kind) << " at " << error.line << ':' << error.column << ": "
         << error.description;
}

} // namespace shared::protocol
