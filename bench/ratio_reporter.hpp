#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// Prints the usual table, then each measured median against its peer's from the same run.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    /// `pairs`: (measured, peer) benchmark names, each with its arguments ("choose_shot/uniform").
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name + run.run_name.args] = {
                    run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit)};
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [measured, peer] : pairs_) {
            const auto m = medians_.find(measured);
            const auto p = medians_.find(peer);
            if (m == medians_.end() || p == medians_.end() || p->second.value <= 0) {
                continue;
            }
            // Through the table's own stream, so that the lines come after it in order.
            const double m_ns = m->second.value * nanoseconds_per(m->second.unit);
            const double p_ns = p->second.value * nanoseconds_per(p->second.unit);
            GetOutputStream() << "median " << measured << " = " << format(m_ns / p_ns, 3) << " x "
                              << peer << " (" << format(m_ns, 1) << " ns vs " << format(p_ns, 1)
                              << " ns)\n";
        }
    }

private:
    struct Median {
        double value = 0;
        std::string unit; // as Google Benchmark spells it: "ns", "us", "ms", "s"
    };

    static double nanoseconds_per(const std::string& unit) {
        return unit == "s" ? 1e9 : unit == "ms" ? 1e6 : unit == "us" ? 1e3 : 1;
    }
    static std::string format(double value, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return text;
    }

    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, Median> medians_;
};

/// Prints the usual table, then each measured counter against its peer's from the same run:
/// for figures that are not times (memory, processor time over a window, a median of samples).
class CounterRatioReporter final : public benchmark::ConsoleReporter {
public:
    /// `measured` and `peer` are benchmark names without arguments; `counter` names one of
    /// their counters.
    struct Pair {
        std::string measured;
        std::string peer;
        std::string counter;
    };
    explicit CounterRatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            for (const auto& [name, counter] : run.counters) {
                values_[run.run_name.function_name + "/" + name] = counter.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Pair& pair : pairs_) {
            const auto m = values_.find(pair.measured + "/" + pair.counter);
            const auto p = values_.find(pair.peer + "/" + pair.counter);
            if (m == values_.end() || p == values_.end()) {
                continue;
            }
            std::printf("%s %s = %.3f x %s (%.1f vs %.1f)\n", pair.measured.c_str(),
                        pair.counter.c_str(), p->second != 0 ? m->second / p->second : 0.0,
                        pair.peer.c_str(), m->second, p->second);
        }
    }

private:
    std::vector<Pair> pairs_;
    std::map<std::string, double> values_;
};

/// Runs the registered benchmarks with a `RatioReporter` over `pairs`.
inline int run_with_ratios(int argc, char** argv,
                           std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
