/*
 * Builds and reads back the flat node form of one JSON value. `read` resets the nodes and arena,
 * then `append_value`, `append_object` and `append_array` walk the scanner recursively, adding a
 * node per value and per object key in text order. A container's node is added before its members,
 * and its end index is filled in once they are all read. The accessors decode a node's packed head
 * and word, and `next` skips a whole subtree, which `member_count` uses to step from key to key.
 */
#include "buffered_value.hpp"

#include <bit>
#include <cassert>
#include <cstring>

namespace shared::protocol::detail {

bool BufferedValue::read(Scanner& scanner) {
    // Raw strings are later cut out of `text_` by offset, so the scanner's text must outlive every
    // use of this value.
    text_ = scanner.text();
    nodes_.clear();
    arena_.clear();
    return append_value(scanner);
}

bool BufferedValue::append_value(Scanner& scanner) {
    switch (scanner.peek_kind()) {
    case ValueKind::Object:
        return append_object(scanner);
    case ValueKind::Array:
        return append_array(scanner);
    default: {
        Scalar value;
        if (!scanner.read_scalar(value)) {
            return false;
        }
        append_scalar(value);
        return true;
    }
    }
}

// Recursion is bounded here: each level takes one of the nesting budget's 128 levels first.
bool BufferedValue::append_object(Scanner& scanner) {
    const std::size_t at = scanner.offset();
    Scanner::ObjectCursor cursor;
    if (!scanner.enter_object(cursor)) {
        return false;
    }
    // The word 0 is a placeholder until the members are read; the node's index is kept because
    // later appends push more nodes after it.
    const std::size_t node = append_node(Tag::Object, at, 0);
    while (true) {
        Scalar key;
        bool end = false;
        if (!scanner.next_member(cursor, key, end)) {
            return false;
        }
        if (end) {
            break;
        }
        append_string(key);
        if (!append_value(scanner)) {
            return false;
        }
    }
    // The word becomes the index just past the last descendant, so `next` can jump over the
    // subtree; for an empty object it is node + 1.
    nodes_[node].word = nodes_.size();
    return true;
}

bool BufferedValue::append_array(Scanner& scanner) {
    const std::size_t at = scanner.offset();
    Scanner::ArrayCursor cursor;
    if (!scanner.enter_array(cursor)) {
        return false;
    }
    const std::size_t node = append_node(Tag::Array, at, 0);
    while (true) {
        bool end = false;
        if (!scanner.next_element(cursor, end)) {
            return false;
        }
        if (end) {
            break;
        }
        if (!append_value(scanner)) {
            return false;
        }
    }
    nodes_[node].word = nodes_.size();
    return true;
}

void BufferedValue::append_scalar(const Scalar& value) {
    switch (value.kind) {
    case ValueKind::Null:
        append_node(Tag::Null, value.offset, 0);
        return;
    case ValueKind::Boolean:
        append_node(value.boolean ? Tag::True : Tag::False, value.offset, 0);
        return;
    case ValueKind::Number:
        switch (value.number_kind) {
        case NumberKind::Unsigned:
            append_node(Tag::Unsigned, value.offset, value.unsigned_value);
            return;
        case NumberKind::Negative:
            // The signed value is kept bit for bit in the unsigned word, and `scalar` casts it
            // back the same way.
            append_node(Tag::Negative, value.offset,
                        std::bit_cast<std::uint64_t>(value.negative_value));
            return;
        case NumberKind::Floating:
            // No reader takes a floating number, so its value is never needed.
            append_node(Tag::Floating, value.offset, 0);
            return;
        }
        return;
    case ValueKind::String:
        append_string(value);
        return;
    default:
        assert(false && "not a scalar");
        return;
    }
}

void BufferedValue::append_string(const Scalar& value) {
    if (!value.decoded) {
        append_node(Tag::RawString, value.offset, value.string.size());
        return;
    }
    // The scratch buffer that holds a decoded string is reused by the next one, so keep a copy.
    const std::uint64_t length = value.string.size();
    // Example: on an empty arena, a decoded "ab" writes its length 2 in bytes 0 to 7 and 'a' and
    // 'b' at 8 and 9, with word 0; the next decoded string starts at 10.
    const std::size_t start = arena_.size();
    arena_.resize(start + sizeof length);
    // memcpy rather than a pointer cast, since `start` may fall at any byte of the string and need
    // not be aligned for a 64-bit value.
    std::memcpy(arena_.data() + start, &length, sizeof length);
    arena_.append(value.string);
    append_node(Tag::DecodedString, value.offset, start);
}

std::size_t BufferedValue::append_node(Tag tag, std::size_t offset, std::uint64_t word) {
    // The tag takes the low four bits, which hold all ten tags, and the text offset is shifted
    // above them.
    nodes_.push_back(Node{
        (static_cast<std::uint64_t>(offset) << tag_bits) | static_cast<std::uint64_t>(tag), word});
    return nodes_.size() - 1;
}

BufferedValue::Tag BufferedValue::tag(std::size_t node) const {
    assert(node < nodes_.size() && "node out of range");
    return static_cast<Tag>(nodes_[node].head & ((1U << tag_bits) - 1));
}

ValueKind BufferedValue::kind(std::size_t node) const {
    switch (tag(node)) {
    case Tag::Null:
        return ValueKind::Null;
    case Tag::False:
    case Tag::True:
        return ValueKind::Boolean;
    case Tag::Unsigned:
    case Tag::Negative:
    case Tag::Floating:
        return ValueKind::Number;
    case Tag::RawString:
    case Tag::DecodedString:
        return ValueKind::String;
    case Tag::Array:
        return ValueKind::Array;
    case Tag::Object:
        return ValueKind::Object;
    }
    return ValueKind::Invalid;
}

std::size_t BufferedValue::offset(std::size_t node) const {
    return static_cast<std::size_t>(nodes_[node].head >> tag_bits);
}

Scalar BufferedValue::scalar(std::size_t node) const {
    Scalar value;
    value.kind = kind(node);
    value.offset = offset(node);
    const std::uint64_t word = nodes_[node].word;
    switch (tag(node)) {
    case Tag::True:
        value.boolean = true;
        break;
    case Tag::Unsigned:
        value.number_kind = NumberKind::Unsigned;
        value.unsigned_value = word;
        break;
    case Tag::Negative:
        value.number_kind = NumberKind::Negative;
        value.negative_value = std::bit_cast<std::int64_t>(word);
        break;
    case Tag::Floating:
        value.number_kind = NumberKind::Floating;
        break;
    case Tag::RawString:
        // The offset points at the opening quote, so the text starts one byte later and runs for
        // the length held in the word.
        value.string = text_.substr(value.offset + 1, static_cast<std::size_t>(word));
        break;
    case Tag::DecodedString: {
        std::uint64_t length = 0;
        const auto start = static_cast<std::size_t>(word);
        std::memcpy(&length, arena_.data() + start, sizeof length);
        // The view points into `arena_`, which changes only when `read` clears it, so it stays
        // valid until the next read.
        value.string = std::string_view{arena_}.substr(start + sizeof length,
                                                       static_cast<std::size_t>(length));
        value.decoded = true;
        break;
    }
    case Tag::Array:
    case Tag::Object:
        assert(false && "not a scalar");
        break;
    case Tag::Null:
    case Tag::False:
        break;
    }
    return value;
}

std::size_t BufferedValue::next(std::size_t node) const {
    const Tag t = tag(node);
    return t == Tag::Array || t == Tag::Object ? static_cast<std::size_t>(nodes_[node].word)
                                               : node + 1;
}

std::size_t BufferedValue::member_count(std::size_t node) const {
    assert(tag(node) == Tag::Object && "member_count of a non-object");
    const std::size_t end = next(node);
    std::size_t count = 0;
    // Each member is a key node followed by its value, so `next(member + 1)` lands on the next
    // key. Example: {"a":1,"b":[2]} gives nodes 0 object, 1 key, 2 value, 3 key, 4 array ending at
    // 6, 5 element; the walk visits 1 and 3, stops at 6, and counts 2.
    for (std::size_t member = node + 1; member < end; member = next(member + 1)) {
        ++count;
    }
    return count;
}

} // namespace shared::protocol::detail
