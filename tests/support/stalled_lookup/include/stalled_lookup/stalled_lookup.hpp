#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

/// A name lookup that never answers, for the tests: linked into a test program, or preloaded
/// into the game (LD_PRELOAD), this library's getaddrinfo holds every lookup of a name in
/// `DOMAIN` for as long as nothing releases it, as a resolver that never answers would; every
/// other name goes to the system's getaddrinfo.
namespace stalled_lookup {

/// "stall.invalid" and every name under it.
inline constexpr std::string_view DOMAIN = "stall.invalid";

/// The environment variable that may name a file: the first stalled lookup creates it, so that
/// a test can tell from outside that the program's lookup is under way.
inline constexpr const char* MARK_VARIABLE = "STALLED_LOOKUP_MARK";

/// Holds the lookups of `DOMAIN` while it lives; when it goes, every one of them ends, failing
/// as a name that does not exist, so that no thread stays behind in this library.
class StalledLookups {
public:
    StalledLookups();
    StalledLookups(const StalledLookups&) = delete;
    StalledLookups& operator=(const StalledLookups&) = delete;
    ~StalledLookups();

    /// Waits at most `bound` until `count` lookups are held at once.
    [[nodiscard]] bool wait_for(std::size_t count, std::chrono::milliseconds bound) const;
};

} // namespace stalled_lookup
