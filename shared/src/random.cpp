#include <shared/random.hpp>

#include <array>
#include <random>

namespace shared::random {
namespace {

/// The per-thread generator behind `thread_source`.
class ThreadGenerator final : public RandomSource {
public:
    ThreadGenerator() { seed_from_entropy(); }

    std::uint64_t uniform_int(std::uint64_t low, std::uint64_t high) override {
        assert(low <= high && "uniform_int needs low <= high");
        return std::uniform_int_distribution<std::uint64_t>{low, high}(engine_);
    }

    // The top bit: the low bits of some generators are the weak ones.
    bool coin() override { return (engine_() >> 63U) != 0; }

    bool chance(double probability) override {
        // bernoulli_distribution requires [0, 1]; NaN fails both tests and never comes up.
        if (!(probability > 0.0)) {
            return false;
        }
        if (probability >= 1.0) {
            return true;
        }
        return std::bernoulli_distribution{probability}(engine_);
    }

    void reseed(std::uint64_t seed) { engine_.seed(seed); }

private:
    void seed_from_entropy() {
        // A single 32-bit word would leave most of the generator's state predictable.
        std::random_device device;
        std::array<std::uint32_t, 8> words{};
        for (auto& word : words) {
            word = device();
        }
        std::seed_seq sequence(words.begin(), words.end());
        engine_.seed(sequence);
    }

    std::mt19937_64 engine_;
};

ThreadGenerator& this_thread_generator() {
    thread_local ThreadGenerator generator;
    return generator;
}

} // namespace

RandomSource& thread_source() {
    return this_thread_generator();
}

void seed_thread_source(std::uint64_t seed) {
    this_thread_generator().reseed(seed);
}

} // namespace shared::random
