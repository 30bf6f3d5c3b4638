// The program ended while its connection to the game server is open, by the window's close
// request in the queue and by "Salir" after leaving the queue, ends like any other run, and so
// does one ended while the lookup of the server's name never answers; and a server that refuses
// the connection sends the player back to the online menu with a red line.
#include "support/game_screens.hpp"
#include "support/online_test.hpp"
#include "support/program_window.hpp"
#include "support/screenshot.hpp"
#include "support/tools.hpp"
#include "support/unique_fd.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tl/expected.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;
using namespace e2e::screens;
using e2e::ProgramWindow;
using e2e::Screenshot;

/// From the request to end to the end of the process: shutting down with a connection open
/// must not wait on the network any longer than a player would.
constexpr auto exit_bound = 10s;

class OnlineExit : public e2e::OnlineTest {
protected:
    // Starts the program, searches, and waits until the server has it in its queue: its
    // connection is open and idle. The queue's picture, or nothing with the reason as a failure.
    std::optional<Screenshot> reach_the_queue() {
        if (auto launched = launch({{"SERVER_URL", game_server_->url()}, {"NO_COLOR", "1"}});
            !launched) {
            ADD_FAILURE() << launched.error();
            return std::nullopt;
        }
        const auto menu = open_online_menu(*program_);
        if (!menu) {
            return std::nullopt;
        }
        if (const auto clicked = program_->click(patches(*menu, button_blue, 300, 60)[0]);
            !clicked) {
            ADD_FAILURE() << clicked.error();
            return std::nullopt;
        }
        auto queue = program_->wait_for(shows_queue, screen_bound);
        if (!queue) {
            ADD_FAILURE() << "the queue never showed";
            return std::nullopt;
        }
        if (!wait_for_log(*program_, "Mensaje del servidor: QueueStatus { position: 1")) {
            return std::nullopt;
        }
        return queue;
    }

    // The program ends within the bound with status 0, having written to standard error no
    // more than a run that never went online.
    void expect_clean_exit() {
        const auto status = program_->process().wait_for_exit(exit_bound);
        ASSERT_TRUE(status) << status.error();
        EXPECT_EQ(*status, (e2e::ExitStatus{0, std::nullopt}));
        EXPECT_EQ(program_->process().errors(), "");
    }
};

TEST_F(OnlineExit, ClosingTheWindowInTheQueueEndsTheProgramWithStatusZero) {
    ASSERT_TRUE(reach_the_queue());
    const auto closed = viewer_->send_close_request(program_->window());
    ASSERT_TRUE(closed) << closed.error();
    expect_clean_exit();
}

TEST_F(OnlineExit, SalirWithTheConnectionStillOpenEndsTheProgramWithStatusZero) {
    const auto queue = reach_the_queue();
    ASSERT_TRUE(queue);
    ASSERT_NO_FATAL_FAILURE(click(patches(*queue, red, 200, 50)[0])); // "Cancelar"
    // The server's answer comes over the connection that "Cancelar" leaves open.
    ASSERT_TRUE(wait_for_log(*program_, "Busqueda cancelada"));
    const auto online_menu = wait_for(shows_online_menu, screen_bound);
    ASSERT_TRUE(online_menu) << "the online menu did not come back";
    EXPECT_EQ(e2e::count_pixels(*online_menu, red), 0U) << "a connection-lost line";
    ASSERT_NO_FATAL_FAILURE(click(patches(*online_menu, secondary_grey, 300, 60)[0])); // "Volver"
    const auto menu = wait_for(shows_menu, screen_bound);
    ASSERT_TRUE(menu) << "the main menu did not come back";
    ASSERT_NO_FATAL_FAILURE(click(patches(*menu, secondary_grey, 300, 60)[0])); // "Salir"
    expect_clean_exit();
}

/// The file that the preloaded lookup makes once the program's lookup is held, in a directory
/// of the test's own that goes, with what it holds, when this does.
class LookupMark {
public:
    [[nodiscard]] static tl::expected<LookupMark, std::string> make() {
        std::error_code error;
        const auto temporary = std::filesystem::temp_directory_path(error);
        if (error) {
            return tl::unexpected("no temporary directory: " + error.message());
        }
        std::string directory = (temporary / "vantorel-lookup-XXXXXX").string();
        if (::mkdtemp(directory.data()) == nullptr) {
            return tl::unexpected(std::string("mkdtemp: ") + std::strerror(errno));
        }
        return LookupMark(std::move(directory));
    }

    LookupMark(LookupMark&& other) noexcept : directory_(std::exchange(other.directory_, {})) {}
    LookupMark& operator=(LookupMark&&) = delete;
    LookupMark(const LookupMark&) = delete;
    LookupMark& operator=(const LookupMark&) = delete;
    ~LookupMark() {
        if (!directory_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(directory_, ignored);
        }
    }

    /// For STALLED_LOOKUP_MARK: nothing is there until a lookup is held.
    [[nodiscard]] std::string path() const { return (directory_ / "held").string(); }

    /// Whether the mark is made within `bound`.
    [[nodiscard]] bool wait_until_made(std::chrono::milliseconds bound) const {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!std::filesystem::exists(path())) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

private:
    explicit LookupMark(std::filesystem::path directory) : directory_(std::move(directory)) {}

    std::filesystem::path directory_;
};

/// How the player ends the program: the window's close request in the queue, or "Cancelar",
/// "Volver" and "Salir".
enum class Ending { CloseRequest, Salir };

void PrintTo(Ending ending, std::ostream* out) {
    *out << (ending == Ending::CloseRequest ? "the close request" : "Cancelar, Volver, Salir");
}

class OnlineExitWithLookupHeld : public OnlineExit, public testing::WithParamInterface<Ending> {};

// getaddrinfo cannot be interrupted: an exit that waited for a thread looking the name up would
// last as long as the lookup, which here is for ever.
TEST_P(OnlineExitWithLookupHeld, EndsTheProgramWithStatusZero) {
    const auto mark = LookupMark::make();
    ASSERT_TRUE(mark) << mark.error();
    const auto launched = launch({{"SERVER_URL", "ws://juego.stall.invalid/ws"},
                                  {"LD_PRELOAD", e2e::stalled_lookup_library},
                                  {"STALLED_LOOKUP_MARK", mark->path()},
                                  // Otherwise ASan will not start behind a preloaded library.
                                  {"ASAN_OPTIONS", "verify_asan_link_order=0"},
                                  {"NO_COLOR", "1"}});
    ASSERT_TRUE(launched) << launched.error();
    const auto menu = open_online_menu(*program_);
    ASSERT_TRUE(menu);
    ASSERT_NO_FATAL_FAILURE(click(patches(*menu, button_blue, 300, 60)[0])); // "Buscar Partida"
    const auto queue = wait_for(shows_queue, screen_bound);
    ASSERT_TRUE(queue) << "the queue never showed";
    ASSERT_TRUE(mark->wait_until_made(screen_bound)) << "no lookup of the server's name held";

    std::chrono::steady_clock::time_point requested;
    switch (GetParam()) {
    case Ending::CloseRequest: {
        requested = std::chrono::steady_clock::now();
        const auto closed = viewer_->send_close_request(program_->window());
        ASSERT_TRUE(closed) << closed.error();
        break;
    }
    case Ending::Salir: {
        ASSERT_NO_FATAL_FAILURE(click(patches(*queue, red, 200, 50)[0])); // "Cancelar"
        const auto online_menu = wait_for(shows_online_menu, screen_bound);
        ASSERT_TRUE(online_menu) << "the online menu did not come back";
        ASSERT_NO_FATAL_FAILURE(
            click(patches(*online_menu, secondary_grey, 300, 60)[0])); // "Volver"
        const auto main_menu = wait_for(shows_menu, screen_bound);
        ASSERT_TRUE(main_menu) << "the main menu did not come back";
        requested = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(click(patches(*main_menu, secondary_grey, 300, 60)[0])); // "Salir"
        break;
    }
    }
    ASSERT_NO_FATAL_FAILURE(expect_clean_exit());
    const auto exit_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - requested)
                             .count();
    RecordProperty("exit_ms", std::to_string(exit_ms));
    std::cout << "ended " << exit_ms << " ms after the request\n";
}

INSTANTIATE_TEST_SUITE_P(Online, OnlineExitWithLookupHeld,
                         testing::Values(Ending::CloseRequest, Ending::Salir), [](const auto& row) {
                             return row.param == Ending::CloseRequest ? "CloseRequest" : "Salir";
                         });

/// A port on 127.0.0.1 that refuses every connection: bound, so that nothing else takes it
/// while the test runs, but never listening.
class RefusingPort {
public:
    [[nodiscard]] static tl::expected<RefusingPort, std::string> open() {
        e2e::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (fd.get() < 0 || ::bind(fd.get(), generic, length) != 0 ||
            ::getsockname(fd.get(), generic, &length) != 0) {
            return tl::unexpected(std::string("no port to refuse on: ") + std::strerror(errno));
        }
        return RefusingPort(std::move(fd), ntohs(address.sin_port));
    }

    [[nodiscard]] int port() const { return port_; }

private:
    RefusingPort(e2e::UniqueFd fd, int port) : fd_(std::move(fd)), port_(port) {}

    e2e::UniqueFd fd_;
    int port_ = 0;
};

using OnlineRefused = e2e::OnlineTest;

TEST_F(OnlineRefused, ARefusedConnectionShowsTheOnlineMenuWithTheConnectionLostLine) {
    const auto refusing = RefusingPort::open();
    ASSERT_TRUE(refusing) << refusing.error();
    const std::string url = "ws://127.0.0.1:" + std::to_string(refusing->port()) + "/ws";
    const auto launched = launch({{"SERVER_URL", url}, {"NO_COLOR", "1"}});
    ASSERT_TRUE(launched) << launched.error();
    const auto menu = open_online_menu(*program_);
    ASSERT_TRUE(menu);
    EXPECT_EQ(e2e::count_pixels(*menu, red), 0U) << "a connection-lost line before any search";
    const auto search = patches(*menu, button_blue, 300, 60)[0];
    ASSERT_NO_FATAL_FAILURE(click(search)); // "Buscar Partida"

    // "Sin conexion con el servidor" in red (0.8, 0.2, 0.2), centred between the nickname box
    // and "Buscar Partida".
    const auto lost = wait_for(
        [](const Screenshot& shot) {
            return shows_online_menu(shot) && e2e::count_pixels(shot, red) > 0;
        },
        screen_bound);
    ASSERT_TRUE(lost) << "no red line on the online menu";
    ASSERT_TRUE(wait_for_log(*program_, "Error conectando: "));
    ASSERT_TRUE(wait_for_log(*program_, "Conexion con el servidor perdida"));
    const auto line = e2e::find_regions(*lost, red);
    ASSERT_FALSE(line.empty());
    int left = lost->width;
    int right = 0;
    int top = lost->height;
    int bottom = 0;
    for (const auto& region : line) {
        left = std::min(left, region.bounds.x);
        right = std::max(right, region.bounds.x + region.bounds.width);
        top = std::min(top, region.bounds.y);
        bottom = std::max(bottom, region.bounds.y + region.bounds.height);
    }
    EXPECT_NEAR((left + right) / 2, lost->width / 2, 2);
    const auto box = find_nickname_box(*lost);
    ASSERT_TRUE(box);
    EXPECT_GT(top, box->y + box->height);
    EXPECT_LT(bottom, patches(*lost, button_blue, 300, 60)[0].y);
}

} // namespace
