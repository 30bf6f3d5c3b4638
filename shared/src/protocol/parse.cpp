/*
 * Turns one server text into a ServerMessage or a ParseError. MessageReader drives a single
 * Scanner over the text: it takes the envelope, an object with "type" and "data" or a two-element
 * array, and hands the payload to the payload readers through a TextSource, or through a
 * BufferSource when "data" comes before "type". Every fault is recorded in the scanner, and each
 * step returns false so that read() can take that one error back out. A reader is used once, since
 * read() moves the message out of it.
 */
#include "buffered_value.hpp"
#include "names.hpp"
#include "payload_reader.hpp"
#include "scanner.hpp"
#include "sources.hpp"

#include <shared/protocol/parse.hpp>

#include <cstddef>
#include <string>
#include <utility>

namespace shared::protocol {
namespace detail {
namespace {

// Folds over every alternative of ServerMessage, but only alternatives with an empty payload type
// are compared with `message`; true only if such an alternative was emplaced, so a message whose
// record has fields yields false and stays unset.
template <std::size_t... I>
bool emplace_empty_alternative(std::size_t message, ServerMessage& out,
                               std::index_sequence<I...> /*unused*/) {
    bool emplaced = false;
    (
        [&] {
            using Payload = std::variant_alternative_t<I, ServerMessage>;
            if constexpr (std::is_empty_v<Payload>) {
                if (message == I) {
                    out.template emplace<I>();
                    emplaced = true;
                }
            }
        }(),
        ...);
    return emplaced;
}

/// Reads one whole server text: the envelope (an object with "type" and "data" in either order,
/// or the array of name and payload) and, through the payload readers, the message in it.
class MessageReader {
public:
    explicit MessageReader(std::string_view text) : scanner_(text) {}

    // Call once only: on success the stored message is moved out, and on failure the error is
    // taken from the scanner, where whichever step failed recorded it.
    tl::expected<ServerMessage, ParseError> read() {
        if (!read_text()) {
            return tl::unexpected(scanner_.take_error());
        }
        return std::move(message_);
    }

private:
    bool read_text() {
        // The kind is peeked, not read, so that refuse_value below can still read a scalar itself
        // and report it as a wrong type, or as a syntax error if it is malformed.
        const ValueKind kind = scanner_.peek_kind();
        if (kind == ValueKind::EndOfText) {
            return scanner_.fail(ParseErrorKind::EndOfInput, scanner_.offset(),
                                 "expected a message, found the end of the text");
        }
        if (kind == ValueKind::Object) {
            if (!read_object_form()) {
                return false;
            }
        } else if (kind == ValueKind::Array) {
            if (!read_array_form()) {
                return false;
            }
        } else {
            TextSource source(scanner_);
            return refuse_value(source, "a message: an object or an array");
        }
        // Whitespace after the message is allowed; anything else, such as a second value, is
        // refused as trailing characters at its own offset.
        scanner_.skip_whitespace();
        if (!scanner_.at_end()) {
            return scanner_.fail(ParseErrorKind::TrailingCharacters, scanner_.offset(),
                                 "expected nothing after the message");
        }
        return true;
    }

    /// The object form: the first of "type" and "data" decides the order of reading.
    bool read_object_form() {
        // The offset of the opening brace, where a missing "type" or "data" is reported.
        const std::size_t at = scanner_.offset();
        Scanner::ObjectCursor object;
        if (!scanner_.enter_object(object)) {
            return false;
        }
        Scalar key;
        Envelope found{};
        if (!next_envelope_member(object, key, found)) {
            return false;
        }
        switch (found) {
        case Envelope::Type:
            return read_type_first(object, at);
        case Envelope::Data:
            return read_data_first(object, at);
        case Envelope::End:
            break;
        }
        // Reached when the object ends before either envelope member, so `{}` and `{"other": 1}`
        // both fail with missing `type`.
        return fail_missing(at, "type");
    }

    /// "type" came first: the payload, if any, is read straight from the text.
    bool read_type_first(Scanner::ObjectCursor& object, std::size_t at) {
        std::size_t message = 0;
        if (!read_message_name(message)) {
            return false;
        }
        Scalar key;
        Envelope found{};
        if (!next_envelope_member(object, key, found)) {
            return false;
        }
        switch (found) {
        case Envelope::Type:
            return fail_duplicate(key, "type");
        case Envelope::Data: {
            TextSource source(scanner_);
            return read_payload(source, message, message_) && read_other_members(object);
        }
        case Envelope::End:
            break;
        }
        // With no "data", only a message without a payload is taken. Turn, which has the field
        // your_turn, fails with missing `data` at the opening brace.
        return emplace_without_payload(message, message_) || fail_missing(at, "data");
    }

    /// "data" came first: it is buffered whole, then read once "type" has named the message.
    bool read_data_first(Scanner::ObjectCursor& object, std::size_t at) {
        {
            // The message is still unknown when "data" arrives, so the value is buffered whole and
            // read only after "type" has named the message.
            BufferedValue data;
            if (!data.read(scanner_) || !find_type_after_data(object, at)) {
                return false;
            }
            std::size_t message = 0;
            if (!read_message_name(message)) {
                return false;
            }
            BufferSource source(data, scanner_);
            if (!read_payload(source, message, message_)) {
                return false;
            }
        } // the buffered value goes as soon as the payload is out of it
        // Any later "type" or "data" is still refused as a duplicate.
        return read_other_members(object);
    }

    /// Moves to the value of "type" after a buffered "data".
    bool find_type_after_data(Scanner::ObjectCursor& object, std::size_t at) {
        Scalar key;
        Envelope found{};
        if (!next_envelope_member(object, key, found)) {
            return false;
        }
        switch (found) {
        case Envelope::Type:
            return true;
        case Envelope::Data:
            // A second "data" before any "type" is a duplicate, reported at the second key.
            return fail_duplicate(key, "data");
        case Envelope::End:
            break;
        }
        return fail_missing(at, "type");
    }

    /// The members after the message is complete: skipped, but for a second "type" or "data".
    bool read_other_members(Scanner::ObjectCursor& object) {
        Scalar key;
        Envelope found{};
        // One call is enough: unrelated members are skipped inside next_envelope_member until a
        // "type", a "data" or the end of the object.
        if (!next_envelope_member(object, key, found)) {
            return false;
        }
        switch (found) {
        case Envelope::Type:
            return fail_duplicate(key, "type");
        case Envelope::Data:
            return fail_duplicate(key, "data");
        case Envelope::End:
            break;
        }
        return true;
    }

    /// Where a walk over the envelope's members stopped.
    enum class Envelope : unsigned char { Type, Data, End };

    /// Moves to the next "type" or "data" member, or to the end of the object, skipping every
    /// other member; false on a fault in the text.
    bool next_envelope_member(Scanner::ObjectCursor& object, Scalar& key, Envelope& found) {
        while (true) {
            bool end = false;
            // Returns with the scanner just past the key of a "type" or "data", so the caller
            // reads that member's value itself; the values of all other members are skipped here.
            if (!scanner_.next_member(object, key, end)) {
                return false;
            }
            if (end) {
                found = Envelope::End;
                return true;
            }
            // Keys are compared byte for byte, so "Type" or "DATA" count as other members and are
            // skipped.
            if (key.string == "type" || key.string == "data") {
                found = key.string == "type" ? Envelope::Type : Envelope::Data;
                return true;
            }
            if (!scanner_.skip_value()) {
                return false;
            }
        }
    }

    /// The array form: exactly the message name and its payload.
    bool read_array_form() {
        // Only a string name is allowed here, never the {"Name": null} object. `[]` fails with 0
        // elements and `["Turn"]` with 1; both are reported at the opening bracket.
        const std::size_t at = scanner_.offset();
        Scanner::ArrayCursor array;
        if (!scanner_.enter_array(array)) {
            return false;
        }
        if (scanner_.consume(']')) {
            return fail_length(at, 0);
        }
        if (scanner_.peek_kind() != ValueKind::String) {
            TextSource source(scanner_);
            return refuse_value(source, "a message name");
        }
        std::size_t message = 0;
        if (!read_name_string(message)) {
            return false;
        }
        if (scanner_.consume(']')) {
            return fail_length(at, 1);
        }
        if (!scanner_.consume(',')) {
            return scanner_.fail_unexpected(scanner_.offset(), "',' or ']'");
        }
        TextSource source(scanner_);
        if (!read_payload(source, message, message_)) {
            return false;
        }
        if (scanner_.consume(']')) {
            scanner_.leave_array();
            return true;
        }
        // The offset just after the payload, where every fault that follows is reported.
        const std::size_t after = scanner_.offset();
        if (scanner_.at_end()) {
            return scanner_.fail_unexpected(after, "']'");
        }
        // `["Turn", {...},]` is a trailing comma. `["Turn", {...}, 1]` consumes the comma, finds
        // no ']', and falls through to trailing characters.
        if (scanner_.consume(',') && scanner_.consume(']')) {
            return scanner_.fail(ParseErrorKind::TrailingComma, after,
                                 "a comma before the closing ']'");
        }
        return scanner_.fail(ParseErrorKind::TrailingCharacters, after,
                             "expected ']' after the name and the payload");
    }

    /// The message name: a string, or an object whose one member is the name with null.
    bool read_message_name(std::size_t& message) {
        const ValueKind kind = scanner_.peek_kind();
        if (kind == ValueKind::String) {
            return read_name_string(message);
        }
        if (kind == ValueKind::Object) {
            return read_name_object(message);
        }
        const std::size_t at = scanner_.offset();
        // A scalar is read first, so a malformed one fails with its own syntax error; a
        // well-formed scalar, or an array at its opening bracket, is then refused as a syntax
        // error, not as a wrong type.
        if (kind == ValueKind::Boolean || kind == ValueKind::Null || kind == ValueKind::Number) {
            Scalar ignored;
            if (!scanner_.read_scalar(ignored)) {
                return false;
            }
        } else if (kind != ValueKind::Array) {
            // Any other kind, such as the end of the text, fails as an unexpected character at
            // this offset.
            return scanner_.fail_unexpected(at, "a message name");
        }
        return scanner_.fail(
            ParseErrorKind::Syntax, at,
            expectation("a message name, as a string or {\"Name\": null}", {}, describe(kind)));
    }

    bool read_name_string(std::size_t& message) {
        Scalar name;
        return scanner_.read_scalar(name) && find_message(name, message);
    }

    // The name is the key, and its value must be null. An empty object, a value other than null,
    // or a second member fails; the second member is reported at its own key.
    bool read_name_object(std::size_t& message) {
        const std::size_t at = scanner_.offset();
        Scanner::ObjectCursor object;
        if (!scanner_.enter_object(object)) {
            return false;
        }
        Scalar key;
        bool end = false;
        if (!scanner_.next_member(object, key, end)) {
            return false;
        }
        if (end) {
            return scanner_.fail(ParseErrorKind::Syntax, at, "an empty object names no message");
        }
        if (!find_message(key, message)) {
            return false;
        }
        TextSource source(scanner_);
        if (source.peek_kind() != ValueKind::Null) {
            return refuse_value(source, "null after the message name");
        }
        Scalar null;
        if (!scanner_.read_scalar(null) || !scanner_.next_member(object, key, end)) {
            return false;
        }
        if (!end) {
            return scanner_.fail(ParseErrorKind::Syntax, key.offset,
                                 "expected '}': a message name object has one member");
        }
        return true;
    }

    bool find_message(const Scalar& name, std::size_t& message) {
        // The position in server_message_names is the variant index, which names.hpp checks
        // against ServerMessage. An empty name is never found.
        const auto found = find_name(server_message_names, name.string);
        if (!found) {
            return scanner_.fail(ParseErrorKind::UnlistedMessageName, name.offset,
                                 "no server message has this name");
        }
        message = *found;
        return true;
    }

    // Reported at the envelope's opening brace, not where the member was expected.
    bool fail_missing(std::size_t at, std::string_view field) {
        return scanner_.fail(ParseErrorKind::MissingField, at,
                             std::string{"missing field `"} + std::string(field) + "`");
    }

    // Reported at the offset of the second key.
    bool fail_duplicate(const Scalar& key, std::string_view field) {
        return scanner_.fail(ParseErrorKind::DuplicateField, key.offset,
                             std::string{"duplicate field `"} + std::string(field) + "`");
    }

    bool fail_length(std::size_t at, std::size_t length) {
        scanner_.leave_array();
        // The message counts elements: 0 gives "found 0 elements", 1 gives "found 1 element".
        return scanner_.fail(ParseErrorKind::WrongLength, at,
                             "expected an array of a message name and its payload, found " +
                                 std::to_string(length) + " element" + (length == 1 ? "" : "s"));
    }

    Scanner scanner_;
    ServerMessage message_;
};

} // namespace

bool emplace_without_payload(std::size_t message, ServerMessage& out) {
    return emplace_empty_alternative(
        message, out, std::make_index_sequence<std::variant_size_v<ServerMessage>>{});
}

} // namespace detail

// "Unknown" is returned only for a value outside the listed enumerators.
std::string_view kind_name(ParseErrorKind kind) {
    switch (kind) {
    case ParseErrorKind::EndOfInput:
        return "EndOfInput";
    case ParseErrorKind::Syntax:
        return "Syntax";
    case ParseErrorKind::TrailingCharacters:
        return "TrailingCharacters";
    case ParseErrorKind::TrailingComma:
        return "TrailingComma";
    case ParseErrorKind::NestingTooDeep:
        return "NestingTooDeep";
    case ParseErrorKind::WrongType:
        return "WrongType";
    case ParseErrorKind::WrongValue:
        return "WrongValue";
    case ParseErrorKind::WrongLength:
        return "WrongLength";
    case ParseErrorKind::UnlistedMessageName:
        return "UnlistedMessageName";
    case ParseErrorKind::MissingField:
        return "MissingField";
    case ParseErrorKind::DuplicateField:
        return "DuplicateField";
    case ParseErrorKind::BadUuid:
        return "BadUuid";
    }
    return "Unknown";
}

// A fresh reader is made for each text, so no state carries over between calls.
tl::expected<ServerMessage, ParseError> parse_server_message(std::string_view text) {
    return detail::MessageReader(text).read();
}

} // namespace shared::protocol
