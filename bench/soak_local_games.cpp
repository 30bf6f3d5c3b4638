// A long session must not grow: whole local games in a row on the program's app over the headless
// backend, played with clicks as a player would ("Jugar vs Bot", "Aleatorio", "Listo", the enemy
// squares in reading order, "Volver al Menu"), the bot's turns driven by its timer. Every picture
// the app draws is rendered through one long-lived renderer, as the window renders it, so that
// the text textures are cached as in the program.
//
// Prints the process's resident memory, the cached text textures and the live entities on the
// menu every 20 games; fails when the resident memory after the last game is more than 5 MB above
// what it was after game 20, or when the text cache ever holds more than twice its peak of the
// first 20 games (every game shows the same kinds of texts, so a cache that keeps what it no
// longer draws grows past that).
//
// soak_local_games [games]   (200 when not given)
#include "app_setup.hpp"
#include "game_state.hpp"
#include "states.hpp"
#include "ui/board_renderer.hpp"
#include "ui/game_result.hpp"
#include "ui/local_setup.hpp"
#include "ui/main_menu.hpp"

#include <engine/testing/test_app.hpp>
#include <shared/random.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

namespace eui = engine::ui;
using client::AppState;

constexpr int BASELINE_GAME = 20;
constexpr int REPORT_EVERY = 20;
constexpr long long GROWTH_LIMIT_BYTES = 5LL * 1024 * 1024;
// A bot turn waits 0.8 s of frame time: with 0.1 s frames that is eight frames, not 48.
constexpr double FRAME_STEP = 0.1;
// No game takes this many frames; a stuck screen ends the soak instead of hanging it.
constexpr int FRAMES_PER_GAME_LIMIT = 20'000;

long long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<long long>(::sysconf(_SC_PAGESIZE));
}

double megabytes(long long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

class Session {
public:
    Session() : test_({.fixed_step = FRAME_STEP}) { client::build_client_app(test_.app()); }

    /// One frame; what it drew is rendered as the window would paint it.
    void frame() {
        const std::uint64_t drawn = test_.app().draw_count();
        test_.step();
        if (test_.app().draw_count() != drawn) {
            if (auto rendered = test_.screenshot(); !rendered) {
                fail("render: " + rendered.error());
            }
            peak_texts_ = std::max(peak_texts_, test_.backend().cached_text_count());
        }
        ++frames_;
    }
    void click(eui::Vec2 at) {
        test_.backend().move_pointer(at);
        test_.backend().press_left();
        frame();
        test_.backend().release_left();
        frame();
    }
    template <class Marker>
    void click() {
        click(centre(test_.rect_of<Marker>()));
    }

    /// From the menu through placement, the match and the result back to the menu.
    void play_game() {
        frame();
        click<client::ui::main_menu::PlayLocalButton>();
        expect(AppState::LocalSetup);
        click<client::ui::local_setup::RandomButton>();
        click<client::ui::local_setup::ReadyButton>();
        expect(AppState::LocalGame);
        std::size_t next = 0;
        const std::vector<engine::ecs::Entity> cells =
            test_.find_all<client::ui::board_renderer::EnemyBoardCell>();
        for (int i = 0; i < FRAMES_PER_GAME_LIMIT && state() == AppState::LocalGame; ++i) {
            const auto* match = test_.resource<client::game_state::MatchState>();
            if (match != nullptr && match->my_turn && next < cells.size()) {
                click(centre(test_.rect(cells[next++])));
            } else {
                frame();
            }
        }
        frame();
        expect(AppState::GameResult);
        click<client::ui::game_result::MenuButton>();
        expect(AppState::MainMenu);
        // Away from the buttons, as a player's pointer would be between games.
        test_.backend().move_pointer({5, 5});
        frame();
    }

    [[nodiscard]] std::size_t cached_texts() { return test_.backend().cached_text_count(); }
    [[nodiscard]] std::size_t peak_texts() const { return peak_texts_; }
    void reset_peak_texts() { peak_texts_ = cached_texts(); }
    [[nodiscard]] std::size_t entities() { return test_.world().entity_count(); }
    [[nodiscard]] std::uint64_t frames() const { return frames_; }

private:
    static eui::Vec2 centre(const eui::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    AppState state() { return test_.state<AppState>(); }
    void expect(AppState wanted) {
        if (state() != wanted) {
            fail("unexpected screen " + std::to_string(static_cast<int>(state())) + " instead of " +
                 std::to_string(static_cast<int>(wanted)));
        }
    }
    [[noreturn]] static void fail(const std::string& why) {
        std::fprintf(stderr, "soak stopped: %s\n", why.c_str());
        std::exit(2);
    }

    engine::testing::TestApp test_;
    std::size_t peak_texts_ = 0;
    std::uint64_t frames_ = 0;
};

} // namespace

int main(int argc, char** argv) try {
    const int games = argc > 1 ? std::atoi(argv[1]) : 200;
    if (games <= BASELINE_GAME) {
        std::fprintf(stderr, "usage: %s [games > %d]\n", argv[0], BASELINE_GAME);
        return 2;
    }
    shared::random::seed_thread_source(1);
    Session session;
    long long baseline = 0;
    std::size_t baseline_peak_texts = 0;
    std::size_t later_peak_texts = 0;
    std::printf("%6s %10s %12s %12s %9s %10s\n", "game", "RSS MB", "texts now", "texts peak",
                "entities", "frames");
    for (int game = 1; game <= games; ++game) {
        session.play_game();
        if (game <= BASELINE_GAME) {
            baseline_peak_texts = std::max(baseline_peak_texts, session.peak_texts());
        } else {
            later_peak_texts = std::max(later_peak_texts, session.peak_texts());
        }
        if (game == BASELINE_GAME) {
            baseline = resident_bytes();
        }
        if (game % REPORT_EVERY == 0 || game == games) {
            std::printf("%6d %10.2f %12zu %12zu %9zu %10llu\n", game, megabytes(resident_bytes()),
                        session.cached_texts(), session.peak_texts(), session.entities(),
                        static_cast<unsigned long long>(session.frames()));
            std::fflush(stdout);
            session.reset_peak_texts();
        }
    }
    const long long growth = resident_bytes() - baseline;
    std::printf("RSS after game %d: %+.2f MB against game %d (limit +%.0f MB)\n", games,
                megabytes(growth), BASELINE_GAME, megabytes(GROWTH_LIMIT_BYTES));
    std::printf("text textures: at most %zu in games 1-%d, at most %zu after\n",
                baseline_peak_texts, BASELINE_GAME, later_peak_texts);
    const bool grew = growth > GROWTH_LIMIT_BYTES || later_peak_texts > 2 * baseline_peak_texts;
    std::printf("%s\n", grew ? "GROWS" : "steady");
    return grew ? 1 : 0;
} catch (const engine::testing::TestAppError& error) {
    std::fprintf(stderr, "soak stopped: %s\n", error.what());
    return 2;
}
