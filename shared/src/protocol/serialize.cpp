#include "fields.hpp"
#include "names.hpp"
#include "string_stops.hpp"

#include <shared/protocol/serialize.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace shared::protocol {
namespace {

// Every message without payload, `Fire`, and a `Hello` with an escaped nickname of up to 64 bytes
// fit without the buffer growing.
constexpr std::size_t initial_capacity = 128;

/// The first byte at or after `pos` of `text` that must be escaped, or its end. Kept out of line:
/// inlined with a short constant name, the word-at-a-time scan makes GCC warn about reads that
/// the loop condition rules out.
[[gnu::noinline]] std::size_t find_escape(std::string_view text, std::size_t pos) {
    return detail::find_string_stop<detail::StringStops::ControlQuoteBackslash>(text, pos);
}

/// `find_escape`, with the short strings that names and most values are looked at right here.
inline std::size_t first_escape(std::string_view text, std::size_t pos) {
    static constexpr auto needs_escape =
        detail::make_string_stops(detail::StringStops::ControlQuoteBackslash);
    if (text.size() - pos >= sizeof(std::uint64_t)) {
        return find_escape(text, pos);
    }
    while (pos < text.size() && !needs_escape[static_cast<unsigned char>(text[pos])]) {
        ++pos;
    }
    return pos;
}

/// The length of an element's text as it usually is, for making room for a list of them.
template <typename T>
inline constexpr std::size_t typical_text_size = 0;
/// {"size":4,"x":0,"y":0,"orientation":"Horizontal"}: squares and sizes take one digit.
template <>
inline constexpr std::size_t typical_text_size<game::ShipPlacement> = 49;

template <typename T>
inline constexpr bool is_vector_v = false;
template <typename T>
inline constexpr bool is_vector_v<std::vector<T>> = true;

/// Builds compact JSON text straight into one growing buffer. Each piece first makes room for
/// itself, then is stored through a plain pointer: the per-byte checks of
/// `std::string::push_back` were most of the cost of a full fleet. Room is made piece by piece,
/// never for a worst case, so a text that fits in the first 128 bytes never grows the buffer.
class JsonWriter {
public:
    JsonWriter() : out_(initial_capacity, '\0') {}

    void write_char(char c) {
        reserve(1);
        out_[used_++] = c;
    }

    void write_unsigned(std::uint64_t value) {
        reserve(max_digits);
        const auto result =
            std::to_chars(out_.data() + used_, out_.data() + used_ + max_digits, value);
        used_ = static_cast<std::size_t>(result.ptr - out_.data());
    }

    /// The quote, the backslash and the control characters are escaped; everything else, UTF-8
    /// sequences and 0x7F included, is copied as it is, run by run.
    void write_string(std::string_view text) {
        // Room for the text as it stands and its quotes: all an escape-free string needs. An
        // escape makes room for itself and whatever follows it.
        reserve(text.size() + 2);
        // A local cursor: stores through a char pointer may alias the members, which would
        // otherwise be read again after every byte written.
        char* out = out_.data() + used_;
        *out++ = '"';
        std::size_t run_start = 0;
        while (true) {
            const std::size_t stop = first_escape(text, run_start);
            std::memcpy(out, text.data() + run_start, stop - run_start);
            out += stop - run_start;
            if (stop == text.size()) {
                break;
            }
            used_ = static_cast<std::size_t>(out - out_.data());
            write_escape(static_cast<unsigned char>(text[stop]), text.size() - stop);
            out = out_.data() + used_;
            run_start = stop + 1;
        }
        *out++ = '"';
        used_ = static_cast<std::size_t>(out - out_.data());
    }

    /// "name": with the name through the same string writer as any other text.
    void write_member_name(std::string_view name) {
        write_string(name);
        write_char(':');
    }

    /// Makes room for `count` more bytes ahead of writing them.
    void make_room(std::size_t count) { reserve(count); }

    [[nodiscard]] std::string take() {
        out_.resize(used_);
        return std::move(out_);
    }

private:
    static constexpr std::size_t max_digits = 20;    // 18446744073709551615
    static constexpr std::size_t longest_escape = 6; // \u00XX

    /// Makes room for `count` more bytes. The check is all that runs on almost every call, so it
    /// stays small enough to be inlined, and the growth is a call of its own.
    void reserve(std::size_t count) {
        if (out_.size() - used_ < count) [[unlikely]] {
            grow(count);
        }
    }

    /// At least doubles, so that growth stays amortised.
    [[gnu::noinline]] void grow(std::size_t count) {
        out_.resize(std::max(out_.size() * 2, used_ + count));
    }

    void append_unchecked(std::string_view bytes) {
        std::memcpy(out_.data() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }

    /// Writes the escape of `byte`, making room for it and for the `rest` bytes of the string
    /// from `byte` on (the closing quote included, as `byte` itself is not copied).
    void write_escape(unsigned char byte, std::size_t rest) {
        const bool short_form = byte == '"' || byte == '\\' || byte == '\b' || byte == '\t' ||
                                byte == '\n' || byte == '\f' || byte == '\r';
        reserve((short_form ? 2 : longest_escape) + rest);
        switch (byte) {
        case '"':
            append_unchecked("\\\"");
            return;
        case '\\':
            append_unchecked("\\\\");
            return;
        case '\b':
            append_unchecked("\\b");
            return;
        case '\t':
            append_unchecked("\\t");
            return;
        case '\n':
            append_unchecked("\\n");
            return;
        case '\f':
            append_unchecked("\\f");
            return;
        case '\r':
            append_unchecked("\\r");
            return;
        default: {
            constexpr std::string_view hex = "0123456789abcdef";
            const std::array<char, 6> escape{'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0x0F]};
            append_unchecked({escape.data(), escape.size()});
        }
        }
    }

    // The text so far is out_[0, used_); the rest is room already allocated.
    std::string out_;
    std::size_t used_ = 0;
};

template <typename Record>
void write_record(JsonWriter& writer, const Record& record);

template <typename T>
void write_value(JsonWriter& writer, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        writer.write_string(value);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        writer.write_unsigned(value);
    } else if constexpr (std::is_same_v<T, game::Orientation>) {
        writer.write_string(detail::orientation_names[static_cast<std::size_t>(value)]);
    } else if constexpr (is_vector_v<T>) {
        // A list knows its length, so room for the whole of it, at the size its elements usually
        // take, is made in one step instead of in doublings while it is written: a full fleet
        // would otherwise double the buffer three times.
        writer.make_room(2 + value.size() * (typical_text_size<typename T::value_type> + 1));
        writer.write_char('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i != 0) {
                writer.write_char(',');
            }
            write_value(writer, value[i]);
        }
        writer.write_char(']');
    } else {
        write_record(writer, value);
    }
}

template <typename Record>
void write_record(JsonWriter& writer, const Record& record) {
    writer.write_char('{');
    bool first = true;
    detail::for_each_field<Record>([&](const auto& field) {
        if (!first) {
            writer.write_char(',');
        }
        first = false;
        writer.write_member_name(field.name);
        write_value(writer, record.*field.member);
    });
    writer.write_char('}');
}

} // namespace

std::string serialize_client_message(const ClientMessage& message) {
    JsonWriter writer;
    writer.write_char('{');
    writer.write_member_name("type");
    writer.write_string(detail::client_message_names[message.index()]);
    std::visit(
        [&](const auto& payload) {
            // A message without payload carries no "data" member at all, not even null.
            if constexpr (!std::is_empty_v<std::remove_cvref_t<decltype(payload)>>) {
                writer.write_char(',');
                writer.write_member_name("data");
                write_record(writer, payload);
            }
        },
        message);
    writer.write_char('}');
    return writer.take();
}

} // namespace shared::protocol
