#pragma once

#include <cassert>
#include <cstdint>

namespace shared::random {

/// A source of random draws; the rules and the bot take one so that a test can script it.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    /// A uniform integer in [low, high], both ends included; `low` must not exceed `high`.
    [[nodiscard]] virtual std::uint64_t uniform_int(std::uint64_t low, std::uint64_t high) = 0;
    /// A fair coin: true and false with probability 1/2 each.
    [[nodiscard]] virtual bool coin() = 0;
    /// A coin that comes up true with the given probability (clamped to [0, 1]).
    [[nodiscard]] virtual bool chance(double probability) = 0;

protected:
    RandomSource() = default;
    RandomSource(const RandomSource&) = default;
    RandomSource& operator=(const RandomSource&) = default;
};

/// The calling thread's generator, seeded from the system's entropy on first use.
[[nodiscard]] RandomSource& thread_source();

/// Reseeds the calling thread's generator so that a test can replay a sequence of draws.
void seed_thread_source(std::uint64_t seed);

/// A uniform choice among `items` (any container with `size()` and `[]`), which must not be empty.
template <typename Container>
[[nodiscard]] const auto& choose(RandomSource& source, const Container& items) {
    assert(!items.empty() && "choose needs at least one item");
    return items[source.uniform_int(0, items.size() - 1)];
}

} // namespace shared::random
