#include "support/test_game_server.hpp"

#include "support/tools.hpp"

#include <string_view>
#include <utility>

namespace e2e {

tl::expected<TestGameServer, std::string> TestGameServer::start(std::chrono::milliseconds bound) {
    ChildProcess::Options options;
    options.arguments = {"--host", "127.0.0.1"};
    options.environment = make_base_environment();
    auto process = ChildProcess::start(test_server_program, std::move(options));
    if (!process) {
        return tl::unexpected(process.error());
    }
    // Its one line on standard output, once it listens, is the URL.
    const auto has_line = [](std::string_view output) {
        return output.find('\n') != std::string_view::npos;
    };
    if (!process->wait_for_output(has_line, bound)) {
        // Stopped first, so nothing is left running and its error output is complete when put into
        // the message.
        process->stop(std::chrono::seconds(2));
        return tl::unexpected("the game server printed no URL within " +
                              std::to_string(bound.count()) + " ms: " + process->errors());
    }
    const std::string output = process->output();
    // Only the first line is kept, without its newline.
    std::string url = output.substr(0, output.find('\n'));
    return TestGameServer(std::move(*process), std::move(url));
}

} // namespace e2e
