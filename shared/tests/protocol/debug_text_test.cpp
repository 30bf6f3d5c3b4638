#include <shared/protocol/debug_text.hpp>

#include <gtest/gtest.h>

#include <string>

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
        EXPECT_EQ(debug_text(std::string_view{row.text}), row.shown);
    }
}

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
    EXPECT_EQ(debug_text(Uuid{{0xde, 0xad, 0xbe, 0xef, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xa, 0xb}}),
              "deadbeef-0001-0203-0405-060708090a0b");
}

} // namespace
} // namespace shared::protocol
