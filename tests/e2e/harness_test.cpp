/*
 * Tests the end-to-end harness itself. ChildProcess runs a program with exactly the given
 * environment, captures standard output and errors apart, waits with a bound and kills the child
 * on timeout or destruction. XvfbServer starts displays of their own that stop with their objects.
 * find_regions and count_pixels read colour patches from screenshots. A DisplayTest fixture with a
 * ProbeWindow checks window lookup, moving, capture, synthetic clicks and keys, and close
 * requests.
 */
#include "support/child_process.hpp"
#include "support/display_socket.hpp"
#include "support/display_test.hpp"
#include "support/probe_window.hpp"
#include "support/screenshot.hpp"
#include "support/unique_fd.hpp"
#include "support/x_connection.hpp"
#include "support/x_input.hpp"
#include "support/xvfb_server.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::ChildProcess;
using e2e::ExitStatus;

// Runs the script through /bin/sh -c with the base environment. If the child cannot start, the
// result holds an error string.
tl::expected<ChildProcess, std::string> run_shell(std::string script) {
    ChildProcess::Options options;
    options.arguments = {"-c", std::move(script)};
    options.environment = e2e::make_base_environment();
    return ChildProcess::start("/bin/sh", std::move(options));
}

// The expected status holds either an exit code or a signal, with the other left empty.
struct ExitCase {
    std::string_view name;
    std::string_view script;
    ExitStatus expected;
    std::string_view output;
};

// GoogleTest uses this overload to print the parameter in failure messages, so a failure shows the
// script.
void PrintTo(const ExitCase& row, std::ostream* out) {
    *out << row.script;
}

class ChildProcessExit : public testing::TestWithParam<ExitCase> {};

TEST_P(ChildProcessExit, ReportsHowItEndedAndWhatItWrote) {
    const auto& param = GetParam();
    auto child = run_shell(std::string(param.script));
    ASSERT_TRUE(child) << child.error();
    const auto status = child->wait_for_exit(10s);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, param.expected);
    EXPECT_EQ(child->output(), param.output);
}

// kill -TERM $$ sends SIGTERM to the shell itself, so that row expects no code and the signal. The
// last argument uses each row's name as the test name.
INSTANTIATE_TEST_SUITE_P(
    Harness, ChildProcessExit,
    testing::Values(ExitCase{"Success", "printf hola", {0, std::nullopt}, "hola"},
                    ExitCase{"ExitCode", "printf x; exit 3", {3, std::nullopt}, "x"},
                    ExitCase{"Signal", "printf y; kill -TERM $$", {std::nullopt, SIGTERM}, "y"}),
    [](const auto& row) { return std::string(row.param.name); });

// Standard output and standard error go to separate buffers, so neither line appears in the other.
TEST(ChildProcess, KeepsStandardErrorApart) {
    auto child = run_shell("echo salida; echo error >&2");
    ASSERT_TRUE(child) << child.error();
    ASSERT_TRUE(child->wait_for_exit(10s));
    EXPECT_EQ(child->output(), "salida\n");
    EXPECT_EQ(child->errors(), "error\n");
}

TEST(ChildProcess, DrainsMoreOutputThanAPipeHolds) {
    // A child blocked on a full pipe would never exit: the wait would time out.
    auto child = run_shell("head -c 1000000 /dev/zero | tr '\\0' a");
    ASSERT_TRUE(child) << child.error();
    const auto status = child->wait_for_exit(20s);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->code, 0);
    // All million bytes must arrive, none lost while the pipe was being drained.
    EXPECT_EQ(child->output(), std::string(1'000'000, 'a'));
}

TEST(ChildProcess, WritesStandardOutputToTheDescriptorGivenAndStillCapturesErrors) {
    std::array<int, 2> fds{};
    // O_CLOEXEC keeps the test's pipe ends from leaking into the child through exec, so the child
    // gets the write end only as its standard output.
    ASSERT_EQ(::pipe2(fds.data(), O_CLOEXEC), 0) << std::strerror(errno);
    const e2e::UniqueFd read_end(fds[0]);
    e2e::UniqueFd write_end(fds[1]);
    ChildProcess::Options options;
    options.arguments = {"-c", "echo salida; echo error >&2"};
    options.environment = e2e::make_base_environment();
    options.standard_output = write_end.get();
    auto child = ChildProcess::start("/bin/sh", std::move(options));
    ASSERT_TRUE(child) << child.error();
    // Closes the test's copy of the write end after start, leaving the child's as the only one.
    write_end.reset();
    ASSERT_TRUE(child->wait_for_exit(10s));
    // The child has exited, so its line is already in the pipe, and one read of up to 64 bytes is
    // enough for it.
    std::string written(64, '\0');
    const auto got = ::read(read_end.get(), written.data(), written.size());
    ASSERT_GE(got, 0) << std::strerror(errno);
    written.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(written, "salida\n");
    // Output sent to the given descriptor is not captured as well.
    EXPECT_EQ(child->output(), "");
    EXPECT_EQ(child->errors(), "error\n");
}

TEST(ChildProcess, WaitsForOutputWhileTheChildRuns) {
    // exec keeps the child alive after its line, so the wait must succeed on output alone, before
    // any exit.
    auto child = run_shell("echo listo; exec sleep 60");
    ASSERT_TRUE(child) << child.error();
    EXPECT_TRUE(
        child->wait_for_output([](std::string_view output) { return output == "listo\n"; }, 20s));
}

// The child prints and exits, so the predicate can never become true. The wait must end when the
// child does, not at 120 s.
TEST(ChildProcess, StopsWaitingForOutputThatCanNoLongerCome) {
    auto child = run_shell("printf algo");
    ASSERT_TRUE(child) << child.error();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(child->wait_for_output(
        [](std::string_view output) { return output.find("nunca") != std::string_view::npos; },
        120s));
    // Only a wait that ran out its whole bound would take this long.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    // Output written before the child exited is still captured.
    EXPECT_EQ(child->output(), "algo");
}

// The child must see only these two variables, in this order, with nothing inherited from the
// test.
TEST(ChildProcess, GetsExactlyTheEnvironmentGiven) {
    ChildProcess::Options options;
    options.environment = {{"NO_COLOR", "1"}, {"SPDLOG_LEVEL", "client=info"}};
    auto child = ChildProcess::start("/usr/bin/env", std::move(options));
    ASSERT_TRUE(child) << child.error();
    ASSERT_TRUE(child->wait_for_exit(10s));
    EXPECT_EQ(child->output(), "NO_COLOR=1\nSPDLOG_LEVEL=client=info\n");
}

// A 100 ms bound on a 60 s sleep forces the timeout, and its error must say the child was killed.
TEST(ChildProcess, KillsAChildStillRunningAtTheBound) {
    auto child = run_shell("exec sleep 60");
    ASSERT_TRUE(child) << child.error();
    const auto timed_out = child->wait_for_exit(100ms);
    ASSERT_FALSE(timed_out);
    EXPECT_NE(timed_out.error().find("killed"), std::string::npos) << timed_out.error();
    // It was reaped: the status of the kill is on record.
    const auto status = child->wait_for_exit(0ms);
    ASSERT_TRUE(status) << status.error();
    // The later zero-length wait reads the recorded status, which shows SIGKILL.
    EXPECT_EQ(status->signal, SIGKILL);
}

// The pid is kept past the inner block, where the child's destructor runs.
TEST(ChildProcess, DestructionEndsAChildStillRunning) {
    pid_t pid = 0;
    {
        auto child = run_shell("exec sleep 60");
        ASSERT_TRUE(child) << child.error();
        pid = child->pid();
    }
    // Killed and reaped: no such process is left, not even a zombie.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, RefusesAMissingProgram) {
    // Default Options are enough to reach the failed start, and the error must name the path.
    const auto child = ChildProcess::start("/nonexistent/vantorel", {});
    ASSERT_FALSE(child);
    EXPECT_NE(child.error().find("/nonexistent/vantorel"), std::string::npos) << child.error();
}

TEST(XvfbServer, ServersSideBySideGetDisplaysOfTheirOwnAndStopWithTheObject) {
    auto started = e2e::XvfbServer::start(20s);
    ASSERT_TRUE(started) << started.error();
    // Held in an optional so the first server can be destroyed early with reset while the second
    // keeps running.
    std::optional<e2e::XvfbServer> first(std::move(*started));
    auto second = e2e::XvfbServer::start(20s);
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(first->display(), second->display());
    EXPECT_TRUE(e2e::XConnection::open(first->display()));
    EXPECT_TRUE(e2e::XConnection::open(second->display()));

    // Tests running beside this one start servers too, and the lowest free display number
    // that a stopped server leaves may be taken at once: what shows that the first server
    // stopped is its own process and a connection to it, not whatever answers on its number.
    const auto watcher = e2e::DisplaySocket::connect(first->display());
    ASSERT_TRUE(watcher) << watcher.error();
    const pid_t pid = first->pid();
    first.reset();
    EXPECT_TRUE(watcher->wait_for_hangup(5s)) << "the server still holds its connections";
    // errno is saved at once, before the assertion macros could change it.
    const int signalled = ::kill(pid, 0);
    const int error = errno;
    EXPECT_EQ(signalled, -1) << "the server's process is still there";
    EXPECT_EQ(error, ESRCH);
    EXPECT_TRUE(e2e::XConnection::open(second->display())) << "the other server stopped too";
}

// The art is 12 by 5, pushed row by row. The ring is 4 by 3 with a two-pixel hole, giving 10
// pixels. The square at column 7 has 4, and the pixel at (9, 3) touches it only at a corner, so it
// stands alone, for 15 in all.
TEST(Screenshot, FindsFourConnectedRegionsOfOneColour) {
    const std::vector<std::string_view> art{
        "............", ".BBBB..BB...", ".B..B..BB...", ".BBBB....B..", "............",
    };
    const e2e::Rgb blue{51, 102, 204};
    // Width, height and an empty pixel list, filled in row-major order below.
    e2e::Screenshot shot{12, 5, {}};
    for (const auto row : art) {
        for (const char cell : row) {
            shot.pixels.push_back(cell == 'B' ? blue : e2e::Rgb{26, 38, 51});
        }
    }

    const auto regions = e2e::find_regions(shot, blue);

    // A hole (a button's label) stays inside its region; a corner contact does not join.
    ASSERT_EQ(regions.size(), 3U);
    EXPECT_EQ(regions[0].bounds, (e2e::PixelRect{1, 1, 4, 3}));
    EXPECT_EQ(regions[0].pixel_count, 10U);
    EXPECT_EQ(regions[1].bounds, (e2e::PixelRect{7, 1, 2, 2}));
    EXPECT_EQ(regions[1].pixel_count, 4U);
    EXPECT_EQ(regions[2].bounds, (e2e::PixelRect{9, 3, 1, 1}));
    EXPECT_EQ(e2e::count_pixels(shot, blue), 15U);
}

// A window of the test's own, made through a second connection as a program would make it.
class HarnessWindow : public e2e::DisplayTest {
protected:
    static constexpr e2e::Rgb background{26, 38, 51};
    static constexpr e2e::Rgb blue{51, 102, 204};

    // ASSERT_NO_FATAL_FAILURE stops this SetUp if the base one failed, before it reaches server_.
    // A true last-but-one argument lets the window take close requests. The last test makes a
    // window with false and expects its close request to be refused.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DisplayTest::SetUp());
        auto window = e2e::ProbeWindow::create(server_->display(), "Prueba", background, true, 10s);
        ASSERT_TRUE(window) << window.error();
        window_.emplace(std::move(*window));
        // A 50 by 30 blue patch at (20, 10) gives the capture and region tests something known to
        // find.
        window_->fill({20, 10, 50, 30}, blue);
    }

    // The next press of the key `keysym`, passing over presses of others (modifiers).
    std::optional<e2e::ProbeWindow::KeyEvent> wait_for_press_of(std::string_view keysym) {
        // Each wait for a key is bounded by 10 s. The loop gives up, returning nothing, at the
        // first wait that gets no key.
        while (auto key = window_->wait_for_key(10s)) {
            if (key->keysym == keysym) {
                return key;
            }
        }
        return std::nullopt;
    }

    // Empty until SetUp, since the window can only be made once the server from the base fixture
    // exists.
    std::optional<e2e::ProbeWindow> window_;
};

TEST_F(HarnessWindow, FindsTheWindowByItsExactTitleAndReadsItsSize) {
    const auto found = viewer_->wait_for_window("Prueba", 10s);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, window_->id());
    // The title must match exactly: "Prueb" is only a prefix and must not be found.
    EXPECT_EQ(viewer_->read_window_size(*found), (e2e::WindowSize{200, 100}));
    EXPECT_FALSE(viewer_->wait_for_window("Prueb", 100ms));
}

TEST_F(HarnessWindow, FindsTheWindowOfTheProcessThatMadeItAmongWindowsTitledAlike) {
    auto twin = e2e::ProbeWindow::create(server_->display(), "Prueba", background, true, 10s);
    ASSERT_TRUE(twin) << twin.error();
    // With two windows of the same title, the owner process id set here is what tells them apart.
    window_->set_owner(4001);
    twin->set_owner(4002);
    EXPECT_EQ(viewer_->find_window("Prueba", 4001), window_->id());
    EXPECT_EQ(viewer_->find_window("Prueba", 4002), twin->id());
    EXPECT_EQ(viewer_->find_window("Prueba", 4003), std::nullopt);
    EXPECT_EQ(viewer_->find_window("Otra", 4001), std::nullopt);
}

TEST_F(HarnessWindow, MovedWindowIsWhereItWasMovedAndShowsTheSamePixels) {
    // The move must take effect within 10 s, and the position read back is the new top-left
    // corner.
    const auto moved = viewer_->move_window(window_->id(), {700, 400}, 10s);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(viewer_->read_window_position(window_->id()), (e2e::WindowPoint{700, 400}));
    window_->fill({20, 10, 50, 30}, blue);
    const auto shot = viewer_->capture_window(window_->id());
    ASSERT_TRUE(shot) << shot.error();
    // The capture is in window coordinates, so the patch keeps its bounds of (20, 10) after the
    // move.
    const auto regions = e2e::find_regions(*shot, blue);
    ASSERT_EQ(regions.size(), 1U);
    EXPECT_EQ(regions[0].bounds, (e2e::PixelRect{20, 10, 50, 30}));
}

TEST_F(HarnessWindow, CaptureShowsTheWindowsOwnPixels) {
    const auto shot = viewer_->capture_window(window_->id());
    ASSERT_TRUE(shot) << shot.error();
    ASSERT_EQ(shot->width, 200);
    ASSERT_EQ(shot->height, 100);
    const auto regions = e2e::find_regions(*shot, blue);
    ASSERT_EQ(regions.size(), 1U);
    EXPECT_EQ(regions[0].bounds, (e2e::PixelRect{20, 10, 50, 30}));
    // 200 × 100 - 50 × 30 = 18500 background pixels, so the window shows no colour but these two.
    EXPECT_EQ(e2e::count_pixels(*shot, background), 200U * 100U - 50U * 30U);
}

TEST_F(HarnessWindow, ClickArrivesAtTheWindowRelativePoint) {
    // The coordinates are relative to the window, and the press arrives as button 1 at that point.
    const auto clicked = e2e::click_in_window(server_->display(), window_->id(), 30, 40);
    ASSERT_TRUE(clicked) << clicked.error();
    const auto click = window_->wait_for_click(10s);
    ASSERT_TRUE(click) << "no button press arrived";
    EXPECT_EQ(click->button, 1U);
    EXPECT_EQ(click->x, 30);
    EXPECT_EQ(click->y, 40);
}

TEST_F(HarnessWindow, ASecondClickOnThePointWhereThePointerRestsArrivesToo) {
    // The pointer does not move for the second click: a move that waited for motion would hang.
    for (const int round : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "click " << round);
        const auto clicked = e2e::click_in_window(server_->display(), window_->id(), 120, 70);
        ASSERT_TRUE(clicked) << clicked.error();
        const auto click = window_->wait_for_click(10s);
        ASSERT_TRUE(click) << "no button press arrived";
        EXPECT_EQ(click->x, 120);
        EXPECT_EQ(click->y, 70);
    }
    // After both clicks the pointer rests on the clicked point, read relative to the window.
    EXPECT_EQ(viewer_->read_pointer(window_->id()), (e2e::WindowPoint{120, 70}));
}

TEST_F(HarnessWindow, KeysArriveWithTheirModifiers) {
    // The Shift press comes first, and wait_for_press_of passes over it to the letter.
    const auto pressed = e2e::press_keys(server_->display(), window_->id(), "shift+a");
    ASSERT_TRUE(pressed) << pressed.error();
    const auto letter = wait_for_press_of("a");
    ASSERT_TRUE(letter) << "no press of the A key arrived";
    EXPECT_TRUE(letter->shift);
}

TEST_F(HarnessWindow, AHeldKeyStaysDownUntilReleased) {
    // The letter is pressed by itself while Shift is held, then again after Shift is let go.
    const auto display = server_->display();
    // Releasing Shift before the second round shows that the hold from the first round really
    // lasted.
    for (const bool shift : {true, false}) {
        SCOPED_TRACE(shift ? "Shift held" : "Shift released");
        const auto changed = shift ? e2e::hold_key(display, window_->id(), "shift")
                                   : e2e::release_key(display, window_->id(), "shift");
        ASSERT_TRUE(changed) << changed.error();
        const auto down = e2e::hold_key(display, window_->id(), "a");
        ASSERT_TRUE(down) << down.error();
        const auto up = e2e::release_key(display, window_->id(), "a");
        ASSERT_TRUE(up) << up.error();
        const auto letter = wait_for_press_of("a");
        ASSERT_TRUE(letter) << "no press of the A key arrived";
        EXPECT_EQ(letter->shift, shift);
    }
}

TEST_F(HarnessWindow, CloseRequestArrivesAsWmDeleteWindow) {
    // The close request arrives in the window as a WM_DELETE_WINDOW message.
    const auto sent = viewer_->send_close_request(window_->id());
    ASSERT_TRUE(sent) << sent.error();
    EXPECT_TRUE(window_->wait_for_close_request(10s));
}

TEST_F(HarnessWindow, CloseRequestIsRefusedForAWindowThatDoesNotTakeIt) {
    // This window is made with false, so it does not take close requests, and sending one must
    // fail.
    const auto plain =
        e2e::ProbeWindow::create(server_->display(), "Sin cierre", background, false, 10s);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_FALSE(viewer_->send_close_request(plain->id()));
}

} // namespace
