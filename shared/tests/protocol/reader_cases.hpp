/*
 * Two constant tables hold server texts paired with what reading them must produce. Accept rows
 * give the exact debug text of the message. Reject rows give the error kind, and sometimes a piece
 * the description must contain. Every field is a string_view over a string literal, so the tables
 * need no set-up at run time and the views stay valid for the whole program. Each row begins with
 * a name, and the two PrintTo overloads make GoogleTest show only that name when it prints a row.
 * The comment above each block in a table marks the reader rule that block covers.
 */
#pragma once

// Server texts that must read, with the debug text of the message they give, and texts that must
// be refused, with the kind of the refusal. The reader tests run them, and the fuzzer's seed
// corpus is written from them.

#include <shared/protocol/parse.hpp>

#include <ostream>
#include <string_view>

namespace shared::protocol::test {

// A text that must read, with the debug text its message must give. The rows show how many input
// forms lead to one result. Pong as a bare name, with null data, as a two-element array, or as a
// one-member name object all give "Pong". A UUID in upper case, in braces, in urn:uuid: form, with
// escapes, or without hyphens gives the same lowercase hyphenated text. An enumeration value given
// as a string, such as "Hit", reads the same as the object {"Hit":null}.
struct AcceptCase {
    // Row name. It is the only thing the PrintTo below prints, so it is what tells one failing row
    // from another. Every name in both tables is a CamelCase run of letters.
    std::string_view name;
    // Exact bytes handed to the reader. Raw literals keep backslash escapes as JSON escapes.
    // Ordinary literals are used where a real control byte or a raw non-ASCII byte is needed. In
    // RawUtf8 the literal is split after \xB1, because a \x escape takes every hex digit that
    // follows; "\xB1a" would run into the letter a and no longer stand for the two bytes meant.
    std::string_view text;
    std::string_view debug_text;
};

// A text that must be refused, with the error kind it must give. The same faulty value can give a
// different kind depending on whether its payload was read straight from the text (after "type")
// or buffered first (before "type"). {"Hit":null,"Miss":null} as a result is Syntax when read
// straight, but WrongValue when buffered. The bare number 5 is Syntax straight, but WrongType
// buffered. {"Miss":{}} is refused as WrongType straight, but accepted when buffered. Both paths
// therefore need a row whenever the reader changes.
struct RejectCase {
    // Row name. The PrintTo below prints this and nothing else.
    std::string_view name;
    // Bytes handed to the reader, written under the same literal rules as AcceptCase::text. A text
    // cut short, such as "tru", "[" or an unclosed string, must give EndOfInput. A text with a
    // wrong byte seen before the end, such as "nulx" or "x", must give Syntax.
    std::string_view text;
    // The kind of the first refusal the reader meets, so the order of checks is fixed by these
    // rows. In FieldTwiceSecondInvalid the second your_turn holds "x", yet the row expects
    // DuplicateField, so a repeat is caught before its value is typed. In NameUnlistedBeforeData
    // the unknown name wins over the 1e400 that follows it. In BufferedSyntaxBeforeWrongName the
    // buffered [1,] is Syntax before the later unknown name is looked at.
    ParseErrorKind kind;
    /// A piece of the description, where it must name something (a field); empty otherwise.
    std::string_view mentions = {};
};

// Prints only the row name. Without this overload GoogleTest would fall back to dumping the
// struct's bytes. The overload is found by argument-dependent lookup because it sits in the same
// namespace as AcceptCase.
inline void PrintTo(const AcceptCase& row, std::ostream* out) {
    *out << row.name;
}
// Prints only the row name, like the AcceptCase overload. This keeps texts that hold raw control
// bytes or invalid UTF-8 out of the test output.
inline void PrintTo(const RejectCase& row, std::ostream* out) {
    *out << row.name;
}

// clang-format off
inline constexpr AcceptCase accept_cases[] = {
    // Envelope shapes and orders.
    {"PongTypeOnly", R"({"type":"Pong"})", "Pong"},
    {"PongDataNull", R"({"type":"Pong","data":null})", "Pong"},
    {"PongDataNullFirst", R"({"data":null,"type":"Pong"})", "Pong"},
    {"PongArray", R"(["Pong",null])", "Pong"},
    {"PongNameObject", R"({"type":{"Pong":null}})", "Pong"},
    {"PongNameObjectDataFirst", R"({"data":null,"type":{"Pong":null}})", "Pong"},
    {"QueueCancelled", R"({"type":"QueueCancelled"})", "QueueCancelled"},
    {"TurnTypeFirst", R"({"type":"Turn","data":{"your_turn":true}})", "Turn { your_turn: true }"},
    {"TurnDataFirst", R"({"data":{"your_turn":true},"type":"Turn"})", "Turn { your_turn: true }"},
    {"TurnArray", R"(["Turn",{"your_turn":true}])", "Turn { your_turn: true }"},
    {"OtherMembersAnywhere",
     R"({"v":1,"type":"Turn","x":[[[]]],"data":{"your_turn":false,"extra":{"a":[1,2]}},"z":null})",
     "Turn { your_turn: false }"},
    {"OtherMembersAroundBufferedData",
     R"({"a":{"b":[]},"data":{"your_turn":false},"c":"d","type":"Turn","e":[null]})",
     "Turn { your_turn: false }"},
    {"RepeatedUnreadEnvelopeMember", R"({"x":1,"x":2,"type":"Pong"})", "Pong"},
    {"RepeatedUnreadPayloadMember", R"({"type":"Turn","data":{"your_turn":true,"a":1,"a":2}})",
     "Turn { your_turn: true }"},
    {"RepeatedUnreadBufferedMember", R"({"data":{"a":1,"your_turn":true,"a":2},"type":"Turn"})",
     "Turn { your_turn: true }"},
    {"EscapedKey", R"({"type":"Turn","data":{"your\u005fturn":true}})", "Turn { your_turn: true }"},
    {"EscapedEnvelopeKeys", R"({"\u0074ype":"Turn","d\u0061ta":{"your_turn":false}})",
     "Turn { your_turn: false }"},
    {"EscapedMessageName", R"({"type":"T\u0075rn","data":{"your_turn":false}})",
     "Turn { your_turn: false }"},
    {"Whitespace", " \t\r\n{ \"type\" :\n\"Turn\" ,\t\"data\" : { \"your_turn\" : true } }\r\n",
     "Turn { your_turn: true }"},
    {"WhitespaceInArray", " [ \"Pong\" , null ] ", "Pong"},
    {"FieldsInAnyOrder",
     R"({"type":"ShotResultMsg","data":{"sunk_ship_size":null,"result":"Hit","y":1,"x":2,"shooter_is_you":false}})",
     "ShotResultMsg { shooter_is_you: false, x: 2, y: 1, result: Hit, sunk_ship_size: None }"},

    // Every message with a payload.
    {"HelloAck", R"({"type":"HelloAck","data":{"server_version":"1.0.0","player_id":"00112233-4455-6677-8899-aabbccddeeff"}})",
     "HelloAck { server_version: \"1.0.0\", player_id: 00112233-4455-6677-8899-aabbccddeeff }"},
    {"QueueStatusWithWait", R"({"type":"QueueStatus","data":{"position":3,"estimated_wait":30}})",
     "QueueStatus { position: 3, estimated_wait: Some(30) }"},
    {"MatchFound", R"({"type":"MatchFound","data":{"match_id":"00112233445566778899aabbccddeeff","opponent_nickname":"Jugador"}})",
     "MatchFound { match_id: 00112233-4455-6677-8899-aabbccddeeff, opponent_nickname: \"Jugador\" }"},
    {"ReadyStatus", R"({"type":"ReadyStatus","data":{"you_ready":true,"opponent_ready":false}})",
     "ReadyStatus { you_ready: true, opponent_ready: false }"},
    {"StartPlacementNoLimit", R"({"type":"StartPlacement","data":{"match_id":"00112233-4455-6677-8899-aabbccddeeff"}})",
     "StartPlacement { match_id: 00112233-4455-6677-8899-aabbccddeeff, time_limit: None }"},
    {"StartPlacementLimit", R"({"type":"StartPlacement","data":{"match_id":"00112233-4455-6677-8899-aabbccddeeff","time_limit":60}})",
     "StartPlacement { match_id: 00112233-4455-6677-8899-aabbccddeeff, time_limit: Some(60) }"},
    {"StartGame", R"({"type":"StartGame","data":{"starting_player":true}})",
     "StartGame { starting_player: true }"},
    {"ShotResultSunk", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":3,"y":4,"result":{"Sunk":3},"sunk_ship_size":3}})",
     "ShotResultMsg { shooter_is_you: true, x: 3, y: 4, result: Sunk(3), sunk_ship_size: Some(3) }"},
    {"GameOver", R"({"type":"GameOver","data":{"you_won":false,"reason":"AllShipsSunk"}})",
     "GameOver { you_won: false, reason: AllShipsSunk }"},
    {"GameOverReasonObject", R"({"type":"GameOver","data":{"you_won":true,"reason":{"OpponentDisconnected":null}}})",
     "GameOver { you_won: true, reason: OpponentDisconnected }"},
    {"Error", R"({"type":"Error","data":{"code":"AlreadyShot","message":"Ya se ha disparado a esta casilla"}})",
     "Error { code: AlreadyShot, message: \"Ya se ha disparado a esta casilla\" }"},
    {"ErrorCodeObject", R"({"type":"Error","data":{"code":{"InternalError":null},"message":""}})",
     "Error { code: InternalError, message: \"\" }"},
    {"OpponentDisconnected", R"({"type":"OpponentDisconnected","data":{"timeout_seconds":30}})",
     "OpponentDisconnected { timeout_seconds: 30 }"},

    // Optional fields.
    {"QueueStatusWaitAbsent", R"({"type":"QueueStatus","data":{"position":2}})",
     "QueueStatus { position: 2, estimated_wait: None }"},
    {"QueueStatusWaitNull", R"({"type":"QueueStatus","data":{"position":2,"estimated_wait":null}})",
     "QueueStatus { position: 2, estimated_wait: None }"},
    {"QueueStatusWaitLargest", R"({"type":"QueueStatus","data":{"position":1,"estimated_wait":4294967295}})",
     "QueueStatus { position: 1, estimated_wait: Some(4294967295) }"},
    {"PositionLargest", R"({"type":"QueueStatus","data":{"position":18446744073709551615}})",
     "QueueStatus { position: 18446744073709551615, estimated_wait: None }"},
    {"PositionZero", R"({"type":"QueueStatus","data":{"position":0}})",
     "QueueStatus { position: 0, estimated_wait: None }"},
    {"ShotAtLargestX", R"({"type":"ShotResultMsg","data":{"shooter_is_you":false,"x":18446744073709551615,"y":0,"result":"Miss"}})",
     "ShotResultMsg { shooter_is_you: false, x: 18446744073709551615, y: 0, result: Miss, sunk_ship_size: None }"},

    // Enumeration forms.
    {"ResultHitObject", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":{"Hit":null}}})",
     "ShotResultMsg { shooter_is_you: true, x: 1, y: 1, result: Hit, sunk_ship_size: None }"},
    {"ResultSunkTwo", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":{"Sunk":2}}})",
     "ShotResultMsg { shooter_is_you: true, x: 1, y: 1, result: Sunk(2), sunk_ship_size: None }"},
    {"ResultMissEmptyObjectBuffered", R"({"data":{"shooter_is_you":true,"x":1,"y":1,"result":{"Miss":{}}},"type":"ShotResultMsg"})",
     "ShotResultMsg { shooter_is_you: true, x: 1, y: 1, result: Miss, sunk_ship_size: None }"},
    {"ResultSunkBuffered", R"({"data":{"result":{"Sunk":4},"shooter_is_you":false,"x":0,"y":9},"type":"ShotResultMsg"})",
     "ShotResultMsg { shooter_is_you: false, x: 0, y: 9, result: Sunk(4), sunk_ship_size: None }"},
    {"ReasonTimeoutBufferedNull", R"({"data":{"you_won":false,"reason":{"Timeout":null}},"type":"GameOver"})",
     "GameOver { you_won: false, reason: Timeout }"},

    // UUID forms.
    {"UuidUpperCase", R"({"type":"HelloAck","data":{"server_version":"1","player_id":"00112233-4455-6677-8899-AABBCCDDEEFF"}})",
     "HelloAck { server_version: \"1\", player_id: 00112233-4455-6677-8899-aabbccddeeff }"},
    {"UuidBraces", R"({"type":"HelloAck","data":{"server_version":"1","player_id":"{00112233-4455-6677-8899-aabbccddeeff}"}})",
     "HelloAck { server_version: \"1\", player_id: 00112233-4455-6677-8899-aabbccddeeff }"},
    {"UuidUrn", R"({"type":"HelloAck","data":{"server_version":"1","player_id":"urn:uuid:00112233-4455-6677-8899-AABBCCDDEEFF"}})",
     "HelloAck { server_version: \"1\", player_id: 00112233-4455-6677-8899-aabbccddeeff }"},
    {"UuidEscaped", R"({"type":"HelloAck","data":{"server_version":"1","player_id":"\u0030\u00301122334455667788\u00399aabbccddeeff"}})",
     "HelloAck { server_version: \"1\", player_id: 00112233-4455-6677-8899-aabbccddeeff }"},

    // Strings.
    {"EscapeGivesLetter", R"({"type":"MatchFound","data":{"match_id":"00112233445566778899aabbccddeeff","opponent_nickname":"\u0041na"}})",
     "MatchFound { match_id: 00112233-4455-6677-8899-aabbccddeeff, opponent_nickname: \"Ana\" }"},
    {"EveryShortEscape", R"({"type":"Error","data":{"code":"InvalidMessage","message":"\"\\\/\b\f\n\r\t"}})",
     "Error { code: InvalidMessage, message: \"\\\"\\\\/\\u{8}\\u{c}\\n\\r\\t\" }"},
    {"SurrogatePair", R"({"type":"Error","data":{"code":"InvalidMessage","message":"\ud83d\ude00 \uD83D\uDE00"}})",
     "Error { code: InvalidMessage, message: \"\xF0\x9F\x98\x80 \xF0\x9F\x98\x80\" }"},
    {"RawUtf8", "{\"type\":\"Error\",\"data\":{\"code\":\"InvalidMessage\",\"message\":\"Espa\xC3\xB1" "a \xE2\x82\xAC \xF0\x9F\x98\x80\"}}",
     "Error { code: InvalidMessage, message: \"Espa\xC3\xB1" "a \xE2\x82\xAC \xF0\x9F\x98\x80\" }"},
    {"NulEscape", R"({"type":"Error","data":{"code":"InvalidMessage","message":"a\u0000b"}})",
     "Error { code: InvalidMessage, message: \"a\\0b\" }"},
    {"DelStandsForItself", "{\"type\":\"Error\",\"data\":{\"code\":\"InvalidMessage\",\"message\":\"\x7F\"}}",
     "Error { code: InvalidMessage, message: \"\\u{7f}\" }"},
    {"EscapedStringBuffered", R"({"data":{"message":"l\u00ednea\n","code":"NotInMatch"},"type":"Error"})",
     "Error { code: NotInMatch, message: \"l\xC3\xADnea\\n\" }"},

    // What a skipped value may hold.
    {"SkippedLoneSurrogate", R"({"type":"Pong","x":"\ud800","y":"\udc00x"})", "Pong"},
    {"SkippedHugeNumber", R"({"type":"Pong","x":1e400,"y":-0,"z":123456789012345678901234567890})", "Pong"},
    {"SkippedInPayload", R"({"type":"Turn","data":{"n":1e999,"s":"\udfff","your_turn":true}})",
     "Turn { your_turn: true }"},
    {"SkippedInvalidUtf8", "{\"type\":\"Pong\",\"x\":\"\xFF\xFE\"}", "Pong"},
    {"SkippedEverything",
     R"({"type":"Pong","a":[true,false,null,0,-1.5e-3,"s",{"k":[{}]},[]],"b":{"":{"":""}}})", "Pong"},
    {"BufferedTinyNumber", R"({"data":{"your_turn":true,"z":1e-400,"w":-9223372036854775808},"type":"Turn"})",
     "Turn { your_turn: true }"},
    {"BufferedNumbersOfEveryKind",
     R"({"data":{"a":-0,"b":1.5,"c":99999999999999999999,"d":-99999999999999999999,"your_turn":false},"type":"Turn"})",
     "Turn { your_turn: false }"},
    {"LargestDouble", R"({"data":{"a":1.7976931348623157e308,"your_turn":true},"type":"Turn"})",
     "Turn { your_turn: true }"},
};

// Refusal rows, grouped by the rule each one breaks. The integer rows set exact bounds.
// 18446744073709551615 reads as a position, while one more is WrongType. estimated_wait takes
// 4294967295, while 4294967296 is WrongValue. A negative integer is WrongValue, but -0, 3.0 and
// 3e0 are WrongType, and 1e400 is Syntax. Where mentions is "`x`", the backticks keep the expected
// piece from being a lone letter. FirstMissingInOrderBuffered expects x even though y appears in
// the text first, so a missing field is reported by field order, not text order.
inline constexpr RejectCase reject_cases[] = {
    // The whole text.
    {"Empty", "", ParseErrorKind::EndOfInput},
    {"WhitespaceOnly", " \t\r\n", ParseErrorKind::EndOfInput},
    {"ByteOrderMark", "\xEF\xBB\xBF{\"type\":\"Pong\"}", ParseErrorKind::Syntax},
    {"FormFeedIsNoWhitespace", "\f{\"type\":\"Pong\"}", ParseErrorKind::Syntax},
    {"TwoMessages", R"({"type":"Pong"}{"type":"Pong"})", ParseErrorKind::TrailingCharacters},
    {"GarbageAfter", R"({"type":"Pong"} x)", ParseErrorKind::TrailingCharacters},
    {"WholeTextString", R"("Pong")", ParseErrorKind::WrongType},
    {"WholeTextNull", "null", ParseErrorKind::WrongType},
    {"WholeTextNumber", "5", ParseErrorKind::WrongType},
    {"WholeTextTrue", "true", ParseErrorKind::WrongType},
    {"WholeTextLetter", "x", ParseErrorKind::Syntax},
    {"WholeTextMisspeltLiteral", "nulx", ParseErrorKind::Syntax},
    {"WholeTextCutLiteral", "tru", ParseErrorKind::EndOfInput},
    {"UnclosedObject", R"({"type":"Pong")", ParseErrorKind::EndOfInput},
    {"UnclosedArray", "[", ParseErrorKind::EndOfInput},
    {"UnclosedString", R"({"type":"Po)", ParseErrorKind::EndOfInput},

    // Payloads of the messages without one.
    {"PongEmptyObject", R"({"type":"Pong","data":{}})", ParseErrorKind::WrongType},
    {"PongArrayEmptyObject", R"(["Pong",{}])", ParseErrorKind::WrongType},
    {"PongDataFalse", R"({"type":"Pong","data":false})", ParseErrorKind::WrongType},
    {"PongBufferedEmptyObject", R"({"data":{},"type":"Pong"})", ParseErrorKind::WrongType},

    // The array form.
    {"ArrayOfOne", R"(["Pong"])", ParseErrorKind::WrongLength},
    {"ArrayOfNone", "[]", ParseErrorKind::WrongLength},
    {"ArrayOfNoneSpaced", "[ ]", ParseErrorKind::WrongLength},
    {"ArrayTrailingComma", R"(["Pong",null,])", ParseErrorKind::TrailingComma},
    {"ArrayOfThree", R"(["Pong",null,1])", ParseErrorKind::TrailingCharacters},
    {"ArrayOpenAfterPayload", R"(["Pong",null)", ParseErrorKind::EndOfInput},
    {"ArrayMissingPayload", R"(["Pong",])", ParseErrorKind::Syntax},
    {"ArrayNameObject", R"([{"Pong":null},null])", ParseErrorKind::WrongType},
    {"ArrayNameNumber", "[1,null]", ParseErrorKind::WrongType},
    {"ArrayNameNested", R"([["Pong"],null])", ParseErrorKind::WrongType},
    {"ArrayNameUnlisted", R"(["pong",null])", ParseErrorKind::UnlistedMessageName},
    {"ArrayRecordPayloadMissing", R"(["Turn",{}])", ParseErrorKind::MissingField, "your_turn"},

    // Missing "type" and "data".
    {"TurnWithoutData", R"({"type":"Turn"})", ParseErrorKind::MissingField, "data"},
    {"TurnDataNull", R"({"type":"Turn","data":null})", ParseErrorKind::WrongType},
    {"TurnDataArray", R"({"type":"Turn","data":[true]})", ParseErrorKind::WrongType},
    {"TurnDataString", R"({"type":"Turn","data":"x"})", ParseErrorKind::WrongType},
    {"TurnDataEmpty", R"({"type":"Turn","data":{}})", ParseErrorKind::MissingField, "your_turn"},
    {"TurnBufferedDataEmpty", R"({"data":{},"type":"Turn"})", ParseErrorKind::MissingField, "your_turn"},
    {"TurnBufferedDataNull", R"({"data":null,"type":"Turn"})", ParseErrorKind::WrongType},
    {"DataWithoutType", R"({"data":{"your_turn":true}})", ParseErrorKind::MissingField, "type"},
    {"EmptyObject", "{}", ParseErrorKind::MissingField, "type"},
    {"CapitalType", R"({"Type":"Turn","data":{"your_turn":true}})", ParseErrorKind::MissingField, "type"},
    {"FirstMissingInOrder", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true}})",
     ParseErrorKind::MissingField, "`x`"},
    {"FirstMissingInOrderBuffered", R"({"data":{"y":1,"shooter_is_you":true},"type":"ShotResultMsg"})",
     ParseErrorKind::MissingField, "`x`"},

    // Repeated "type", "data" and payload fields.
    {"TypeTwice", R"({"type":"Turn","type":"Turn"})", ParseErrorKind::DuplicateField, "type"},
    {"TypeAfterPayload", R"({"type":"Turn","data":{"your_turn":true},"type":"Turn"})",
     ParseErrorKind::DuplicateField, "type"},
    {"TypeTwiceAfterBufferedData", R"({"data":null,"type":"Pong","type":"Pong"})",
     ParseErrorKind::DuplicateField, "type"},
    {"DataTwiceFirst", R"({"data":{},"data":{}})", ParseErrorKind::DuplicateField, "data"},
    {"DataAfterPayload", R"({"type":"Turn","data":{"your_turn":true},"data":{}})",
     ParseErrorKind::DuplicateField, "data"},
    {"DataAfterBufferedPayload", R"({"data":{"your_turn":true},"type":"Turn","data":1})",
     ParseErrorKind::DuplicateField, "data"},
    {"FieldTwice", R"({"type":"Turn","data":{"your_turn":true,"your_turn":true}})",
     ParseErrorKind::DuplicateField, "your_turn"},
    {"FieldTwiceBuffered", R"({"data":{"your_turn":false,"your_turn":false},"type":"Turn"})",
     ParseErrorKind::DuplicateField, "your_turn"},
    {"FieldTwiceSecondInvalid", R"({"type":"Turn","data":{"your_turn":true,"your_turn":"x"}})",
     ParseErrorKind::DuplicateField, "your_turn"},
    {"OptionalFieldTwice", R"({"type":"QueueStatus","data":{"position":1,"estimated_wait":null,"estimated_wait":null}})",
     ParseErrorKind::DuplicateField, "estimated_wait"},
    {"EscapedFieldTwice", R"({"type":"Turn","data":{"your_turn":true,"your\u005Fturn":true}})",
     ParseErrorKind::DuplicateField, "your_turn"},

    // The message name.
    {"NameLowerCase", R"({"type":"turn","data":{"your_turn":true}})", ParseErrorKind::UnlistedMessageName},
    {"NameClientMessage", R"({"type":"Ping"})", ParseErrorKind::UnlistedMessageName},
    {"NameUnlistedBeforeData", R"({"type":"Nope","data":1e400})", ParseErrorKind::UnlistedMessageName},
    {"NameUnlistedAfterData", R"({"data":null,"type":"Nope"})", ParseErrorKind::UnlistedMessageName},
    {"NameNumber", R"({"type":7})", ParseErrorKind::Syntax},
    {"NameNull", R"({"type":null})", ParseErrorKind::Syntax},
    {"NameTrue", R"({"type":true})", ParseErrorKind::Syntax},
    {"NameArray", R"({"type":["Pong"]})", ParseErrorKind::Syntax},
    {"NameEmptyObject", R"({"type":{}})", ParseErrorKind::Syntax},
    {"NameObjectTwoMembers", R"({"type":{"Pong":null,"x":null}})", ParseErrorKind::Syntax},
    {"NameObjectNotNull", R"({"type":{"Pong":1}})", ParseErrorKind::WrongType},
    {"NameObjectEmptyObject", R"({"type":{"Pong":{}}})", ParseErrorKind::WrongType},
    {"NameObjectUnlisted", R"({"type":{"pong":null}})", ParseErrorKind::UnlistedMessageName},

    // Unsigned integers.
    {"PositionFraction", R"({"type":"QueueStatus","data":{"position":3.0}})", ParseErrorKind::WrongType},
    {"PositionExponent", R"({"type":"QueueStatus","data":{"position":3e0}})", ParseErrorKind::WrongType},
    {"PositionNegativeZero", R"({"type":"QueueStatus","data":{"position":-0}})", ParseErrorKind::WrongType},
    {"PositionTooLargeForDouble", R"({"type":"QueueStatus","data":{"position":1e400}})", ParseErrorKind::Syntax},
    {"PositionString", R"({"type":"QueueStatus","data":{"position":"3"}})", ParseErrorKind::WrongType},
    {"PositionAboveLargest", R"({"type":"QueueStatus","data":{"position":18446744073709551616}})",
     ParseErrorKind::WrongType},
    {"PositionNegative", R"({"type":"QueueStatus","data":{"position":-1}})", ParseErrorKind::WrongValue},
    {"PositionNull", R"({"type":"QueueStatus","data":{"position":null}})", ParseErrorKind::WrongType},
    {"PositionObject", R"({"type":"QueueStatus","data":{"position":{}}})", ParseErrorKind::WrongType},
    {"PositionNegativeBuffered", R"({"data":{"position":-1},"type":"QueueStatus"})", ParseErrorKind::WrongValue},
    {"PositionFractionBuffered", R"({"data":{"position":0.5},"type":"QueueStatus"})", ParseErrorKind::WrongType},
    {"WaitAboveLargest", R"({"type":"QueueStatus","data":{"position":1,"estimated_wait":4294967296}})",
     ParseErrorKind::WrongValue},
    {"TimeoutAboveLargestBuffered", R"({"data":{"timeout_seconds":4294967296},"type":"OpponentDisconnected"})",
     ParseErrorKind::WrongValue},
    {"XMinusOne", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":-1,"y":0,"result":"Hit"}})",
     ParseErrorKind::WrongValue},

    // Booleans.
    {"BooleanOne", R"({"type":"ReadyStatus","data":{"you_ready":1,"opponent_ready":true}})", ParseErrorKind::WrongType},
    {"BooleanString", R"({"type":"ReadyStatus","data":{"you_ready":"true","opponent_ready":true}})",
     ParseErrorKind::WrongType},
    {"BooleanNull", R"({"type":"StartGame","data":{"starting_player":null}})", ParseErrorKind::WrongType},
    {"BooleanCapital", R"({"type":"StartGame","data":{"starting_player":True}})", ParseErrorKind::Syntax},

    // Enumerations.
    {"ResultSunkString", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":"Sunk"}})",
     ParseErrorKind::WrongType},
    {"ResultSunkNull", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":{"Sunk":null}}})",
     ParseErrorKind::WrongType},
    {"ResultTwoMembers", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":{"Hit":null,"Miss":null}}})",
     ParseErrorKind::Syntax},
    {"ResultTwoMembersBuffered", R"({"data":{"shooter_is_you":true,"x":1,"y":1,"result":{"Hit":null,"Miss":null}},"type":"ShotResultMsg"})",
     ParseErrorKind::WrongValue},
    {"ResultNoMember", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":{}}})",
     ParseErrorKind::Syntax},
    {"ResultNoMemberBuffered", R"({"data":{"shooter_is_you":true,"x":1,"y":1,"result":{}},"type":"ShotResultMsg"})",
     ParseErrorKind::WrongValue},
    {"ResultMissWithContent", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":{"Miss":1}}})",
     ParseErrorKind::WrongType},
    {"ResultMissEmptyObjectFromText", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":{"Miss":{}}}})",
     ParseErrorKind::WrongType},
    {"ResultMissFullObjectBuffered", R"({"data":{"shooter_is_you":true,"x":1,"y":1,"result":{"Miss":{"a":1}}},"type":"ShotResultMsg"})",
     ParseErrorKind::WrongType},
    {"ResultNumber", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":5}})",
     ParseErrorKind::Syntax},
    {"ResultNumberBuffered", R"({"data":{"shooter_is_you":true,"x":1,"y":1,"result":5},"type":"ShotResultMsg"})",
     ParseErrorKind::WrongType},
    {"ResultArray", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":["Hit"]}})",
     ParseErrorKind::Syntax},
    {"ResultNull", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":null}})",
     ParseErrorKind::Syntax},
    {"ResultUnknownName", R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":1,"y":1,"result":"Fallo"}})",
     ParseErrorKind::WrongValue},
    {"CodeUnknown", R"({"type":"Error","data":{"code":"Teapot","message":"x"}})", ParseErrorKind::WrongValue},
    {"CodeUnknownObject", R"({"type":"Error","data":{"code":{"Teapot":null},"message":"x"}})", ParseErrorKind::WrongValue},
    {"ReasonLowerCase", R"({"type":"GameOver","data":{"you_won":true,"reason":"allshipssunk"}})", ParseErrorKind::WrongValue},

    // UUIDs.
    {"UuidUrnCapitals", R"({"type":"HelloAck","data":{"server_version":"1","player_id":"URN:UUID:00112233-4455-6677-8899-aabbccddeeff"}})",
     ParseErrorKind::BadUuid},
    {"UuidHyphenMoved", R"({"type":"HelloAck","data":{"server_version":"1","player_id":"0011223-34455-6677-8899-aabbccddeeff"}})",
     ParseErrorKind::BadUuid},
    {"UuidNotHex", R"({"type":"MatchFound","data":{"match_id":"g0112233445566778899aabbccddeeff","opponent_nickname":"a"}})",
     ParseErrorKind::BadUuid},
    {"UuidNumber", R"({"type":"StartPlacement","data":{"match_id":123}})", ParseErrorKind::WrongType},

    // Strings.
    {"TextNumber", R"({"type":"Error","data":{"code":"InvalidMessage","message":5}})", ParseErrorKind::WrongType},
    {"TextLoneHighSurrogate", R"({"type":"Error","data":{"code":"InvalidMessage","message":"\ud800"}})", ParseErrorKind::Syntax},
    {"TextLoneLowSurrogate", R"({"type":"Error","data":{"code":"InvalidMessage","message":"\udc00"}})", ParseErrorKind::Syntax},
    {"TextHighThenLetter", R"({"type":"Error","data":{"code":"InvalidMessage","message":"\ud800\u0041"}})", ParseErrorKind::Syntax},
    {"TextHighThenText", R"({"type":"Error","data":{"code":"InvalidMessage","message":"\ud800ab"}})", ParseErrorKind::Syntax},
    {"BufferedLoneSurrogate", R"({"data":{"z":"\ud800"},"type":"Pong"})", ParseErrorKind::Syntax},
    {"TextRawControl", "{\"type\":\"Error\",\"data\":{\"code\":\"InvalidMessage\",\"message\":\"a\tb\"}}", ParseErrorKind::Syntax},
    {"SkippedRawControl", "{\"type\":\"Pong\",\"x\":\"a\nb\"}", ParseErrorKind::Syntax},
    {"TextBadEscape", R"({"type":"Error","data":{"code":"InvalidMessage","message":"\x41"}})", ParseErrorKind::Syntax},
    {"SkippedBadEscape", R"({"type":"Pong","x":"\a"})", ParseErrorKind::Syntax},
    {"SkippedShortUnicodeEscape", R"({"type":"Pong","x":"\u12"})", ParseErrorKind::Syntax},
    {"TextInvalidUtf8", "{\"type\":\"Error\",\"data\":{\"code\":\"InvalidMessage\",\"message\":\"\xC3\x28\"}}", ParseErrorKind::Syntax},
    {"TextEncodedSurrogate", "{\"type\":\"Error\",\"data\":{\"code\":\"InvalidMessage\",\"message\":\"\xED\xA0\x80\"}}", ParseErrorKind::Syntax},
    {"TextOverlongUtf8", "{\"type\":\"Error\",\"data\":{\"code\":\"InvalidMessage\",\"message\":\"\xC0\xAF\"}}", ParseErrorKind::Syntax},

    // Syntax everywhere, skipped values included.
    {"SkippedTrailingCommaInArray", R"({"type":"Pong","x":[1,]})", ParseErrorKind::Syntax},
    {"SkippedTrailingCommaInObject", R"({"type":"Pong","x":{"a":1,}})", ParseErrorKind::Syntax},
    {"EnvelopeTrailingComma", R"({"type":"Pong",})", ParseErrorKind::Syntax},
    {"PayloadTrailingComma", R"({"type":"Turn","data":{"your_turn":true,}})", ParseErrorKind::Syntax},
    {"SkippedMisspeltLiteral", R"({"type":"Pong","x":tru})", ParseErrorKind::Syntax},
    {"SkippedLeadingZero", R"({"type":"Pong","x":01})", ParseErrorKind::Syntax},
    {"SkippedPlusSign", R"({"type":"Pong","x":+1})", ParseErrorKind::Syntax},
    {"SkippedBareFraction", R"({"type":"Pong","x":.5})", ParseErrorKind::Syntax},
    {"SkippedPointWithoutDigits", R"({"type":"Pong","x":1.})", ParseErrorKind::Syntax},
    {"SkippedExponentWithoutDigits", R"({"type":"Pong","x":1e+})", ParseErrorKind::Syntax},
    {"SkippedNaN", R"({"type":"Pong","x":NaN})", ParseErrorKind::Syntax},
    {"SkippedKeyNotString", R"({"type":"Pong","x":{a:1}})", ParseErrorKind::Syntax},
    {"SkippedMissingColon", R"({"type":"Pong","x":{"a" 1}})", ParseErrorKind::Syntax},
    {"SkippedBracketMismatch", R"({"type":"Pong","x":[1}})", ParseErrorKind::Syntax},
    {"KeyNotString", R"({type:"Pong"})", ParseErrorKind::Syntax},
    {"MissingColon", R"({"type" "Pong"})", ParseErrorKind::Syntax},
    {"MissingComma", R"({"type":"Pong" "x":1})", ParseErrorKind::Syntax},
    {"BufferedTooLargeNumber", R"({"data":{"your_turn":true,"x":1e400},"type":"Turn"})", ParseErrorKind::Syntax},
    {"BufferedSyntaxBeforeWrongName", R"({"data":[1,],"type":"Nope"})", ParseErrorKind::Syntax},
    {"BufferedUnclosed", R"({"data":{"your_turn":true)", ParseErrorKind::EndOfInput},
};
// clang-format on

} // namespace shared::protocol::test
