/*
 * Replaces getaddrinfo so that names in DOMAIN wait on shared, process-wide state, while every
 * other name goes to the next getaddrinfo that dlsym(RTLD_NEXT) finds. Each held lookup counts
 * itself in Holds under one mutex and notifies waiters through one condition variable. Destroying
 * StalledLookups sets released, wakes the held lookups and waits for the count to fall to zero;
 * wait_for watches the count rise.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <stalled_lookup/stalled_lookup.hpp>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace stalled_lookup {
namespace {

// held is the number of threads waiting in hold now, released lets them go, and marked makes sure
// the mark file is created at most once per process.
struct Holds {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t held = 0;
    bool released = false;
    bool marked = false;
};

// Never destroyed: a held lookup's thread may outlive every static of the process.
Holds& holds() {
    static Holds& instance = *new Holds;
    return instance;
}

// A trailing dot is dropped first. A subname must end in "." followed by DOMAIN, so
// "a.stall.invalid" matches and "xstall.invalid" does not.
bool in_domain(std::string_view name) {
    if (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    return name == DOMAIN || (name.size() > DOMAIN.size() && name.ends_with(DOMAIN) &&
                              name[name.size() - DOMAIN.size() - 1] == '.');
}

void mark_once(Holds& state) {
    if (state.marked) {
        return;
    }
    state.marked = true;
    if (const char* path = std::getenv(MARK_VARIABLE); path != nullptr && *path != '\0') {
        // The file is created and closed at once, because only its existence is the signal; a
        // failure to create it is ignored.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void hold() {
    Holds& state = holds();
    std::unique_lock lock(state.mutex);
    // The count is raised and waiters are notified before this thread blocks, so wait_for sees the
    // lookup while it is held.
    ++state.held;
    mark_once(state);
    state.changed.notify_all();
    state.changed.wait(lock, [&state] { return state.released; });
    --state.held;
    state.changed.notify_all();
}

} // namespace

// Resets released so that lookups are held again after an earlier StalledLookups went. Before any
// StalledLookups exists, released is already false, so lookups hold.
StalledLookups::StalledLookups() {
    Holds& state = holds();
    const std::lock_guard lock(state.mutex);
    state.released = false;
}

StalledLookups::~StalledLookups() {
    Holds& state = holds();
    std::unique_lock lock(state.mutex);
    state.released = true;
    state.changed.notify_all();
    // Returns only once every held thread has counted itself out. released stays true afterward,
    // so later lookups in DOMAIN fail at once until another StalledLookups is made.
    state.changed.wait(lock, [&state] { return state.held == 0; });
}

bool StalledLookups::wait_for(std::size_t count, std::chrono::milliseconds bound) const {
    Holds& state = holds();
    std::unique_lock lock(state.mutex);
    return state.changed.wait_for(lock, bound, [&] { return state.held >= count; });
}

} // namespace stalled_lookup

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
    if (node != nullptr && stalled_lookup::in_domain(node)) {
        stalled_lookup::hold();
        return EAI_NONAME;
    }
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // Resolved once, on the first lookup outside DOMAIN, and reused for every later call.
    static const auto system_lookup = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return system_lookup(node, service, hints, result);
}
