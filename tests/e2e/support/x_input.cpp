#include "support/x_input.hpp"

#include "support/child_process.hpp"
#include "support/tools.hpp"

#include <chrono>
#include <sstream>
#include <utility>
#include <vector>

namespace e2e {
namespace {

tl::expected<void, std::string> run_xdotool(const std::string& display,
                                            std::vector<std::string> arguments) {
    ChildProcess::Options options;
    options.arguments = std::move(arguments);
    options.environment = make_base_environment();
    options.environment["DISPLAY"] = display;
    auto process = ChildProcess::start(xdotool_program, std::move(options));
    if (!process) {
        return tl::unexpected(process.error());
    }
    auto status = process->wait_for_exit(std::chrono::seconds(10));
    if (!status) {
        return tl::unexpected("xdotool " + status.error());
    }
    if (status->code != 0) {
        std::ostringstream message;
        message << "xdotool ended with " << *status << ": " << process->errors();
        return tl::unexpected(message.str());
    }
    return {};
}

} // namespace

tl::expected<void, std::string> click_in_window(const std::string& display, WindowId window, int x,
                                                int y) {
    return run_xdotool(display, {"mousemove", "--sync", "--window", std::to_string(window),
                                 std::to_string(x), std::to_string(y), "click", "1"});
}

tl::expected<void, std::string> press_keys(const std::string& display, WindowId window,
                                           std::string_view keys) {
    // Without a window manager nothing hands out focus; without focus XTest keys go nowhere.
    return run_xdotool(display, {"windowfocus", "--sync", std::to_string(window), "key",
                                 "--clearmodifiers", std::string(keys)});
}

} // namespace e2e
