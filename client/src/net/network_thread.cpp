#include "net/network_thread.hpp"

#include "net/session.hpp"
#include "net/url.hpp"

#include <engine/log/logger.hpp>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility> // before Boost.Asio

namespace client::net {

/// What the registry and one network thread share: the ways to end that thread's connection
/// while its io_context runs, and whether the thread has finished.
class ThreadControl {
public:
    /// Closes the connection now if it runs, or as soon as it starts.
    void request_stop() {
        const std::lock_guard lock(mutex_);
        stop_requested_ = true;
        if (stop_) {
            stop_();
        }
    }

    /// Stops the io_context now, or before it runs: whatever is pending is dropped unfinished.
    void request_abort() {
        const std::lock_guard lock(mutex_);
        abort_requested_ = true;
        if (abort_) {
            abort_();
        }
    }

    /// Lets the requests reach the connection through `stop` and `abort` until the returned
    /// guard goes; the guard must go before the io_context that they act on.
    [[nodiscard]] auto attach(std::function<void()> stop, std::function<void()> abort) {
        const std::lock_guard lock(mutex_);
        stop_ = std::move(stop);
        abort_ = std::move(abort);
        if (stop_requested_) {
            stop_();
        }
        if (abort_requested_) {
            abort_();
        }
        auto detach = [](ThreadControl* control) {
            const std::lock_guard guard(control->mutex_);
            control->stop_ = nullptr;
            control->abort_ = nullptr;
        };
        return std::unique_ptr<ThreadControl, decltype(detach)>(this, detach);
    }

    /// The thread's last step: it touches nothing of the program's after this.
    void mark_finished() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        finished_changed_.notify_all();
    }
    [[nodiscard]] bool finished() {
        const std::lock_guard lock(mutex_);
        return finished_;
    }
    /// Whether the thread finished by `deadline`.
    [[nodiscard]] bool wait_until_finished(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return finished_changed_.wait_until(lock, deadline, [this] { return finished_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable finished_changed_;
    std::function<void()> stop_;
    std::function<void()> abort_;
    bool stop_requested_ = false;
    bool abort_requested_ = false;
    bool finished_ = false;
};

namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;

std::shared_ptr<spdlog::logger> net_logger() {
    return engine::log::logger("client::net");
}

// The trust store of the system (or of SSL_CERT_FILE / SSL_CERT_DIR), and no peer without a
// certificate that chains to it. Made per connection so that it follows the environment.
tl::expected<void, std::string> prepare_tls(ssl::context& tls) {
    boost::system::error_code ec;
    tls.set_default_verify_paths(ec);
    if (ec) {
        return tl::make_unexpected("loading the trusted certificates: " + ec.message());
    }
    tls.set_verify_mode(ssl::verify_peer, ec);
    if (ec) {
        return tl::make_unexpected("requiring peer verification: " + ec.message());
    }
    // Boost's tls_client starts at TLS 1.0, and OpenSSL's default security level still lets a
    // server pick 1.0 or 1.1 with RSA key exchange.
    if (SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION) != 1) {
        ec.assign(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
        return tl::make_unexpected("requiring TLS 1.2 or later: " + ec.message());
    }
    return {};
}

// Runs one connection from its attempt to its end. The channel ends go when it returns (at
// the latest), which tells the main loop that nothing more comes.
void run_connection(ConnectionEnds ends, std::chrono::steady_clock::time_point deadline,
                    ThreadControl& control) {
    auto url = parse_url(ends.url);
    if (!url) {
        net_logger()->error("Error conectando: invalid URL: {}", url.error());
        return;
    }
    // Declared before the io_context: the TLS streams that it may still hold refer to it.
    std::optional<ssl::context> tls;
    asio::io_context ioc(1);
    if (url->secure) {
        tls.emplace(ssl::context::tls_client);
        if (const auto prepared = prepare_tls(*tls); !prepared) {
            net_logger()->error("Error conectando: {}", prepared.error());
            return;
        }
    }
    const auto attached = control.attach(
        start_session(ioc, tls ? &*tls : nullptr, std::move(*url), std::move(ends), deadline),
        [&ioc] { ioc.stop(); });
    ioc.run();
}

void run_network_thread(ConnectionEnds ends, std::chrono::steady_clock::time_point deadline,
                        ThreadControl& control) noexcept {
    try {
        run_connection(std::move(ends), deadline, control);
    } catch (const std::exception& e) {
        // Only the set-up can throw (no memory, no file descriptor for the io_context).
        net_logger()->error("Error conectando: {}", e.what());
    }
    control.mark_finished();
}

} // namespace

NetworkThreads::~NetworkThreads() {
    // All asked first, then all waited for: the waits for silent servers overlap.
    for (Running& running : running_) {
        running.control->request_stop();
    }
    const auto deadline = std::chrono::steady_clock::now() + EXIT_WAIT;
    for (Running& running : running_) {
        if (!running.control->wait_until_finished(deadline)) {
            running.control->request_abort();
        }
        running.thread.join();
    }
}

void NetworkThreads::start(ConnectionEnds ends) {
    const std::lock_guard lock(mutex_);
    std::erase_if(running_, [](Running& running) {
        if (!running.control->finished()) {
            return false;
        }
        running.thread.join(); // returns at once: the thread is past its last step
        return true;
    });
    running_.reserve(running_.size() + 1); // so that no throw can orphan a started thread
    auto control = std::make_shared<ThreadControl>();
    try {
        // The attempt's time counts from the request, set-up on the thread included.
        const auto deadline = std::chrono::steady_clock::now() + limits_.attempt;
        std::thread thread([control, ends = std::move(ends), deadline]() mutable {
            run_network_thread(std::move(ends), deadline, *control);
        });
        running_.push_back(Running{std::move(thread), std::move(control)});
    } catch (const std::system_error& e) {
        // Without a thread there is no connection to speak of, and no way to report it later.
        net_logger()->critical("failed to spawn thread: {}", e.what());
        std::abort();
    }
}

NetworkConnector make_network_connector(ConnectionLimits limits) {
    auto threads = std::make_shared<NetworkThreads>(limits);
    return NetworkConnector{
        [threads = std::move(threads)](ConnectionEnds ends) { threads->start(std::move(ends)); }};
}

} // namespace client::net
