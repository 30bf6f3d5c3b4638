#include "fields.hpp"
#include "names.hpp"

#include <shared/protocol/serialize.hpp>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace shared::protocol {
namespace {

// Every message without payload, `Fire`, and a `Hello` with an escaped nickname of up to 64 bytes
// fit without the buffer growing.
constexpr std::size_t initial_capacity = 128;

/// For each byte, whether a JSON string needs it escaped: the quote, the backslash and the
/// control characters. Everything else, UTF-8 sequences and 0x7F included, is copied as it is.
constexpr std::array<bool, 256> needs_escape = [] {
    std::array<bool, 256> table{};
    for (std::size_t b = 0; b < 0x20; ++b) {
        table[b] = true;
    }
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

template <typename T>
inline constexpr bool is_vector_v = false;
template <typename T>
inline constexpr bool is_vector_v<std::vector<T>> = true;

/// Builds compact JSON text straight into one growing buffer.
class JsonWriter {
public:
    JsonWriter() { out_.reserve(initial_capacity); }

    void write_char(char c) { out_.push_back(c); }

    void write_unsigned(std::uint64_t value) {
        std::array<char, 20> digits{};
        const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        out_.append(digits.data(), result.ptr);
    }

    void write_string(std::string_view text) {
        out_.push_back('"');
        std::size_t run_start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (needs_escape[byte]) {
                out_.append(text.data() + run_start, i - run_start);
                write_escape(byte);
                run_start = i + 1;
            }
        }
        out_.append(text.data() + run_start, text.size() - run_start);
        out_.push_back('"');
    }

    /// "name": with the name through the same string writer as any other text.
    void write_member_name(std::string_view name) {
        write_string(name);
        out_.push_back(':');
    }

    [[nodiscard]] std::string take() { return std::move(out_); }

private:
    void write_escape(unsigned char byte) {
        switch (byte) {
        case '"':
            out_.append("\\\"");
            return;
        case '\\':
            out_.append("\\\\");
            return;
        case '\b':
            out_.append("\\b");
            return;
        case '\t':
            out_.append("\\t");
            return;
        case '\n':
            out_.append("\\n");
            return;
        case '\f':
            out_.append("\\f");
            return;
        case '\r':
            out_.append("\\r");
            return;
        default: {
            constexpr std::string_view hex = "0123456789abcdef";
            const std::array<char, 6> escape{'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0x0F]};
            out_.append(escape.data(), escape.size());
        }
        }
    }

    std::string out_;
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
