// Measures the program from outside, under an Xvfb of its own, as a player meets it: the time
// from start to the window shown and to the first drawn menu, the peak resident memory and the
// threads on the menu, the processor time while idle on each screen (menu, placement, the match
// waiting for the player, result), the bot's delay after each miss that passes it the turn, and
// the time from the close request to the end of the process after the whole game.
//
// Then the same program is started again against a game server of this process (the test
// referee, over ws on 127.0.0.1) and driven by clicks and keys to an online match against an
// opponent played here: it queues first, so it starts, and then never fires, so the program
// waits for the opponent's shot. There: the processor time over the idle period, the peak
// resident memory and the threads (the network thread among them), and the time to close with
// the connection open.
//
// Several programs (say, before and after a change) are measured one after the other in the same
// run, each on a fresh server; the figures come out side by side.
//
// program_measure [--idle-seconds N] PROGRAM [PROGRAM...]
//
// SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION are passed on to the programs when set.
#include "online_opponent.hpp"
#include "support/child_process.hpp"
#include "support/game_screens.hpp"
#include "support/x_connection.hpp"
#include "support/x_input.hpp"
#include "support/xvfb_server.hpp"

#include <X11/Xlib.h>
#include <test_server/referee_server.hpp>
#include <tl/expected.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace e2e::screens;
using Clock = std::chrono::steady_clock;
using bench::OnlineOpponent;

constexpr auto screen_bound = 10s;
// The bot keeps the turn while it hits, 0.8 s a shot: twenty hits in a row at the most.
constexpr auto turn_bound = 40s;
constexpr auto settle_time = 2s;

struct Idle {
    std::string screen;
    double cpu_percent = 0;
    // 0.000 % may still be 10 us or 200: the time itself tells them apart.
    long long cpu_microseconds = 0;
};

/// The online match waiting for the opponent's shot.
struct OnlineFigures {
    long peak_rss_kb = 0;
    long threads = 0;
    double close_ms = 0;
};

struct Figures {
    double window_ms = 0;
    double menu_ms = 0;
    long peak_rss_kb = 0;
    long threads = 0;
    std::vector<Idle> idle;
    std::vector<double> bot_delays_ms;
    double close_ms = 0;
    OnlineFigures online;
};

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

/// Processor time of every thread of `pid`, in nanoseconds.
long long cpu_nanoseconds(pid_t pid) {
    long long total = 0;
    const auto tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long on_cpu = 0;
        if (schedstat >> on_cpu) {
            total += on_cpu;
        }
    }
    return total;
}

/// A "Name:  value kB" line of /proc/PID/status.
long status_value(pid_t pid, std::string_view name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

/// Vertical runs of exactly `colour` in a one-pixel-wide strip, `length` long or more.
int runs(const e2e::Screenshot& strip, e2e::Rgb colour, int length) {
    int found = 0;
    int run = 0;
    for (int y = 0; y <= strip.height; ++y) {
        if (y < strip.height && strip.at(0, y) == colour) {
            ++run;
            continue;
        }
        found += run >= length ? 1 : 0;
        run = 0;
    }
    return found;
}

class Session {
public:
    Session(e2e::XvfbServer server, e2e::XConnection viewer)
        : server_(std::move(server)), viewer_(std::move(viewer)) {}

    tl::expected<Figures, std::string> measure(const std::string& program,
                                               std::chrono::seconds idle_time) {
        idle_time_ = idle_time;
        auto started = start(program, {});
        if (!started) {
            return tl::unexpected(started.error());
        }
        figures_.window_ms = started->window_ms;
        figures_.menu_ms = started->menu_ms;
        auto steps = {&Session::on_menu, &Session::on_placement, &Session::through_the_match,
                      &Session::on_result};
        for (const auto step : steps) {
            if (auto done = (this->*step)(); !done) {
                return tl::unexpected(done.error());
            }
        }
        auto closed = close();
        if (!closed) {
            return tl::unexpected(closed.error());
        }
        figures_.close_ms = *closed;
        if (auto online = through_an_online_match(program); !online) {
            return tl::unexpected("online: " + online.error());
        }
        return figures_;
    }

private:
    using Step = tl::expected<void, std::string>;

    struct StartTimes {
        double window_ms = 0;
        double menu_ms = 0;
    };

    /// Starts `program` with `extra` on top of its environment and waits for its menu.
    tl::expected<StartTimes, std::string> start(const std::string& program,
                                                const e2e::Environment& extra) {
        e2e::ChildProcess::Options options;
        options.environment = e2e::make_base_environment();
        options.environment["DISPLAY"] = server_.display();
        for (const auto& [name, value] : extra) {
            options.environment[name] = value;
        }
        for (const char* name : {"SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"}) {
            if (const char* value = std::getenv(name)) {
                options.environment[name] = value;
            }
        }
        const auto started = Clock::now();
        auto child = e2e::ChildProcess::start(program, std::move(options));
        if (!child) {
            return tl::unexpected(child.error());
        }
        program_.emplace(std::move(*child));
        while (true) {
            if (auto found = viewer_.find_window("Vantorel")) {
                window_ = *found;
                break;
            }
            if (Clock::now() - started > 30s) {
                return tl::unexpected(std::string("no window"));
            }
            std::this_thread::sleep_for(1ms);
        }
        StartTimes times;
        times.window_ms = milliseconds(Clock::now() - started);
        // Down the menu's column of three buttons of 300 pixels, left of their labels.
        while (true) {
            auto size = viewer_.read_window_size(window_);
            if (!size) {
                return tl::unexpected(size.error());
            }
            auto strip = viewer_.capture_area(window_, {size->width / 2 - 140, 0, 1, size->height});
            if (strip && runs(*strip, button_blue, 60) == 2 &&
                runs(*strip, secondary_grey, 60) == 1) {
                break;
            }
            if (Clock::now() - started > 30s) {
                return tl::unexpected(std::string("no menu"));
            }
            std::this_thread::sleep_for(1ms);
        }
        times.menu_ms = milliseconds(Clock::now() - started);
        return times;
    }

    /// Asks the window to close; the time until the process has ended.
    tl::expected<double, std::string> close() {
        const auto requested = Clock::now();
        if (auto sent = viewer_.send_close_request(window_); !sent) {
            return tl::unexpected(sent.error());
        }
        if (auto ended = program_->wait_for_exit(10s); !ended) {
            return tl::unexpected("closing: " + ended.error());
        }
        return milliseconds(Clock::now() - requested);
    }

    /// Pictures of the window every 50 ms until one `shows`, at most `bound`.
    tl::expected<e2e::Screenshot, std::string>
    wait_for(const std::function<bool(const e2e::Screenshot&)>& shows, Clock::duration bound,
             std::string_view what) {
        const auto deadline = Clock::now() + bound;
        while (true) {
            auto shot = viewer_.capture_window(window_);
            if (!shot) {
                return tl::unexpected(shot.error());
            }
            if (shows(*shot)) {
                return std::move(*shot);
            }
            if (Clock::now() > deadline) {
                return tl::unexpected("never showed " + std::string(what));
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    // Clicks the placement screen's first button, "Aleatorio", waits for the twenty ship
    // squares of a fleet, then clicks the second, which sends it on.
    Step place_random_fleet(const std::vector<e2e::PixelRect>& buttons) {
        if (auto clicked = click(buttons[0]); !clicked) {
            return clicked;
        }
        if (auto placed =
                wait_for([](const auto& shot) { return patches(shot, ship, 35, 35).size() == 20; },
                         screen_bound, "a random fleet");
            !placed) {
            return tl::unexpected(placed.error());
        }
        return click(buttons[1]);
    }

    Step click(const e2e::PixelRect& target) {
        return e2e::click_in_window(server_.display(), window_, target.x + target.width / 2,
                                    target.y + target.height / 2);
    }

    /// The program's processor time over the idle period, once what the last input started has
    /// settled; the pointer rests where it is.
    void measure_idle(std::string screen) {
        std::this_thread::sleep_for(settle_time);
        const long long before = cpu_nanoseconds(program_->pid());
        const auto started = Clock::now();
        std::this_thread::sleep_for(idle_time_);
        const long long used = cpu_nanoseconds(program_->pid()) - before;
        const double wall =
            std::chrono::duration<double, std::nano>(Clock::now() - started).count();
        figures_.idle.push_back(
            {std::move(screen), 100.0 * static_cast<double>(used) / wall, used / 1000});
    }

    Step on_menu() {
        std::this_thread::sleep_for(settle_time);
        figures_.peak_rss_kb = status_value(program_->pid(), "VmHWM");
        figures_.threads = status_value(program_->pid(), "Threads");
        measure_idle("menu");
        return {};
    }

    Step on_placement() {
        auto menu = wait_for(shows_menu, screen_bound, "the menu");
        if (!menu) {
            return tl::unexpected(menu.error());
        }
        if (auto clicked = click(patches(*menu, button_blue, 300, 60)[0]); !clicked) {
            return clicked;
        }
        auto placement = wait_for(shows_placement, screen_bound, "the placement screen");
        if (!placement) {
            return tl::unexpected(placement.error());
        }
        placement_buttons_ = patches(*placement, button_blue, 200, 50);
        measure_idle("placement");
        return {};
    }

    Step through_the_match() {
        // "Aleatorio", then "Listo".
        if (auto placed = place_random_fleet(placement_buttons_); !placed) {
            return placed;
        }
        auto match = wait_for(shows_match, screen_bound, "the match");
        if (!match) {
            return tl::unexpected(match.error());
        }
        measure_idle("match");

        std::vector<e2e::PixelRect> enemy;
        std::optional<e2e::PixelRect> own;
        for (const auto colour : {water, ship}) {
            for (const auto& cell : patches(*match, colour, 28, 28)) {
                if (cell.x > match->width / 2) {
                    enemy.push_back(cell);
                    continue;
                }
                const int right =
                    own ? std::max(own->x + own->width, cell.x + cell.width) : cell.x + cell.width;
                const int bottom = own ? std::max(own->y + own->height, cell.y + cell.height)
                                       : cell.y + cell.height;
                const int left = own ? std::min(own->x, cell.x) : cell.x;
                const int top = own ? std::min(own->y, cell.y) : cell.y;
                own = e2e::PixelRect{left, top, right - left, bottom - top};
            }
        }
        std::sort(enemy.begin(), enemy.end(),
                  [](const auto& a, const auto& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        if (enemy.size() != 100 || !own) {
            return tl::unexpected(std::string("the boards were not found"));
        }
        const auto players_turn_or_over = [](const e2e::Screenshot& shot) {
            return shows_result(shot) || e2e::count_pixels(shot, green) > 0;
        };
        for (const auto& cell : enemy) {
            auto ready = wait_for(players_turn_or_over, turn_bound, "the player's turn");
            if (!ready) {
                return tl::unexpected(ready.error());
            }
            if (shows_result(*ready)) {
                return {};
            }
            if (auto fired = fire(cell, *own); !fired) {
                return tl::unexpected(fired.error());
            }
        }
        return {};
    }

    /// Clicks `cell`; after a miss, times the bot's shot from the miss shown on the enemy board
    /// to the shot shown on `own` board, both seen the same way.
    Step fire(const e2e::PixelRect& cell, const e2e::PixelRect& own) {
        auto before = viewer_.capture_area(window_, own);
        if (!before) {
            return tl::unexpected(before.error());
        }
        // The click runs beside the watch: the button goes down some way into xdotool's run,
        // and the miss is timed from when it shows.
        Step clicked;
        std::thread clicker([&] { clicked = click(cell); });
        const auto joined = [&clicker, &clicked]() -> Step {
            if (clicker.joinable()) {
                clicker.join();
            }
            return clicked;
        };
        // A corner of the square: the marker sits in the middle.
        const e2e::PixelRect corner{cell.x + 2, cell.y + 2, 1, 1};
        const auto deadline = Clock::now() + turn_bound;
        std::optional<Clock::time_point> missed;
        while (Clock::now() < deadline) {
            if (!missed) {
                auto square = viewer_.capture_area(window_, corner);
                if (!square) {
                    joined();
                    return tl::unexpected(square.error());
                }
                const e2e::Rgb seen = square->at(0, 0);
                if (seen == miss) {
                    missed = Clock::now();
                } else if (seen != water) {
                    return joined(); // a hit: the player fires again
                }
            } else {
                auto board = viewer_.capture_area(window_, own);
                if (!board) {
                    // The bot's winning shot may take the match away between two looks.
                    return joined();
                }
                if (board->pixels != before->pixels) {
                    figures_.bot_delays_ms.push_back(milliseconds(Clock::now() - *missed));
                    return joined();
                }
            }
            std::this_thread::sleep_for(1ms);
        }
        joined();
        return tl::unexpected(std::string("the shot or the bot's answer never showed"));
    }

    Step on_result() {
        if (auto result = wait_for(shows_result, screen_bound, "the result screen"); !result) {
            return tl::unexpected(result.error());
        }
        measure_idle("result");
        return {};
    }

    /// A fresh start of `program` against a referee of this process, from the menu to the online
    /// match waiting for the opponent, measured there and closed.
    Step through_an_online_match(const std::string& program) {
        auto referee = test_server::RefereeServer::start();
        if (!referee) {
            return tl::unexpected("no game server: " + referee.error());
        }
        auto opponent = OnlineOpponent::queue_at((*referee)->port());
        if (!opponent) {
            return tl::unexpected(opponent.error());
        }
        if (auto started = start(program, {{"SERVER_URL", (*referee)->url()}}); !started) {
            return tl::unexpected(started.error());
        }
        for (const auto step : {&Session::to_the_waiting_room, &Session::through_the_placement}) {
            if (auto done = (this->*step)(*opponent); !done) {
                return done;
            }
        }
        measure_idle("online match");
        figures_.online.peak_rss_kb = status_value(program_->pid(), "VmHWM");
        figures_.online.threads = status_value(program_->pid(), "Threads");
        auto closed = close();
        if (!closed) {
            return tl::unexpected(closed.error());
        }
        figures_.online.close_ms = *closed;
        return {};
    }

    /// "Jugar Online", a nickname typed, "Buscar Partida"; the opponent declares itself ready.
    Step to_the_waiting_room(OnlineOpponent& opponent) {
        auto menu = wait_for(shows_menu, screen_bound, "the menu");
        if (!menu) {
            return tl::unexpected(menu.error());
        }
        if (auto clicked = click(patches(*menu, button_blue, 300, 60)[1]); !clicked) {
            return clicked;
        }
        auto online_menu = wait_for(shows_online_menu, screen_bound, "the online menu");
        if (!online_menu) {
            return tl::unexpected(online_menu.error());
        }
        for (const char* key : {"shift+m", "a", "r", "i", "n", "a"}) {
            if (auto typed = e2e::press_keys(server_.display(), window_, key); !typed) {
                return typed;
            }
        }
        if (auto clicked = click(patches(*online_menu, button_blue, 300, 60)[0]); !clicked) {
            return clicked;
        }
        return opponent.ready_when_matched();
    }

    /// "Estoy Listo!", then "Aleatorio" and "Enviar Flota" against the opponent's random fleet,
    /// on to the match with the opponent to fire.
    Step through_the_placement(OnlineOpponent& opponent) {
        auto waiting = wait_for(shows_waiting_room, screen_bound, "the waiting room");
        if (!waiting) {
            return tl::unexpected(waiting.error());
        }
        if (auto clicked = click(patches(*waiting, button_blue, 300, 60)[0]); !clicked) {
            return clicked;
        }
        if (auto placed = opponent.place_fleet_when_asked(); !placed) {
            return placed;
        }
        auto placement = wait_for(shows_placement, screen_bound, "the online placement screen");
        if (!placement) {
            return tl::unexpected(placement.error());
        }
        // "Aleatorio", then "Enviar Flota".
        if (auto placed = place_random_fleet(patches(*placement, button_blue, 200, 50)); !placed) {
            return placed;
        }
        if (auto starts = opponent.starts_the_match(); !starts || !*starts) {
            return tl::unexpected(starts ? "the match is the program's to start" : starts.error());
        }
        const auto opponents_turn = [](const e2e::Screenshot& shot) {
            return shows_match(shot) && e2e::count_pixels(shot, green) == 0;
        };
        if (auto match = wait_for(opponents_turn, screen_bound, "the opponent's turn"); !match) {
            return tl::unexpected(match.error());
        }
        return {};
    }

    e2e::XvfbServer server_;
    e2e::XConnection viewer_;
    std::optional<e2e::ChildProcess> program_;
    e2e::WindowId window_ = 0;
    std::vector<e2e::PixelRect> placement_buttons_;
    std::chrono::seconds idle_time_{30};
    Figures figures_;
};

std::string spread(std::vector<double> values) {
    if (values.empty()) {
        return "none";
    }
    std::sort(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.0f / %.0f / %.0f ms (n=%zu)", values.front(),
                  values[values.size() / 2], values.back(), values.size());
    return text;
}

} // namespace

int main(int argc, char** argv) {
    // Clicks run on a thread of their own, with a connection of their own, beside the watch.
    XInitThreads();
    std::chrono::seconds idle_time{30};
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--idle-seconds" && i + 1 < argc) {
            idle_time = std::chrono::seconds(std::atoi(argv[++i]));
        } else {
            programs.emplace_back(argument);
        }
    }
    if (programs.empty()) {
        std::fprintf(stderr, "usage: %s [--idle-seconds N] PROGRAM [PROGRAM...]\n", argv[0]);
        return 2;
    }
    std::vector<Figures> all;
    for (const auto& program : programs) {
        std::fprintf(stderr, "measuring %s\n", program.c_str());
        auto server = e2e::XvfbServer::start(20s);
        if (!server) {
            std::fprintf(stderr, "%s\n", server.error().c_str());
            return 1;
        }
        auto viewer = e2e::XConnection::open(server->display());
        if (!viewer) {
            std::fprintf(stderr, "%s\n", viewer.error().c_str());
            return 1;
        }
        Session session(std::move(*server), std::move(*viewer));
        auto figures = session.measure(program, idle_time);
        if (!figures) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), figures.error().c_str());
            return 1;
        }
        all.push_back(std::move(*figures));
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Figures& f = all[i];
        std::printf("%s\n", programs[i].c_str());
        std::printf("  start to window shown      %8.0f ms\n", f.window_ms);
        std::printf("  start to menu drawn        %8.0f ms\n", f.menu_ms);
        std::printf("  peak RSS on the menu       %8.1f MB\n",
                    static_cast<double>(f.peak_rss_kb) / 1024);
        std::printf("  threads on the menu        %8ld\n", f.threads);
        for (const Idle& idle : f.idle) {
            std::printf("  idle CPU, %-16s %8.3f %% of a core (%lld us) over %lld s\n",
                        idle.screen.c_str(), idle.cpu_percent, idle.cpu_microseconds,
                        static_cast<long long>(idle_time.count()));
        }
        std::printf("  bot delay after a miss     %s (min / median / max)\n",
                    spread(f.bot_delays_ms).c_str());
        std::printf("  close request to exit      %8.0f ms\n", f.close_ms);
        std::printf("  online match, waiting for the opponent's shot:\n");
        std::printf("    peak RSS                 %8.1f MB\n",
                    static_cast<double>(f.online.peak_rss_kb) / 1024);
        std::printf("    threads                  %8ld\n", f.online.threads);
        std::printf("    close request to exit    %8.0f ms\n", f.online.close_ms);
    }
    return 0;
}
