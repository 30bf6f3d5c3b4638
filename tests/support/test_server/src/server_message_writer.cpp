/*
 * Turns a ServerMessage variant into the JSON text a game server sends. envelope_parts visits the
 * variant with one lambda per alternative; each builds the payload as an ordered JSON object and
 * pairs it with the message's name. write_server_message wraps that pair as
 * {"type":...,"data":...} and leaves "data" out when the payload is null. Because ordered_json
 * keeps keys in insertion order, the order of each lambda's assignments is the field order in the
 * output.
 */
#include "server_message_writer.hpp"

#include <shared/protocol/debug_text.hpp>
#include <shared/protocol/uuid.hpp>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <utility>

namespace test_server::detail {

namespace protocol = shared::protocol;
namespace game = shared::game;
// Keeps the members in the order written: the fields' declaration order.
using Json = nlohmann::ordered_json;

namespace {

// Merges the lambdas into one visitor; std::visit then fails to compile if any ServerMessage
// alternative has no matching lambda.
template <typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};

template <typename T>
void put_optional(Json& data, const char* name, const std::optional<T>& value) {
    if (value) {
        data[name] = *value;
    }
}

Json shot_result(const game::ShotResult& result) {
    // Miss and Hit become bare strings; Sunk leaves the switch to build an object.
    switch (result.kind) {
    case game::ShotResult::Kind::Miss:
        return "Miss";
    case game::ShotResult::Kind::Hit:
        return "Hit";
    case game::ShotResult::Kind::Sunk:
        break;
    }
    Json sunk = Json::object();
    // A sunk_size of 3 gives {"Sunk":3}.
    sunk["Sunk"] = result.sunk_size;
    return sunk;
}

/// The message's name and its payload (null for none).
std::pair<std::string_view, Json> envelope_parts(const protocol::ServerMessage& message) {
    return std::visit(Overloaded{
                          [](const protocol::HelloAck& m) {
                              // data starts as null and becomes an object on its first assignment,
                              // so every payload here ends up an object.
                              Json data;
                              data["server_version"] = m.server_version;
                              // UUIDs are written as text by format_uuid, not as raw values.
                              data["player_id"] = protocol::format_uuid(m.player_id);
                              return std::pair{std::string_view("HelloAck"), data};
                          },
                          [](const protocol::QueueStatus& m) {
                              Json data;
                              data["position"] = m.position;
                              // With no estimated wait, position 2 gives {"position":2}.
                              put_optional(data, "estimated_wait", m.estimated_wait);
                              return std::pair{std::string_view("QueueStatus"), data};
                          },
                          [](const protocol::MatchFound& m) {
                              Json data;
                              data["match_id"] = protocol::format_uuid(m.match_id);
                              data["opponent_nickname"] = m.opponent_nickname;
                              return std::pair{std::string_view("MatchFound"), data};
                          },
                          [](const protocol::ReadyStatus& m) {
                              Json data;
                              data["you_ready"] = m.you_ready;
                              data["opponent_ready"] = m.opponent_ready;
                              return std::pair{std::string_view("ReadyStatus"), data};
                          },
                          [](const protocol::StartPlacement& m) {
                              Json data;
                              data["match_id"] = protocol::format_uuid(m.match_id);
                              // time_limit is left out when empty.
                              put_optional(data, "time_limit", m.time_limit);
                              return std::pair{std::string_view("StartPlacement"), data};
                          },
                          [](const protocol::StartGame& m) {
                              Json data;
                              data["starting_player"] = m.starting_player;
                              return std::pair{std::string_view("StartGame"), data};
                          },
                          [](const protocol::Turn& m) {
                              Json data;
                              data["your_turn"] = m.your_turn;
                              return std::pair{std::string_view("Turn"), data};
                          },
                          [](const protocol::ShotResultMsg& m) {
                              Json data;
                              data["shooter_is_you"] = m.shooter_is_you;
                              data["x"] = m.x;
                              data["y"] = m.y;
                              data["result"] = shot_result(m.result);
                              // sunk_ship_size is written on its own, apart from the size inside
                              // result, and only when set.
                              put_optional(data, "sunk_ship_size", m.sunk_ship_size);
                              return std::pair{std::string_view("ShotResultMsg"), data};
                          },
                          [](const protocol::GameOver& m) {
                              Json data;
                              data["you_won"] = m.you_won;
                              // The reason is written as the name debug_text gives, not as a
                              // number.
                              data["reason"] = protocol::debug_text(m.reason);
                              return std::pair{std::string_view("GameOver"), data};
                          },
                          [](const protocol::Error& m) {
                              Json data;
                              // Error codes, too, go out as debug_text names.
                              data["code"] = protocol::debug_text(m.code);
                              data["message"] = m.message;
                              return std::pair{std::string_view("Error"), data};
                          },
                          [](const protocol::Pong&) {
                              // Pong and QueueCancelled return a null payload, so their text is
                              // only {"type":"Pong"} or {"type":"QueueCancelled"}.
                              return std::pair{std::string_view("Pong"), Json()};
                          },
                          [](const protocol::OpponentDisconnected& m) {
                              Json data;
                              data["timeout_seconds"] = m.timeout_seconds;
                              return std::pair{std::string_view("OpponentDisconnected"), data};
                          },
                          [](const protocol::QueueCancelled&) {
                              return std::pair{std::string_view("QueueCancelled"), Json()};
                          },
                      },
                      message);
}

} // namespace

std::string write_server_message(const protocol::ServerMessage& message) {
    auto [name, data] = envelope_parts(message);
    Json document;
    document["type"] = name;
    // For example, QueueStatus with position 2 and no wait becomes
    // {"type":"QueueStatus","data":{"position":2}}.
    if (!data.is_null()) {
        document["data"] = std::move(data);
    }
    // Replacing bytes that are not UTF-8 keeps the writer from throwing; every text here came
    // through a parser that already refused them.
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace test_server::detail
