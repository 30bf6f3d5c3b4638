#pragma once

// The lexical layer of the server-message reader: whitespace, literals, numbers, strings, the
// nesting budget, syntax-only skipping, and the one failure that ends a call.

#include <shared/protocol/parse.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shared::protocol::detail {

/// The kind of JSON value that starts at a place, told by its first character.
enum class ValueKind : std::uint8_t {
    Null,
    Boolean,
    Number,
    String,
    Array,
    Object,
    EndOfText, ///< nothing but whitespace is left
    Invalid,   ///< no JSON value starts with this character
};

/// The three kinds of number that the payload readers tell apart.
enum class NumberKind : std::uint8_t {
    Unsigned, ///< no sign, fraction or exponent, at most 18446744073709551615
    Negative, ///< a minus sign, no fraction or exponent, at least -9223372036854775808
    Floating, ///< everything else, -0 and out-of-range integers included
};

/// One scalar value as it was read: literal, classified number or decoded string.
struct Scalar {
    ValueKind kind = ValueKind::Null;
    /// Where the value starts in the text.
    std::size_t offset = 0;
    NumberKind number_kind = NumberKind::Unsigned;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;
    /// The decoded string; it points into the text, or into the scratch buffer when `decoded`,
    /// and then only until the next string is read.
    std::string_view string;
    bool decoded = false;
};

/// A short description of a value kind for error texts: "a string", "null", ...
[[nodiscard]] std::string_view describe(ValueKind kind);

/// JSON whitespace: space, tab, line feed and carriage return only.
[[nodiscard]] constexpr bool is_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// Opening a container inside this many others fails: the budget is shared by the whole text.
inline constexpr std::size_t nesting_budget = 128;

/// Reads one text forward, token by token; keeps the first failure.
class Scanner {
public:
    /// Where an object's members stand while they are visited.
    struct ObjectCursor {
        bool first = true;
    };

    explicit Scanner(std::string_view text);

    /// The whole text being read.
    [[nodiscard]] std::string_view text() const { return text_; }
    /// The byte offset of the next unread character.
    [[nodiscard]] std::size_t offset() const { return pos_; }
    /// Whether every character has been read.
    [[nodiscard]] bool at_end() const { return pos_ == text_.size(); }

    // These three run at every token, so they live here where every caller can inline them.

    /// Skips JSON whitespace: space, tab, line feed, carriage return; nothing else.
    void skip_whitespace() {
        while (pos_ < text_.size() && is_whitespace(text_[pos_])) {
            ++pos_;
        }
    }
    /// Skips whitespace and tells what kind of value starts there.
    [[nodiscard]] ValueKind peek_kind() {
        skip_whitespace();
        if (at_end()) {
            return ValueKind::EndOfText;
        }
        switch (text_[pos_]) {
        case 'n':
            return ValueKind::Null;
        case 't':
        case 'f':
            return ValueKind::Boolean;
        case '"':
            return ValueKind::String;
        case '[':
            return ValueKind::Array;
        case '{':
            return ValueKind::Object;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return ValueKind::Number;
        default:
            return ValueKind::Invalid;
        }
    }
    /// Skips whitespace and consumes `c` if it is next.
    [[nodiscard]] bool consume(char c) {
        skip_whitespace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    /// Reads the null, boolean, number or string that starts here, fully checked and decoded.
    [[nodiscard]] bool read_scalar(Scalar& out);

    /// Consumes the "{" that is next and takes one level of the nesting budget.
    [[nodiscard]] bool enter_object(ObjectCursor& cursor);
    /// Moves to the next member: sets `key` (its string valid until the next string is read) and
    /// leaves the scanner at its value, or sets `end` after the closing "}".
    [[nodiscard]] bool next_member(ObjectCursor& cursor, Scalar& key, bool& end);
    /// Where an array's elements stand while they are visited.
    struct ArrayCursor {
        bool first = true;
    };

    /// Consumes the "[" that is next and takes one level of the nesting budget.
    [[nodiscard]] bool enter_array(ArrayCursor& cursor);
    /// Moves to the next element, or sets `end` after the closing "]".
    [[nodiscard]] bool next_element(ArrayCursor& cursor, bool& end);
    /// Gives back the level of an array whose "]" the caller consumed itself.
    void leave_array();

    /// Passes over the value that starts here, checking its syntax only: any depth, numbers of
    /// any size, "\u" escapes for their four hex digits only.
    [[nodiscard]] bool skip_value();

    /// Records the first failure and returns false, so that callers can `return fail(...)`.
    bool fail(ParseErrorKind kind, std::size_t at, std::string description);
    /// Fails with end of input when `at` is the end of the text, else with syntax.
    bool fail_unexpected(std::size_t at, std::string_view expected);
    /// The failure, with its line and column worked out from its offset.
    [[nodiscard]] ParseError take_error() const;

private:
    [[nodiscard]] bool take_nesting_level();
    [[nodiscard]] bool read_literal(Scalar& out);
    [[nodiscard]] bool read_number(Scalar& out);
    [[nodiscard]] bool scan_number_form(bool& integral);
    [[nodiscard]] bool scan_digits(std::string_view expected);
    [[nodiscard]] bool read_string(Scalar& out);
    [[nodiscard]] bool read_string_slow(std::size_t content_start, Scalar& out);
    [[nodiscard]] bool decode_escape();
    [[nodiscard]] bool read_hex4(std::uint32_t& value);
    [[nodiscard]] bool copy_utf8_sequence();
    [[nodiscard]] bool skip_string();
    [[nodiscard]] bool skip_scalar();
    [[nodiscard]] bool skip_literal();
    [[nodiscard]] bool expect_key_and_colon(Scalar* key);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    std::string scratch_;
    // Open brackets of the value being skipped, true for an object; a stack in memory rather
    // than recursion, so that a skipped value may nest as deep as the text allows.
    std::vector<bool> skip_stack_;

    struct Failure {
        ParseErrorKind kind;
        std::size_t offset;
        std::string description;
    };
    std::optional<Failure> failure_;
};

} // namespace shared::protocol::detail
