#include <engine/ecs/assert.hpp>

#include <cstdio>
#include <cstdlib>

namespace engine::ecs::detail {

void fail_assert(std::string_view condition, std::string_view message, std::string_view subject,
                 std::source_location where) {
    // stderr and not the logger: the logger may be what is broken, and this must always print.
    if (subject.empty()) {
        std::fprintf(stderr, "engine: %.*s (%.*s) at %s:%u\n", static_cast<int>(message.size()),
                     message.data(), static_cast<int>(condition.size()), condition.data(),
                     where.file_name(), static_cast<unsigned>(where.line()));
    } else {
        std::fprintf(stderr, "engine: %.*s: %.*s (%.*s) at %s:%u\n",
                     static_cast<int>(message.size()), message.data(),
                     static_cast<int>(subject.size()), subject.data(),
                     static_cast<int>(condition.size()), condition.data(), where.file_name(),
                     static_cast<unsigned>(where.line()));
    }
    std::abort();
}

} // namespace engine::ecs::detail
