#include "fields.hpp"
#include "names.hpp"

#include <shared/protocol/debug_text.hpp>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace shared::protocol {
namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";

/// The general categories that would make a log line unreadable or ambiguous if written as they
/// are: controls, format characters, surrogates, private use, unassigned, and every separator.
constexpr std::uint32_t escaped_categories = U_GC_CC_MASK | U_GC_CF_MASK | U_GC_CS_MASK |
                                             U_GC_CO_MASK | U_GC_CN_MASK | U_GC_ZL_MASK |
                                             U_GC_ZP_MASK | U_GC_ZS_MASK;

/// Printable ASCII that stands for itself: the space to the tilde, but the quote and backslash.
[[nodiscard]] constexpr bool is_plain_ascii(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\';
}

[[nodiscard]] bool needs_code_point_escape(UChar32 c) {
    // The space is a separator too, but it reads well as itself.
    return c != 0x20 && (u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) != 0 ||
                         (U_GET_GC_MASK(c) & escaped_categories) != 0);
}

void append_code_point_escape(std::string& out, UChar32 c) {
    std::array<char, 8> digits{};
    std::size_t count = 0;
    auto value = static_cast<std::uint32_t>(c);
    do {
        digits[count++] = hex_digits[value & 0x0F];
        value >>= 4;
    } while (value != 0);
    out.append("\\u{");
    while (count > 0) {
        out.push_back(digits[--count]);
    }
    out.push_back('}');
}

void append_byte_escape(std::string& out, unsigned char byte) {
    out.append("\\x");
    out.push_back(hex_digits[byte >> 4]);
    out.push_back(hex_digits[byte & 0x0F]);
}

/// Writes the character or the malformed bytes that start at `text[i]` and returns where the
/// next one starts. `text[i]` is not plain ASCII.
std::size_t append_special(std::string& out, std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
    case '\0':
        out.append("\\0");
        return i + 1;
    case '\t':
        out.append("\\t");
        return i + 1;
    case '\r':
        out.append("\\r");
        return i + 1;
    case '\n':
        out.append("\\n");
        return i + 1;
    case '\\':
        out.append("\\\\");
        return i + 1;
    case '"':
        out.append("\\\"");
        return i + 1;
    default:
        break;
    }
    // Decode from a window of at most four bytes so that the library's 32-bit offsets never see
    // the length of a long text.
    const auto* start = reinterpret_cast<const std::uint8_t*>(text.data() + i);
    const auto window = static_cast<std::int32_t>(std::min<std::size_t>(4, text.size() - i));
    std::int32_t length = 0;
    UChar32 c = 0;
    U8_NEXT(start, length, window, c);
    const auto consumed = static_cast<std::size_t>(length);
    if (c < 0) {
        for (std::size_t k = 0; k < consumed; ++k) {
            append_byte_escape(out, start[k]);
        }
    } else if (needs_code_point_escape(c)) {
        append_code_point_escape(out, c);
    } else {
        out.append(text.data() + i, consumed);
    }
    return i + consumed;
}

void append_debug(std::string& out, bool value) {
    out.append(value ? "true" : "false");
}
void append_debug(std::string& out, std::uint64_t value) {
    out.append(std::to_string(value));
}
void append_debug(std::string& out, std::uint32_t value) {
    out.append(std::to_string(value));
}
void append_debug(std::string& out, const std::string& value) {
    out.append(debug_text(value));
}
void append_debug(std::string& out, const Uuid& value) {
    out.append(format_uuid(value));
}
void append_debug(std::string& out, const game::ShotResult& value) {
    out.append(game::debug_text(value));
}
void append_debug(std::string& out, ErrorCode value) {
    out.append(debug_text(value));
}
void append_debug(std::string& out, GameOverReason value) {
    out.append(debug_text(value));
}

template <typename T>
void append_debug(std::string& out, const std::optional<T>& value) {
    if (!value) {
        out.append("None");
        return;
    }
    out.append("Some(");
    append_debug(out, *value);
    out.push_back(')');
}

} // namespace

std::string debug_text(const ServerMessage& message) {
    std::string out(detail::server_message_names[message.index()]);
    std::visit(
        [&](const auto& payload) {
            using Payload = std::remove_cvref_t<decltype(payload)>;
            if constexpr (!std::is_empty_v<Payload>) {
                out.append(" { ");
                bool first = true;
                detail::for_each_field<Payload>([&](const auto& field) {
                    if (!first) {
                        out.append(", ");
                    }
                    first = false;
                    out.append(field.name);
                    out.append(": ");
                    append_debug(out, payload.*field.member);
                });
                out.append(" }");
            }
        },
        message);
    return out;
}

std::string_view debug_text(ErrorCode code) {
    return detail::error_code_names[static_cast<std::size_t>(code)];
}

std::string_view debug_text(GameOverReason reason) {
    return detail::game_over_reason_names[static_cast<std::size_t>(reason)];
}

std::string debug_text(const Uuid& uuid) {
    return format_uuid(uuid);
}

std::string debug_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t run_start = i;
        while (i < text.size() && is_plain_ascii(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        out.append(text.data() + run_start, i - run_start);
        if (i < text.size()) {
            i = append_special(out, text, i);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace shared::protocol
