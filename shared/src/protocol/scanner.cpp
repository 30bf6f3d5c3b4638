/*
 * Reads JSON text from a string view one token at a time, with `pos_` as the single cursor that
 * every method advances. Scalars are checked and returned as `Scalar` records. Containers are
 * walked through cursor objects, with `depth_` counting the open containers and capped by
 * `nesting_budget`. `skip_value` passes over a whole value with its own stack. Every failure path
 * goes through `fail`, which keeps only the first error, and `take_error` later turns that error's
 * byte offset into a line and column.
 */
#include "scanner.hpp"

#include "hex.hpp"
#include "string_stops.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace shared::protocol::detail {
namespace {

// The largest finite double is about 1.8e308: a number whose leading digit stands at a decimal
// place above 308 cannot be one, and one below it always is.
constexpr std::int64_t largest_double_exponent = 308;
// Exponents beyond this are all the same to the range test; the cap keeps the sum from overflow.
constexpr std::int64_t exponent_cap = 1'000'000'000'000;

[[nodiscard]] constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The cast makes bytes from 0x80 upward compare as 128 to 255, which a signed `char` would show as
// negative values.
[[nodiscard]] constexpr unsigned char byte_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

/// The length of the well-formed UTF-8 sequence that starts at `text[i]`, or 0: no overlong
/// forms, no encoded surrogates, nothing above U+10FFFF, no sequence cut short.
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
    const unsigned char lead = byte_at(text, i);
    std::size_t length = 0;
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads from 0xF5 up would pass
    // U+10FFFF, so those bytes and all continuation bytes return 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 the second byte must be at least 0xA0 so the form is not overlong. After 0xED
        // it must be at most 0x9F, which rejects surrogates: ED A0 80 would encode U+D800.
        second_min = lead == 0xE0 ? 0xA0 : 0x80;
        second_max = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // A second byte of at least 0x90 after 0xF0 rejects overlong forms, and one of at most
        // 0x8F after 0xF4 stops at U+10FFFF.
        second_min = lead == 0xF0 ? 0x90 : 0x80;
        second_max = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Requires `i < text.size()`. If the text ends after E2 82, then length is 3, only 2 bytes
    // remain, and the result is 0.
    if (text.size() - i < length) {
        return 0;
    }
    const unsigned char second = byte_at(text, i + 1);
    if (second < second_min || second > second_max) {
        return 0;
    }
    // From the third byte on, only the plain continuation range 0x80 to 0xBF matters.
    for (std::size_t k = 2; k < length; ++k) {
        const unsigned char next = byte_at(text, i + k);
        if (next < 0x80 || next > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Encodes a code point as one to four UTF-8 bytes. For U+00E9 this gives 0xC0|(0xE9>>6) = 0xC3,
// then 0x80|(0xE9&0x3F) = 0xA9.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

/// Whether a well-formed JSON number with a fraction or an exponent, or an integer out of the
/// integer ranges, is too large in magnitude for a 64-bit floating number.
[[nodiscard]] bool exceeds_double_range(std::string_view number) {
    // Assumes `number` has already passed `scan_number_form`, so it is non-empty and each part has
    // the shape tested below.
    std::size_t i = number.front() == '-' ? 1 : 0;
    const std::size_t integer_start = i;
    while (i < number.size() && is_digit(number[i])) {
        ++i;
    }
    const std::size_t integer_end = i;
    std::size_t fraction_start = i;
    std::size_t fraction_end = i;
    if (i < number.size() && number[i] == '.') {
        fraction_start = ++i;
        while (i < number.size() && is_digit(number[i])) {
            ++i;
        }
        fraction_end = i;
    }
    std::int64_t exponent = 0;
    // In a validated number, anything left after the integer and fraction is an exponent that
    // starts with 'e' or 'E'.
    if (i < number.size()) { // 'e' or 'E'
        ++i;
        const bool negative_exponent = number[i] == '-';
        if (number[i] == '-' || number[i] == '+') {
            ++i;
        }
        for (; i < number.size(); ++i) {
            // Exponent digits are summed under the cap. Capped at 1e12, `exponent * 10 + 9` stays
            // far below the int64 limit, however many digits follow.
            exponent = std::min(exponent * 10 + (number[i] - '0'), exponent_cap);
        }
        exponent = negative_exponent ? -exponent : exponent;
    }

    // The decimal place of the first significant digit; a number of zeros only fits anyway.
    std::int64_t leading_place = 0;
    const auto integer_digits = number.substr(integer_start, integer_end - integer_start);
    const auto fraction_digits = number.substr(fraction_start, fraction_end - fraction_start);
    // Example: "1234.5e2" has its first nonzero integer digit at p = 0, so leading_place = 3 and
    // place = 3 + 2 = 5. For "0.00012" the integer part is all zeros, q = 3, and leading_place =
    // -4.
    if (const auto p = integer_digits.find_first_not_of('0'); p != std::string_view::npos) {
        leading_place = static_cast<std::int64_t>(integer_digits.size() - p - 1);
    } else if (const auto q = fraction_digits.find_first_not_of('0'); q != std::string_view::npos) {
        leading_place = -static_cast<std::int64_t>(q + 1);
    } else {
        return false;
    }
    const std::int64_t place = leading_place + exponent;
    // Away from 308 the place settles it: "1e309" gives 309 and is too large, while "9.9e307"
    // gives 307 and fits.
    if (place != largest_double_exponent) {
        return place > largest_double_exponent;
    }
    // Right at the edge only an exact conversion can tell.
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    return result.ec == std::errc::result_out_of_range;
}

// Prints printable ASCII as a quoted character and any other byte in hex, for example "byte 0x0a"
// for a newline. An offset past the end means the text ran out.
[[nodiscard]] std::string describe_found(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return "the end of the text";
    }
    const unsigned char c = byte_at(text, at);
    if (c >= 0x20 && c < 0x7F) {
        return std::string{'\'', static_cast<char>(c), '\''};
    }
    constexpr std::string_view hex = "0123456789abcdef";
    return std::string{"byte 0x"} + hex[c >> 4] + hex[c & 0x0F];
}

} // namespace

std::string_view describe(ValueKind kind) {
    switch (kind) {
    case ValueKind::Null:
        return "null";
    case ValueKind::Boolean:
        return "a boolean";
    case ValueKind::Number:
        return "a number";
    case ValueKind::String:
        return "a string";
    case ValueKind::Array:
        return "an array";
    case ValueKind::Object:
        return "an object";
    case ValueKind::EndOfText:
        return "the end of the text";
    case ValueKind::Invalid:
        break;
    }
    return "no JSON value";
}

Scanner::Scanner(std::string_view text) : text_(text) {}

// Sends the value to the reader for its kind, using the kind `peek_kind` reports at `pos_`.
bool Scanner::read_scalar(Scalar& out) {
    switch (peek_kind()) {
    case ValueKind::Null:
    case ValueKind::Boolean:
        return read_literal(out);
    case ValueKind::Number:
        return read_number(out);
    case ValueKind::String:
        return read_string(out);
    case ValueKind::Array:
    case ValueKind::Object:
        assert(false && "containers are the caller's to read");
        // Release builds skip the assert, so a container here becomes a WrongType failure rather
        // than being read.
        return fail(ParseErrorKind::WrongType, pos_, "expected a scalar value");
    case ValueKind::EndOfText:
    case ValueKind::Invalid:
        break;
    }
    // `fail_unexpected` reports EndOfInput rather than Syntax when `pos_` is past the text.
    return fail_unexpected(pos_, "a value");
}

bool Scanner::read_literal(Scalar& out) {
    out.offset = pos_;
    const char first = text_[pos_];
    // The first byte picks the word, and every byte of that word must then match in order.
    const std::string_view word = first == 'n' ? "null" : first == 't' ? "true" : "false";
    for (std::size_t i = 0; i < word.size(); ++i) {
        // The failure offset is the first byte that differs. For "nul" at the end of the text,
        // that offset is the text size, so the error kind becomes EndOfInput.
        if (pos_ + i >= text_.size() || text_[pos_ + i] != word[i]) {
            return fail_unexpected(pos_ + i, std::string{"the literal "} + std::string(word));
        }
    }
    pos_ += word.size();
    out.kind = first == 'n' ? ValueKind::Null : ValueKind::Boolean;
    // For null the boolean field is set to false.
    out.boolean = first == 't';
    return true;
}

bool Scanner::skip_literal() {
    Scalar ignored;
    return read_literal(ignored);
}

// Needs at least one digit, then takes the whole run of digits. The label `expected` only goes
// into the error message.
bool Scanner::scan_digits(std::string_view expected) {
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) {
        return fail_unexpected(pos_, expected);
    }
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
        ++pos_;
    }
    return true;
}

// Checks the JSON number grammar and moves past it without converting anything. `integral` ends up
// true only when there is neither a fraction nor an exponent. `text_[pos_]` is read without a
// bounds check, so `pos_` must be inside the text.
bool Scanner::scan_number_form(bool& integral) {
    if (text_[pos_] == '-') {
        ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] == '0') {
        ++pos_; // no leading zeros: a digit after this one ends the number
    } else if (!scan_digits("a digit")) {
        return false;
    }
    integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        integral = false;
        if (!scan_digits("a digit after the decimal point")) {
            return false;
        }
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        integral = false;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
            ++pos_;
        }
        if (!scan_digits("a digit of the exponent")) {
            return false;
        }
    }
    return true;
}

// Integers from 0 to 2^64-1 become Unsigned and negative integers down to -2^63 become Negative.
// Every other number becomes Floating, which gets only the range test.
bool Scanner::read_number(Scalar& out) {
    const std::size_t start = pos_;
    out.offset = start;
    bool integral = false;
    if (!scan_number_form(integral)) {
        return false;
    }
    const std::string_view number = text_.substr(start, pos_ - start);
    out.kind = ValueKind::Number;
    if (integral) {
        const bool negative = number.front() == '-';
        const auto digits = number.substr(negative ? 1 : 0);
        std::uint64_t magnitude = 0;
        // The sign is parsed separately. A magnitude above UINT64_MAX, such as
        // "18446744073709551616", makes `fits` false and takes the Floating path.
        const auto result =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        const bool fits = result.ec == std::errc{};
        if (fits && !negative) {
            out.number_kind = NumberKind::Unsigned;
            out.unsigned_value = magnitude;
            return true;
        }
        // This is 2^63. It is one more than INT64_MAX and cannot be negated as an int64, so
        // -9223372036854775808 is mapped to `min()` directly.
        constexpr auto most_negative_magnitude =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        // -0 is no integer: it is a floating number, like every number with a sign of zero.
        if (fits && magnitude != 0 && magnitude <= most_negative_magnitude) {
            out.number_kind = NumberKind::Negative;
            out.negative_value = magnitude == most_negative_magnitude
                                     ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(magnitude);
            return true;
        }
    }
    // This also covers negative integers below -2^63, such as "-9223372036854775809".
    out.number_kind = NumberKind::Floating;
    if (exceeds_double_range(number)) {
        return fail(ParseErrorKind::Syntax, start, "number too large for a 64-bit floating number");
    }
    return true;
}

// Fast path. While no escape appears, the content is a view of `text_` between the quotes and
// `decoded` stays false. At the first backslash, the already-checked prefix is handed to
// `read_string_slow`.
bool Scanner::read_string(Scalar& out) {
    out.offset = pos_;
    ++pos_; // the opening quote
    const std::size_t content_start = pos_;
    while (true) {
        // Bytes skipped up to the returned position are taken as content. Each stop is then
        // handled as a quote, a backslash, a control byte or the start of a multi-byte sequence.
        pos_ = find_string_stop<StringStops::ControlQuoteBackslashNonAscii>(text_, pos_);
        if (at_end()) {
            return fail(ParseErrorKind::EndOfInput, pos_,
                        "expected the closing quote of a string, found the end of the text");
        }
        const unsigned char c = byte_at(text_, pos_);
        if (c == '"') {
            out.kind = ValueKind::String;
            out.string = text_.substr(content_start, pos_ - content_start);
            out.decoded = false;
            ++pos_;
            return true;
        }
        if (c == '\\') {
            return read_string_slow(content_start, out);
        }
        if (c < 0x20) {
            return fail(ParseErrorKind::Syntax, pos_, "raw control character in a string");
        }
        // A non-ASCII byte must start a complete, well-formed UTF-8 sequence, and the whole
        // sequence is stepped over at once.
        const std::size_t length = utf8_sequence_length(text_, pos_);
        if (length == 0) {
            return fail(ParseErrorKind::Syntax, pos_, "malformed UTF-8 in a string");
        }
        pos_ += length;
    }
}

bool Scanner::read_string_slow(std::size_t content_start, Scalar& out) {
    // `scratch_` is refilled with the prefix already checked by `read_string`, while `pos_` sits
    // on the first backslash. Runs, decoded escapes and copied UTF-8 sequences are then appended
    // to it, and `decoded` = true marks content rebuilt in `scratch_`.
    scratch_.assign(text_.data() + content_start, pos_ - content_start);
    while (true) {
        const std::size_t run_start = pos_;
        pos_ = find_string_stop<StringStops::ControlQuoteBackslashNonAscii>(text_, pos_);
        scratch_.append(text_.data() + run_start, pos_ - run_start);
        if (at_end()) {
            return fail(ParseErrorKind::EndOfInput, pos_,
                        "expected the closing quote of a string, found the end of the text");
        }
        const unsigned char c = byte_at(text_, pos_);
        if (c == '"') {
            out.kind = ValueKind::String;
            out.string = scratch_;
            out.decoded = true;
            ++pos_;
            return true;
        }
        if (c == '\\') {
            if (!decode_escape()) {
                return false;
            }
        } else if (c < 0x20) {
            return fail(ParseErrorKind::Syntax, pos_, "raw control character in a string");
        } else if (!copy_utf8_sequence()) {
            return false;
        }
    }
}

// Applies the same UTF-8 check as the fast path and copies the sequence into `scratch_` byte for
// byte.
bool Scanner::copy_utf8_sequence() {
    const std::size_t length = utf8_sequence_length(text_, pos_);
    if (length == 0) {
        return fail(ParseErrorKind::Syntax, pos_, "malformed UTF-8 in a string");
    }
    scratch_.append(text_.data() + pos_, length);
    pos_ += length;
    return true;
}

// Reads exactly four hex digits, most significant first: "00e9" gives 0xE9. Each position is
// bounds-checked, so text that ends early fails as EndOfInput.
bool Scanner::read_hex4(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = pos_ < text_.size() ? hex_value(text_[pos_]) : -1;
        if (digit < 0) {
            return fail_unexpected(pos_, "a hex digit of a \\u escape");
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
        ++pos_;
    }
    return true;
}

// Starts with `pos_` on the backslash. On success, `pos_` is past the escape and its decoded bytes
// have been appended to `scratch_`.
bool Scanner::decode_escape() {
    const std::size_t at = pos_;
    ++pos_; // the backslash
    if (at_end()) {
        return fail_unexpected(pos_, "an escape");
    }
    const char c = text_[pos_++];
    switch (c) {
    case '"':
    case '\\':
    case '/':
        scratch_.push_back(c);
        return true;
    case 'b':
        scratch_.push_back('\b');
        return true;
    case 'f':
        scratch_.push_back('\f');
        return true;
    case 'n':
        scratch_.push_back('\n');
        return true;
    case 'r':
        scratch_.push_back('\r');
        return true;
    case 't':
        scratch_.push_back('\t');
        return true;
    case 'u':
        break;
    default:
        // Errors in the escape itself are reported at the backslash.
        return fail(ParseErrorKind::Syntax, at, "invalid escape");
    }
    std::uint32_t code = 0;
    if (!read_hex4(code)) {
        return false;
    }
    // A low surrogate is only valid as the second half of a pair, which is handled below.
    if (code >= 0xDC00 && code <= 0xDFFF) {
        return fail(ParseErrorKind::Syntax, at, "low surrogate without its high half");
    }
    if (code >= 0xD800 && code <= 0xDBFF) {
        // The high half must be followed at once by the escape of its low half.
        if (pos_ + 1 >= text_.size()) {
            return fail_unexpected(text_.size(), "the low half of a surrogate pair");
        }
        if (text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            return fail(ParseErrorKind::Syntax, at, "high surrogate without its low half");
        }
        pos_ += 2;
        std::uint32_t low = 0;
        if (!read_hex4(low)) {
            return false;
        }
        if (low < 0xDC00 || low > 0xDFFF) {
            return fail(ParseErrorKind::Syntax, at, "high surrogate without its low half");
        }
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(scratch_, code);
    return true;
}

bool Scanner::skip_string() {
    ++pos_; // the opening quote
    while (true) {
        pos_ = find_string_stop<StringStops::ControlQuoteBackslash>(text_, pos_);
        if (at_end()) {
            return fail(ParseErrorKind::EndOfInput, pos_,
                        "expected the closing quote of a string, found the end of the text");
        }
        const char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            return true;
        }
        // A stop that is neither a quote nor a backslash is taken to be a raw control byte.
        if (c != '\\') {
            return fail(ParseErrorKind::Syntax, pos_, "raw control character in a string");
        }
        const std::size_t at = pos_++;
        if (at_end()) {
            return fail_unexpected(pos_, "an escape");
        }
        const char escape = text_[pos_++];
        if (escape == 'u') {
            std::uint32_t ignored = 0;
            if (!read_hex4(ignored)) {
                return false;
            }
        } else if (std::string_view{"\"\\/bfnrt"}.find(escape) == std::string_view::npos) {
            return fail(ParseErrorKind::Syntax, at, "invalid escape");
        }
    }
}

// Skips a scalar without keeping it. A number gets only the grammar check, not the double range
// test that `read_number` applies.
bool Scanner::skip_scalar() {
    switch (peek_kind()) {
    case ValueKind::Null:
    case ValueKind::Boolean:
        return skip_literal();
    case ValueKind::Number: {
        bool integral = false;
        return scan_number_form(integral);
    }
    case ValueKind::String:
        return skip_string();
    default:
        return fail_unexpected(pos_, "a value");
    }
}

// With a null `key`, the member name is checked and skipped. Otherwise it is read into `*key`, so
// the same routine serves reading and `skip_value`.
bool Scanner::expect_key_and_colon(Scalar* key) {
    skip_whitespace();
    if (pos_ >= text_.size() || text_[pos_] != '"') {
        return fail_unexpected(pos_, "a member name");
    }
    if (key != nullptr) {
        if (!read_string(*key)) {
            return false;
        }
    } else if (!skip_string()) {
        return false;
    }
    if (!consume(':')) {
        return fail_unexpected(pos_, "':'");
    }
    return true;
}

bool Scanner::take_nesting_level() {
    // `depth_` counts open containers, so a new one is refused once the depth would reach
    // `nesting_budget`.
    if (depth_ + 1 >= nesting_budget) {
        return fail(ParseErrorKind::NestingTooDeep, pos_, "a container nested inside 127 others");
    }
    ++depth_;
    return true;
}

// The depth is taken before `{` is consumed, so a refusal leaves `pos_` on the brace.
// `cursor.first` tells `next_member` that no comma is due yet.
bool Scanner::enter_object(ObjectCursor& cursor) {
    assert(peek_kind() == ValueKind::Object && "enter_object needs a '{' next");
    if (!take_nesting_level()) {
        return false;
    }
    ++pos_;
    cursor.first = true;
    return true;
}

// Call this after `enter_object` until `end` is true. Each time `end` is false, `key` holds the
// name and `pos_` is past the colon, and the caller must read or skip that member's value before
// calling again.
bool Scanner::next_member(ObjectCursor& cursor, Scalar& key, bool& end) {
    skip_whitespace();
    end = false;
    const bool closes = pos_ < text_.size() && text_[pos_] == '}';
    if (cursor.first) {
        cursor.first = false;
        if (!closes) {
            return expect_key_and_colon(&key);
        }
    } else if (!closes) {
        // A "}" right after the comma is refused where the next member name must stand.
        if (pos_ < text_.size() && text_[pos_] == ',') {
            ++pos_;
            return expect_key_and_colon(&key);
        }
        return fail_unexpected(pos_, "',' or '}'");
    }
    // Reached for `}` either right after `{` or after a member. Closing the object also gives back
    // its nesting level.
    ++pos_;
    --depth_;
    end = true;
    return true;
}

// Mirrors `enter_object`: the depth is taken before `[` is consumed, and `first` spares the first
// element a comma.
bool Scanner::enter_array(ArrayCursor& cursor) {
    assert(peek_kind() == ValueKind::Array && "enter_array needs a '[' next");
    if (!take_nesting_level()) {
        return false;
    }
    ++pos_;
    cursor.first = true;
    return true;
}

bool Scanner::next_element(ArrayCursor& cursor, bool& end) {
    skip_whitespace();
    end = false;
    if (pos_ < text_.size() && text_[pos_] == ']') {
        // Right after "[" this closes an empty array; after an element, it closes the list. A
        // "]" right after a comma never gets here: it is where the next element must start.
        ++pos_;
        leave_array();
        end = true;
        return true;
    }
    // When this returns with `end` false, the caller must read or skip the element that starts at
    // `pos_`.
    if (cursor.first) {
        cursor.first = false;
        return true;
    }
    if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        return true;
    }
    return fail_unexpected(pos_, "',' or ']'");
}

void Scanner::leave_array() {
    // Must pair with a successful `enter_array`. `next_element` calls it when the closing bracket
    // is found.
    assert(depth_ > 0 && "leave_array without enter_array");
    --depth_;
}

// Skips any one value without recursion. `skip_stack_` holds one flag per open container, true for
// an object, and `depth_` is not touched. Example `[1,{"a":2}]`: push false, skip 1, comma, push
// true, name "a", skip 2, pop at `}`, pop at `]`, and the stack is empty.
bool Scanner::skip_value() {
    skip_stack_.clear();
    while (true) {
        // A value starts here.
        const ValueKind kind = peek_kind();
        if (kind == ValueKind::Object || kind == ValueKind::Array) {
            const bool is_object = kind == ValueKind::Object;
            ++pos_;
            skip_whitespace();
            if (pos_ < text_.size() && text_[pos_] == (is_object ? '}' : ']')) {
                ++pos_; // an empty container is a whole value
            } else {
                skip_stack_.push_back(is_object);
                // In a non-empty object, the first member's name and colon come before its value.
                if (is_object && !expect_key_and_colon(nullptr)) {
                    return false;
                }
                continue;
            }
        } else if (!skip_scalar()) {
            return false;
        }
        // A value has ended: close what ends with it, then go on to the next element or member.
        while (true) {
            if (skip_stack_.empty()) {
                return true;
            }
            skip_whitespace();
            const bool in_object = skip_stack_.back();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                if (in_object && !expect_key_and_colon(nullptr)) {
                    return false;
                }
                break;
            }
            if (pos_ < text_.size() && text_[pos_] == (in_object ? '}' : ']')) {
                ++pos_;
                skip_stack_.pop_back();
                continue;
            }
            return fail_unexpected(pos_, in_object ? "',' or '}'" : "',' or ']'");
        }
    }
}

// Returns false so every reader can end with `return fail(...)` and pass the failure up unchanged.
bool Scanner::fail(ParseErrorKind kind, std::size_t at, std::string description) {
    // Only the first failure counts: it is the one that ended the reading.
    if (!failure_) {
        failure_ = Failure{kind, at, std::move(description)};
    }
    return false;
}

bool Scanner::fail_unexpected(std::size_t at, std::string_view expected) {
    // An offset at or past the end of the text means the input ran out, not that a wrong byte was
    // found.
    const auto kind = at >= text_.size() ? ParseErrorKind::EndOfInput : ParseErrorKind::Syntax;
    return fail(kind, at,
                std::string{"expected "} + std::string(expected) + ", found " +
                    describe_found(text_, at));
}

ParseError Scanner::take_error() const {
    assert(failure_ && "take_error after a success");
    const std::size_t at = std::min(failure_->offset, text_.size());
    const auto before = text_.substr(0, at);
    const auto line_start = before.rfind('\n');
    ParseError error;
    error.kind = failure_->kind;
    error.description = failure_->description;
    error.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    error.column = line_start == std::string_view::npos ? at + 1 : at - line_start;
    return error;
}

} // namespace shared::protocol::detail
