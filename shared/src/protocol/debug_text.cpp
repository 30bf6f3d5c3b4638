#include "fields.hpp"
#include "names.hpp"

#include <shared/protocol/debug_text.hpp>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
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

/// Gathers a text's escaped form up to a number of characters and counts the characters that
/// do not fit. Once a piece is left out, every later one is too, so that what shows is a prefix.
class CutText {
public:
    CutText(std::string& out, std::size_t limit) : out_(out), room_(limit) {}

    /// A piece of `chars` characters that is kept whole or left out whole: an escape, or one
    /// character of several bytes.
    void add(std::string_view piece, std::size_t chars) {
        if (left_out_ == 0 && chars <= room_) {
            out_.append(piece);
            room_ -= chars;
        } else {
            left_out_ += chars;
        }
    }

    /// Printable ASCII, one character per byte, which may be cut anywhere.
    void add_plain(std::string_view run) {
        const std::size_t kept = left_out_ == 0 ? std::min(run.size(), room_) : 0;
        out_.append(run.data(), kept);
        room_ -= kept;
        left_out_ += run.size() - kept;
    }

    [[nodiscard]] std::size_t left_out() const { return left_out_; }

private:
    std::string& out_;
    std::size_t room_;
    std::size_t left_out_ = 0;
};

void add_code_point_escape(CutText& cut, UChar32 c) {
    // "\u{10ffff}" at the longest.
    std::array<char, 10> escape{'\\', 'u', '{'};
    std::array<char, 8> digits{};
    std::size_t count = 0;
    auto value = static_cast<std::uint32_t>(c);
    do {
        digits[count++] = hex_digits[value & 0x0F];
        value >>= 4;
    } while (value != 0);
    std::size_t length = 3;
    while (count > 0) {
        escape[length++] = digits[--count];
    }
    escape[length++] = '}';
    cut.add({escape.data(), length}, length);
}

void add_byte_escape(CutText& cut, unsigned char byte) {
    const std::array<char, 4> escape{'\\', 'x', hex_digits[byte >> 4], hex_digits[byte & 0x0F]};
    cut.add({escape.data(), escape.size()}, escape.size());
}

/// Adds the character or the malformed bytes that start at `text[i]` and returns where the next
/// one starts. `text[i]` is not plain ASCII.
std::size_t add_special(CutText& cut, std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
    case '\0':
        cut.add("\\0", 2);
        return i + 1;
    case '\t':
        cut.add("\\t", 2);
        return i + 1;
    case '\r':
        cut.add("\\r", 2);
        return i + 1;
    case '\n':
        cut.add("\\n", 2);
        return i + 1;
    case '\\':
        cut.add("\\\\", 2);
        return i + 1;
    case '"':
        cut.add("\\\"", 2);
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
            add_byte_escape(cut, start[k]);
        }
    } else if (needs_code_point_escape(c)) {
        add_code_point_escape(cut, c);
    } else {
        cut.add(text.substr(i, consumed), 1);
    }
    return i + consumed;
}

void append_text(std::string& out, std::string_view text, std::size_t limit, Quotes quotes) {
    const bool quoted = quotes == Quotes::Around;
    if (quoted) {
        out.push_back('"');
    }
    CutText cut(out, limit);
    // Walked to the end even once nothing more fits: the count needs the length of the rest.
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t run_start = i;
        while (i < text.size() && is_plain_ascii(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        cut.add_plain(text.substr(run_start, i - run_start));
        if (i < text.size()) {
            i = add_special(cut, text, i);
        }
    }
    if (quoted) {
        out.push_back('"');
    }
    if (cut.left_out() > 0) {
        out.append("... (");
        out.append(std::to_string(cut.left_out()));
        out.append(" more)");
    }
}

/// Writes the debug text of field values, each text kept to `text_limit` characters.
struct FieldWriter {
    std::string& out;
    std::size_t text_limit;

    void write(bool value) { out.append(value ? "true" : "false"); }
    void write(std::uint64_t value) { out.append(std::to_string(value)); }
    void write(std::uint32_t value) { out.append(std::to_string(value)); }
    void write(const std::string& value) { append_text(out, value, text_limit, Quotes::Around); }
    void write(const Uuid& value) { out.append(format_uuid(value)); }
    void write(const game::ShotResult& value) { out.append(game::debug_text(value)); }
    void write(ErrorCode value) { out.append(debug_text(value)); }
    void write(GameOverReason value) { out.append(debug_text(value)); }

    template <typename T>
    void write(const std::optional<T>& value) {
        if (!value) {
            out.append("None");
            return;
        }
        out.append("Some(");
        write(*value);
        out.push_back(')');
    }
};

} // namespace

std::string debug_text(const ServerMessage& message) {
    return debug_text(message, std::numeric_limits<std::size_t>::max());
}

std::string debug_text(const ServerMessage& message, std::size_t text_limit) {
    std::string out(detail::server_message_names[message.index()]);
    std::visit(
        [&](const auto& payload) {
            using Payload = std::remove_cvref_t<decltype(payload)>;
            if constexpr (!std::is_empty_v<Payload>) {
                FieldWriter writer{out, text_limit};
                out.append(" { ");
                bool first = true;
                detail::for_each_field<Payload>([&](const auto& field) {
                    if (!first) {
                        out.append(", ");
                    }
                    first = false;
                    out.append(field.name);
                    out.append(": ");
                    writer.write(payload.*field.member);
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
    return debug_text(text, std::numeric_limits<std::size_t>::max());
}

std::string debug_text(std::string_view text, std::size_t limit, Quotes quotes) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 2);
    append_text(out, text, limit, quotes);
    return out;
}

} // namespace shared::protocol
