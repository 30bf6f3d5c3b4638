/*
 * Applies the game rules over seats and matches, with no I/O of its own. open_seat gives each
 * connection a seat index with a random player id. receive parses a text with read_client_message
 * and visits it with a Handler, whose overloads check the seat's state, change seats_, queue_ and
 * matches_, and push Deliveries into the vector the caller gets back. close_seat and
 * receive_binary answer disconnects and binary frames the same way. Seats are only marked closed
 * and never removed, so their indices stay valid. Matches are keyed by a counting number and
 * erased when they end, which also clears the match of both seats.
 */
#include "referee.hpp"

#include "client_message_reader.hpp"

#include <shared/protocol/uuid.hpp>
#include <shared/random.hpp>

#include <algorithm>
#include <limits>

namespace test_server::detail {

namespace protocol = shared::protocol;
namespace game = shared::game;

namespace {

constexpr std::string_view SERVER_VERSION = "1.0.0";

/// A random (version 4) UUID.
protocol::Uuid make_uuid() {
    auto& source = shared::random::thread_source();
    protocol::Uuid uuid;
    for (std::size_t half = 0; half < 2; ++half) {
        // Each draw fills eight bytes, lowest byte first, so two draws fill all sixteen.
        std::uint64_t bits = source.uniform_int(0, std::numeric_limits<std::uint64_t>::max());
        for (std::size_t i = 0; i < 8; ++i) {
            uuid.bytes[half * 8 + i] = static_cast<std::uint8_t>(bits >> (i * 8));
        }
    }
    // The high nibble of byte 6 becomes 4 (version 4) and the top bits of byte 8 become 10 (the
    // RFC 4122 variant): 0xFF turns into 0x4F and 0xBF.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0Fu) | 0x40u);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3Fu) | 0x80u);
    return uuid;
}

protocol::Error error(protocol::ErrorCode code, std::string message) {
    return protocol::Error{code, std::move(message)};
}

/// Whether `placements` holds exactly the fleet's sizes, in any order.
bool has_fleet_sizes(const std::vector<game::ShipPlacement>& placements) {
    // Duplicates are kept, so a second ship of a size that the fleet has only once makes the
    // comparison fail.
    std::vector<std::uint64_t> sizes;
    sizes.reserve(placements.size());
    for (const auto& ship : placements) {
        sizes.push_back(ship.size);
    }
    auto expected = game::fleet_sizes();
    std::sort(sizes.begin(), sizes.end());
    std::sort(expected.begin(), expected.end());
    // Both lists are sorted, so the sizes must match in count as well as in value, in any order.
    return sizes == expected;
}

std::string fleet_sizes_text() {
    std::string text;
    // The sizes are joined with ", " in the order fleet_sizes returns them, with no separator
    // before the first.
    for (const auto size : game::fleet_sizes()) {
        text += (text.empty() ? "" : ", ") + std::to_string(size);
    }
    return text;
}

} // namespace

/// Handles one client message of one seat; each overload is one row of the server's rules.
class Referee::Handler {
public:
    // The handler keeps references to the referee and to the output vector, so it must not outlive
    // either one.
    Handler(Referee& referee, std::size_t seat, std::vector<Delivery>& out)
        : referee_(referee), seat_(seat), out_(out) {}

    // Hello is accepted in any state and each time it replaces the nickname. The player id in the
    // answer is the one given by open_seat and stays the same.
    void operator()(const protocol::Hello& hello) {
        Seat& seat = referee_.seats_[seat_];
        seat.nickname = hello.nickname;
        send(seat_, protocol::HelloAck{std::string(SERVER_VERSION), seat.player_id});
    }

    void operator()(const protocol::QueueForMatch&) {
        Seat& seat = referee_.seats_[seat_];
        // The order of checks decides the code: a queued seat gets AlreadyInQueue before the match
        // or nickname checks run.
        if (seat.queued) {
            return refuse(protocol::ErrorCode::AlreadyInQueue, "Ya estas en la cola");
        }
        if (seat.match) {
            return refuse(protocol::ErrorCode::InvalidState, "Ya estas en una partida");
        }
        if (!seat.nickname) {
            return refuse(protocol::ErrorCode::InvalidState, "Envia Hello antes de buscar partida");
        }
        seat.queued = true;
        referee_.queue_.push_back(seat_);
        // The position is the queue length after the push, so a second waiting seat is told 2 and
        // is then paired by pair_queued in the same call.
        send(seat_, protocol::QueueStatus{referee_.queue_.size(), std::nullopt});
        referee_.pair_queued(out_);
    }

    void operator()(const protocol::CancelQueue&) {
        Seat& seat = referee_.seats_[seat_];
        if (seat.queued) {
            seat.queued = false;
            std::erase(referee_.queue_, seat_);
        }
        // QueueCancelled is sent even when the seat was not queued.
        send(seat_, protocol::QueueCancelled{});
    }

    void operator()(const protocol::ReadyUp&) {
        Match* match = referee_.match_of(seat_);
        if (match == nullptr) {
            return refuse(protocol::ErrorCode::NotInMatch, "No estas en una partida");
        }
        if (match->phase != Phase::Ready) {
            return refuse(protocol::ErrorCode::InvalidState,
                          "La partida ya no espera confirmaciones");
        }
        // Readying twice changes nothing but sends ReadyStatus again; once both are ready, the
        // phase moves on and later ReadyUps are refused.
        match->ready[side_in(*match)] = true;
        for (std::size_t side = 0; side < 2; ++side) {
            // Each side receives its own flag first and its opponent's second.
            send(match->seats[side],
                 protocol::ReadyStatus{match->ready[side], match->ready[1 - side]});
        }
        if (match->ready[0] && match->ready[1]) {
            match->phase = Phase::Placement;
            for (const auto seat : match->seats) {
                send(seat, protocol::StartPlacement{match->id, std::nullopt});
            }
        }
    }

    void operator()(const protocol::PlaceFleet& fleet) {
        Match* match = referee_.match_of(seat_);
        if (match == nullptr) {
            return refuse(protocol::ErrorCode::NotInMatch, "No estas en una partida");
        }
        const std::size_t side = side_in(*match);
        if (match->phase != Phase::Placement) {
            return refuse(protocol::ErrorCode::InvalidState, "La partida no esta en colocacion");
        }
        if (match->boards[side]) {
            return refuse(protocol::ErrorCode::InvalidState, "Tu flota ya esta colocada");
        }
        if (!has_fleet_sizes(fleet.placements)) {
            return refuse(protocol::ErrorCode::InvalidFleetPlacement,
                          "La flota debe tener barcos de tamanos " + fleet_sizes_text());
        }
        game::Board board(true);
        for (std::size_t i = 0; i < fleet.placements.size(); ++i) {
            const auto& ship = fleet.placements[i];
            // Placing stops at the first rule error and this board is thrown away, so the side's
            // board stays empty and the player may send a fleet again.
            if (auto placed = board.place_ship(ship.size, ship.x, ship.y, ship.orientation);
                !placed) {
                return refuse(protocol::ErrorCode::InvalidFleetPlacement,
                              std::string(placed.error().message()) + " (barco " +
                                  std::to_string(i + 1) + ")");
            }
        }
        match->boards[side] = std::move(board);
        if (!match->boards[0] || !match->boards[1]) {
            return;
        }
        // Side 0, the seat taken first from the queue, always fires first.
        match->phase = Phase::Playing;
        match->side_to_fire = 0;
        for (std::size_t s = 0; s < 2; ++s) {
            send(match->seats[s], protocol::StartGame{s == 0});
        }
        send_turn(*match);
    }

    void operator()(const protocol::Fire& fire) {
        Match* match = referee_.match_of(seat_);
        if (match == nullptr) {
            return refuse(protocol::ErrorCode::NotInMatch, "No estas en una partida");
        }
        if (match->phase != Phase::Playing) {
            return refuse(protocol::ErrorCode::InvalidState, "La partida no ha empezado");
        }
        const std::size_t side = side_in(*match);
        if (match->side_to_fire != side) {
            return refuse(protocol::ErrorCode::NotYourTurn, "No es tu turno");
        }
        // Both boards exist here, because the phase becomes Playing only after both are placed.
        game::Board& target = *match->boards[1 - side];
        const auto result = target.receive_shot(fire.x, fire.y);
        if (!result) {
            // Every rule error other than OutOfBoard is reported as AlreadyShot.
            const bool outside = result.error().kind == game::RuleError::Kind::OutOfBoard;
            return refuse(outside ? protocol::ErrorCode::InvalidCoordinates
                                  : protocol::ErrorCode::AlreadyShot,
                          std::string(result.error().message()));
        }
        const bool sunk = result->kind == game::ShotResult::Kind::Sunk;
        const auto sunk_size = sunk ? std::optional(result->sunk_size) : std::nullopt;
        for (std::size_t s = 0; s < 2; ++s) {
            send(match->seats[s],
                 protocol::ShotResultMsg{s == side, fire.x, fire.y, *result, sunk_size});
        }
        if (target.all_ships_sunk()) {
            for (std::size_t s = 0; s < 2; ++s) {
                send(match->seats[s],
                     protocol::GameOver{s == side, protocol::GameOverReason::AllShipsSunk});
            }
            // GameOver is sent before end_match, which erases the match; `match` must not be used
            // after this.
            return referee_.end_match(*referee_.seats_[seat_].match);
        }
        // A hit keeps the turn; a miss passes it.
        if (result->kind == game::ShotResult::Kind::Miss) {
            match->side_to_fire = 1 - side;
            send_turn(*match);
        }
    }

    // Ping is answered in any state, even before Hello.
    void operator()(const protocol::Ping&) { send(seat_, protocol::Pong{}); }

    void operator()(const protocol::LeaveMatch&) {
        Match* match = referee_.match_of(seat_);
        if (match == nullptr) {
            return refuse(protocol::ErrorCode::NotInMatch, "No estas en una partida");
        }
        // Only the opponent is told; the seat that leaves gets no message.
        send(match->seats[1 - side_in(*match)],
             protocol::GameOver{true, protocol::GameOverReason::OpponentLeft});
        referee_.end_match(*referee_.seats_[seat_].match);
    }

    // Public so that receive and receive_binary can refuse input that never reaches an overload.
    void refuse(protocol::ErrorCode code, std::string message) {
        send(seat_, error(code, std::move(message)));
    }

private:
    // Deliveries pile up in call order, and the caller gets them in that order.
    void send(std::size_t seat, protocol::ServerMessage message) {
        out_.push_back(Delivery{seat, std::move(message)});
    }

    void send_turn(const Match& match) {
        for (std::size_t s = 0; s < 2; ++s) {
            send(match.seats[s], protocol::Turn{match.side_to_fire == s});
        }
    }

    [[nodiscard]] std::size_t side_in(const Match& match) const {
        // A seat outside the match would count as side 1; each caller first finds the match
        // through match_of.
        return match.seats[0] == seat_ ? 0 : 1;
    }

    Referee& referee_;
    std::size_t seat_;
    std::vector<Delivery>& out_;
};

std::size_t Referee::open_seat() {
    // A new seat has a random player id, no nickname, no place in the queue and no match, and is
    // open; its index is its number.
    seats_.push_back(Seat{make_uuid(), std::nullopt, false, std::nullopt, true});
    return seats_.size() - 1;
}

std::vector<Delivery> Referee::receive(std::size_t seat, std::string_view text) {
    std::vector<Delivery> out;
    // An unknown or closed seat gets no deliveries, so text arriving after close_seat is dropped.
    if (seat >= seats_.size() || !seats_[seat].open) {
        return out;
    }
    Handler handler(*this, seat, out);
    auto message = read_client_message(text);
    if (!message) {
        handler.refuse(protocol::ErrorCode::InvalidMessage,
                       "Mensaje no valido: " + message.error());
        return out;
    }
    std::visit(handler, *message);
    return out;
}

std::vector<Delivery> Referee::receive_binary(std::size_t seat) {
    std::vector<Delivery> out;
    if (seat < seats_.size() && seats_[seat].open) {
        Handler(*this, seat, out)
            .refuse(protocol::ErrorCode::InvalidMessage, "Solo se aceptan mensajes de texto");
    }
    return out;
}

std::vector<Delivery> Referee::close_seat(std::size_t seat) {
    std::vector<Delivery> out;
    if (seat >= seats_.size() || !seats_[seat].open) {
        return out;
    }
    Seat& closing = seats_[seat];
    // The seat is marked closed but stays in seats_, so other seat numbers do not shift.
    closing.open = false;
    if (closing.queued) {
        closing.queued = false;
        std::erase(queue_, seat);
    }
    if (Match* match = match_of(seat)) {
        // The opponent is told twice, first of the disconnect and then that it won, before the
        // match is erased.
        const std::size_t opponent = match->seats[match->seats[0] == seat ? 1 : 0];
        out.push_back(Delivery{opponent, protocol::OpponentDisconnected{0}});
        out.push_back(Delivery{
            opponent, protocol::GameOver{true, protocol::GameOverReason::OpponentDisconnected}});
        end_match(*closing.match);
    }
    return out;
}

void Referee::pair_queued(std::vector<Delivery>& out) {
    // Seats are paired in arrival order; with three queued, the third waits for a fourth.
    while (queue_.size() >= 2) {
        const std::uint64_t number = next_match_++;
        // operator[] creates the match under a new number, and next_match_ only grows, so numbers
        // are not reused.
        Match& match = matches_[number];
        match.id = make_uuid();
        for (auto& seat : match.seats) {
            seat = queue_.front();
            queue_.pop_front();
            seats_[seat].queued = false;
            seats_[seat].match = number;
        }
        for (std::size_t side = 0; side < 2; ++side) {
            // Relayed exactly as the other seat signed in, whatever it holds.
            out.push_back(
                Delivery{match.seats[side],
                         protocol::MatchFound{match.id, *seats_[match.seats[1 - side]].nickname}});
        }
    }
}

void Referee::end_match(std::uint64_t match) {
    const auto found = matches_.find(match);
    // An unknown number is ignored, so ending the same match twice does nothing the second time.
    if (found == matches_.end()) {
        return;
    }
    for (const auto seat : found->second.seats) {
        seats_[seat].match.reset();
    }
    matches_.erase(found);
}

Referee::Match* Referee::match_of(std::size_t seat) {
    const auto& match = seats_[seat].match;
    // A seat without a match, or whose match number is no longer in matches_, gives nullptr.
    if (!match) {
        return nullptr;
    }
    const auto found = matches_.find(*match);
    return found == matches_.end() ? nullptr : &found->second;
}

} // namespace test_server::detail
