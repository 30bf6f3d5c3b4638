#pragma once

// The two places a payload is read from: straight from the text, or from a value buffered
// earlier. Both offer the same few steps, so that one set of payload readers serves both.

#include "buffered_value.hpp"
#include "scanner.hpp"

#include <cassert>
#include <cstddef>
#include <string>
#include <vector>

namespace shared::protocol::detail {

/// Reads values straight from the text as the scanner reaches them.
class TextSource {
public:
    static constexpr bool buffered = false;
    using Object = Scanner::ObjectCursor;

    explicit TextSource(Scanner& scanner) : scanner_(scanner) {}

    /// The kind of the value that comes next.
    [[nodiscard]] ValueKind peek_kind() { return scanner_.peek_kind(); }
    /// Where the value that comes next starts; valid after `peek_kind`.
    [[nodiscard]] std::size_t offset() const { return scanner_.offset(); }
    /// Reads the scalar that comes next.
    [[nodiscard]] bool read_scalar(Scalar& out) { return scanner_.read_scalar(out); }
    /// Enters the object that comes next.
    [[nodiscard]] bool enter_object(Object& object) { return scanner_.enter_object(object); }
    /// Moves to the next member's value, or past the end of the object.
    [[nodiscard]] bool next_member(Object& object, Scalar& key, bool& end) {
        return scanner_.next_member(object, key, end);
    }
    /// Passes over the value that comes next.
    [[nodiscard]] bool skip_value() { return scanner_.skip_value(); }
    /// Records the failure; always false.
    bool fail(ParseErrorKind kind, std::size_t at, std::string description) {
        return scanner_.fail(kind, at, std::move(description));
    }

private:
    Scanner& scanner_;
};

/// Reads values from a buffered value, node by node in text order.
class BufferSource {
public:
    static constexpr bool buffered = true;
    struct Object {
        std::size_t end = 0;
    };

    BufferSource(const BufferedValue& value, Scanner& scanner) : value_(value), scanner_(scanner) {}

    [[nodiscard]] ValueKind peek_kind() const { return value_.kind(cursor_); }
    [[nodiscard]] std::size_t offset() const { return value_.offset(cursor_); }
    [[nodiscard]] bool read_scalar(Scalar& out) {
        out = value_.scalar(cursor_);
        ++cursor_;
        return true;
    }
    [[nodiscard]] bool enter_object(Object& object) {
        assert(peek_kind() == ValueKind::Object && "enter_object needs an object");
        object.end = value_.next(cursor_);
        ++cursor_;
        return true;
    }
    [[nodiscard]] bool next_member(Object& object, Scalar& key, bool& end) {
        end = cursor_ == object.end;
        if (!end) {
            key = value_.scalar(cursor_);
            ++cursor_;
        }
        return true;
    }
    [[nodiscard]] bool skip_value() {
        cursor_ = value_.next(cursor_);
        return true;
    }
    /// The number of members of the object that comes next.
    [[nodiscard]] std::size_t member_count() const { return value_.member_count(cursor_); }
    bool fail(ParseErrorKind kind, std::size_t at, std::string description) {
        return scanner_.fail(kind, at, std::move(description));
    }

private:
    const BufferedValue& value_;
    Scanner& scanner_;
    std::size_t cursor_ = 0;
};

} // namespace shared::protocol::detail
