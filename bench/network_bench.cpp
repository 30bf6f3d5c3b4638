// Costs of the network client, each against a peer measured in the same run:
// - resident memory added by one open connection through a network thread of its own (ws, and
//   wss with the system's trust store), against one bare Beast client connection of the same
//   kind driven from the calling thread (no thread; one io_context and one TLS context shared by
//   all);
// - process CPU time over 2 s with one idle ws connection open, against 2 s with none.
// Memory is read from /proc/self/statm before and after a batch of connections has opened and
// carried one message each way, after one connection of the same kind has warmed the process
// up (code pages, library set-up), so the figure is what each further connection adds.
#include "net/channel.hpp"
#include "net/connection.hpp"
#include "net/network_thread.hpp"
#include "ratio_reporter.hpp"
#include "support/process_stats.hpp"

#include <shared/protocol/client_message.hpp>
#include <shared/protocol/server_message.hpp>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <sys/resource.h>
#include <test_server/scripted_server.hpp>
#include <test_server/test_ca.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility> // before Boost.Asio
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = client::net;
using namespace std::chrono_literals;
using shared::protocol::ClientMessage;
using shared::protocol::ServerMessage;
using test_server::ScriptedServer;

constexpr std::size_t CONNECTIONS = 20;

/// The CA of the run added to the system's roots in a file named by SSL_CERT_FILE, so that
/// loading the trust store costs what it costs against a real server.
class TrustFile {
public:
    explicit TrustFile(const std::string& ca_pem)
        : path_(std::filesystem::temp_directory_path() /
                ("vantorel-bench-ca-" + std::to_string(::getpid()) + ".pem")) {
        std::ofstream(path_) << std::ifstream("/etc/ssl/certs/ca-certificates.crt").rdbuf() << '\n'
                             << ca_pem;
        ::setenv("SSL_CERT_FILE", path_.c_str(), 1);
    }
    TrustFile(const TrustFile&) = delete;
    TrustFile& operator=(const TrustFile&) = delete;
    ~TrustFile() {
        ::unsetenv("SSL_CERT_FILE");
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

private:
    std::filesystem::path path_;
};

/// The main loop's ends of one connection opened through a network thread.
struct ClientEnds {
    net::Sender<ClientMessage> to_server;
    net::Receiver<ServerMessage> from_server;
};

/// Opens `count` connections to `server` (an echo server) as the program does, and waits until
/// each has carried one message each way: a client message out, the server's Pong in.
std::optional<std::vector<ClientEnds>>
open_client_connections(net::NetworkThreads& threads, ScriptedServer& server, std::size_t count) {
    const std::size_t first = server.connection_count();
    std::vector<ClientEnds> ends;
    for (std::size_t i = 0; i < count; ++i) {
        auto [to_server, outgoing] = net::make_channel<ClientMessage>();
        auto [incoming, from_server] = net::make_channel<ServerMessage>();
        threads.start(net::ConnectionEnds{server.url(), std::move(incoming), std::move(outgoing)});
        // Its echo is no server message, and the client drops it.
        (void)to_server.send(shared::protocol::ReadyUp{});
        ends.push_back(ClientEnds{std::move(to_server), std::move(from_server)});
    }
    if (!server.wait_for_connections(first + count, 5s)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < count; ++i) {
        server.send_text(first + i, R"({"type":"Pong"})");
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto& from_server = ends[i].from_server;
        if (!server.wait_for_received(first + i, 1, 5s) ||
            !client::testing::wait_until([&] { return from_server.try_receive().has_value(); },
                                         5s)) {
            return std::nullopt;
        }
    }
    return ends;
}

void client_connection_memory(benchmark::State& state, ScriptedServer& server) {
    net::NetworkThreads threads;
    if (!open_client_connections(threads, server, 1)) {
        state.SkipWithError("the warm-up connection did not open");
        return;
    }
    double added = 0;
    for (auto _ : state) {
        const std::size_t before = client::testing::resident_bytes();
        auto ends = open_client_connections(threads, server, CONNECTIONS);
        const std::size_t after = client::testing::resident_bytes();
        if (!ends) {
            state.SkipWithError("the connections did not open");
            return;
        }
        added += static_cast<double>(after) - static_cast<double>(before);
    } // dropping the ends closes the connections; the registry joins the threads
    state.counters["kib_per_connection"] =
        added / 1024.0 /
        (static_cast<double>(CONNECTIONS) * static_cast<double>(state.iterations()));
}

template <bool Tls>
using BareStream = std::conditional_t<Tls, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                      websocket::stream<beast::tcp_stream>>;

/// One bare Beast client connection, opened synchronously from the calling thread, that has
/// carried one message each way.
template <bool Tls>
std::unique_ptr<BareStream<Tls>>
open_bare_connection(asio::io_context& ioc, asio::ssl::context& tls, ScriptedServer& server) {
    std::unique_ptr<BareStream<Tls>> ws;
    if constexpr (Tls) {
        ws = std::make_unique<BareStream<Tls>>(ioc, tls);
    } else {
        (void)tls;
        ws = std::make_unique<BareStream<Tls>>(ioc);
    }
    beast::error_code ec;
    beast::get_lowest_layer(*ws).socket().connect(
        {asio::ip::make_address("127.0.0.1", ec), server.port()}, ec);
    if constexpr (Tls) {
        if (!ec) {
            ws->next_layer().handshake(asio::ssl::stream_base::client, ec);
        }
    }
    if (!ec) {
        ws->handshake("127.0.0.1:" + std::to_string(server.port()), "/ws", ec);
    }
    beast::flat_buffer buffer;
    if (!ec) {
        ws->text(true);
        ws->write(asio::buffer(std::string_view(R"({"type":"ReadyUp"})")), ec);
    }
    if (!ec) {
        ws->read(buffer, ec); // the echo
    }
    return ec ? nullptr : std::move(ws);
}

template <bool Tls>
void bare_beast_connection_memory(benchmark::State& state, ScriptedServer& server) {
    asio::io_context ioc(1);
    asio::ssl::context tls(asio::ssl::context::tls_client);
    beast::error_code ec;
    tls.set_default_verify_paths(ec);
    tls.set_verify_mode(asio::ssl::verify_peer, ec);
    if (ec || !open_bare_connection<Tls>(ioc, tls, server)) {
        state.SkipWithError("the warm-up connection did not open");
        return;
    }
    double added = 0;
    for (auto _ : state) {
        const std::size_t before = client::testing::resident_bytes();
        std::vector<std::unique_ptr<BareStream<Tls>>> connections;
        for (std::size_t i = 0; i < CONNECTIONS; ++i) {
            connections.push_back(open_bare_connection<Tls>(ioc, tls, server));
            if (!connections.back()) {
                state.SkipWithError("a bare connection did not open");
                return;
            }
        }
        added +=
            static_cast<double>(client::testing::resident_bytes()) - static_cast<double>(before);
        for (auto& ws : connections) {
            ws->close(websocket::close_code::normal, ec);
        }
    }
    state.counters["kib_per_connection"] =
        added / 1024.0 /
        (static_cast<double>(CONNECTIONS) * static_cast<double>(state.iterations()));
}

double process_cpu_microseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void idle_cpu(benchmark::State& state, ScriptedServer* server) {
    double spent = 0;
    for (auto _ : state) {
        net::NetworkThreads threads;
        std::optional<std::vector<ClientEnds>> ends;
        if (server != nullptr && !(ends = open_client_connections(threads, *server, 1))) {
            state.SkipWithError("the connection did not open");
            return;
        }
        const double before = process_cpu_microseconds();
        std::this_thread::sleep_for(2s);
        spent += process_cpu_microseconds() - before;
    }
    const double per_window = spent / static_cast<double>(state.iterations());
    state.counters["cpu_us_per_2s"] = per_window;
    state.counters["clock_ticks_per_2s"] =
        per_window / 1e6 * static_cast<double>(::sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    auto ca = test_server::TestCa::create();
    auto identity = ca ? ca->issue("127.0.0.1") : tl::make_unexpected(ca.error());
    auto plain = ScriptedServer::start({.echo = true});
    auto secure = identity ? ScriptedServer::start({.tls = *identity, .echo = true})
                           : tl::make_unexpected(identity.error());
    if (!plain || !secure) {
        std::fprintf(stderr, "no test server: %s\n",
                     (!plain ? plain.error() : secure.error()).c_str());
        return 1;
    }
    const TrustFile trust(ca->certificate_pem());
    ScriptedServer& ws = **plain;
    ScriptedServer& wss = **secure;

    // One batch each: a repeated batch would reuse the stacks and heaps that the first left
    // behind, and measure less than a connection costs the program.
    benchmark::RegisterBenchmark("bare_beast_ws_connection_memory",
                                 bare_beast_connection_memory<false>, std::ref(ws))
        ->Iterations(1);
    benchmark::RegisterBenchmark("client_ws_connection_memory", client_connection_memory,
                                 std::ref(ws))
        ->Iterations(1);
    benchmark::RegisterBenchmark("bare_beast_wss_connection_memory",
                                 bare_beast_connection_memory<true>, std::ref(wss))
        ->Iterations(1);
    benchmark::RegisterBenchmark("client_wss_connection_memory", client_connection_memory,
                                 std::ref(wss))
        ->Iterations(1);
    benchmark::RegisterBenchmark("idle_cpu_without_connection", idle_cpu, nullptr)->Iterations(1);
    benchmark::RegisterBenchmark("idle_cpu_with_connection", idle_cpu, &ws)->Iterations(1);

    bench::CounterRatioReporter reporter({
        {"client_ws_connection_memory", "bare_beast_ws_connection_memory", "kib_per_connection"},
        {"client_wss_connection_memory", "bare_beast_wss_connection_memory", "kib_per_connection"},
        {"idle_cpu_with_connection", "idle_cpu_without_connection", "cpu_us_per_2s"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
