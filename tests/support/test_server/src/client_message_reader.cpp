/*
 * Turns one client text into a protocol::ClientMessage, or into a Spanish reason for refusing it.
 * read_client_message parses the text without exceptions and checks the envelope and its "type".
 * It hands the three kinds that carry data to read_hello, read_place_fleet and read_fire, which
 * pull typed fields through string_field and unsigned_field. The five kinds without data are built
 * empty. The first failed check decides the reason, and a refused text never yields a partial
 * message.
 */
#include "client_message_reader.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace test_server::detail {

namespace protocol = shared::protocol;
namespace game = shared::game;
using nlohmann::json;

namespace {

using Refusal = tl::unexpected<std::string>;

// A missing member and one that is not a string both give nullopt, so a caller cannot tell the two
// apart.
std::optional<std::string> string_field(const json& data, const char* name) {
    const auto found = data.find(name);
    if (found == data.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

/// A JSON integer from 0 to 2^64 - 1; a sign, a fraction or an exponent is refused.
std::optional<std::uint64_t> unsigned_field(const json& data, const char* name) {
    const auto found = data.find(name);
    // For a parsed value, 3 is unsigned, -3 is a signed integer and 3.0 is a float, so only the
    // first passes here.
    if (found == data.end() || !found->is_number_unsigned()) {
        return std::nullopt;
    }
    return found->get<std::uint64_t>();
}

tl::expected<protocol::ClientMessage, std::string> read_hello(const json& data) {
    auto nickname = string_field(data, "nickname");
    auto version = string_field(data, "client_version");
    // Both fields are checked before either is moved from, so a refusal leaves nothing half built.
    if (!nickname || !version) {
        return Refusal("Hello necesita nickname y client_version como textos");
    }
    return protocol::Hello{std::move(*nickname), std::move(*version)};
}

tl::expected<protocol::ClientMessage, std::string> read_place_fleet(const json& data) {
    const auto placements = data.find("placements");
    if (placements == data.end() || !placements->is_array()) {
        return Refusal("PlaceFleet necesita la lista placements");
    }
    protocol::PlaceFleet fleet;
    // An empty array passes and gives an empty fleet; whether the sizes make a fleet is left to
    // the caller.
    for (const json& ship : *placements) {
        if (!ship.is_object()) {
            return Refusal("cada barco de placements debe ser un objeto");
        }
        const auto size = unsigned_field(ship, "size");
        const auto x = unsigned_field(ship, "x");
        const auto y = unsigned_field(ship, "y");
        const auto orientation = string_field(ship, "orientation");
        // The comparison is exact, so "horizontal" or "HORIZONTAL" is refused.
        if (!size || !x || !y || !orientation ||
            (*orientation != "Horizontal" && *orientation != "Vertical")) {
            return Refusal("cada barco necesita size, x, y enteros sin signo y orientation "
                           "\"Horizontal\" o \"Vertical\"");
        }
        // The values go in as read, with no bound against any board; range checks belong to
        // whoever places the ships.
        fleet.placements.push_back(game::ShipPlacement{*size, *x, *y,
                                                       *orientation == "Horizontal"
                                                           ? game::Orientation::Horizontal
                                                           : game::Orientation::Vertical});
    }
    return fleet;
}

tl::expected<protocol::ClientMessage, std::string> read_fire(const json& data) {
    const auto x = unsigned_field(data, "x");
    const auto y = unsigned_field(data, "y");
    if (!x || !y) {
        return Refusal("Fire necesita x e y enteros sin signo");
    }
    return protocol::Fire{*x, *y};
}

} // namespace

tl::expected<protocol::ClientMessage, std::string> read_client_message(std::string_view text) {
    // With exceptions off, bad JSON gives a discarded value instead of throwing; nullptr means no
    // parser callback.
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) {
        return Refusal("no es JSON");
    }
    if (!document.is_object()) {
        return Refusal("no es un objeto JSON");
    }
    const auto type = document.find("type");
    if (type == document.end() || !type->is_string()) {
        return Refusal("falta el texto \"type\"");
    }
    const auto& name = type->get_ref<const std::string&>();
    const auto data = document.find("data");
    // A null "data" counts as absent, so {"type":"Ping","data":null} is accepted as a Ping.
    const bool has_data = data != document.end() && !data->is_null();

    // These kinds need an object: {"type":"Fire","data":[1,2]} is refused here, before read_fire
    // is reached.
    if (name == "Hello" || name == "PlaceFleet" || name == "Fire") {
        if (!has_data || !data->is_object()) {
            return Refusal(name + " necesita el objeto \"data\"");
        }
        if (name == "Hello") {
            return read_hello(*data);
        }
        if (name == "PlaceFleet") {
            return read_place_fleet(*data);
        }
        return read_fire(*data);
    }

    std::optional<protocol::ClientMessage> message;
    if (name == "QueueForMatch") {
        message = protocol::QueueForMatch{};
    } else if (name == "CancelQueue") {
        message = protocol::CancelQueue{};
    } else if (name == "ReadyUp") {
        message = protocol::ReadyUp{};
    } else if (name == "Ping") {
        message = protocol::Ping{};
    } else if (name == "LeaveMatch") {
        message = protocol::LeaveMatch{};
    }
    // An unknown name is refused before "data" is looked at, so {"type":"Foo","data":{}} reports
    // an unknown type rather than stray data.
    if (!message) {
        return Refusal("tipo de mensaje desconocido");
    }
    // Any non-null "data" on these kinds is refused, even an empty object.
    if (has_data) {
        return Refusal(name + " no lleva \"data\"");
    }
    return *message;
}

} // namespace test_server::detail
