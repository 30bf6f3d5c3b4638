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
// With --flood it measures instead how the program stands a server of this process that floods
// it once it has signed in. First small messages (its place in the queue, one higher each time),
// many to a write so that the program and not the server sets the pace, while the program's
// standard output is read at 2 MB/s as a slow terminal reads it: the peak resident memory over
// the flood, whether the queue screen keeps changing, then the time from a click on "Cancelar"
// to the online menu shown and, still flooded, from the close request to the end of the
// process. Then, started again, forty messages of 16 MiB each, its output read as fast as it
// comes: whether the connection ends on the first, the peak resident memory and the bytes of
// log. A program that does not answer within 10 s is reported so, and killed at the end of its
// last wait.
//
// Several programs (say, before and after a change) are measured one after the other in the same
// run, each on a fresh server; the figures come out side by side.
//
// program_measure [--idle-seconds N] PROGRAM [PROGRAM...]
// program_measure --flood [--flood-seconds N] PROGRAM [PROGRAM...]
//
// SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION are passed on to the programs when set.
#include "online_opponent.hpp"
#include "slow_terminal.hpp"
#include "support/child_process.hpp"
#include "support/game_screens.hpp"
#include "support/x_connection.hpp"
#include "support/x_input.hpp"
#include "support/xvfb_server.hpp"

#include <X11/Xlib.h>
#include <test_server/flood_server.hpp>
#include <test_server/referee_server.hpp>
#include <tl/expected.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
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

/// A slow terminal's pace: 2 MB of the program's standard output a second.
constexpr std::size_t slow_terminal_pace = 2'000'000;
/// How long a flooded program gets to answer "Cancelar" and the close request.
constexpr auto answer_bound = 10s;
constexpr std::uint64_t large_message_count = 40;
constexpr std::size_t large_message_bytes = 16 * 1024 * 1024;
/// A program is done with the large messages once its log has been quiet this long.
constexpr auto log_quiet_time = 3s;
/// A program that logs each large message whole writes 1.3 GB for the forty.
constexpr auto large_messages_bound = 180s;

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

/// Small messages as fast as the program takes them, its output read at a slow terminal's pace.
struct SmallFlood {
    long peak_rss_kb = 0;
    /// One-second looks at the queue screen, and those that found it changed since the last.
    int looks = 0;
    int screen_changed = 0;
    /// Looks in which the place in the queue that the program last logged had gone up.
    int position_rose = 0;
    std::uint64_t last_position = 0;
    std::uint64_t messages_sent = 0;
    std::uint64_t log_bytes = 0;
    /// Nothing: no answer within the bound.
    std::optional<double> cancel_ms;
    std::optional<double> close_ms;
    /// How the process ended, or that it was killed.
    std::string ending;
};

/// 16 MiB messages, the program's output read as fast as it comes.
struct LargeFlood {
    /// Messages the server began to write before it stopped.
    std::uint64_t begun = 0;
    /// Whether the server saw its connection end.
    bool closed = false;
    bool logged_disconnected = false;
    bool logged_connection_lost = false;
    /// Messages the program took in whole: its "Error del servidor" lines.
    std::uint64_t errors_logged = 0;
    long peak_rss_kb = 0;
    std::uint64_t log_bytes = 0;
};

struct FloodFigures {
    /// The machine's one-minute load average before and after.
    double load_before = 0;
    double load_after = 0;
    SmallFlood small;
    LargeFlood large;
};

/// What the program's log has said so far, kept from a slow terminal's reading thread.
struct LogWatch {
    std::atomic<std::uint64_t> last_position{0};
    std::atomic<std::uint64_t> server_errors{0};
    std::atomic<bool> disconnected{false};
    std::atomic<bool> connection_lost{false};

    void see(std::string_view line) {
        constexpr std::string_view position_line = "Mensaje del servidor: QueueStatus { position: ";
        if (const auto at = line.find(position_line); at != std::string_view::npos) {
            const auto digits = line.substr(at + position_line.size());
            std::uint64_t position = 0;
            if (std::from_chars(digits.data(), digits.data() + digits.size(), position).ec ==
                std::errc()) {
                last_position = position;
            }
        } else if (line.find("Error del servidor: ") != std::string_view::npos) {
            ++server_errors;
        } else if (line.find("Desconectado del servidor") != std::string_view::npos) {
            disconnected = true;
        } else if (line.find("Conexion con el servidor perdida") != std::string_view::npos) {
            connection_lost = true;
        }
    }
};

// What the flooding server says, in the protocol's JSON.
constexpr std::string_view hello_ack = R"({"type":"HelloAck","data":{"server_version":"1.0.0",)"
                                       R"("player_id":"6f1c2a4e-93b1-4d2f-8a5e-0c7d9b3e1f42"}})";

std::string queue_status(std::uint64_t position) {
    return R"({"type":"QueueStatus","data":{"position":)" + std::to_string(position) + "}}";
}

/// An Error whose text fills the message to exactly `bytes`: 16 MiB is the most that Beast's
/// default limit lets through whole.
std::string large_error(std::size_t bytes) {
    constexpr std::string_view head =
        R"({"type":"Error","data":{"code":"InternalError","message":")";
    constexpr std::string_view tail = R"("}})";
    std::string text(head);
    text.append(bytes - head.size() - tail.size(), 'a');
    text.append(tail);
    return text;
}

/// The first figure of /proc/loadavg.
double load_average() {
    std::ifstream loadavg("/proc/loadavg");
    double load = 0;
    loadavg >> load;
    return load;
}

std::string describe(const e2e::ExitStatus& status) {
    std::ostringstream text;
    text << status;
    return text.str();
}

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

    /// The program against a server of this process that floods it, small messages for
    /// `flood_time`, then large ones.
    tl::expected<FloodFigures, std::string> measure_flood(const std::string& program,
                                                          std::chrono::seconds flood_time) {
        FloodFigures figures;
        figures.load_before = load_average();
        auto small = flood_with_small_messages(program, flood_time);
        if (!small) {
            return tl::unexpected("small messages: " + small.error());
        }
        figures.small = *small;
        auto large = flood_with_large_messages(program);
        if (!large) {
            return tl::unexpected("large messages: " + large.error());
        }
        figures.large = *large;
        figures.load_after = load_average();
        return figures;
    }

private:
    using Step = tl::expected<void, std::string>;

    struct StartTimes {
        double window_ms = 0;
        double menu_ms = 0;
    };

    /// Starts `program` with `extra` on top of its environment and waits for its menu. Its
    /// standard output goes to `standard_output` when one is given.
    tl::expected<StartTimes, std::string>
    start(const std::string& program, const e2e::Environment& extra, int standard_output = -1) {
        e2e::ChildProcess::Options options;
        options.standard_output = standard_output;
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

    /// A program searching for a match on a server of this process that floods it, its standard
    /// output read by a terminal of this process. The terminal goes before the log it writes to.
    struct Flooded {
        std::unique_ptr<test_server::FloodServer> server;
        std::unique_ptr<LogWatch> log;
        std::unique_ptr<bench::SlowTerminal> terminal;
    };

    /// Starts `program` against a server that answers its sign-in and then floods it with the
    /// texts of `flood` (`flood(1)` the first), its output read at `pace` bytes a second (0: at
    /// once), and has it search: "Jugar Online", "Buscar Partida" with the nickname left empty.
    tl::expected<Flooded, std::string> start_searching(const std::string& program, std::size_t pace,
                                                       test_server::FloodSource flood) {
        Flooded flooded;
        auto server = test_server::FloodServer::start(
            [flood = std::move(flood)](std::uint64_t n) -> std::optional<std::string> {
                return n == 0 ? std::optional(std::string(hello_ack)) : flood(n);
            });
        if (!server) {
            return tl::unexpected("no game server: " + server.error());
        }
        flooded.server = std::move(*server);
        flooded.log = std::make_unique<LogWatch>();
        auto terminal = bench::SlowTerminal::open(
            pace, [log = flooded.log.get()](std::string_view line) { log->see(line); });
        if (!terminal) {
            return tl::unexpected(terminal.error());
        }
        flooded.terminal = std::move(*terminal);
        auto started = start(program, {{"SERVER_URL", flooded.server->url()}, {"NO_COLOR", "1"}},
                             flooded.terminal->program_side());
        flooded.terminal->close_program_side();
        if (!started) {
            return tl::unexpected(started.error());
        }
        auto menu = wait_for(shows_menu, screen_bound, "the menu");
        if (!menu) {
            return tl::unexpected(menu.error());
        }
        if (auto clicked = click(patches(*menu, button_blue, 300, 60)[1]); !clicked) {
            return tl::unexpected(clicked.error());
        }
        auto online_menu = wait_for(shows_online_menu, screen_bound, "the online menu");
        if (!online_menu) {
            return tl::unexpected(online_menu.error());
        }
        if (auto clicked = click(patches(*online_menu, button_blue, 300, 60)[0]); !clicked) {
            return tl::unexpected(clicked.error());
        }
        return flooded;
    }

    /// Pictures of the window until one `shows`: the time it took, or nothing once `bound` has
    /// passed. Looks often, as the figure is to be set against a fraction of a second.
    tl::expected<std::optional<double>, std::string>
    time_until(const std::function<bool(const e2e::Screenshot&)>& shows, Clock::duration bound) {
        const auto since = Clock::now();
        while (Clock::now() - since < bound) {
            auto shot = viewer_.capture_window(window_);
            if (!shot) {
                return tl::unexpected(shot.error());
            }
            if (shows(*shot)) {
                return milliseconds(Clock::now() - since);
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    /// The close request, then the time until the process has ended and how it ended; a
    /// program still running at the bound is killed.
    Step close_within_bound(SmallFlood& figures) {
        const auto requested = Clock::now();
        if (auto sent = viewer_.send_close_request(window_); !sent) {
            return tl::unexpected(sent.error());
        }
        auto ended = program_->wait_for_exit(answer_bound);
        if (!ended) {
            figures.ending = "killed";
            return {};
        }
        figures.close_ms = milliseconds(Clock::now() - requested);
        figures.ending = describe(*ended);
        return {};
    }

    tl::expected<SmallFlood, std::string>
    flood_with_small_messages(const std::string& program, std::chrono::seconds flood_time) {
        auto sent = std::make_shared<std::atomic<std::uint64_t>>(0);
        const auto flood = [sent](std::uint64_t n) -> std::optional<std::string> {
            ++*sent;
            return queue_status(n);
        };
        auto flooded = start_searching(program, slow_terminal_pace, flood);
        if (!flooded) {
            return tl::unexpected(flooded.error());
        }
        auto queue = wait_for(shows_queue, screen_bound, "the queue");
        if (!queue) {
            return tl::unexpected(queue.error());
        }
        // The flood's time runs from its first message.
        const auto deadline = Clock::now() + screen_bound;
        while (*sent == 0) {
            if (Clock::now() > deadline) {
                return tl::unexpected(std::string("the flood never began"));
            }
            std::this_thread::sleep_for(1ms);
        }
        SmallFlood figures;
        const LogWatch& log = *flooded->log;
        e2e::Screenshot last = std::move(*queue);
        std::uint64_t last_position = log.last_position;
        auto look = Clock::now();
        for (auto left = flood_time; left > 0s; --left) {
            look += 1s;
            std::this_thread::sleep_until(look);
            auto shot = viewer_.capture_window(window_);
            if (!shot) {
                return tl::unexpected(shot.error());
            }
            const std::uint64_t position = log.last_position;
            ++figures.looks;
            figures.screen_changed += shot->pixels != last.pixels ? 1 : 0;
            figures.position_rose += position > last_position ? 1 : 0;
            last = std::move(*shot);
            last_position = position;
        }
        figures.peak_rss_kb = status_value(program_->pid(), "VmHWM");
        figures.last_position = last_position;
        figures.messages_sent = *sent;
        figures.log_bytes = flooded->terminal->bytes_read();

        // A program that left the queue during the flood has no "Cancelar" to press.
        if (!shows_queue(last)) {
            return tl::unexpected(std::string("the queue screen was gone by the end of the flood"));
        }
        if (auto clicked = click(patches(last, red, 200, 50)[0]); !clicked) {
            return tl::unexpected(clicked.error());
        }
        auto cancelled = time_until(shows_online_menu, answer_bound);
        if (!cancelled) {
            return tl::unexpected(cancelled.error());
        }
        figures.cancel_ms = *cancelled;
        if (auto closed = close_within_bound(figures); !closed) {
            return tl::unexpected(closed.error());
        }
        return figures;
    }

    tl::expected<LargeFlood, std::string> flood_with_large_messages(const std::string& program) {
        auto begun = std::make_shared<std::atomic<std::uint64_t>>(0);
        auto text = std::make_shared<const std::string>(large_error(large_message_bytes));
        const auto flood = [begun, text](std::uint64_t n) -> std::optional<std::string> {
            if (n > large_message_count) {
                return std::nullopt;
            }
            ++*begun;
            return *text;
        };
        auto flooded = start_searching(program, 0, flood);
        if (!flooded) {
            return tl::unexpected(flooded.error());
        }
        // Until the server is done, its connection ended or every message begun, and the
        // program's log has been quiet a while.
        test_server::FloodServer& server = *flooded->server;
        const bench::SlowTerminal& terminal = *flooded->terminal;
        const auto deadline = Clock::now() + large_messages_bound;
        std::uint64_t log_bytes = terminal.bytes_read();
        auto quiet_since = Clock::now();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            if (terminal.bytes_read() != log_bytes) {
                log_bytes = terminal.bytes_read();
                quiet_since = Clock::now();
            }
            const bool server_done = server.wait_for_end(0ms) || *begun == large_message_count;
            if (server_done && Clock::now() - quiet_since >= log_quiet_time) {
                break;
            }
        }
        LargeFlood figures;
        const LogWatch& log = *flooded->log;
        figures.begun = *begun;
        figures.closed = server.wait_for_end(0ms);
        figures.logged_disconnected = log.disconnected;
        figures.logged_connection_lost = log.connection_lost;
        figures.errors_logged = log.server_errors;
        figures.peak_rss_kb = status_value(program_->pid(), "VmHWM");
        figures.log_bytes = terminal.bytes_read();
        // Not timed here: the program only has to go, on the close request or killed.
        if (auto sent = viewer_.send_close_request(window_); !sent) {
            return tl::unexpected(sent.error());
        }
        static_cast<void>(program_->wait_for_exit(answer_bound));
        return figures;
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

/// Measures each program on an Xvfb of its own with `measure(session, program)`; the figures in
/// the programs' order, or nothing once one fails (said on standard error).
template <class Result, class Measure>
std::optional<std::vector<Result>> measure_each(const std::vector<std::string>& programs,
                                                const Measure& measure) {
    std::vector<Result> all;
    for (const auto& program : programs) {
        std::fprintf(stderr, "measuring %s\n", program.c_str());
        auto server = e2e::XvfbServer::start(20s);
        if (!server) {
            std::fprintf(stderr, "%s\n", server.error().c_str());
            return std::nullopt;
        }
        auto viewer = e2e::XConnection::open(server->display());
        if (!viewer) {
            std::fprintf(stderr, "%s\n", viewer.error().c_str());
            return std::nullopt;
        }
        Session session(std::move(*server), std::move(*viewer));
        tl::expected<Result, std::string> figures = measure(session, program);
        if (!figures) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), figures.error().c_str());
            return std::nullopt;
        }
        all.push_back(std::move(*figures));
    }
    return all;
}

void print_figures(const std::string& program, const Figures& f, std::chrono::seconds idle_time) {
    std::printf("%s\n", program.c_str());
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

/// "   45 ms", or that no answer came within the bound.
std::string answer(const std::optional<double>& ms) {
    if (!ms) {
        return "no answer within " + std::to_string(answer_bound.count()) + " s";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%8.0f ms", *ms);
    return text;
}

const char* yes_no(bool value) {
    return value ? "yes" : "no";
}

void print_flood(const std::string& program, const FloodFigures& f,
                 std::chrono::seconds flood_time) {
    const SmallFlood& small = f.small;
    const LargeFlood& large = f.large;
    std::printf("%s (load average %.1f before, %.1f after)\n", program.c_str(), f.load_before,
                f.load_after);
    std::printf("  small messages for %lld s, standard output read at %.0f MB/s:\n",
                static_cast<long long>(flood_time.count()),
                static_cast<double>(slow_terminal_pace) / 1e6);
    std::printf("    peak RSS                   %8.1f MB\n",
                static_cast<double>(small.peak_rss_kb) / 1024);
    std::printf("    queue screen changed       in %d of %d looks a second apart\n",
                small.screen_changed, small.looks);
    std::printf("    logged place in the queue  rose in %d of %d looks, to %llu\n",
                small.position_rose, small.looks,
                static_cast<unsigned long long>(small.last_position));
    std::printf("    messages the server sent   %llu, %.0f/s\n",
                static_cast<unsigned long long>(small.messages_sent),
                static_cast<double>(small.messages_sent) / static_cast<double>(flood_time.count()));
    std::printf("    log read                   %8.1f MB\n",
                static_cast<double>(small.log_bytes) / 1e6);
    std::printf("    \"Cancelar\" to online menu  %s\n", answer(small.cancel_ms).c_str());
    std::printf("    close request to exit      %s, %s\n", answer(small.close_ms).c_str(),
                small.ending.c_str());
    std::printf("  %llu messages of %zu MiB, standard output read as it comes:\n",
                static_cast<unsigned long long>(large_message_count),
                large_message_bytes / (1024 * 1024));
    std::printf("    connection                 %s after the server began %llu\n",
                large.closed ? "ended" : "still open",
                static_cast<unsigned long long>(large.begun));
    std::printf("    log says                   \"Desconectado del servidor\" %s, \"Conexion "
                "con el servidor perdida\" %s\n",
                yes_no(large.logged_disconnected), yes_no(large.logged_connection_lost));
    std::printf("    messages logged whole      %llu\n",
                static_cast<unsigned long long>(large.errors_logged));
    std::printf("    peak RSS                   %8.1f MB\n",
                static_cast<double>(large.peak_rss_kb) / 1024);
    std::printf("    log written                %llu bytes\n",
                static_cast<unsigned long long>(large.log_bytes));
}

} // namespace

int main(int argc, char** argv) {
    // Clicks run on a thread of their own, with a connection of their own, beside the watch.
    XInitThreads();
    std::chrono::seconds idle_time{30};
    std::chrono::seconds flood_time{60};
    bool flood = false;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--idle-seconds" && i + 1 < argc) {
            idle_time = std::chrono::seconds(std::atoi(argv[++i]));
        } else if (argument == "--flood-seconds" && i + 1 < argc) {
            flood_time = std::chrono::seconds(std::atoi(argv[++i]));
        } else if (argument == "--flood") {
            flood = true;
        } else {
            programs.emplace_back(argument);
        }
    }
    if (programs.empty()) {
        std::fprintf(stderr,
                     "usage: %s [--idle-seconds N] PROGRAM [PROGRAM...]\n"
                     "       %s --flood [--flood-seconds N] PROGRAM [PROGRAM...]\n",
                     argv[0], argv[0]);
        return 2;
    }
    if (flood) {
        const auto all = measure_each<FloodFigures>(
            programs, [flood_time](Session& session, const std::string& program) {
                return session.measure_flood(program, flood_time);
            });
        if (!all) {
            return 1;
        }
        for (std::size_t i = 0; i < programs.size(); ++i) {
            print_flood(programs[i], (*all)[i], flood_time);
        }
        return 0;
    }
    const auto all =
        measure_each<Figures>(programs, [idle_time](Session& session, const std::string& program) {
            return session.measure(program, idle_time);
        });
    if (!all) {
        return 1;
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        print_figures(programs[i], (*all)[i], idle_time);
    }
    return 0;
}
