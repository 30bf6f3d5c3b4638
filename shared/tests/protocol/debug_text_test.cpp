/*
 * Checks debug_text, which turns texts, server messages and protocol values into one-line strings
 * for logs. Text is quoted, and quotes, backslashes, control characters and invisible or unusual
 * code points get escapes. Printable non-ASCII characters stay as written, and bytes that are not
 * valid UTF-8 show as \x escapes. A limit cuts the escaped text at a count of characters and
 * appends a marker giving how many characters were left out. Message printing applies that cut to
 * each text field on its own, enumerations print their enumerator names, and a Uuid prints as
 * grouped hex.
 */
#include <shared/protocol/debug_text.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace shared::protocol {
namespace {

TEST(DebugTextOfText, EscapesWhatWouldBreakALogLine) {
    const struct {
        std::string_view name;
        std::string text;
        std::string_view shown;
    } rows[] = {
        {"plain ASCII", "Jugador 1's boat", R"("Jugador 1's boat")"},
        {"empty", "", R"("")"},
        {"double quote", "di \"hola\"", R"("di \"hola\"")"},
        {"backslash", "a\\b", R"("a\\b")"},
        {"nul", std::string("a\0b", 3), R"("a\0b")"},
        {"tab, return, line feed", "\t\r\n", R"("\t\r\n")"},
        {"escape character", "\x1B[31m", R"("\u{1b}[31m")"},
        {"delete", "\x7F", R"("\u{7f}")"},
        {"other control", "\x01\x08\x0C", R"("\u{1}\u{8}\u{c}")"},
        {"accented letters stay", "\xC3\xA9\xC3\xB1\xC3\x91", "\"\xC3\xA9\xC3\xB1\xC3\x91\""},
        {"emoji and CJK stay", "\xF0\x9F\x9A\xA2\xE8\x88\xB9", "\"\xF0\x9F\x9A\xA2\xE8\x88\xB9\""},
        {"combining acute accent", "e\xCC\x81", R"("e\u{301}")"},
        {"grapheme extender outside Mn", "\xEF\xBE\x9E", R"("\u{ff9e}")"},
        {"zero-width space",
         "a\xE2\x80\x8B"
         "b",
         R"("a\u{200b}b")"},
        {"no-break space", "\xC2\xA0", R"("\u{a0}")"},
        {"line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", R"("\u{2028}\u{2029}")"},
        {"byte-order mark", "\xEF\xBB\xBF", R"("\u{feff}")"},
        {"private use", "\xEE\x80\x80", R"("\u{e000}")"},
        {"unassigned", "\xCD\xB8", R"("\u{378}")"},
        {"noncharacter at the top", "\xF4\x8F\xBF\xBF", R"("\u{10ffff}")"},
        {"malformed byte",
         "a\xFF"
         "b",
         R"("a\xffb")"},
        {"sequence cut short", "\xE2\x82", R"("\xe2\x82")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The explicit string_view picks the text overload and leaves quoting at its default,
        // which the expectations show is double quotes.
        EXPECT_EQ(debug_text(std::string_view{row.text}), row.shown);
    }
}

// The cut counts characters of the escaped text, not bytes, and never splits an escape or a
// character; the count after it covers the whole rest, escapes at their length.
TEST(DebugTextOfText, KeepsALongTextToTheLimit) {
    constexpr std::size_t limit = 200;
    const auto a = [](std::size_t count) { return std::string(count, 'a'); };
    const std::string e_acute = "\xC3\xA9";
    const std::string ship = "\xF0\x9F\x9A\xA2";
    const std::string rtl_override = "\xE2\x80\xAE";
    const auto repeat = [](const std::string& piece, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += piece;
        }
        return text;
    };
    const struct {
        std::string_view name;
        std::string text;
        std::string kept;
        std::size_t more;
    } rows[] = {
        {"empty", "", "", 0},
        {"exactly the limit", a(200), a(200), 0},
        {"one over", a(201), a(200), 1},
        {"far over", a(10'000), a(200), 9'800},
        {"an escape that ends on the limit", a(198) + "\n", a(198) + R"(\n)", 0},
        {"an escape that would end one past it", a(199) + "\"", a(199), 2},
        {"a code-point escape straddling the limit, and what follows it",
         a(195) + rtl_override + "bb", a(195), 8 + 2},
        {"a code-point escape that ends on the limit", a(192) + rtl_override,
         a(192) + R"(\u{202e})", 0},
        {"nothing later fits once something did not", a(199) + rtl_override + "b", a(199), 9},
        {"two-byte characters count once", repeat(e_acute, 200), repeat(e_acute, 200), 0},
        {"two-byte characters, one over", repeat(e_acute, 201), repeat(e_acute, 200), 1},
        {"a four-byte character across byte 200 fits whole", a(198) + ship + ship,
         a(198) + ship + ship, 0},
        {"four-byte characters, one over", a(199) + ship + ship, a(199) + ship, 1},
        {"an invalid byte that ends on the limit", a(196) + "\xFF", a(196) + R"(\xff)", 0},
        {"invalid bytes cut between their escapes", a(194) + "\xE2\x82", a(194) + R"(\xe2)", 4},
        {"the count goes through every kind of escape", a(200) + "\n" + e_acute + "\xFF", a(200),
         2 + 1 + 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The marker follows the closing quote, and there is no marker at all when nothing is cut.
        const std::string marker =
            row.more == 0 ? "" : "... (" + std::to_string(row.more) + " more)";
        EXPECT_EQ(debug_text(row.text, limit), "\"" + row.kept + "\"" + marker);
        // Quotes::None drops only the quotes; the cut and the marker stay the same.
        EXPECT_EQ(debug_text(row.text, limit, Quotes::None), row.kept + marker);
        if (row.more == 0) {
            // When nothing is cut, the limited call and the default call must print the same text.
            EXPECT_EQ(debug_text(row.text, limit), debug_text(row.text));
        }
    }
}

// A message prints as its type name and, when it carries data, braces of name: value pairs in
// which only text fields are quoted and escaped. An absent optional prints None.
TEST(DebugTextOfMessage, QuotesAndEscapesTextFields) {
    const struct {
        std::string_view name;
        ServerMessage message;
        std::string_view shown;
    } rows[] = {
        {"no payload", Pong{}, "Pong"},
        {"optional absent", QueueStatus{1, std::nullopt},
         "QueueStatus { position: 1, estimated_wait: None }"},
        {"quote in an error", Error{ErrorCode::AlreadyShot, "di \"no\""},
         R"(Error { code: AlreadyShot, message: "di \"no\"" })"},
        {"line feed in a nickname", MatchFound{Uuid{}, "uno\ndos"},
         R"(MatchFound { match_id: 00000000-0000-0000-0000-000000000000, opponent_nickname: "uno\ndos" })"},
        {"game over", GameOver{true, GameOverReason::OpponentDisconnected},
         "GameOver { you_won: true, reason: OpponentDisconnected }"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(debug_text(row.message), row.shown);
    }
}

// Each text field is kept to the limit on its own, its closing quote before the marker.
TEST(DebugTextOfMessage, KeepsEachTextFieldToTheLimit) {
    // 250 x's become 200 kept plus "... (50 more)", and the rest of the message still follows. A
    // field without text prints as in the unlimited form, with a present optional shown as
    // Some(value).
    constexpr std::size_t limit = 200;
    const std::string long_text = std::string(250, 'x');
    const std::string kept = std::string(200, 'x');
    const struct {
        std::string_view name;
        ServerMessage message;
        std::string shown;
    } rows[] = {
        {"server version", HelloAck{long_text, Uuid{}},
         "HelloAck { server_version: \"" + kept +
             "\"... (50 more), player_id: 00000000-0000-0000-0000-000000000000 }"},
        {"nickname", MatchFound{Uuid{}, long_text},
         "MatchFound { match_id: 00000000-0000-0000-0000-000000000000, opponent_nickname: \"" +
             kept + "\"... (50 more) }"},
        {"error message", Error{ErrorCode::InternalError, long_text},
         "Error { code: InternalError, message: \"" + kept + "\"... (50 more) }"},
        {"a short text", Error{ErrorCode::NotYourTurn, "No es tu turno"},
         R"(Error { code: NotYourTurn, message: "No es tu turno" })"},
        {"no text", QueueStatus{1, 30}, "QueueStatus { position: 1, estimated_wait: Some(30) }"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(debug_text(row.message, limit), row.shown);
    }
}

// The loops cast 0, 1, 2 and so on to each enum, so the name arrays must follow the enumerators'
// numbering from zero with no gaps.
TEST(DebugTextOfValues, NamesEveryEnumerator) {
    const std::string_view codes[] = {
        "InvalidMessage",        "NotYourTurn",  "InvalidCoordinates", "AlreadyShot",
        "InvalidFleetPlacement", "NotInMatch",   "AlreadyInQueue",     "VersionMismatch",
        "InvalidState",          "InternalError"};
    for (std::uint8_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(debug_text(static_cast<ErrorCode>(i)), codes[i]);
    }
    const std::string_view reasons[] = {"AllShipsSunk", "OpponentDisconnected", "OpponentLeft",
                                        "Timeout"};
    for (std::uint8_t i = 0; i < std::size(reasons); ++i) {
        EXPECT_EQ(debug_text(static_cast<GameOverReason>(i)), reasons[i]);
    }
    EXPECT_EQ(debug_text(game::ShotResult::sunk(3)), "Sunk(3)");
    // A Uuid prints its 16 bytes in order as lowercase hex, in groups of 8, 4, 4, 4 and 12 digits.
    EXPECT_EQ(debug_text(Uuid{{0xde, 0xad, 0xbe, 0xef, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xa, 0xb}}),
              "deadbeef-0001-0203-0405-060708090a0b");
}

} // namespace
} // namespace shared::protocol
