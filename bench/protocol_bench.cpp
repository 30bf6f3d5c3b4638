// Reading and writing protocol text against general JSON libraries, in the same run:
// - reading: a corpus of realistic server texts (every message, 40 to 250 bytes), each peer
//   extracting the same fields into the same `ServerMessage` values as our reader;
// - writing: a full ten-ship `PlaceFleet` and a `Hello` against nlohmann's dump of the same
//   content (and, for the record, nlohmann building the value and dumping it).
// Before anything is measured every peer's result is compared with ours, so a peer that reads
// less than we do cannot look faster for it. The peers are benchmark-only dependencies.
#include "ratio_reporter.hpp"

#include <shared/protocol.hpp>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace protocol = shared::protocol;
using shared::game::Orientation;
using shared::game::ShotResult;

// What a game server sends in one match, in the proportions of no particular game but with every
// message present. Two texts come from a server that sorts its keys ("data" before "type"), one
// from a server that spaces its separators, and some carry a member the client does not read.
const std::vector<std::string>& server_texts() {
    // Built once on first call and returned by reference, so every benchmark and the agreement
    // check walk the same twenty strings without copying them.
    static const std::vector<std::string> texts{
        R"({"type":"HelloAck","data":{"server_version":"1.0.0","player_id":"6f1c2a4e-93b1-4d2f-8a5e-0c7d9b3e1f42"}})",
        R"({"type":"QueueStatus","data":{"position":3,"estimated_wait":30}})",
        R"({"type": "QueueStatus", "data": {"position": 1, "estimated_wait": null}})",
        R"({"type":"MatchFound","data":{"match_id":"0b8e5d1c-7a2f-4c6e-9d3b-5f1a2e8c4d70","opponent_nickname":"Capit\u00e1n Nemo"}})",
        R"({"type":"ReadyStatus","data":{"you_ready":true,"opponent_ready":false}})",
        R"({"type":"StartPlacement","data":{"match_id":"0b8e5d1c-7a2f-4c6e-9d3b-5f1a2e8c4d70","time_limit":120}})",
        R"({"type":"StartGame","data":{"starting_player":true}})",
        R"({"type":"Turn","data":{"your_turn":true},"seq":41})",
        R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":3,"y":4,"result":"Miss","sunk_ship_size":null}})",
        R"({"type":"ShotResultMsg","data":{"shooter_is_you":false,"x":7,"y":2,"result":"Hit","sunk_ship_size":null}})",
        R"({"type":"ShotResultMsg","data":{"shooter_is_you":true,"x":5,"y":9,"result":{"Sunk":3},"sunk_ship_size":3}})",
        R"({"data":{"shooter_is_you":false,"result":{"Hit":null},"sunk_ship_size":null,"x":0,"y":6},"type":"ShotResultMsg"})",
        R"({"type":"Turn","data":{"your_turn":false},"seq":42})",
        R"({"type":"Error","data":{"code":"AlreadyShot","message":"Ya se ha disparado a esta casilla"}})",
        R"({"type":"Error","data":{"code":"InvalidCoordinates","message":"Coordenadas fuera del tablero: \"x\" = 12"}})",
        R"({"type":"OpponentDisconnected","data":{"timeout_seconds":30}})",
        R"({"type":"Pong","data":null,"server_time":1718035200123})",
        R"({"data":{"reason":"AllShipsSunk","you_won":true},"type":"GameOver"})",
        R"({"type":"GameOver","data":{"you_won":false,"reason":{"OpponentLeft":null}}})",
        R"({"type":"QueueCancelled","data":null,"seq":7})",
    };
    return texts;
}

// A name's position here is the message index that `read_payload`, `has_payload` and
// `without_payload` switch on. For example, "Turn" is 6 and "Pong" is 10, so reordering this array
// changes which case each text reaches.
constexpr std::array<std::string_view, 13> message_names{
    "HelloAck",       "QueueStatus", "MatchFound", "ReadyStatus",
    "StartPlacement", "StartGame",   "Turn",       "ShotResultMsg",
    "GameOver",       "Error",       "Pong",       "OpponentDisconnected",
    "QueueCancelled",
};
// The index found here is cast straight to `protocol::ErrorCode`, so this order must stay the
// enum's order.
constexpr std::array<std::string_view, 10> error_codes{
    "InvalidMessage",        "NotYourTurn",   "InvalidCoordinates", "AlreadyShot",
    "InvalidFleetPlacement", "NotInMatch",    "AlreadyInQueue",     "VersionMismatch",
    "InvalidState",          "InternalError",
};
// Cast to `protocol::GameOverReason` by index, so the order must follow that enum.
constexpr std::array<std::string_view, 4> game_over_reasons{"AllShipsSunk", "OpponentDisconnected",
                                                            "OpponentLeft", "Timeout"};
// "Sunk" must stay last, because `read_enumeration` only reads a size for the last name. Its index
// is also cast to `ShotResult::Kind`.
constexpr std::array<std::string_view, 3> shot_results{"Miss", "Hit", "Sunk"};

// Writes the reason to stderr and aborts instead of throwing, so a bad text stops the whole run
// rather than being timed. Being [[noreturn]] also lets `index_of`, `read_payload` and
// `only_member` end without a return statement.
[[noreturn]] void give_up(std::string_view what) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

// Linear search over at most thirteen names. It returns the position of the first exact match, for
// example "Hit" in `shot_results` gives 1.
template <std::size_t N>
std::size_t index_of(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) {
            return i;
        }
    }
    // An unknown name cannot be given an index, so the run ends here.
    give_up("unknown name in a benchmark text");
}

// Aborts on a UUID that `parse_uuid` rejects, so every peer either yields the same `Uuid` value or
// the run stops.
protocol::Uuid uuid_of(std::string_view text) {
    const auto uuid = protocol::parse_uuid(text);
    if (!uuid) {
        give_up("bad UUID in a benchmark text");
    }
    return *uuid;
}

// --- One extraction for every peer ----------------------------------------------------------
// Each peer supplies an object adapter (`field`, `optional_field`) and a value adapter
// (`boolean`, `u64`, `text`, `is_string`, `object`, `only_member`); the fields are read in
// declaration order, which also suits simdjson's forward-only reading.

template <typename Value, std::size_t N>
std::size_t read_enumeration(Value value, const std::array<std::string_view, N>& names,
                             std::uint64_t* content = nullptr) {
    // An enumeration comes either as a bare string, such as "Miss", or as an object with one
    // member, such as {"Sunk":3} or {"Hit":null}.
    if (value.is_string()) {
        return index_of(names, value.text());
    }
    // Only the first member is looked at. Its key is the variant name and its value is the
    // variant's content.
    auto [name, inner] = value.only_member();
    const std::size_t index = index_of(names, name);
    // The content is read only for the last name and only when the caller asks for it. For
    // {"Sunk":3} the index is 2, which equals 3 - 1, so `*content` becomes 3. For {"Hit":null} the
    // index is 1, and the null is never read.
    if (content != nullptr && index == names.size() - 1) {
        *content = inner.u64();
    }
    return index;
}

// Works with any adapter pair that offers `field` and `optional_field`, so all three peers run
// this same code. The only difference between peers is the adapter.
template <typename Object>
protocol::ServerMessage read_payload(std::size_t message, Object data) {
    // Each case number is an index into `message_names`. Cases 10 and 12 are missing because
    // `has_payload` sends those messages elsewhere first.
    switch (message) {
    case 0: {
        protocol::HelloAck m;
        // Copies the text view into an owned string, because the view points into the parser's
        // buffers, which do not outlive the call.
        m.server_version = std::string(data.field("server_version").text());
        m.player_id = uuid_of(data.field("player_id").text());
        return m;
    }
    case 1: {
        protocol::QueueStatus m;
        m.position = data.field("position").u64();
        // A member that is absent and one that is null both leave `estimated_wait` at its default.
        // The "estimated_wait": null text therefore reads the same as a text without the member.
        if (auto wait = data.optional_field("estimated_wait")) {
            // Narrowed to 32 bits from the adapter's 64-bit read.
            m.estimated_wait = static_cast<std::uint32_t>(wait->u64());
        }
        return m;
    }
    case 2: {
        protocol::MatchFound m;
        m.match_id = uuid_of(data.field("match_id").text());
        m.opponent_nickname = std::string(data.field("opponent_nickname").text());
        return m;
    }
    case 3: {
        protocol::ReadyStatus m;
        m.you_ready = data.field("you_ready").boolean();
        m.opponent_ready = data.field("opponent_ready").boolean();
        return m;
    }
    case 4: {
        protocol::StartPlacement m;
        m.match_id = uuid_of(data.field("match_id").text());
        if (auto limit = data.optional_field("time_limit")) {
            m.time_limit = static_cast<std::uint32_t>(limit->u64());
        }
        return m;
    }
    case 5:
        // One field, read straight into the aggregate.
        return protocol::StartGame{data.field("starting_player").boolean()};
    case 6:
        return protocol::Turn{data.field("your_turn").boolean()};
    case 7: {
        protocol::ShotResultMsg m;
        m.shooter_is_you = data.field("shooter_is_you").boolean();
        // Coordinates are read as unsigned 64-bit values and stored in the message's own field
        // types.
        m.x = data.field("x").u64();
        m.y = data.field("y").u64();
        std::uint64_t size = 0;
        // `size` stays 0 unless the result is {"Sunk":n}. For example, "Hit" builds
        // ShotResult{Hit, 0}, while {"Sunk":3} builds ShotResult{Sunk, 3}.
        const auto kind = read_enumeration(data.field("result"), shot_results, &size);
        m.result = ShotResult{static_cast<ShotResult::Kind>(kind), size};
        // Read separately from the size inside "result". It is null except on a sinking shot,
        // where it is 3 in the corpus.
        if (auto sunk = data.optional_field("sunk_ship_size")) {
            m.sunk_ship_size = sunk->u64();
        }
        return m;
    }
    case 8: {
        protocol::GameOver m;
        m.you_won = data.field("you_won").boolean();
        // The reason can be a bare string ("AllShipsSunk") or a one-member object
        // ({"OpponentLeft":null}), and both give the same index.
        m.reason = static_cast<protocol::GameOverReason>(
            read_enumeration(data.field("reason"), game_over_reasons));
        return m;
    }
    case 9: {
        protocol::Error m;
        m.code =
            static_cast<protocol::ErrorCode>(read_enumeration(data.field("code"), error_codes));
        m.message = std::string(data.field("message").text());
        return m;
    }
    case 11:
        return protocol::OpponentDisconnected{
            static_cast<std::uint32_t>(data.field("timeout_seconds").u64())};
    // Reached only for 10, 12 or an index out of range, none of which should carry a payload here.
    default:
        give_up("no payload to read");
    }
}

// Called only for indices 10 and 12, so anything other than 10 is `QueueCancelled`. Members
// outside "data", such as "server_time" and "seq", are not read by any peer.
protocol::ServerMessage without_payload(std::size_t message) {
    if (message == 10) {
        return protocol::Pong{};
    }
    return protocol::QueueCancelled{};
}

// Pong (10) and QueueCancelled (12) carry "data": null, so they must not be read as an object.
[[nodiscard]] bool has_payload(std::size_t message) {
    return message != 10 && message != 12;
}

// --- nlohmann::json -------------------------------------------------------------------------

struct NlohmannObject;
// Holds a reference into the parsed tree, so it is only valid while `read_with_nlohmann` keeps
// that tree alive.
struct NlohmannValue {
    const nlohmann::json& json;
    bool boolean() const { return json.get<bool>(); }
    std::uint64_t u64() const { return json.get<std::uint64_t>(); }
    // The view refers to the string stored in the tree. `get_ref` throws if the value is not a
    // string.
    std::string_view text() const { return json.get_ref<const std::string&>(); }
    bool is_string() const { return json.is_string(); }
    // Uses the first member in iteration order. The callers only pass objects with one member.
    std::pair<std::string_view, NlohmannValue> only_member() const {
        const auto member = json.items().begin();
        return {member.key(), NlohmannValue{member.value()}};
    }
};
struct NlohmannObject {
    const nlohmann::json& json;
    // `at` throws when the key is missing, so a missing required field stops the run.
    NlohmannValue field(const char* name) const { return {json.at(name)}; }
    std::optional<NlohmannValue> optional_field(const char* name) const {
        const auto found = json.find(name);
        // Treats null the same as an absent key, matching the other peers and our reader.
        if (found == json.end() || found->is_null()) {
            return std::nullopt;
        }
        return NlohmannValue{*found};
    }
};

protocol::ServerMessage read_with_nlohmann(const std::string& text) {
    // Throws on malformed text. The tree lives until this function returns, and `read_payload`
    // copies out everything it keeps.
    const auto json = nlohmann::json::parse(text);
    const std::size_t message =
        index_of(message_names, json.at("type").get_ref<const std::string&>());
    if (!has_payload(message)) {
        return without_payload(message);
    }
    return read_payload(message, NlohmannObject{json.at("data")});
}

// --- RapidJSON (DOM, with the pool allocators on the stack) ----------------------------------

using PoolDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>,
                                                rapidjson::MemoryPoolAllocator<>>;

// A borrowed reference into the pooled document, valid only inside `read_with_rapidjson`.
struct RapidValue {
    const rapidjson::Value& value;
    bool boolean() const { return value.GetBool(); }
    std::uint64_t u64() const { return value.GetUint64(); }
    // The length is taken from RapidJSON rather than found by scanning for a terminating zero.
    std::string_view text() const { return {value.GetString(), value.GetStringLength()}; }
    bool is_string() const { return value.IsString(); }
    std::pair<std::string_view, RapidValue> only_member() const {
        const auto member = value.MemberBegin();
        return {{member->name.GetString(), member->name.GetStringLength()},
                RapidValue{member->value}};
    }
};
struct RapidObject {
    const rapidjson::Value& value;
    // A missing required field aborts, which matches the throwing `at` of the nlohmann adapter.
    RapidValue field(const char* name) const {
        const auto found = value.FindMember(name);
        if (found == value.MemberEnd()) {
            give_up("missing field");
        }
        return {found->value};
    }
    std::optional<RapidValue> optional_field(const char* name) const {
        const auto found = value.FindMember(name);
        if (found == value.MemberEnd() || found->value.IsNull()) {
            return std::nullopt;
        }
        return RapidValue{found->value};
    }
};

// The document and all its values live in the two stack buffers below. Every string must therefore
// be copied into the returned message before this frame ends, which `read_payload` does.
protocol::ServerMessage read_with_rapidjson(const std::string& text) {
    // RapidJSON's own advice for many small documents: pools on the stack, no heap at all.
    char value_buffer[4096];
    // The parse buffer is also passed as the document's stack capacity. The value buffer holds the
    // DOM nodes of texts of at most 250 bytes.
    char parse_buffer[1024];
    rapidjson::MemoryPoolAllocator<> value_allocator(value_buffer, sizeof value_buffer);
    rapidjson::MemoryPoolAllocator<> parse_allocator(parse_buffer, sizeof parse_buffer);
    // The document allocates from the two pools instead of creating its own allocators.
    PoolDocument document(&value_allocator, sizeof parse_buffer, &parse_allocator);
    document.Parse(text.data(), text.size());
    // Checks that the text parsed and is an object before any member lookup.
    if (document.HasParseError() || !document.IsObject()) {
        give_up("RapidJSON refused a benchmark text");
    }
    // "type" is found by name, so key order does not matter: the sorted texts put "data" first.
    const auto type = document.FindMember("type");
    const std::size_t message =
        index_of(message_names, {type->value.GetString(), type->value.GetStringLength()});
    if (!has_payload(message)) {
        return without_payload(message);
    }
    return read_payload(message, RapidObject{document.FindMember("data")->value});
}

// --- simdjson On-Demand ----------------------------------------------------------------------

struct SimdValue {
    // Methods are not const, because On-Demand values are consumed as they are read and move the
    // document's iterator forward.
    simdjson::ondemand::value value;
    bool boolean() { return value.get_bool().value(); }
    std::uint64_t u64() { return value.get_uint64().value(); }
    std::string_view text() { return value.get_string().value(); }
    // Peeks at the value's type without consuming it, so `text()` or `only_member()` can still
    // read it afterwards.
    bool is_string() { return value.type().value() == simdjson::ondemand::json_type::string; }
    std::pair<std::string_view, SimdValue> only_member() {
        simdjson::ondemand::object object = value.get_object().value();
        // Returns from inside the first pass, so only the first member is ever read. An empty
        // object falls through to the abort.
        for (auto member : object) {
            // The unescaped key is the variant name compared in `index_of`.
            const std::string_view key = member.unescaped_key().value();
            return {key, SimdValue{member.value().value()}};
        }
        give_up("empty enumeration object");
    }
};
struct SimdObject {
    simdjson::ondemand::object object;
    SimdValue field(const char* name) {
        // `find_field_unordered` wraps around to the start of the object when the name is not
        // ahead of the cursor. This keeps lookups working on sorted-key texts, although the usual
        // order is already forward.
        return SimdValue{object.find_field_unordered(name).value()};
    }
    std::optional<SimdValue> optional_field(const char* name) {
        auto found = object.find_field_unordered(name);
        // Only a missing field counts as absent. Any other error goes to `value()` below.
        if (found.error() == simdjson::NO_SUCH_FIELD) {
            return std::nullopt;
        }
        simdjson::ondemand::value value = found.value();
        // A null value, such as "sunk_ship_size": null, counts as absent, like in the other
        // adapters.
        if (value.is_null().value()) {
            return std::nullopt;
        }
        return SimdValue{value};
    }
};

protocol::ServerMessage read_with_simdjson(simdjson::ondemand::parser& parser,
                                           const simdjson::padded_string& text) {
    // The parser is reused across calls, and each `iterate` replaces the previous document.
    // Results are copied into the returned message before the next call.
    simdjson::ondemand::document document = parser.iterate(text).value();
    simdjson::ondemand::object envelope = document.get_object().value();
    const std::size_t message =
        index_of(message_names, envelope.find_field_unordered("type").get_string().value());
    if (!has_payload(message)) {
        return without_payload(message);
    }
    return read_payload(message,
                        SimdObject{envelope.find_field_unordered("data").get_object().value()});
}

// The reference result. A text our own reader rejects aborts the run, because no comparison could
// be made.
protocol::ServerMessage read_with_ours(const std::string& text) {
    auto message = protocol::parse_server_message(text);
    if (!message) {
        give_up("our reader refused a benchmark text");
    }
    return std::move(*message);
}

// --- Reading benchmarks ----------------------------------------------------------------------

void set_messages(benchmark::State& state) {
    // Counts messages, not loop passes. With 20 texts, 1000 iterations report 20000 items.
    const auto count = static_cast<std::int64_t>(server_texts().size());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
    std::int64_t bytes = 0;
    for (const auto& text : server_texts()) {
        bytes += static_cast<std::int64_t>(text.size());
    }
    // Bytes come from the raw texts, so all reading benchmarks report throughput over the same
    // total.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

void read_ours(benchmark::State& state) {
    // Each iteration reads the whole corpus in its stored order.
    for (auto _ : state) {
        for (const auto& text : server_texts()) {
            // Keeps the returned message alive, so the reading cannot be optimised away.
            benchmark::DoNotOptimize(read_with_ours(text));
        }
    }
    set_messages(state);
}

void read_simdjson_ondemand(benchmark::State& state) {
    // Padding is simdjson's own precondition; it is paid here, outside the measurement.
    std::vector<simdjson::padded_string> padded;
    for (const auto& text : server_texts()) {
        // Each text is copied once into a padded buffer before the timing loop.
        padded.emplace_back(text);
    }
    // One parser for all texts and iterations, so its internal buffers are set up once instead of
    // per message.
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        for (const auto& text : padded) {
            benchmark::DoNotOptimize(read_with_simdjson(parser, text));
        }
    }
    set_messages(state);
}

void read_rapidjson_dom(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& text : server_texts()) {
            benchmark::DoNotOptimize(read_with_rapidjson(text));
        }
    }
    set_messages(state);
}

void read_nlohmann(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& text : server_texts()) {
            benchmark::DoNotOptimize(read_with_nlohmann(text));
        }
    }
    set_messages(state);
}

// --- Writing ---------------------------------------------------------------------------------

protocol::ClientMessage full_fleet() {
    // Ten placements with sizes 4, 3, 3, 2, 2, 2, 1, 1, 1, 1, each given as size, x, y and
    // orientation.
    return protocol::PlaceFleet{{
        {4, 0, 0, Orientation::Horizontal},
        {3, 5, 0, Orientation::Horizontal},
        {3, 0, 2, Orientation::Vertical},
        {2, 4, 2, Orientation::Horizontal},
        {2, 7, 2, Orientation::Horizontal},
        {2, 9, 5, Orientation::Vertical},
        {1, 3, 4, Orientation::Horizontal},
        {1, 5, 4, Orientation::Horizontal},
        {1, 7, 4, Orientation::Horizontal},
        {1, 0, 8, Orientation::Horizontal},
    }};
}

protocol::ClientMessage hello() {
    return protocol::Hello{"Jugador", "1.0.0"};
}

/// The same content as nlohmann builds it; ordered, so that its text is ours byte for byte.
nlohmann::ordered_json build_with_nlohmann(const protocol::ClientMessage& message) {
    // `ordered_json` keeps keys in insertion order. A plain `nlohmann::json` would sort "data"
    // before "type" and dump a different text.
    nlohmann::ordered_json json;
    // Only `Hello` and `PlaceFleet` are handled. Any other alternative makes `std::get` below
    // throw.
    if (const auto* greeting = std::get_if<protocol::Hello>(&message)) {
        json["type"] = "Hello";
        json["data"]["nickname"] = greeting->nickname;
        json["data"]["client_version"] = greeting->client_version;
        return json;
    }
    const auto& fleet = std::get<protocol::PlaceFleet>(message);
    json["type"] = "PlaceFleet";
    auto& placements = json["data"]["placements"];
    // Set to an explicit array so the member is an array even before the first ship is pushed.
    placements = nlohmann::ordered_json::array();
    for (const auto& ship : fleet.placements) {
        nlohmann::ordered_json entry;
        entry["size"] = ship.size;
        entry["x"] = ship.x;
        entry["y"] = ship.y;
        // Orientation is written as its variant name, matching the text our serializer produces.
        entry["orientation"] =
            ship.orientation == Orientation::Horizontal ? "Horizontal" : "Vertical";
        placements.push_back(std::move(entry));
    }
    return json;
}

// The message is captured by value when the benchmark is registered, so each iteration only
// measures serialization.
void write_ours(benchmark::State& state, protocol::ClientMessage message) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(protocol::serialize_client_message(message));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void write_nlohmann_dump(benchmark::State& state, protocol::ClientMessage message) {
    // Built once outside the loop, so this benchmark times `dump` alone.
    const auto json = build_with_nlohmann(message);
    for (auto _ : state) {
        benchmark::DoNotOptimize(json.dump());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void write_nlohmann_build_and_dump(benchmark::State& state, protocol::ClientMessage message) {
    for (auto _ : state) {
        // Both building and dumping are timed on every iteration.
        benchmark::DoNotOptimize(build_with_nlohmann(message).dump());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Every benchmark runs 10 times and reports only the aggregate rows across those repetitions.
#define VANTOREL_PROTOCOL_BENCH(...) __VA_ARGS__->Repetitions(10)->ReportAggregatesOnly(true)

VANTOREL_PROTOCOL_BENCH(BENCHMARK(read_ours));
VANTOREL_PROTOCOL_BENCH(BENCHMARK(read_simdjson_ondemand));
VANTOREL_PROTOCOL_BENCH(BENCHMARK(read_rapidjson_dom));
VANTOREL_PROTOCOL_BENCH(BENCHMARK(read_nlohmann));
// `BENCHMARK_CAPTURE` names this run "write_ours/place_fleet", the name the ratio reporter pairs
// on.
VANTOREL_PROTOCOL_BENCH(BENCHMARK_CAPTURE(write_ours, place_fleet, full_fleet()));
VANTOREL_PROTOCOL_BENCH(BENCHMARK_CAPTURE(write_nlohmann_dump, place_fleet, full_fleet()));
VANTOREL_PROTOCOL_BENCH(BENCHMARK_CAPTURE(write_nlohmann_build_and_dump, place_fleet,
                                          full_fleet()));
VANTOREL_PROTOCOL_BENCH(BENCHMARK_CAPTURE(write_ours, hello, hello()));
VANTOREL_PROTOCOL_BENCH(BENCHMARK_CAPTURE(write_nlohmann_dump, hello, hello()));
VANTOREL_PROTOCOL_BENCH(BENCHMARK_CAPTURE(write_nlohmann_build_and_dump, hello, hello()));

/// Every peer must read every text into exactly our message, and nlohmann must write our text,
/// or the comparison means nothing.
void check_peers_agree() {
    simdjson::ondemand::parser parser;
    for (const auto& text : server_texts()) {
        // Keeps the corpus within the stated message-size range.
        if (text.size() < 40 || text.size() > 250) {
            give_up("a benchmark text outside 40 to 250 bytes: " + text);
        }
        const auto ours = read_with_ours(text);
        const simdjson::padded_string padded(text);
        // The whole messages are compared with `!=`, so a peer that skips or misreads any field
        // fails here.
        if (read_with_simdjson(parser, padded) != ours || read_with_rapidjson(text) != ours ||
            read_with_nlohmann(text) != ours) {
            give_up("a peer reads this text differently: " + text);
        }
    }
    for (const auto& message : {full_fleet(), hello()}) {
        // Byte-for-byte comparison of the two texts. Without this check, `dump` could be timed on
        // a different output.
        if (build_with_nlohmann(message).dump() != protocol::serialize_client_message(message)) {
            give_up("nlohmann writes another text than ours");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the run before any benchmark or check starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Runs after argument parsing and before any timing. Any disagreement aborts the process.
    check_peers_agree();
    // Each of ours against its peer: below 1 means ours takes less time.
    bench::RatioReporter reporter({
        {"read_ours", "read_simdjson_ondemand"},
        {"read_ours", "read_rapidjson_dom"},
        {"read_ours", "read_nlohmann"},
        {"write_ours/place_fleet", "write_nlohmann_dump/place_fleet"},
        {"write_ours/place_fleet", "write_nlohmann_build_and_dump/place_fleet"},
        {"write_ours/hello", "write_nlohmann_dump/hello"},
        {"write_ours/hello", "write_nlohmann_build_and_dump/hello"},
    });
    // The reporter receives every result of the run, including the aggregates, and pairs them by
    // benchmark name.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
