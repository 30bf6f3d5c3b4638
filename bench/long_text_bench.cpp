// The cost of a line of text that a server makes as long as it likes (the opponent's nickname of
// the waiting room and the online match), on the headless backend, each against the same for an
// ordinary nickname measured in the same run:
// - measure: measuring the line, as the layout does when the text first shows;
// - draw: drawing and rendering a picture of the line centred in the window, most of it beyond
//   both edges, as every redraw of the screen does.
// Each also reports the process's peak resident memory so far and the pixels of the cached text
// textures after the run.
#include "ratio_reporter.hpp"

#include <engine/backend/headless_backend.hpp>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

namespace {

using engine::backend::DrawList;
using engine::backend::DrawText;
using engine::backend::HeadlessBackend;

constexpr float FONT_SIZE = 24; // the waiting room's "Oponente: ..." line

/// The line of a nickname of `bytes` bytes, as the waiting room shows it.
std::string line_of(std::size_t bytes) {
    const std::string unit = "Jugador_42";
    std::string nickname;
    nickname.reserve(bytes + unit.size());
    while (nickname.size() < bytes) {
        nickname += unit;
    }
    nickname.resize(bytes);
    return "Oponente: " + nickname;
}

double peak_resident_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::unique_ptr<HeadlessBackend> make_backend(benchmark::State& state) {
    auto backend = HeadlessBackend::create();
    if (!backend) {
        state.SkipWithError(backend.error().c_str());
        return nullptr;
    }
    return std::move(*backend);
}

void measure(benchmark::State& state, std::size_t bytes) {
    const auto backend = make_backend(state);
    if (!backend) {
        return;
    }
    const std::string line = line_of(bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(backend->measure_text(line, FONT_SIZE));
    }
    state.counters["peak_MB"] = peak_resident_mb();
}

void draw(benchmark::State& state, std::size_t bytes) {
    const auto backend = make_backend(state);
    if (!backend) {
        return;
    }
    const std::string line = line_of(bytes);
    const float width = backend->measure_text(line, FONT_SIZE).width;
    const DrawList picture{
        engine::ui::Color::srgb(0.1F, 0.15F, 0.2F),
        {DrawText{
            line, FONT_SIZE, engine::ui::Color::grey(1), {std::floor((1280 - width) / 2), 200}}}};
    for (auto _ : state) {
        backend->draw(picture);
        auto image = backend->render();
        if (!image) {
            state.SkipWithError(image.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(image->pixels.data());
    }
    state.counters["peak_MB"] = peak_resident_mb();
    state.counters["texture_px"] = static_cast<double>(backend->cached_text_pixels());
}

constexpr std::size_t ORDINARY = 6;
constexpr std::size_t TEN_THOUSAND = 10'000;
constexpr std::size_t ONE_MIB = std::size_t{1} << 20U;
constexpr std::size_t SIXTEEN_MIB = std::size_t{16} << 20U;

// Shorter lines first: the peak memory of each run includes every run before it.
#define VANTOREL_LONG_TEXT_BENCH(name, bytes)                                                      \
    BENCHMARK_CAPTURE(measure, name, bytes)                                                        \
        ->Unit(benchmark::kMicrosecond)                                                            \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly();                                                                  \
    BENCHMARK_CAPTURE(draw, name, bytes)                                                           \
        ->Unit(benchmark::kMicrosecond)                                                            \
        ->Repetitions(5)                                                                           \
        ->ReportAggregatesOnly()
VANTOREL_LONG_TEXT_BENCH(ordinary, ORDINARY);
VANTOREL_LONG_TEXT_BENCH(ten_thousand, TEN_THOUSAND);
VANTOREL_LONG_TEXT_BENCH(one_mib, ONE_MIB);
VANTOREL_LONG_TEXT_BENCH(sixteen_mib, SIXTEEN_MIB);

} // namespace

int main(int argc, char** argv) {
    return bench::run_with_ratios(argc, argv,
                                  {{"measure/ten_thousand", "measure/ordinary"},
                                   {"measure/one_mib", "measure/ordinary"},
                                   {"measure/sixteen_mib", "measure/ordinary"},
                                   {"draw/ten_thousand", "draw/ordinary"},
                                   {"draw/one_mib", "draw/ordinary"},
                                   {"draw/sixteen_mib", "draw/ordinary"}});
}
