// vantorel_test_server: a referee game server to try online play locally or to run end-to-end
// tests against. Prints the URL to give the game in SERVER_URL, then serves until SIGINT/SIGTERM.

#include <pthread.h>
#include <test_server/referee_server.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view USAGE =
    "uso: vantorel_test_server [--host H] [--port N] [--tls-cert FILE --tls-key FILE]\n";

struct Arguments {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
    std::optional<std::string> tls_certificate;
    std::optional<std::string> tls_key;
};

// Accepts one to five decimal digits with no sign or spaces, and at most 65535. The length cap
// keeps the value within 99999, so it cannot overflow. For example, "080" gives 80, while "65536"
// and "-1" are refused.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

/// The arguments, or a complaint for standard error.
std::optional<Arguments> parse_arguments(const std::vector<std::string_view>& words,
                                         std::string& complaint) {
    Arguments arguments;
    // Every option takes the next word as its value. A last word with no value is reported as a
    // missing value before its name is checked, even if the option is unknown. A repeated option
    // keeps its last value.
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (i + 1 >= words.size()) {
            complaint = "falta el valor de " + std::string(word);
            return std::nullopt;
        }
        const std::string_view value = words[++i];
        if (word == "--host") {
            arguments.host = value;
        } else if (word == "--port") {
            const auto port = parse_port(value);
            if (!port) {
                complaint = "puerto no valido: " + std::string(value);
                return std::nullopt;
            }
            arguments.port = *port;
        } else if (word == "--tls-cert") {
            arguments.tls_certificate = std::string(value);
        } else if (word == "--tls-key") {
            arguments.tls_key = std::string(value);
        } else {
            complaint = "opcion desconocida: " + std::string(word);
            return std::nullopt;
        }
    }
    // TLS needs both files or neither; only one is an error.
    if (arguments.tls_certificate.has_value() != arguments.tls_key.has_value()) {
        complaint = "--tls-cert y --tls-key van juntos";
        return std::nullopt;
    }
    return arguments;
}

// Opened in binary mode so PEM bytes are kept exactly; nullopt means the file could not be opened.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

// Exits with 2 on bad arguments, 1 when a file cannot be read or the server fails to start, and 0
// after a stop signal.
int main(int argc, char** argv) {
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    std::string complaint;
    const auto arguments = parse_arguments(words, complaint);
    if (!arguments) {
        std::cerr << complaint << '\n' << USAGE;
        return 2;
    }

    test_server::RefereeOptions options;
    options.host = arguments->host;
    options.port = arguments->port;
    // Log lines go to standard error, so standard output carries only the URL.
    options.log = [](std::string_view line) { std::cerr << line << '\n'; };
    if (arguments->tls_certificate) {
        auto certificate = read_file(*arguments->tls_certificate);
        auto key = read_file(*arguments->tls_key);
        if (!certificate || !key) {
            std::cerr << "no se puede leer "
                      << (!certificate ? *arguments->tls_certificate : *arguments->tls_key) << '\n';
            return 1;
        }
        options.tls = test_server::TlsIdentity{std::move(*certificate), std::move(*key)};
    }

    // Blocked before the server's thread starts, so that it inherits the mask and the signals
    // wait here for sigwait instead of ending the process on that thread.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    auto server = test_server::RefereeServer::start(std::move(options));
    if (!server) {
        std::cerr << server.error() << '\n';
        return 1;
    }
    // Flushed at once so a process reading this output gets the URL while the server is still
    // running.
    std::cout << (*server)->url() << '\n' << std::flush;

    int received = 0;
    sigwait(&stop_signals, &received);
    std::cerr << "parando (senal " << received << ")\n";
    // Destroys the server before main returns.
    server->reset();
    return 0;
}
