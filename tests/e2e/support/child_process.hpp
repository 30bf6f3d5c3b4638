#pragma once

#include <sys/types.h>
#include <tl/expected.hpp>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

/// A child's whole environment, name to value.
using Environment = std::map<std::string, std::string>;

/// The variables of this process that a child under test keeps (search path, home, sanitizer
/// options); everything else it gets is what the test chooses.
[[nodiscard]] Environment make_base_environment();

/// How a child ended: its exit code, or the signal that killed it.
struct ExitStatus {
    std::optional<int> code;
    std::optional<int> signal;
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

/// "exit code 3" or "killed by signal 9", for failure messages.
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

/// A program started by a test, with its standard output and error captured. Destroying it
/// kills whatever is still running, so that no test leaves a process behind.
class ChildProcess {
public:
    struct Options {
        std::vector<std::string> arguments;
        /// The child's whole environment: nothing is inherited implicitly.
        Environment environment;
        /// Descriptors of ours that the child keeps, under the same numbers.
        std::vector<int> inherited_fds;
        /// A descriptor of ours to be the child's standard output, for a caller that reads it
        /// itself at its own pace; `output()` is then empty. Negative: a pipe read here.
        int standard_output = -1;
    };

    /// Starts `program` (a path) in a process group of its own, standard input empty.
    [[nodiscard]] static tl::expected<ChildProcess, std::string> start(const std::string& program,
                                                                       Options options);

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();

    /// The child's process id.
    [[nodiscard]] pid_t pid() const;

    /// Waits at most `bound` for the child to end; on time-out kills it and refuses.
    [[nodiscard]] tl::expected<ExitStatus, std::string>
    wait_for_exit(std::chrono::milliseconds bound);

    /// Asks the child to end (SIGTERM) and kills it if it has not after `grace`.
    void stop(std::chrono::milliseconds grace);

    /// What the child wrote to standard output so far; complete once it has been waited for.
    [[nodiscard]] std::string output() const;
    /// Waits at most `bound` until `shows` holds for what the child has written to standard
    /// output so far, without polling: false when the bound passes or the output ends first.
    [[nodiscard]] bool wait_for_output(const std::function<bool(std::string_view)>& shows,
                                       std::chrono::milliseconds bound) const;
    /// The same for standard error.
    [[nodiscard]] std::string errors() const;

private:
    struct State;
    explicit ChildProcess(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

} // namespace e2e
