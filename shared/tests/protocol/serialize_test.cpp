/*
 * Checks that serialize_client_message writes each client message as one exact JSON text. A table
 * covers every variant and some edge values, a second table covers nickname bytes that need
 * escaping, and a sweep of nickname lengths and escape positions is checked against escaping done
 * by hand. A full ten-ship fleet checks placement order and length. Every check compares the whole
 * string, so key order, the lack of spaces and whether a "data" object appears are all fixed here.
 */
#include <shared/protocol/serialize.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace shared::protocol {
namespace {

using game::Orientation;
using game::ShipPlacement;

// Messages without fields have no "data" key at all, while an empty PlaceFleet still writes an
// empty "placements" array. The largest uint64_t x must come out as its full unsigned decimal.
TEST(SerializeClientMessage, WritesEachVariantExactly) {
    const struct {
        std::string_view name;
        ClientMessage message;
        std::string_view text;
    } rows[] = {
        {"Hello", Hello{"Jugador", "1.0.0"},
         R"({"type":"Hello","data":{"nickname":"Jugador","client_version":"1.0.0"}})"},
        {"QueueForMatch", QueueForMatch{}, R"({"type":"QueueForMatch"})"},
        {"CancelQueue", CancelQueue{}, R"({"type":"CancelQueue"})"},
        {"ReadyUp", ReadyUp{}, R"({"type":"ReadyUp"})"},
        {"PlaceFleet",
         PlaceFleet{{{4, 0, 0, Orientation::Horizontal}, {3, 0, 2, Orientation::Vertical}}},
         R"({"type":"PlaceFleet","data":{"placements":[{"size":4,"x":0,"y":0,"orientation":"Horizontal"},{"size":3,"x":0,"y":2,"orientation":"Vertical"}]}})"},
        {"PlaceFleetEmpty", PlaceFleet{}, R"({"type":"PlaceFleet","data":{"placements":[]}})"},
        {"Fire", Fire{3, 4}, R"({"type":"Fire","data":{"x":3,"y":4}})"},
        {"FireAtEdge", Fire{0, 9}, R"({"type":"Fire","data":{"x":0,"y":9}})"},
        {"FireAtLargest", Fire{std::numeric_limits<std::uint64_t>::max(), 10},
         R"({"type":"Fire","data":{"x":18446744073709551615,"y":10}})"},
        {"Ping", Ping{}, R"({"type":"Ping"})"},
        {"LeaveMatch", LeaveMatch{}, R"({"type":"LeaveMatch"})"},
    };
    // SCOPED_TRACE adds the row name to any failure, so a mismatch shows which variant broke.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(serialize_client_message(row.message), row.text);
    }
}

TEST(SerializeClientMessage, EscapesNicknameBytesThatJsonForbids) {
    const struct {
        std::string_view name;
        // The nickname is a std::string so the "nul" row can hold one zero byte: std::string(1,
        // '\0') keeps it, where a literal "\0" would give an empty string.
        std::string nickname;
        std::string_view written;
    } rows[] = {
        {"empty", "", R"("")"},
        {"quote", "a\"b", R"("a\"b")"},
        {"backslash", "a\\b", R"("a\\b")"},
        {"slash stays", "a/b", R"("a/b")"},
        {"nul", std::string(1, '\0'), R"("\u0000")"},
        {"backspace", "\b", R"("\b")"},
        {"tab", "\t", R"("\t")"},
        {"line feed", "\n", R"("\n")"},
        {"vertical tab", "\x0B", R"("\u000b")"},
        {"form feed", "\f", R"("\f")"},
        {"carriage return", "\r", R"("\r")"},
        {"escape", "\x1B", R"("\u001b")"},
        {"unit separator", "\x1F", R"("\u001f")"},
        {"delete stays", "\x7F", "\"\x7F\""},
        {"accented letters stay", "\xC3\xA9\xC3\xB1", "\"\xC3\xA9\xC3\xB1\""},
        {"emoji stays", "\xF0\x9F\x9A\xA2", "\"\xF0\x9F\x9A\xA2\""},
        {"mixed runs", "ab\"cd\n\x01z", R"("ab\"cd\n\u0001z")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the nickname differs between rows, so the rest of the Hello text is built around
        // the expected escape.
        const std::string expected = R"({"type":"Hello","data":{"nickname":)" +
                                     std::string(row.written) + R"(,"client_version":"1.0.0"}})";
        EXPECT_EQ(serialize_client_message(Hello{row.nickname, "1.0.0"}), expected);
    }
}

// The writer makes room piece by piece and scans long runs eight bytes at a time, so an escape
// can fall on any byte of a word and the buffer can fill up in the middle of a run, right
// before an escape or in the middle of one. Every length up to well past the first buffer, with
// an escape at every place, must still give the byte-by-byte escaping.
TEST(SerializeClientMessage, EscapesAlikeWhereverTheBufferGrows) {
    const auto escaped_by_hand = [](std::string_view text) {
        constexpr std::string_view hex = "0123456789abcdef";
        std::string out = "\"";
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (c == '\n') {
                out += "\\n";
            } else if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0x0F];
            } else {
                out += c;
            }
        }
        return out + '"';
    };
    // Lengths 0 to 300 reach well past any first buffer. Each length puts the escape at the start,
    // a third of the way in, the middle and the end.
    for (const char special : {'"', '\n', '\x01'}) {
        for (std::size_t length = 0; length <= 300; ++length) {
            for (const std::size_t at : {std::size_t{0}, length / 3, length / 2, length - 1}) {
                std::string nickname(length, 'a');
                // At length 0 nothing is placed. There, length - 1 wraps around, and only the
                // trace prints it.
                if (length != 0) {
                    nickname[at] = special;
                }
                SCOPED_TRACE(::testing::Message() << "length " << length << ", escape at " << at);
                EXPECT_EQ(serialize_client_message(Hello{nickname, "1.0.0"}),
                          R"({"type":"Hello","data":{"nickname":)" + escaped_by_hand(nickname) +
                              R"(,"client_version":"1.0.0"}})");
            }
        }
    }
}

// The fleet has ten ships of sizes 4, 3, 3, 2, 2, 2, 1, 1, 1 and 1, and they must come out in the
// order given.
TEST(SerializeClientMessage, WritesAFullFleetInPlacementOrder) {
    const PlaceFleet fleet{{
        {4, 0, 0, Orientation::Horizontal},
        {3, 5, 0, Orientation::Horizontal},
        {3, 0, 2, Orientation::Vertical},
        {2, 9, 0, Orientation::Vertical},
        {2, 2, 2, Orientation::Horizontal},
        {2, 6, 2, Orientation::Vertical},
        {1, 2, 6, Orientation::Horizontal},
        {1, 4, 8, Orientation::Horizontal},
        {1, 8, 8, Orientation::Vertical},
        {1, 9, 5, Orientation::Horizontal},
    }};
    const std::string text = serialize_client_message(fleet);
    EXPECT_EQ(
        text,
        R"({"type":"PlaceFleet","data":{"placements":[)"
        R"({"size":4,"x":0,"y":0,"orientation":"Horizontal"},{"size":3,"x":5,"y":0,"orientation":"Horizontal"},)"
        R"({"size":3,"x":0,"y":2,"orientation":"Vertical"},{"size":2,"x":9,"y":0,"orientation":"Vertical"},)"
        R"({"size":2,"x":2,"y":2,"orientation":"Horizontal"},{"size":2,"x":6,"y":2,"orientation":"Vertical"},)"
        R"({"size":1,"x":2,"y":6,"orientation":"Horizontal"},{"size":1,"x":4,"y":8,"orientation":"Horizontal"},)"
        R"({"size":1,"x":8,"y":8,"orientation":"Vertical"},{"size":1,"x":9,"y":5,"orientation":"Horizontal"}]}})");
    // Six horizontal ships of ten: two bytes more each than the 525 of an all-vertical fleet.
    EXPECT_EQ(text.size(), 537U);
    // A second call on the same message must match the first, so the output cannot depend on an
    // earlier call.
    EXPECT_EQ(serialize_client_message(fleet), text) << "the same message, the same text";
}

} // namespace
} // namespace shared::protocol
