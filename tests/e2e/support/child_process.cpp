/*
 * Starts test programs with posix_spawn, each in a process group of its own, and follows them
 * until they end. ChildProcess::start sets up the child's descriptors, signals, argv and envp,
 * then hands the read ends of the output pipes to an OutputCapture. That capture's thread collects
 * standard output and error into strings under one mutex and wakes waiters through a condition
 * variable. State ties together the pid, a pidfd used for waiting with a time limit, the recorded
 * exit status and the capture. reap records the status and only then stops the capture. Every path
 * that gives up on a child, the destructor included, kills its whole group and reaps it, so a set
 * status marks the child as finished.
 */
#include "support/child_process.hpp"

#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace e2e {
namespace {

// Yields the read end at index 0 and the write end at index 1, each owned by a UniqueFd; on
// failure the text of errno is the error.
tl::expected<Pipe, std::string> make_pipe() {
    std::array<int, 2> fds{};
    // Close-on-exec, so that a child never holds another child's pipe open.
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        return tl::unexpected(std::string("pipe2: ") + std::strerror(errno));
    }
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Takes the error number as an argument rather than reading errno, because posix_spawn returns its
// error instead of setting errno, and errno can change before the message is built.
std::string describe_errno(std::string_view what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// Reads a child's standard output and error on a thread of its own, so that a child that
// writes much never blocks on a full pipe while the test waits for something else.
class OutputCapture {
public:
    // The descriptors are made non-blocking so that drain can read until a pipe is empty and stop
    // on EAGAIN instead of blocking. A negative output descriptor means standard output is not
    // captured, and it is left alone.
    OutputCapture(UniqueFd out, UniqueFd err, Pipe wake)
        : out_(std::move(out)), err_(std::move(err)), wake_(std::move(wake)) {
        if (out_.get() >= 0) {
            ::fcntl(out_.get(), F_SETFL, O_NONBLOCK);
        }
        ::fcntl(err_.get(), F_SETFL, O_NONBLOCK);
        reader_ = std::thread([this] { read_until_finished(); });
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    ~OutputCapture() { finish(); }

    /// Takes what is left in the pipes and stops reading. Call once the child has ended: its
    /// writes are all in the pipes by then.
    void finish() {
        // A thread already joined is not joined again, so reap and the destructor may both call
        // this.
        if (!reader_.joinable()) {
            return;
        }
        const char byte = 0;
        // The reader wakes on this byte, drains both pipes and returns.
        [[maybe_unused]] const auto written = ::write(wake_.write.get(), &byte, 1);
        // Joining waits for the final drain, so output() is complete once finish returns.
        reader_.join();
    }

    [[nodiscard]] std::string output() const {
        const std::lock_guard lock(mutex_);
        return output_;
    }
    [[nodiscard]] std::string errors() const {
        const std::lock_guard lock(mutex_);
        return errors_;
    }

    // The predicate is rechecked on every notify and also ends the wait once the reader has
    // stopped. A child that exits without printing the text therefore does not cost the whole
    // bound.
    bool wait_for_output(const std::function<bool(std::string_view)>& shows,
                         std::chrono::milliseconds bound) const {
        std::unique_lock lock(mutex_);
        // `shows` is called under the lock, so that it reads the output without a copy.
        const bool shown =
            arrived_.wait_for(lock, bound, [&] { return shows(output_) || output_ended_; });
        // wait_for also returns true when only output_ended_ made the predicate hold, so `shows`
        // is asked once more to tell success from ended output.
        return shown && shows(output_);
    }

private:
    // Reads what `fd` holds now; false at end of file.
    bool drain(int fd, std::string& into) {
        // Reads until the pipe would block, so one wake-up takes everything written so far. Each
        // chunk is appended under the lock, and waiters are woken after the lock is released.
        std::array<char, 4096> buffer{};
        while (true) {
            const auto got = ::read(fd, buffer.data(), buffer.size());
            if (got > 0) {
                {
                    const std::lock_guard lock(mutex_);
                    into.append(buffer.data(), static_cast<std::size_t>(got));
                }
                arrived_.notify_all();
                continue;
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // EAGAIN means the pipe is open but empty, so reading goes on later; zero (end of
            // file) or any other error counts as ended.
            return got < 0 && errno == EAGAIN;
        }
    }

    // Runs on the reader thread. output_ended_ is set once reading stops for any reason, poll
    // errors included, so wait_for_output never waits on a reader that has left.
    void read_until_finished() {
        read_until_ended();
        // Whatever a waiter is waiting for will not come any more.
        {
            const std::lock_guard lock(mutex_);
            output_ended_ = true;
        }
        arrived_.notify_all();
    }

    void read_until_ended() {
        std::array<pollfd, 3> fds{
            {{out_.get(), POLLIN, 0}, {err_.get(), POLLIN, 0}, {wake_.read.get(), POLLIN, 0}}};
        std::array<std::string*, 2> targets{&output_, &errors_};
        // Loops while either output pipe is still open. When standard output is not captured its
        // entry is already negative, so only standard error keeps the loop going. poll has no time
        // limit: only data, end of file or the wake byte end it.
        while (fds[0].fd >= 0 || fds[1].fd >= 0) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Once the wake byte arrives, both open pipes are drained whatever their revents say.
            // The reader then returns even if a pipe never reached end of file, as when another
            // process still holds a write end.
            const bool finishing = fds[2].revents != 0;
            for (std::size_t i = 0; i < 2; ++i) {
                if (fds[i].fd >= 0 && (fds[i].revents != 0 || finishing) &&
                    !drain(fds[i].fd, *targets[i])) {
                    fds[i].fd = -1; // end of file: poll ignores negative descriptors
                }
            }
            if (finishing) {
                return;
            }
        }
    }

    UniqueFd out_;
    UniqueFd err_;
    Pipe wake_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::string output_;
    std::string errors_;
    bool output_ended_ = false;
    std::thread reader_;
};

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

// Only called after waitpid without WUNTRACED, which reports ended children alone, so a status
// that is not a normal exit is read as a death by signal.
ExitStatus decode_wait_status(int status) {
    if (WIFEXITED(status)) {
        return {WEXITSTATUS(status), std::nullopt};
    }
    return {std::nullopt, WTERMSIG(status)};
}

} // namespace

// Copies only the listed variables that this process has set; an unset one is left out rather than
// set empty.
Environment make_base_environment() {
    Environment environment;
    for (const char* name :
         {"PATH", "HOME", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.emplace(name, value);
        }
    }
    return environment;
}

// The exit code is checked first; a status with neither field prints as "no status".
std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
    if (status.code) {
        return out << "exit code " << *status.code;
    }
    if (status.signal) {
        return out << "killed by signal " << *status.signal << " (" << ::strsignal(*status.signal)
                   << ")";
    }
    return out << "no status";
}

// start sets pid and capture before the object is handed out. status stays empty until reap, and
// once it is set the destructor, stop and wait_for_exit stop signalling the child.
struct ChildProcess::State {
    pid_t pid = -1;
    UniqueFd pidfd;
    std::optional<ExitStatus> status;
    std::unique_ptr<OutputCapture> capture;

    void reap() {
        int raw = 0;
        // Retries only on EINTR. The wait blocks until the child ends, so this is called once the
        // child has ended or been sent SIGKILL.
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        status = decode_wait_status(raw);
        // The capture is finished after waitpid: by then the child's own writes are in the pipes,
        // so the final drain takes them.
        capture->finish();
    }

    void kill_group(int signal) const {
        // The child leads its own group: this reaches anything it started as well.
        ::kill(-pid, signal);
    }
};

tl::expected<ChildProcess, std::string> ChildProcess::start(const std::string& program,
                                                            Options options) {
    // All three pipes are made before anything is spawned. If one fails, the error of the first
    // failing one is returned and the others close as they go out of scope.
    auto out = make_pipe();
    auto err = make_pipe();
    auto wake = make_pipe();
    if (!out || !err || !wake) {
        return tl::unexpected(!out ? out.error() : !err ? err.error() : wake.error());
    }

    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A negative standard_output asks for capture through the pipe. Otherwise the caller's
    // descriptor becomes the child's descriptor 1, and the output pipe's read end is dropped
    // below.
    const bool capture_output = options.standard_output < 0;
    ::posix_spawn_file_actions_adddup2(
        actions.get(), capture_output ? out->write.get() : options.standard_output, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), err->write.get(), STDERR_FILENO);
    for (const int fd : options.inherited_fds) {
        // dup2 onto itself clears close-on-exec in the child only.
        ::posix_spawn_file_actions_adddup2(actions.get(), fd, fd);
    }

    // POSIX_SPAWN_SETPGROUP with group 0 makes the child lead a new group whose id is its pid,
    // which kill_group relies on. The empty mask unblocks every signal in the child. SIGPIPE,
    // SIGTERM and SIGINT return to their default action even if this process ignores them, so
    // stop's SIGTERM ends a child that does not handle it.
    SpawnAttributes attributes;
    sigset_t no_signals;
    sigset_t default_signals;
    ::sigemptyset(&no_signals);
    ::sigemptyset(&default_signals);
    ::sigaddset(&default_signals, SIGPIPE);
    ::sigaddset(&default_signals, SIGTERM);
    ::sigaddset(&default_signals, SIGINT);
    ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETSIGDEF);
    ::posix_spawnattr_setpgroup(attributes.get(), 0);
    ::posix_spawnattr_setsigmask(attributes.get(), &no_signals);
    ::posix_spawnattr_setsigdefault(attributes.get(), &default_signals);

    // argv[0] is the program path, followed by the options' arguments. The char pointers point
    // into `arguments`, which is not changed again, so they stay valid through the spawn.
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // envp holds only the options' variables as name=value strings; nothing of this process is
    // passed on unless the caller put it there, for example through make_base_environment.
    std::vector<std::string> variables;
    for (const auto& [name, value] : options.environment) {
        variables.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(),
                                      argv.data(), envp.data());
    // posix_spawn returns its error number instead of setting errno, hence describe_errno with
    // `spawned`.
    if (spawned != 0) {
        return tl::unexpected(describe_errno("cannot start " + program, spawned));
    }
    // Our copies of the write ends must go, or the reader would never see end of file.
    out->write.reset();
    err->write.reset();

    auto state = std::make_unique<State>();
    state->pid = pid;
    // When output is not captured, the capture gets an empty descriptor, which it leaves out of
    // poll. The wake pipe moves whole, since the capture both writes and polls it.
    state->capture = std::make_unique<OutputCapture>(
        capture_output ? std::move(out->read) : UniqueFd(), std::move(err->read), std::move(*wake));
    // Through syscall(): glibc 2.36's <sys/pidfd.h> lacks C linkage for C++.
    state->pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // Without a pidfd, wait_for_exit cannot wait with a limit, so the new child's group is killed
    // and reaped before returning. errno is saved first because kill and waitpid may change it.
    if (state->pidfd.get() < 0) {
        const int error = errno;
        state->kill_group(SIGKILL);
        state->reap();
        return tl::unexpected(describe_errno("pidfd_open", error));
    }
    return ChildProcess(std::move(state));
}

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // The old state moves into a local. At the end of this block, its destructor kills and
        // reaps the child this object held, unless that child had already ended.
        ChildProcess discarded(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    // A moved-from object has no state and a reaped child has a status; only otherwise is the
    // group killed, and reap then waits for it and joins the reader.
    if (state_ && !state_->status) {
        state_->kill_group(SIGKILL);
        state_->reap();
    }
}

pid_t ChildProcess::pid() const {
    assert(state_ && "a moved-from process has no pid");
    return state_->pid;
}

tl::expected<ExitStatus, std::string> ChildProcess::wait_for_exit(std::chrono::milliseconds bound) {
    assert(state_ && "a moved-from process cannot be waited for");
    // Once reaped, the recorded status is returned again without waiting.
    if (state_->status) {
        return *state_->status;
    }
    // A pidfd becomes readable when the process ends, which lets poll wait with a time limit.
    pollfd exited{state_->pidfd.get(), POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        // The time left is recomputed each round, so an EINTR retry does not restart the bound:
        // with 100 ms and an interruption after 30 ms, the next poll waits 70. Rounding up keeps
        // 0.4 ms left from becoming a poll of 0, and a passed deadline polls with 0 rather than a
        // negative, endless timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = ::poll(&exited, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready > 0) {
            state_->reap();
            return *state_->status;
        }
        // A timeout and a poll error other than EINTR both end in the kill below.
        if (ready == 0 || errno != EINTR) {
            break;
        }
    }
    // Killing then reaping records a status, so a later call returns that status instead of this
    // error.
    state_->kill_group(SIGKILL);
    state_->reap();
    return tl::unexpected("still running after " + std::to_string(bound.count()) + " ms; killed");
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    assert(state_ && "a moved-from process cannot be stopped");
    if (state_->status) {
        return;
    }
    // SIGTERM goes to the whole group. wait_for_exit then waits for `grace` and sends SIGKILL if
    // it passes; its result is dropped because either way the child has ended and been reaped.
    state_->kill_group(SIGTERM);
    (void)wait_for_exit(grace);
}

std::string ChildProcess::output() const {
    assert(state_ && "a moved-from process has no output");
    // A copy taken under the capture's lock, so it may be read while the child is still writing.
    return state_->capture->output();
}

std::string ChildProcess::errors() const {
    assert(state_ && "a moved-from process has no output");
    return state_->capture->errors();
}

bool ChildProcess::wait_for_output(const std::function<bool(std::string_view)>& shows,
                                   std::chrono::milliseconds bound) const {
    assert(state_ && "a moved-from process has no output");
    return state_->capture->wait_for_output(shows, bound);
}

} // namespace e2e
