#pragma once

// Each payload record's fields, named as on the wire and in declaration order. The reader, the
// writer and the debug text all walk these lists, so a field's name and place are written once.

#include <shared/game.hpp>
#include <shared/protocol/client_message.hpp>
#include <shared/protocol/server_message.hpp>

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace shared::protocol::detail {

/// One field of `Record`: its wire name and the member that holds it.
template <typename Record, typename T>
struct Field {
    using Type = T;
    std::string_view name;
    T Record::*member;
};
// Spelt out because clang before 17 deduces no template arguments for aggregates by itself.
template <typename Record, typename T>
Field(std::string_view, T Record::*) -> Field<Record, T>;

template <typename T>
inline constexpr bool is_optional_v = false;
template <typename T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

/// Specialised for every record that has fields; `fields` is a tuple of `Field`.
template <typename Record>
struct RecordFields;

template <>
struct RecordFields<Hello> {
    static constexpr std::tuple fields{Field{"nickname", &Hello::nickname},
                                       Field{"client_version", &Hello::client_version}};
};
template <>
struct RecordFields<PlaceFleet> {
    static constexpr std::tuple fields{Field{"placements", &PlaceFleet::placements}};
};
template <>
struct RecordFields<Fire> {
    static constexpr std::tuple fields{Field{"x", &Fire::x}, Field{"y", &Fire::y}};
};
template <>
struct RecordFields<game::ShipPlacement> {
    using P = game::ShipPlacement;
    static constexpr std::tuple fields{Field{"size", &P::size}, Field{"x", &P::x},
                                       Field{"y", &P::y}, Field{"orientation", &P::orientation}};
};

template <>
struct RecordFields<HelloAck> {
    static constexpr std::tuple fields{Field{"server_version", &HelloAck::server_version},
                                       Field{"player_id", &HelloAck::player_id}};
};
template <>
struct RecordFields<QueueStatus> {
    static constexpr std::tuple fields{Field{"position", &QueueStatus::position},
                                       Field{"estimated_wait", &QueueStatus::estimated_wait}};
};
template <>
struct RecordFields<MatchFound> {
    static constexpr std::tuple fields{Field{"match_id", &MatchFound::match_id},
                                       Field{"opponent_nickname", &MatchFound::opponent_nickname}};
};
template <>
struct RecordFields<ReadyStatus> {
    static constexpr std::tuple fields{Field{"you_ready", &ReadyStatus::you_ready},
                                       Field{"opponent_ready", &ReadyStatus::opponent_ready}};
};
template <>
struct RecordFields<StartPlacement> {
    static constexpr std::tuple fields{Field{"match_id", &StartPlacement::match_id},
                                       Field{"time_limit", &StartPlacement::time_limit}};
};
template <>
struct RecordFields<StartGame> {
    static constexpr std::tuple fields{Field{"starting_player", &StartGame::starting_player}};
};
template <>
struct RecordFields<Turn> {
    static constexpr std::tuple fields{Field{"your_turn", &Turn::your_turn}};
};
template <>
struct RecordFields<ShotResultMsg> {
    using M = ShotResultMsg;
    static constexpr std::tuple fields{
        Field{"shooter_is_you", &M::shooter_is_you}, Field{"x", &M::x}, Field{"y", &M::y},
        Field{"result", &M::result}, Field{"sunk_ship_size", &M::sunk_ship_size}};
};
template <>
struct RecordFields<GameOver> {
    static constexpr std::tuple fields{Field{"you_won", &GameOver::you_won},
                                       Field{"reason", &GameOver::reason}};
};
template <>
struct RecordFields<Error> {
    static constexpr std::tuple fields{Field{"code", &Error::code},
                                       Field{"message", &Error::message}};
};
template <>
struct RecordFields<OpponentDisconnected> {
    static constexpr std::tuple fields{
        Field{"timeout_seconds", &OpponentDisconnected::timeout_seconds}};
};

/// The field list of `Record`.
template <typename Record>
inline constexpr const auto& fields_of = RecordFields<Record>::fields;

/// How many fields `Record` has.
template <typename Record>
inline constexpr std::size_t field_count_v =
    std::tuple_size_v<std::remove_cvref_t<decltype(RecordFields<Record>::fields)>>;

/// Calls `visit(field)` for each field of `Record`, in declaration order.
template <typename Record, typename Visit>
constexpr void for_each_field(Visit&& visit) {
    std::apply([&](const auto&... field) { (visit(field), ...); }, fields_of<Record>);
}

} // namespace shared::protocol::detail
