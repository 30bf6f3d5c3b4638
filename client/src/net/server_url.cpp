#include "net/server_url.hpp"

#include <engine/log/utf8.hpp>

#include <cstdlib>

#ifndef VANTOREL_SERVER_HOST
#error "VANTOREL_SERVER_HOST must name the built-in server's host (the build sets it)"
#endif

namespace client::net {

namespace {
constexpr std::string_view BUILT_IN_URL = "wss://" VANTOREL_SERVER_HOST "/ws";
} // namespace

std::string_view built_in_server_url() {
    return BUILT_IN_URL;
}

std::string resolve_server_url() {
    // Read at each request rather than once at start, so that a change between two searches
    // takes effect; the program itself never writes its environment.
    const char* value = std::getenv("SERVER_URL");
    if (value != nullptr && engine::log::is_valid_utf8(value)) {
        return value;
    }
    return std::string(BUILT_IN_URL);
}

} // namespace client::net
