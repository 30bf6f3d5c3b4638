/*
 * Runs the test server program as a child process and checks it from outside. It checks the single
 * URL line the program prints, that it answers a WebSocket Ping, and that SIGINT and SIGTERM end
 * it with status 0 and no further output. It also checks that bad arguments make it exit non-zero
 * without printing, and that with a certificate and key it serves wss. Program owns the child and
 * the read end of its output pipe, and its destructor kills and reaps a child still running.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <test_server/test_ca.hpp>
#include <test_server/test_client.hpp>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_server {
namespace {

constexpr std::chrono::milliseconds BOUND{5000};

/// The referee program run as a child, its standard output read through a pipe and its standard
/// error thrown away.
class Program {
public:
    explicit Program(std::vector<std::string> arguments) {
        int pipe_ends[2];
        // O_CLOEXEC keeps the read end out of the child; the write end reaches the child only
        // through the dup2 onto standard output, whose copy does not keep that flag.
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        arguments.insert(arguments.begin(), VANTOREL_TEST_SERVER_PROGRAM);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, VANTOREL_TEST_SERVER_PROGRAM, &actions, nullptr,
                                        argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_ends[1]);
        output_ = pipe_ends[0];
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << VANTOREL_TEST_SERVER_PROGRAM;
            // With no child, pid_ stays -1 so that the destructor kills nothing.
            pid_ = -1;
        }
    }

    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Everything written on standard output until it closes or `bound` passes.
    std::string read_output(std::chrono::milliseconds bound, bool until_newline) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        // With until_newline the loop stops at the first line; otherwise it reads until end of
        // file, a read error or the deadline, and what arrived so far is returned in every case.
        while (!(until_newline && text.find('\n') != std::string::npos)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{output_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char buffer[256];
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    /// The exit status once the program has ended, waiting at most `bound`.
    std::optional<int> wait_for_exit(std::chrono::milliseconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // A death by signal maps to 128 plus the signal number, so SIGKILL (9) gives 137
                // and never 0. Clearing pid_ keeps the destructor from signalling a process
                // already reaped.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    void signal(int number) const { ::kill(pid_, number); }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

class ProgramTest : public ::testing::TestWithParam<int> {};

TEST_P(ProgramTest, PrintsItsUrlServesAndStopsCleanlyOnSignal) {
    // Port 0 leaves the choice of port to the system, so the test learns it from the printed URL.
    Program program({"--port", "0"});
    const std::string line = program.read_output(BOUND, true);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, std::regex(R"(ws://127\.0\.0\.1:(\d+)/ws\n)")))
        << line;
    const auto port = static_cast<std::uint16_t>(std::stoi(parts[1].str()));

    auto client = TestClient::connect("127.0.0.1", port);
    ASSERT_TRUE(client) << client.error();
    ASSERT_TRUE((*client)->send_text(R"({"type":"Ping"})"));
    const auto pong = (*client)->receive_text(BOUND);
    ASSERT_TRUE(pong) << pong.error();
    EXPECT_EQ(*pong, R"({"type":"Pong"})");

    program.signal(GetParam());
    EXPECT_EQ(program.wait_for_exit(BOUND), 0);
    // Read to end of file after the exit: anything printed beyond the URL line would show up here.
    EXPECT_EQ(program.read_output(BOUND, false), "") << "one line only";
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& row) { return row.param == SIGINT ? "Int" : "Term"; });

TEST(ProgramArgumentsTest, RefusesBadArgumentsWithoutPrintingAUrl) {
    const std::vector<std::vector<std::string>> refused{
        {"--port", "65536"},
        {"--port", "12x"},
        {"--port"},
        {"--tls-cert", "/dev/null"},
        {"--color", "azul"},
        // No interface of this machine has that address: nothing to listen on.
        {"--host", "192.0.2.1"},
        // Files that hold no certificate and no key.
        {"--tls-cert", "/dev/null", "--tls-key", "/dev/null"},
    };
    for (const auto& arguments : refused) {
        SCOPED_TRACE(arguments.front() + (arguments.size() > 1 ? " " + arguments[1] : ""));
        Program program(arguments);
        EXPECT_EQ(program.read_output(BOUND, false), "");
        const auto status = program.wait_for_exit(BOUND);
        ASSERT_TRUE(status);
        EXPECT_NE(*status, 0);
    }
}

TEST(ProgramTlsTest, ServesWssWithTheGivenIdentity) {
    auto ca = TestCa::create();
    ASSERT_TRUE(ca) << ca.error();
    auto identity = ca->issue("127.0.0.1");
    ASSERT_TRUE(identity) << identity.error();
    const auto directory = std::filesystem::temp_directory_path();
    // The process id in the names keeps concurrent runs from writing the same files; each
    // temporary ofstream is flushed and closed at the end of its statement, before the program
    // starts.
    const auto certificate = directory / ("vantorel-cert-" + std::to_string(::getpid()) + ".pem");
    const auto key = directory / ("vantorel-key-" + std::to_string(::getpid()) + ".pem");
    std::ofstream(certificate) << identity->certificate_pem;
    std::ofstream(key) << identity->private_key_pem;

    Program program({"--tls-cert", certificate.string(), "--tls-key", key.string()});
    const std::string line = program.read_output(BOUND, true);
    // The files are removed once the first line has been read, before the program is stopped.
    std::filesystem::remove(certificate);
    std::filesystem::remove(key);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(wss://127\.0\.0\.1:\d+/ws\n)"))) << line;
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait_for_exit(BOUND), 0);
}

} // namespace
} // namespace test_server
