#pragma once

// The payload readers: one per message, generic over where the payload is read from (the text
// or a buffered value), so that both paths take and refuse exactly the same values.

#include "fields.hpp"
#include "names.hpp"
#include "scanner.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace shared::protocol::detail {

[[nodiscard]] inline std::string describe(const Scalar& value) {
    if (value.kind != ValueKind::Number) {
        return std::string(describe(value.kind));
    }
    switch (value.number_kind) {
    case NumberKind::Unsigned:
        return "the integer " + std::to_string(value.unsigned_value);
    case NumberKind::Negative:
        return "the negative integer " + std::to_string(value.negative_value);
    case NumberKind::Floating:
        break;
    }
    return "a floating number";
}

[[nodiscard]] inline std::string expectation(std::string_view expected, std::string_view field,
                                             std::string_view found) {
    std::string text = "expected ";
    text.append(expected);
    if (!field.empty()) {
        text.append(" for `").append(field).append("`");
    }
    return text.append(", found ").append(found);
}

/// Fails with wrong type at the value that comes next; a scalar is read first, so that a
/// malformed one fails with syntax instead. A container fails at its opening bracket.
template <typename Source>
bool refuse_value(Source& source, std::string_view expected, std::string_view field = {}) {
    const ValueKind kind = source.peek_kind();
    const std::size_t at = source.offset();
    if (kind == ValueKind::Array || kind == ValueKind::Object) {
        return source.fail(ParseErrorKind::WrongType, at,
                           expectation(expected, field, describe(kind)));
    }
    Scalar value;
    if (!source.read_scalar(value)) {
        return false;
    }
    return source.fail(ParseErrorKind::WrongType, at,
                       expectation(expected, field, describe(value)));
}

/// Reads the scalar that comes next; a container there fails with wrong type before it is read.
template <typename Source>
bool read_scalar_for(Source& source, Scalar& value, std::string_view expected,
                     std::string_view field) {
    const ValueKind kind = source.peek_kind();
    if (kind == ValueKind::Array || kind == ValueKind::Object) {
        return refuse_value(source, expected, field);
    }
    return source.read_scalar(value);
}

template <typename Source>
bool fail_wrong_type(Source& source, const Scalar& value, std::string_view expected,
                     std::string_view field) {
    return source.fail(ParseErrorKind::WrongType, value.offset,
                       expectation(expected, field, describe(value)));
}

template <typename Source>
bool read_field(Source& source, std::string_view field, bool& out) {
    Scalar value;
    if (!read_scalar_for(source, value, "a boolean", field)) {
        return false;
    }
    if (value.kind != ValueKind::Boolean) {
        return fail_wrong_type(source, value, "a boolean", field);
    }
    out = value.boolean;
    return true;
}

/// An unsigned integer up to `limit`: a negative integer or one above `limit` is a wrong value;
/// a fraction, an exponent, -0 and integers beyond 64 bits make a floating number, a wrong type.
template <typename Source>
bool read_unsigned(Source& source, std::string_view field, std::uint64_t limit,
                   std::uint64_t& out) {
    const std::string_view expected = limit == std::numeric_limits<std::uint32_t>::max()
                                          ? "an unsigned 32-bit integer"
                                          : "an unsigned 64-bit integer";
    Scalar value;
    if (!read_scalar_for(source, value, expected, field)) {
        return false;
    }
    if (value.kind != ValueKind::Number || value.number_kind == NumberKind::Floating) {
        return fail_wrong_type(source, value, expected, field);
    }
    if (value.number_kind == NumberKind::Negative || value.unsigned_value > limit) {
        return source.fail(ParseErrorKind::WrongValue, value.offset,
                           expectation(expected, field, describe(value)));
    }
    out = value.unsigned_value;
    return true;
}

template <typename Source>
bool read_field(Source& source, std::string_view field, std::uint64_t& out) {
    return read_unsigned(source, field, std::numeric_limits<std::uint64_t>::max(), out);
}

template <typename Source>
bool read_field(Source& source, std::string_view field, std::uint32_t& out) {
    std::uint64_t value = 0;
    if (!read_unsigned(source, field, std::numeric_limits<std::uint32_t>::max(), value)) {
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

template <typename Source>
bool read_field(Source& source, std::string_view field, std::string& out) {
    Scalar value;
    if (!read_scalar_for(source, value, "a string", field)) {
        return false;
    }
    if (value.kind != ValueKind::String) {
        return fail_wrong_type(source, value, "a string", field);
    }
    out.assign(value.string);
    return true;
}

template <typename Source>
bool read_field(Source& source, std::string_view field, Uuid& out) {
    Scalar value;
    if (!read_scalar_for(source, value, "a UUID string", field)) {
        return false;
    }
    if (value.kind != ValueKind::String) {
        return fail_wrong_type(source, value, "a UUID string", field);
    }
    const auto uuid = parse_uuid(value.string);
    if (!uuid) {
        return source.fail(ParseErrorKind::BadUuid, value.offset,
                           std::string{"expected a UUID for `"} + std::string(field) +
                               "`: 32 hex digits, plain, hyphenated 8-4-4-4-12, in braces or "
                               "after urn:uuid:");
    }
    out = *uuid;
    return true;
}

template <typename Source, typename T>
bool read_field(Source& source, std::string_view field, std::optional<T>& out) {
    if (source.peek_kind() == ValueKind::Null) {
        Scalar null;
        out.reset();
        return source.read_scalar(null);
    }
    T value{};
    if (!read_field(source, field, value)) {
        return false;
    }
    out = value;
    return true;
}

/// The content of a value that carries none: null, or from a buffer also an empty object.
template <typename Source>
bool read_no_content(Source& source, std::string_view field) {
    const ValueKind kind = source.peek_kind();
    if (kind == ValueKind::Null) {
        Scalar null;
        return source.read_scalar(null);
    }
    if constexpr (Source::buffered) {
        if (kind == ValueKind::Object && source.member_count() == 0) {
            return source.skip_value();
        }
    }
    return refuse_value(source, "null (this value carries no content)", field);
}

/// The names of an enumeration and the one value, if any, that carries an unsigned integer.
template <std::size_t N>
struct Enumeration {
    const std::array<std::string_view, N>& names;
    std::optional<std::size_t> carrying_value;
};

/// An enumeration value as its name in a string, or as a one-member object of name and content.
/// What is refused, and how, differs between the text and a buffered value: from the text a
/// value that is no string or object, and an object without exactly one member, are syntax
/// errors; from a buffer they are a wrong type and a wrong value, and a value without content
/// may be an empty object as well as null.
template <typename Source, std::size_t N>
bool read_enumeration(Source& source, std::string_view field, const Enumeration<N>& enumeration,
                      std::size_t& index, std::uint64_t& content) {
    constexpr std::string_view expected = "a value name, or an object of one name and content";
    const ValueKind kind = source.peek_kind();
    const std::size_t at = source.offset();
    if (kind == ValueKind::String) {
        Scalar name;
        if (!source.read_scalar(name)) {
            return false;
        }
        const auto found = find_name(enumeration.names, name.string);
        if (!found) {
            return source.fail(ParseErrorKind::WrongValue, at,
                               std::string{"no value of `"} + std::string(field) +
                                   "` has this name");
        }
        if (found == enumeration.carrying_value) {
            return source.fail(ParseErrorKind::WrongType, at,
                               std::string{"`"} + std::string(enumeration.names[*found]) +
                                   "` carries content: expected an object");
        }
        index = *found;
        return true;
    }
    if (kind != ValueKind::Object) {
        if constexpr (Source::buffered) {
            return refuse_value(source, expected, field);
        } else {
            if (kind != ValueKind::Array) {
                Scalar ignored;
                if (!source.read_scalar(ignored)) {
                    return false;
                }
            }
            return source.fail(ParseErrorKind::Syntax, at,
                               expectation(expected, field, describe(kind)));
        }
    }
    if constexpr (Source::buffered) {
        if (source.member_count() != 1) {
            return source.fail(ParseErrorKind::WrongValue, at,
                               std::string{"expected an object of exactly one member for `"} +
                                   std::string(field) + "`");
        }
    }
    typename Source::Object object;
    if (!source.enter_object(object)) {
        return false;
    }
    Scalar key;
    bool end = false;
    if (!source.next_member(object, key, end)) {
        return false;
    }
    if (end) {
        return source.fail(ParseErrorKind::Syntax, at,
                           std::string{"an empty object is no value of `"} + std::string(field) +
                               "`");
    }
    const auto found = find_name(enumeration.names, key.string);
    if (!found) {
        return source.fail(ParseErrorKind::WrongValue, key.offset,
                           std::string{"no value of `"} + std::string(field) + "` has this name");
    }
    if (found == enumeration.carrying_value) {
        if (!read_unsigned(source, field, std::numeric_limits<std::uint64_t>::max(), content)) {
            return false;
        }
    } else if (!read_no_content(source, field)) {
        return false;
    }
    index = *found;
    if (!source.next_member(object, key, end)) {
        return false;
    }
    if (!end) {
        return source.fail(ParseErrorKind::Syntax, key.offset,
                           std::string{"expected one member only for `"} + std::string(field) +
                               "`");
    }
    return true;
}

template <typename Source>
bool read_field(Source& source, std::string_view field, ErrorCode& out) {
    std::size_t index = 0;
    std::uint64_t ignored = 0;
    if (!read_enumeration(source, field, Enumeration<10>{error_code_names, std::nullopt}, index,
                          ignored)) {
        return false;
    }
    out = static_cast<ErrorCode>(index);
    return true;
}

template <typename Source>
bool read_field(Source& source, std::string_view field, GameOverReason& out) {
    std::size_t index = 0;
    std::uint64_t ignored = 0;
    if (!read_enumeration(source, field, Enumeration<4>{game_over_reason_names, std::nullopt},
                          index, ignored)) {
        return false;
    }
    out = static_cast<GameOverReason>(index);
    return true;
}

template <typename Source>
bool read_field(Source& source, std::string_view field, game::ShotResult& out) {
    constexpr auto sunk = static_cast<std::size_t>(game::ShotResult::Kind::Sunk);
    std::size_t index = 0;
    std::uint64_t size = 0;
    if (!read_enumeration(source, field, Enumeration<3>{shot_result_names, sunk}, index, size)) {
        return false;
    }
    out = index == sunk ? game::ShotResult::sunk(size)
                        : game::ShotResult{static_cast<game::ShotResult::Kind>(index), 0};
    return true;
}

/// The wire names of `Record`'s fields, in declaration order.
template <typename Record>
inline constexpr auto field_names = std::apply(
    [](const auto&... field) {
        return std::array<std::string_view, sizeof...(field)>{field.name...};
    },
    fields_of<Record>);

template <typename Record, typename Source, std::size_t... I>
bool read_field_at(Source& source, std::size_t index, Record& record,
                   std::index_sequence<I...> /*unused*/) {
    bool read = false;
    // Stops at the one field whose position is `index`.
    static_cast<void>(
        ((index == I ? (read = read_field(source, std::get<I>(fields_of<Record>).name,
                                          record.*std::get<I>(fields_of<Record>).member),
                        true)
                     : false) ||
         ...));
    return read;
}

/// The first required field, in declaration order, that `seen` lacks.
template <typename Record, std::size_t... I>
[[nodiscard]] std::optional<std::string_view>
first_missing_field(const std::array<bool, sizeof...(I)>& seen,
                    std::index_sequence<I...> /*unused*/) {
    std::optional<std::string_view> missing;
    static_cast<void>(
        ((!seen[I] &&
                  !is_optional_v<
                      typename std::remove_cvref_t<decltype(std::get<I>(fields_of<Record>))>::Type>
              ? (missing = std::get<I>(fields_of<Record>).name, true)
              : false) ||
         ...));
    return missing;
}

/// A payload record: an object whose members fill the fields in any order; other members are
/// skipped; a field given twice, or a required field not given, refuses the payload.
template <typename Source, typename Record>
bool read_record(Source& source, std::string_view message, Record& record) {
    constexpr std::size_t count = field_count_v<Record>;
    if (source.peek_kind() != ValueKind::Object) {
        return refuse_value(source, std::string{"the payload record of "} + std::string(message));
    }
    const std::size_t at = source.offset();
    typename Source::Object object;
    if (!source.enter_object(object)) {
        return false;
    }
    std::array<bool, count> seen{};
    while (true) {
        Scalar key;
        bool end = false;
        if (!source.next_member(object, key, end)) {
            return false;
        }
        if (end) {
            break;
        }
        const auto index = find_name(field_names<Record>, key.string);
        if (!index) {
            if (!source.skip_value()) {
                return false;
            }
            continue;
        }
        if (seen[*index]) {
            // Refused before the second value is read, even when both values are equal.
            return source.fail(ParseErrorKind::DuplicateField, key.offset,
                               std::string{"duplicate field `"} +
                                   std::string(field_names<Record>[*index]) + "`");
        }
        seen[*index] = true;
        if (!read_field_at(source, *index, record, std::make_index_sequence<count>{})) {
            return false;
        }
    }
    if (const auto missing = first_missing_field<Record>(seen, std::make_index_sequence<count>{})) {
        return source.fail(ParseErrorKind::MissingField, at,
                           std::string{"missing field `"} + std::string(*missing) + "`");
    }
    return true;
}

/// The payload of a message that has none: null only; an empty object is refused too.
template <typename Source>
bool read_no_payload(Source& source, std::string_view message) {
    if (source.peek_kind() == ValueKind::Null) {
        Scalar null;
        return source.read_scalar(null);
    }
    return refuse_value(source, std::string{"null: "} + std::string(message) + " has no payload");
}

template <std::size_t I, typename Source>
bool read_alternative(Source& source, ServerMessage& out) {
    using Payload = std::variant_alternative_t<I, ServerMessage>;
    Payload payload{};
    if constexpr (std::is_empty_v<Payload>) {
        if (!read_no_payload(source, server_message_names[I])) {
            return false;
        }
    } else if (!read_record(source, server_message_names[I], payload)) {
        return false;
    }
    out.template emplace<I>(std::move(payload));
    return true;
}

template <typename Source, std::size_t... I>
bool read_payload(Source& source, std::size_t message, ServerMessage& out,
                  std::index_sequence<I...> /*unused*/) {
    bool read = false;
    static_cast<void>(
        ((message == I ? (read = read_alternative<I>(source, out), true) : false) || ...));
    return read;
}

/// Reads the payload of message number `message` and stores the message in `out`.
template <typename Source>
bool read_payload(Source& source, std::size_t message, ServerMessage& out) {
    return read_payload(source, message, out,
                        std::make_index_sequence<std::variant_size_v<ServerMessage>>{});
}

/// Stores message number `message` in `out` if it carries no payload; false if it needs one.
bool emplace_without_payload(std::size_t message, ServerMessage& out);

} // namespace shared::protocol::detail
