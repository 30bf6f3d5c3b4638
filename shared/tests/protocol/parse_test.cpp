/*
 * Checks parse_server_message, which reads a JSON server message into a ServerMessage or returns a
 * ParseError with a kind, a description, a line and a column. Table-driven rows check accepted
 * texts by their debug text and refused texts by kind and by a phrase in the description. Further
 * tests compare whole values to catch fields filled into the wrong member, and they cover the
 * nesting limit on read containers, error positions, string decoding and ownership, and the string
 * scanner at every byte offset. The envelope is either an object whose "type" and "data" may come
 * in either order, or an array holding the type name and then the data.
 */
#include "printers.hpp"
#include "reader_cases.hpp"

#include <shared/protocol/debug_text.hpp>
#include <shared/protocol/parse.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace shared::protocol::test {
namespace {

using ::testing::HasSubstr;

// Each accepted row must parse and print exactly its expected debug text.
class ParseAccepts : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(ParseAccepts, GivesTheMessageWithItsDebugText) {
    const auto& row = GetParam();
    const auto message = parse_server_message(row.text);
    ASSERT_TRUE(message.has_value()) << ::testing::PrintToString(message.error());
    EXPECT_EQ(debug_text(*message), row.debug_text);
}

// Test names come from the rows' names, so each must be unique and a valid gtest name.
INSTANTIATE_TEST_SUITE_P(Table, ParseAccepts, ::testing::ValuesIn(accept_cases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

class ParseRefuses : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ParseRefuses, WithTheKindOfTheFault) {
    const auto& row = GetParam();
    const auto message = parse_server_message(row.text);
    // The streamed debug text is built only when the assertion fails, which is when a message came
    // back, so there is one to print.
    ASSERT_FALSE(message.has_value()) << debug_text(*message);
    EXPECT_EQ(message.error().kind, row.kind) << ::testing::PrintToString(message.error());
    // The description only has to contain row.mentions, which pins what it names without fixing
    // its wording.
    EXPECT_THAT(message.error().description, HasSubstr(row.mentions));
}

INSTANTIATE_TEST_SUITE_P(Table, ParseRefuses, ::testing::ValuesIn(reject_cases),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// The debug text names fields from the same table the reader fills them by, so a field read
// into the wrong member would still print right: compare whole values too.
TEST(ParseFillsFields, IntoTheRightMembers) {
    // The same 16 bytes appear hyphenated in lowercase in HelloAck and as 32 hex digits with
    // uppercase letters and no hyphens in StartPlacement; both forms must read to this value.
    const Uuid id{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc,
                   0xdd, 0xee, 0xff}};
    // Members may come in any order. ReadyStatus lists you_ready first, although the text gives
    // opponent_ready first. A shot result is either a bare name such as "Hit" or an object such as
    // {"Sunk":2}, and an absent sunk_ship_size reads as nullopt.
    const struct {
        std::string_view text;
        ServerMessage expected;
    } rows[] = {
        {R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":3,"y":4,"result":{"Sunk":2},"sunk_ship_size":5}})",
         ShotResultMsg{true, 3, 4, game::ShotResult::sunk(2), 5}},
        {R"({"data":{"y":4,"x":3,"result":"Hit","shooter_is_you":false},"type":"ShotResultMsg"})",
         ShotResultMsg{false, 3, 4, game::ShotResult::hit(), std::nullopt}},
        {R"(["ReadyStatus",{"opponent_ready":true,"you_ready":false}])", ReadyStatus{false, true}},
        {R"({"type":"QueueStatus","data":{"estimated_wait":7,"position":9}})", QueueStatus{9, 7}},
        {R"({"type":"HelloAck","data":{"player_id":"00112233-4455-6677-8899-aabbccddeeff","server_version":"v"}})",
         HelloAck{"v", id}},
        {R"({"type":"StartPlacement","data":{"time_limit":0,"match_id":"00112233445566778899AABBCCDDEEFF"}})",
         StartPlacement{id, 0}},
        {R"({"type":"Error","data":{"message":"m","code":"VersionMismatch"}})",
         Error{ErrorCode::VersionMismatch, "m"}},
        {R"({"type":"GameOver","data":{"reason":"OpponentLeft","you_won":true}})",
         GameOver{true, GameOverReason::OpponentLeft}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto message = parse_server_message(row.text);
        ASSERT_TRUE(message.has_value()) << ::testing::PrintToString(message.error());
        EXPECT_EQ(*message, row.expected) << debug_text(*message);
    }
}

// A depth of n gives n opening brackets followed by n closing ones, 2n bytes in all.
std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Every container that is read takes a level of 128, the envelope included; a skipped one
// takes none.
TEST(ParseNesting, LimitsReadContainersOnly) {
    // Worked count: the envelope and the data object take 2 levels, so 125 arrays make 127 and
    // read, while 126 make 128 and are refused. When "type" is known before "data", the extra
    // member is skipped and even 100000 arrays cost no level.
    const struct {
        std::string name;
        std::string text;
        bool accepted;
    } rows[] = {
        {"125 arrays in buffered data",
         R"({"data":{"your_turn":true,"extra":)" + nested_arrays(125) + R"(},"type":"Turn"})",
         true},
        {"126 arrays in buffered data",
         R"({"data":{"your_turn":true,"extra":)" + nested_arrays(126) + R"(},"type":"Turn"})",
         false},
        {"126 arrays skipped in data read from the text",
         R"({"type":"Turn","data":{"your_turn":true,"extra":)" + nested_arrays(126) + "}}", true},
        {"100000 arrays skipped in data read from the text",
         R"({"type":"Turn","data":{"extra":)" + nested_arrays(100000) + R"(,"your_turn":true}})",
         true},
        {"100000 arrays skipped before data",
         R"({"x":)" + nested_arrays(100000) + R"(,"data":{"your_turn":true},"type":"Turn"})", true},
        {"100000 arrays skipped after type", R"({"type":"Pong","x":)" + nested_arrays(100000) + "}",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto message = parse_server_message(row.text);
        if (row.accepted) {
            ASSERT_TRUE(message.has_value()) << ::testing::PrintToString(message.error());
        } else {
            ASSERT_FALSE(message.has_value());
            EXPECT_EQ(message.error().kind, ParseErrorKind::NestingTooDeep);
        }
    }
}

TEST(ParseNesting, CountsObjectsAndTheEnvelope) {
    // 127 objects as the buffered data, inside the envelope: 128 levels.
    std::string deep;
    // 127 objects plus the envelope reach 128 levels, the first count that is refused.
    for (int i = 0; i < 127; ++i) {
        deep += R"({"a":)";
    }
    deep += "1" + std::string(127, '}');
    // "data" precedes "type", so the data is held and its nesting is counted as it is read.
    const auto refused = parse_server_message(R"({"data":)" + deep + R"(,"type":"Pong"})");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, ParseErrorKind::NestingTooDeep);

    // One level less reads (and then fails only because Pong wants null).
    const auto shallower = parse_server_message(R"({"data":)" + deep.substr(5, deep.size() - 6) +
                                                R"(,"type":"Pong"})");
    ASSERT_FALSE(shallower.has_value());
    EXPECT_EQ(shallower.error().kind, ParseErrorKind::WrongType);
}

TEST(ParseErrorPlace, GivesLineAndColumnOfTheFault) {
    const struct {
        std::string_view text;
        std::size_t line;
        std::size_t column;
    } rows[] = {
        {"", 1, 1},
        {"{\n  \"type\": \"turn\"\n}", 2, 11},
        {"{\"type\":\"Pong\"}\n\n  x", 3, 3},
        {R"({"type":"QueueStatus","data":{"position":-1}})", 1, 42},
        {"{\"data\":{\"your_turn\":1},\r\n\"type\":\"Turn\"}", 1, 22},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto message = parse_server_message(row.text);
        ASSERT_FALSE(message.has_value());
        EXPECT_EQ(message.error().line, row.line);
        EXPECT_EQ(message.error().column, row.column);
    }
}

TEST(ParseStrings, DecodeEscapesAndCopyTheText) {
    std::string text =
        R"({"type":"MatchFound","data":{"match_id":"00112233445566778899aabbccddeeff","opponent_nickname":"\u0041\u00f1\u20ac\ud834\udd1e\/"}})";
    const auto message = parse_server_message(text);
    ASSERT_TRUE(message.has_value()) << ::testing::PrintToString(message.error());
    const auto& found = std::get<MatchFound>(*message);
    EXPECT_EQ(found.opponent_nickname, "A\xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E/");
    // The message owns its text: it outlives the text it was read from.
    text.assign(text.size(), 'x');
    EXPECT_EQ(found.opponent_nickname, "A\xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E/");
}

// Strings are scanned a word of eight bytes at a time. Whichever byte of a word, or of the short
// tail after the last whole word, holds an escape, a non-ASCII byte or a raw control character,
// reading and skipping must find it there.
TEST(ParseStrings, FindEverySpecialByteWhereverItFalls) {
    const struct {
        std::string_view name;
        std::string_view written;
        std::string_view decoded; ///< empty: the string is refused where it is read
        bool skips;               ///< whether a skipped string may hold it
    } specials[] = {
        {"escaped quote", R"(\")", "\"", true},
        {"line feed escape", R"(\n)", "\n", true},
        {"accented letter", "\xC3\xA9", "\xC3\xA9", true},
        {"raw control character", "\x1F", "", false},
        // UTF-8 is checked where a string is read, not where it is skipped.
        {"broken UTF-8", "\xC3\x28", "", true},
    };
    // The read path: the string becomes the Error message and is decoded.
    const std::string head = R"({"type":"Error","data":{"code":"InvalidMessage","message":")";
    for (const auto& special : specials) {
        // Lengths up to 40 span several 8-byte words plus shorter tails, and at moves the special
        // through every position among them.
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                SCOPED_TRACE(::testing::Message()
                             << special.name << " at " << at << " of " << length);
                const std::string before(at, 'a');
                const std::string after(length - at - 1, 'b');
                const std::string written = before + std::string(special.written) + after;
                const auto read = parse_server_message(head + written + "\"}}");
                // The same string as an unknown member of Pong is skipped. The "y" member after it
                // checks that the skipper stops at the right closing quote.
                const auto skipped =
                    parse_server_message(R"({"type":"Pong","x":")" + written + R"(","y":"z"})");
                if (special.decoded.empty()) {
                    ASSERT_FALSE(read.has_value());
                    EXPECT_EQ(read.error().kind, ParseErrorKind::Syntax);
                    // Columns are 1-based, so head.size() + at + 1 is the first byte of the
                    // special: a refusal is placed at the offending byte, not at the start of the
                    // string.
                    EXPECT_EQ(read.error().column, head.size() + at + 1);
                } else {
                    ASSERT_TRUE(read.has_value()) << ::testing::PrintToString(read.error());
                    EXPECT_EQ(std::get<Error>(*read).message,
                              before + std::string(special.decoded) + after);
                }
                if (special.skips) {
                    EXPECT_TRUE(skipped.has_value()) << ::testing::PrintToString(skipped.error());
                } else {
                    ASSERT_FALSE(skipped.has_value());
                    EXPECT_EQ(skipped.error().kind, ParseErrorKind::Syntax);
                }
            }
        }
    }
}

} // namespace
} // namespace shared::protocol::test
