#pragma once

// A whole JSON value held in memory, for the one path where a payload arrives before the message
// name that says how to read it.

#include "scanner.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace shared::protocol::detail {

/// A JSON value read in full: numbers classified, strings decoded, containers within the nesting
/// budget. Stored flat, a node per value and per object key, in text order, so that memory
/// stays a small multiple of the text however the value is shaped: a node takes 16 bytes and
/// stands for at least 2 bytes of text.
class BufferedValue {
public:
    /// Reads the value that starts at the scanner's position; false when the scanner failed.
    [[nodiscard]] bool read(Scanner& scanner);

    /// The kind of node `node` (0 is the whole value).
    [[nodiscard]] ValueKind kind(std::size_t node) const;
    /// Where node `node` starts in the text.
    [[nodiscard]] std::size_t offset(std::size_t node) const;
    /// The scalar held by node `node`, which is not a container.
    [[nodiscard]] Scalar scalar(std::size_t node) const;
    /// The node that follows the whole value of node `node`, descendants included.
    [[nodiscard]] std::size_t next(std::size_t node) const;
    /// The number of members of object node `node`; a key given twice counts twice.
    [[nodiscard]] std::size_t member_count(std::size_t node) const;

private:
    enum class Tag : std::uint8_t {
        Null,
        False,
        True,
        Unsigned,
        Negative,
        Floating,
        RawString,     ///< taken where it stands: `word` is its length after the opening quote
        DecodedString, ///< `word` is where its length and bytes start in `arena_`
        Array,         ///< `word` is the node after its last descendant
        Object,        ///< members as key node, value nodes; `word` as for arrays
    };

    /// Sixteen bytes: the tag in the low bits of `head`, the text offset above them.
    struct Node {
        std::uint64_t head = 0;
        std::uint64_t word = 0;
    };
    static constexpr unsigned tag_bits = 4;

    [[nodiscard]] bool append_value(Scanner& scanner);
    [[nodiscard]] bool append_object(Scanner& scanner);
    [[nodiscard]] bool append_array(Scanner& scanner);
    void append_scalar(const Scalar& value);
    void append_string(const Scalar& value);
    std::size_t append_node(Tag tag, std::size_t offset, std::uint64_t word);
    [[nodiscard]] Tag tag(std::size_t node) const;

    std::string_view text_;
    // A deque grows without copying what it holds, so reading a large value never needs twice
    // its nodes at once.
    std::deque<Node> nodes_;
    // Decoded strings, each as its length in eight bytes followed by its bytes.
    std::string arena_;
};

} // namespace shared::protocol::detail
