/*
 * Drives the referee server through whole matches with TestClient seats, reading every answer with
 * the game's own protocol parser and comparing it with the exact message expected. RefereeTest
 * starts a fresh server per test and builds each phase on the one before: sign_in, match,
 * start_placement, start_game, with fire checking both sides of a shot. Each seat's messages are
 * checked strictly in order, so expect_nothing_pending can close a step by proving that no stray
 * message was sent. The tests cover refusals in every phase, malformed texts, fleet rules,
 * leaving, dropped connections and the log line written for each message.
 */
#include <shared/protocol.hpp>

#include <gtest/gtest.h>
#include <test_server/referee_server.hpp>
#include <test_server/test_client.hpp>

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace shared::protocol {
// Failures show messages as the game's log lines do.
void PrintTo(const ServerMessage& message, std::ostream* out) {
    *out << debug_text(message);
}
} // namespace shared::protocol

namespace test_server {
namespace {

namespace protocol = shared::protocol;
namespace game = shared::game;
using protocol::ErrorCode;
using protocol::ServerMessage;

constexpr std::chrono::milliseconds BOUND{3000};
using H = game::Orientation;

/// A legal fleet: rows 0, 2, 4 and 6, one empty row between, gaps inside each row.
const std::vector<game::ShipPlacement> FLEET{{4, 0, 0, H::Horizontal}, {3, 0, 2, H::Horizontal},
                                             {3, 4, 2, H::Horizontal}, {2, 0, 4, H::Horizontal},
                                             {2, 3, 4, H::Horizontal}, {2, 6, 4, H::Horizontal},
                                             {1, 0, 6, H::Horizontal}, {1, 2, 6, H::Horizontal},
                                             {1, 4, 6, H::Horizontal}, {1, 6, 6, H::Horizontal}};

/// The same fleet turned on the diagonal, all ships vertical.
std::vector<game::ShipPlacement> transposed(std::vector<game::ShipPlacement> fleet) {
    // Swapping x and y mirrors each ship across the diagonal, so rows 0, 2, 4 and 6 become columns
    // with the same gaps: the fleet stays legal and covers exactly the squares of FLEET
    // transposed.
    for (auto& ship : fleet) {
        std::swap(ship.x, ship.y);
        ship.orientation = H::Vertical;
    }
    return fleet;
}

/// One seat at the referee, played by the test.
class Player {
public:
    // EXPECT rather than ASSERT, since a fatal assertion cannot end a constructor early; on
    // failure client_ stays null and later calls report it.
    explicit Player(std::uint16_t port) {
        auto client = TestClient::connect("127.0.0.1", port);
        EXPECT_TRUE(client) << client.error();
        if (client) {
            client_ = std::move(*client);
        }
    }

    void send(const protocol::ClientMessage& message) {
        send_text(protocol::serialize_client_message(message));
    }

    void send_text(std::string_view text) {
        // ASSERT_NE here only returns from send_text; the test carries on with the failure
        // recorded.
        ASSERT_NE(client_, nullptr);
        const auto sent = client_->send_text(text);
        EXPECT_TRUE(sent) << sent.error();
    }

    /// The next message, read with the game's own reader.
    ServerMessage next() {
        if (client_ == nullptr) {
            ADD_FAILURE() << "not connected";
            // Each failure path returns an InternalError message instead of throwing, so the
            // caller's comparison fails with a readable value and the test goes on.
            return protocol::Error{ErrorCode::InternalError, "not connected"};
        }
        const auto text = client_->receive_text(BOUND);
        if (!text) {
            ADD_FAILURE() << "no message: " << text.error();
            return protocol::Error{ErrorCode::InternalError, text.error()};
        }
        auto message = protocol::parse_server_message(*text);
        if (!message) {
            ADD_FAILURE() << "unreadable: " << *text << " (" << message.error().description << ")";
            return protocol::Error{ErrorCode::InternalError, *text};
        }
        return *message;
    }

    /// The next message, which must be a `T`.
    template <typename T>
    T next_as() {
        const ServerMessage message = next();
        if (const T* wanted = std::get_if<T>(&message)) {
            return *wanted;
        }
        ADD_FAILURE() << "unexpected " << protocol::debug_text(message);
        // A default T on a mismatch keeps the caller's field checks running; the failure is
        // already recorded.
        return T{};
    }

    /// The next message must be an `Error` with `code`.
    void expect_error(ErrorCode code) {
        const auto error = next_as<protocol::Error>();
        EXPECT_EQ(error.code, code) << error.message;
        EXPECT_FALSE(error.message.empty());
    }

    /// Proves that nothing else was waiting: the next message is the answer to a Ping.
    void expect_nothing_pending() {
        // Answers on one connection arrive in order, so when a Pong is the next message, nothing
        // sent earlier was still waiting to be read.
        send(protocol::Ping{});
        EXPECT_EQ(next(), (ServerMessage{protocol::Pong{}}));
    }

    /// Ends the connection (the client closes it).
    void leave() { client_.reset(); }

private:
    std::unique_ptr<TestClient> client_;
};

class RefereeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT in SetUp stops the test before its body can run with a null server_.
        auto server = RefereeServer::start();
        ASSERT_TRUE(server) << server.error();
        server_ = std::move(*server);
    }

    std::unique_ptr<Player> sign_in(const std::string& nickname) {
        auto player = std::make_unique<Player>(server_->port());
        // Every seat announces client version 1.0.0 and expects the same back as the server
        // version.
        player->send(protocol::Hello{nickname, "1.0.0"});
        const auto ack = player->next_as<protocol::HelloAck>();
        EXPECT_EQ(ack.server_version, "1.0.0");
        return player;
    }

    /// Two signed-in players queued in order and matched.
    void match(const std::string& first_nickname = "Ana",
               const std::string& second_nickname = "Beto") {
        first_ = sign_in(first_nickname);
        second_ = sign_in(second_nickname);
        first_->send(protocol::QueueForMatch{});
        // Queue positions count from 1; MatchFound reaches both seats only after the second has
        // queued, and each names the other.
        EXPECT_EQ(first_->next(), (ServerMessage{protocol::QueueStatus{1, std::nullopt}}));
        second_->send(protocol::QueueForMatch{});
        EXPECT_EQ(second_->next(), (ServerMessage{protocol::QueueStatus{2, std::nullopt}}));
        const auto found_by_first = first_->next_as<protocol::MatchFound>();
        const auto found_by_second = second_->next_as<protocol::MatchFound>();
        EXPECT_EQ(found_by_first.opponent_nickname, second_nickname);
        EXPECT_EQ(found_by_second.opponent_nickname, first_nickname);
        EXPECT_EQ(found_by_first.match_id, found_by_second.match_id);
        match_id_ = found_by_first.match_id;
    }

    /// Matched, and both ready: placement has begun.
    void start_placement() {
        match();
        first_->send(protocol::ReadyUp{});
        // ReadyStatus is seen from each side with the seat's own flag first: the first player
        // reads {true, false} while the second reads {false, true} for the same event.
        EXPECT_EQ(first_->next(), (ServerMessage{protocol::ReadyStatus{true, false}}));
        EXPECT_EQ(second_->next(), (ServerMessage{protocol::ReadyStatus{false, true}}));
        second_->send(protocol::ReadyUp{});
        // Once both are ready, each seat gets the both-ready status and then StartPlacement for
        // the match id kept by match.
        for (Player* player : {first_.get(), second_.get()}) {
            EXPECT_EQ(player->next(), (ServerMessage{protocol::ReadyStatus{true, true}}));
            EXPECT_EQ(player->next(),
                      (ServerMessage{protocol::StartPlacement{match_id_, std::nullopt}}));
        }
    }

    /// Both fleets placed: the first player fires first.
    void start_game() {
        start_placement();
        first_->send(protocol::PlaceFleet{FLEET});
        second_->send(protocol::PlaceFleet{transposed(FLEET)});
        // The first player to queue is told it starts and holds the turn; the other is told the
        // opposite.
        EXPECT_EQ(first_->next(), (ServerMessage{protocol::StartGame{true}}));
        EXPECT_EQ(first_->next(), (ServerMessage{protocol::Turn{true}}));
        EXPECT_EQ(second_->next(), (ServerMessage{protocol::StartGame{false}}));
        EXPECT_EQ(second_->next(), (ServerMessage{protocol::Turn{false}}));
    }

    /// `shooter` fires at (x, y); both must hear `result`, each from its own side.
    void fire(Player& shooter, Player& target, std::uint64_t x, std::uint64_t y,
              game::ShotResult result) {
        shooter.send(protocol::Fire{x, y});
        // Only a sinking shot carries the sunk size in the message; hits and misses send no size.
        const auto sunk = result.kind == game::ShotResult::Kind::Sunk
                              ? std::optional(result.sunk_size)
                              : std::nullopt;
        // The same shot reaches the shooter flagged true and the target flagged false.
        EXPECT_EQ(shooter.next(),
                  (ServerMessage{protocol::ShotResultMsg{true, x, y, result, sunk}}));
        EXPECT_EQ(target.next(),
                  (ServerMessage{protocol::ShotResultMsg{false, x, y, result, sunk}}));
    }

    std::unique_ptr<RefereeServer> server_;
    std::unique_ptr<Player> first_;
    std::unique_ptr<Player> second_;
    protocol::Uuid match_id_;
};

TEST_F(RefereeTest, WholeMatchUntilOneFleetIsSunk) {
    ASSERT_NO_FATAL_FAILURE(start_game());

    // A miss passes the turn, and both hear whose it is.
    fire(*first_, *second_, 9, 9, game::ShotResult::miss());
    EXPECT_EQ(first_->next(), (ServerMessage{protocol::Turn{false}}));
    EXPECT_EQ(second_->next(), (ServerMessage{protocol::Turn{true}}));
    // (9, 9) lies outside every ship of both FLEET and its transposed form, so it misses on either
    // board.
    fire(*second_, *first_, 9, 9, game::ShotResult::miss());
    EXPECT_EQ(first_->next(), (ServerMessage{protocol::Turn{true}}));
    EXPECT_EQ(second_->next(), (ServerMessage{protocol::Turn{false}}));

    // Every hit keeps the turn; the last square of each ship sinks it.
    const auto targets = transposed(FLEET);
    // The first player walks the second's ships one by one; each vertical ship keeps x fixed and
    // covers y to y + size - 1. Twenty shots, one per square of the ten ships (4 + 3 + 3 + 2 + 2 +
    // 2 + 1 + 1 + 1 + 1), sink the whole fleet.
    for (std::size_t ship = 0; ship < targets.size(); ++ship) {
        const auto& placement = targets[ship];
        for (std::uint64_t i = 0; i < placement.size; ++i) {
            SCOPED_TRACE("ship " + std::to_string(ship) + " square " + std::to_string(i));
            const bool last = i + 1 == placement.size;
            fire(*first_, *second_, placement.x, placement.y + i,
                 last ? game::ShotResult::sunk(placement.size) : game::ShotResult::hit());
        }
    }
    EXPECT_EQ(first_->next(),
              (ServerMessage{protocol::GameOver{true, protocol::GameOverReason::AllShipsSunk}}));
    EXPECT_EQ(second_->next(),
              (ServerMessage{protocol::GameOver{false, protocol::GameOverReason::AllShipsSunk}}));

    // The connections stay open and the seats are idle: they may queue and meet again.
    first_->send(protocol::Fire{0, 0});
    // After GameOver the seats are no longer in a match, so a Fire is refused with NotInMatch.
    first_->expect_error(ErrorCode::NotInMatch);
    first_->send(protocol::QueueForMatch{});
    EXPECT_EQ(first_->next(), (ServerMessage{protocol::QueueStatus{1, std::nullopt}}));
    second_->send(protocol::QueueForMatch{});
    EXPECT_EQ(second_->next(), (ServerMessage{protocol::QueueStatus{2, std::nullopt}}));
    EXPECT_EQ(first_->next_as<protocol::MatchFound>().opponent_nickname, "Beto");
    // A rematch of the same two seats gets a new match id.
    EXPECT_NE(second_->next_as<protocol::MatchFound>().match_id, match_id_);
}

TEST_F(RefereeTest, SignInKeepsOneIdPerConnection) {
    Player player(server_->port());
    player.send(protocol::Hello{"Ana", "1.0.0"});
    const auto first = player.next_as<protocol::HelloAck>();
    player.send(protocol::Hello{"Ana", "1.0.0"});
    // A second Hello on the same connection is answered with the very same HelloAck, player id
    // included.
    EXPECT_EQ(player.next(), (ServerMessage{first}));

    Player other(server_->port());
    other.send(protocol::Hello{"Ana", "1.0.0"});
    // Ids follow connections, not nicknames: the same nickname on another connection gets another
    // id.
    EXPECT_NE(other.next_as<protocol::HelloAck>().player_id, first.player_id);
}

TEST_F(RefereeTest, RelaysTheOpponentsNicknameExactly) {
    const std::string hostile = "\"}\n\x1b[31mrojo\xe2\x80\xae\\u0000 \xc3\xb1";
    // match checks that each seat reads the other's nickname byte for byte, so this nickname must
    // survive serializing and parsing unchanged.
    match("Ana", hostile);
}

TEST_F(RefereeTest, QueueRefusalsAndCancelling) {
    auto ana = sign_in("Ana");
    ana->send(protocol::QueueForMatch{});
    EXPECT_EQ(ana->next(), (ServerMessage{protocol::QueueStatus{1, std::nullopt}}));
    ana->send(protocol::QueueForMatch{});
    ana->expect_error(ErrorCode::AlreadyInQueue);

    ana->send(protocol::CancelQueue{});
    EXPECT_EQ(ana->next(), (ServerMessage{protocol::QueueCancelled{}}));
    ana->send(protocol::CancelQueue{});
    EXPECT_EQ(ana->next(), (ServerMessage{protocol::QueueCancelled{}})) << "also when not queued";

    // Cancelled, so the next player is first in the queue, and nobody is matched.
    auto beto = sign_in("Beto");
    beto->send(protocol::QueueForMatch{});
    EXPECT_EQ(beto->next(), (ServerMessage{protocol::QueueStatus{1, std::nullopt}}));
    // beto is alone in the queue and ana is out of it, so neither receives a MatchFound.
    beto->expect_nothing_pending();
    ana->expect_nothing_pending();

    // Signing in comes first.
    Player anonymous(server_->port());
    anonymous.send(protocol::QueueForMatch{});
    // A connection that never sent Hello is refused with InvalidState, not with NotInMatch.
    anonymous.expect_error(ErrorCode::InvalidState);
}

TEST_F(RefereeTest, MessagesOutOfPlaceAreRefused) {
    auto idle = sign_in("Ana");
    const std::vector<std::pair<protocol::ClientMessage, ErrorCode>> outside_match{
        {protocol::ReadyUp{}, ErrorCode::NotInMatch},
        {protocol::PlaceFleet{FLEET}, ErrorCode::NotInMatch},
        {protocol::Fire{0, 0}, ErrorCode::NotInMatch},
        {protocol::LeaveMatch{}, ErrorCode::NotInMatch},
    };
    for (const auto& [message, code] : outside_match) {
        SCOPED_TRACE(protocol::serialize_client_message(message));
        idle->send(message);
        idle->expect_error(code);
    }

    ASSERT_NO_FATAL_FAILURE(match());
    // Before both are ready, nothing of placement or play is allowed.
    first_->send(protocol::PlaceFleet{FLEET});
    // A match not yet in placement refuses placing, firing and queueing with InvalidState, unlike
    // an idle seat, which gets NotInMatch.
    first_->expect_error(ErrorCode::InvalidState);
    first_->send(protocol::Fire{0, 0});
    first_->expect_error(ErrorCode::InvalidState);
    first_->send(protocol::QueueForMatch{});
    first_->expect_error(ErrorCode::InvalidState);
    // None of the refusals sent to first_ was relayed to the opponent.
    second_->expect_nothing_pending();
}

TEST_F(RefereeTest, InvalidTextsAreRefusedAndTheSeatCarriesOn) {
    auto player = sign_in("Ana");
    const std::vector<std::string> texts{
        "esto no es JSON",
        "[\"Ping\",null]",
        R"({"type":"Dance"})",
        R"({"type":"ping"})",
        R"({"data":{}})",
        R"({"type":"Fire","data":{"x":-1,"y":0}})",
        R"({"type":"Fire","data":{"x":1.0,"y":0}})",
        R"({"type":"Fire","data":{"x":18446744073709551616,"y":0}})",
        R"({"type":"Fire"})",
        R"({"type":"Hello","data":{"nickname":7,"client_version":"1.0.0"}})",
        R"({"type":"PlaceFleet","data":{"placements":[{"size":4,"x":0,"y":0,"orientation":"Diagonal"}]}})",
        R"({"type":"Ping","data":{}})",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        player->send_text(text);
        // Each text fails a different check: not JSON, not an object, an unknown or lower-case
        // type, no type, a negative, fractional or too large value for a 64-bit unsigned
        // coordinate, missing data, a wrong field type, an unknown orientation, and object data
        // given to Ping.
        player->expect_error(ErrorCode::InvalidMessage);
    }
    // Key order does not matter, unknown keys are ignored and null data is taken for Ping, so the
    // seat still answers after all the refusals.
    player->send_text(R"({"data":null,"type":"Ping","extra":[1,2]})");
    EXPECT_EQ(player->next(), (ServerMessage{protocol::Pong{}}));
}

TEST_F(RefereeTest, FleetsAreCheckedWholeWithShipsApart) {
    ASSERT_NO_FATAL_FAILURE(start_placement());
    auto touching = FLEET;
    touching[9] = {1, 4, 1, H::Horizontal}; // diagonal to the ship of 4 ending at (3, 0)
    auto overlapping = FLEET;
    overlapping[9] = {1, 1, 0, H::Horizontal};
    auto outside = FLEET;
    // A horizontal ship of 4 starting at x 7 reaches x 10, one past the last column.
    outside[0] = {4, 7, 8, H::Horizontal};
    auto missing_one = FLEET;
    missing_one.pop_back();
    auto one_too_many = FLEET;
    one_too_many.push_back({1, 9, 9, H::Horizontal});
    auto wrong_sizes = FLEET;
    wrong_sizes[0].size = 5;
    const std::vector<std::pair<const char*, std::vector<game::ShipPlacement>>> fleets{
        {"touching", touching},
        {"overlapping", overlapping},
        {"outside", outside},
        {"missing one", missing_one},
        {"one too many", one_too_many},
        {"wrong sizes", wrong_sizes},
        {"empty", {}},
    };
    for (const auto& [name, fleet] : fleets) {
        SCOPED_TRACE(name);
        first_->send(protocol::PlaceFleet{fleet});
        first_->expect_error(ErrorCode::InvalidFleetPlacement);
    }

    // A refusal costs nothing: a good fleet in another order is still taken, once.
    auto reordered = FLEET;
    // Reversing the order keeps every ship, so the fleet is still legal.
    std::reverse(reordered.begin(), reordered.end());
    first_->send(protocol::PlaceFleet{reordered});
    first_->send(protocol::PlaceFleet{FLEET});
    // The reordered fleet was taken without an answer, so the next message is the refusal of a
    // second placement.
    first_->expect_error(ErrorCode::InvalidState);
    // The second player may place the same layout as the first, since each has a board of its own.
    second_->send(protocol::PlaceFleet{FLEET});
    EXPECT_EQ(first_->next(), (ServerMessage{protocol::StartGame{true}}));
    EXPECT_EQ(second_->next(), (ServerMessage{protocol::StartGame{false}}));
}

TEST_F(RefereeTest, ShotRefusals) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    second_->send(protocol::Fire{0, 0});
    second_->expect_error(ErrorCode::NotYourTurn);
    for (const auto& [x, y] :
         {std::pair<std::uint64_t, std::uint64_t>{10, 0}, {0, 10}, {18446744073709551615ULL, 3}}) {
        first_->send(protocol::Fire{x, y});
        // Coordinates run from 0 to 9, so 10 on either axis is refused, as is the largest 64-bit
        // value.
        first_->expect_error(ErrorCode::InvalidCoordinates);
    }
    // (0, 0) is the top square of the second's vertical ship of 4, so it hits without sinking and
    // the turn stays with the shooter.
    fire(*first_, *second_, 0, 0, game::ShotResult::hit());
    first_->send(protocol::Fire{0, 0});
    // A repeated square is refused and the turn stays with the shooter.
    first_->expect_error(ErrorCode::AlreadyShot);
    fire(*first_, *second_, 9, 9, game::ShotResult::miss());
    EXPECT_EQ(first_->next(), (ServerMessage{protocol::Turn{false}}));
    EXPECT_EQ(second_->next(), (ServerMessage{protocol::Turn{true}}));
    first_->send(protocol::Fire{5, 5});
    first_->expect_error(ErrorCode::NotYourTurn);
    // A miss is a square fired at too; refusals changed nobody's turn.
    fire(*second_, *first_, 9, 9, game::ShotResult::miss());
    EXPECT_EQ(first_->next(), (ServerMessage{protocol::Turn{true}}));
    EXPECT_EQ(second_->next(), (ServerMessage{protocol::Turn{false}}));
    first_->send(protocol::Fire{9, 9});
    // first_ already fired at (9, 9) on the second's board, so that square counts as shot even
    // though it missed.
    first_->expect_error(ErrorCode::AlreadyShot);
    second_->expect_nothing_pending();
}

TEST_F(RefereeTest, LeavingGivesTheOpponentTheWinInEveryPhase) {
    // The three phases run on one server in turn; match replaces first_ and second_, which closes
    // the previous pair's connections.
    const std::vector<std::pair<const char*, std::function<void()>>> phases{
        {"ready", [this] { match(); }},
        {"placement", [this] { start_placement(); }},
        {"play", [this] { start_game(); }},
    };
    for (const auto& [name, reach] : phases) {
        SCOPED_TRACE(name);
        reach();
        second_->send(protocol::LeaveMatch{});
        EXPECT_EQ(
            first_->next(),
            (ServerMessage{protocol::GameOver{true, protocol::GameOverReason::OpponentLeft}}));
        // The leaver gets no GameOver of its own.
        second_->expect_nothing_pending();
        // Both are idle again.
        second_->send(protocol::ReadyUp{});
        second_->expect_error(ErrorCode::NotInMatch);
        first_->send(protocol::QueueForMatch{});
        EXPECT_EQ(first_->next(), (ServerMessage{protocol::QueueStatus{1, std::nullopt}}));
        first_->send(protocol::CancelQueue{});
        EXPECT_EQ(first_->next(), (ServerMessage{protocol::QueueCancelled{}}));
    }
}

TEST_F(RefereeTest, DroppedConnectionEndsTheMatchOrLeavesTheQueue) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    first_->leave();
    // The remaining seat first hears of the disconnect, then wins with the reason
    // OpponentDisconnected.
    EXPECT_EQ(second_->next(), (ServerMessage{protocol::OpponentDisconnected{0}}));
    EXPECT_EQ(
        second_->next(),
        (ServerMessage{protocol::GameOver{true, protocol::GameOverReason::OpponentDisconnected}}));

    second_->send(protocol::QueueForMatch{});
    EXPECT_EQ(second_->next(), (ServerMessage{protocol::QueueStatus{1, std::nullopt}}));
    second_->leave();
    auto carla = sign_in("Carla");
    carla->send(protocol::QueueForMatch{});
    EXPECT_EQ(carla->next(), (ServerMessage{protocol::QueueStatus{1, std::nullopt}}))
        << "the dropped seat left the queue";
    carla->expect_nothing_pending();
}

TEST(RefereeLogTest, OneEscapedLinePerMessageInAndOut) {
    std::mutex mutex;
    std::vector<std::string> lines;
    RefereeOptions options;
    // The log callback runs on the server's thread, so the mutex guards the lines both there and
    // when they are read.
    options.log = [&](std::string_view line) {
        const std::lock_guard lock(mutex);
        lines.emplace_back(line);
    };
    auto server = RefereeServer::start(std::move(options));
    ASSERT_TRUE(server) << server.error();
    {
        Player player((*server)->port());
        player.send(protocol::Ping{});
        EXPECT_EQ(player.next(), (ServerMessage{protocol::Pong{}}));
        player.send_text("hola\nfalso\x1b[2J\xc3\xb1");
        player.expect_error(ErrorCode::InvalidMessage);
    }
    // The player's connection is closed by the end of the block and the server is released before
    // the check, which the final disconnect line of the expected list depends on.
    server->reset();

    const std::lock_guard lock(mutex);
    // Bytes of the incoming text outside printable ASCII, newline included, appear as a backslash,
    // an x and two hex digits, so one message stays one log line; seat numbers start at 0.
    const std::vector<std::string> expected{
        "asiento 0 conectado a /ws",
        R"(asiento 0 <- {"type":"Ping"})",
        R"(asiento 0 -> {"type":"Pong"})",
        R"(asiento 0 <- hola\x0afalso\x1b[2J\xc3\xb1)",
        R"(asiento 0 -> {"type":"Error","data":{"code":"InvalidMessage","message":"Mensaje no valido: no es JSON"}})",
        "asiento 0 desconectado",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace test_server
