/*
 * Turns a parsed `ServerMessage` back into JSON text in each of three envelopes, so the fuzz
 * target can check that every spelling reads back as the same message. `write_server_text` looks
 * up the message name by variant index in a locally spelled table, quotes it once and frames it
 * with the payload. `write_payload` visits the variant: empty payloads become null, and the others
 * write their members in a fixed order through a `RecordWriter`, whose constructor and destructor
 * emit the braces. Absent optional members become null, or are left out in the data-first
 * envelope.
 */
#include "server_text.hpp"

#include <shared/protocol/debug_text.hpp>
#include <shared/protocol/uuid.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

namespace vantorel::fuzz {
namespace {

namespace protocol = shared::protocol;

// Spelt out here rather than taken from the reader, so that a wrong name in the reader's table
// shows up as a mismatch instead of agreeing with itself.
constexpr std::array<std::string_view, 13> message_names{
    "HelloAck",       "QueueStatus", "MatchFound", "ReadyStatus",
    "StartPlacement", "StartGame",   "Turn",       "ShotResultMsg",
    "GameOver",       "Error",       "Pong",       "OpponentDisconnected",
    "QueueCancelled",
};
// Adding a variant alternative without a name fails to compile here. The names must also follow
// the variant's alternative order, because `write_server_text` indexes this table by
// `message.index()`.
static_assert(message_names.size() == std::variant_size_v<protocol::ServerMessage>);

/// Writes one payload record, member by member; `omit_absent` leaves out absent optionals.
class RecordWriter {
public:
    // The opening brace is written on construction and the closing one on destruction, so a record
    // closes when its writer leaves scope. Copying is deleted so that no brace is written twice.
    RecordWriter(std::string& out, bool omit_absent) : out_(out), omit_absent_(omit_absent) {
        out_.push_back('{');
    }
    ~RecordWriter() { out_.push_back('}'); }
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    void member(std::string_view name, bool value) {
        key(name);
        out_.append(value ? "true" : "false");
    }
    // Numbers are written in decimal without quotes; the `uint32_t` overload below widens to share
    // this path.
    void member(std::string_view name, std::uint64_t value) {
        key(name);
        out_.append(std::to_string(value));
    }
    void member(std::string_view name, std::uint32_t value) {
        member(name, static_cast<std::uint64_t>(value));
    }
    void member(std::string_view name, std::string_view text) {
        key(name);
        write_string(out_, text);
    }
    // A UUID is written as its formatted text, as a quoted string.
    void member(std::string_view name, const protocol::Uuid& uuid) {
        member(name, std::string_view{protocol::format_uuid(uuid)});
    }
    // A present value goes through the matching overload. An absent one writes `"name":null`, or
    // nothing at all when `omit_absent_` is set; then `key` is not called and `first_` stays
    // unchanged, so no stray comma appears.
    template <typename T>
    void member(std::string_view name, const std::optional<T>& value) {
        if (value) {
            member(name, *value);
        } else if (!omit_absent_) {
            key(name);
            out_.append("null");
        }
    }
    /// An enumeration value with no content, in its one-member object form.
    void enumeration(std::string_view name, std::string_view value) {
        key(name);
        out_.append("{");
        write_string(out_, value);
        out_.append(":null}");
    }
    // Miss and Hit are bare strings and Sunk is an object carrying the size: a sunk ship of 3
    // writes `"result":{"Sunk":3}`. Any kind other than Sunk or Miss is written as "Hit".
    void member(std::string_view name, const shared::game::ShotResult& result) {
        using Kind = shared::game::ShotResult::Kind;
        if (result.kind != Kind::Sunk) {
            key(name);
            write_string(out_, result.kind == Kind::Miss ? "Miss" : "Hit");
            return;
        }
        key(name);
        out_.append("{\"Sunk\":").append(std::to_string(result.sunk_size)).append("}");
    }

    static void write_string(std::string& out, std::string_view text) {
        constexpr std::string_view hex = "0123456789abcdef";
        out.push_back('"');
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out.push_back('\\');
                out.push_back(c);
            } else if (byte < 0x20) {
                out.append("\\u00");
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0x0F]);
            } else {
                out.push_back(c);
            }
        }
        out.push_back('"');
    }

private:
    // Every key after the first is preceded by a comma; `first_` changes only when a key is
    // actually written.
    void key(std::string_view name) {
        if (!first_) {
            out_.push_back(',');
        }
        first_ = false;
        write_string(out_, name);
        out_.push_back(':');
    }

    std::string& out_;
    bool omit_absent_;
    bool first_ = true;
};

void write_payload(std::string& out, const protocol::ServerMessage& message, bool omit_absent) {
    std::visit(
        [&](const auto& payload) {
            using Payload = std::remove_cvref_t<decltype(payload)>;
            // Payload types without members are written as a bare null, with no braces.
            if constexpr (std::is_empty_v<Payload>) {
                out.append("null");
            } else {
                // The record's closing brace is written when this block ends, before the visit
                // returns.
                RecordWriter record(out, omit_absent);
                if constexpr (std::is_same_v<Payload, protocol::HelloAck>) {
                    record.member("server_version", std::string_view{payload.server_version});
                    record.member("player_id", payload.player_id);
                } else if constexpr (std::is_same_v<Payload, protocol::QueueStatus>) {
                    record.member("position", payload.position);
                    record.member("estimated_wait", payload.estimated_wait);
                } else if constexpr (std::is_same_v<Payload, protocol::MatchFound>) {
                    record.member("match_id", payload.match_id);
                    record.member("opponent_nickname", std::string_view{payload.opponent_nickname});
                } else if constexpr (std::is_same_v<Payload, protocol::ReadyStatus>) {
                    record.member("you_ready", payload.you_ready);
                    record.member("opponent_ready", payload.opponent_ready);
                } else if constexpr (std::is_same_v<Payload, protocol::StartPlacement>) {
                    record.member("match_id", payload.match_id);
                    record.member("time_limit", payload.time_limit);
                } else if constexpr (std::is_same_v<Payload, protocol::StartGame>) {
                    record.member("starting_player", payload.starting_player);
                } else if constexpr (std::is_same_v<Payload, protocol::Turn>) {
                    record.member("your_turn", payload.your_turn);
                } else if constexpr (std::is_same_v<Payload, protocol::ShotResultMsg>) {
                    record.member("shooter_is_you", payload.shooter_is_you);
                    record.member("x", payload.x);
                    record.member("y", payload.y);
                    record.member("result", payload.result);
                    record.member("sunk_ship_size", payload.sunk_ship_size);
                } else if constexpr (std::is_same_v<Payload, protocol::GameOver>) {
                    record.member("you_won", payload.you_won);
                    // The enumeration value takes its `debug_text` spelling, so the round trip
                    // holds only while that spelling is the name the reader expects.
                    record.enumeration("reason", protocol::debug_text(payload.reason));
                } else if constexpr (std::is_same_v<Payload, protocol::Error>) {
                    record.enumeration("code", protocol::debug_text(payload.code));
                    record.member("message", std::string_view{payload.message});
                } else {
                    // The last branch compiles only for `OpponentDisconnected`, so any non-empty
                    // alternative not named above fails to compile.
                    static_assert(std::is_same_v<Payload, protocol::OpponentDisconnected>);
                    record.member("timeout_seconds", payload.timeout_seconds);
                }
            }
        },
        message);
}

} // namespace

std::string write_server_text(const protocol::ServerMessage& message, Envelope envelope) {
    std::string name;
    // The name is quoted once and reused by whichever envelope is chosen.
    RecordWriter::write_string(name, message_names[message.index()]);
    std::string out;
    switch (envelope) {
    case Envelope::TypeFirst:
        out.append("{\"type\":").append(name).append(",\"data\":");
        write_payload(out, message, false);
        out.append("}");
        break;
    case Envelope::DataFirst:
        out.append("{\"data\":");
        // Only the data-first envelope leaves absent optionals out; the other two write them as
        // null.
        write_payload(out, message, true);
        out.append(",\"type\":").append(name).append("}");
        break;
    case Envelope::Array:
        // The array form is the quoted name, then the payload.
        out.append("[").append(name).append(",");
        write_payload(out, message, false);
        out.append("]");
        break;
    }
    return out;
}

} // namespace vantorel::fuzz
