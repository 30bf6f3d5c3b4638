// The program ended while its connection to the game server is open, by the window's close
// request in the queue and by "Salir" after leaving the queue, ends like any other run; and a
// server that refuses the connection sends the player back to the online menu with a red line.
#include "support/game_screens.hpp"
#include "support/online_test.hpp"
#include "support/program_window.hpp"
#include "support/screenshot.hpp"
#include "support/unique_fd.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tl/expected.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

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
