// What several benchmarks share: the test ladder, and timing a measured routine against its
// reference in one run.
#pragma once

#include "core/model/elements.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

// A ladder alternating parallel capacitors and series inductors, like a multi-stage pi.
inline std::vector<TLCItem> BenchLadder(int n) {
    std::vector<TLCItem> net;
    for (int i = 0; i < n; ++i)
        net.push_back(i % 2 == 0 ? TLCItem{ctParallel, xtCapacitor, 1e-10 * (1 + i), false}
                                 : TLCItem{ctSeries, xtInductor, 1e-6 * (1 + i), false});
    return net;
}

// Times `measured` and `reference` in alternating rounds within one benchmark, so that a change
// of machine load hits both alike; the counter "ratio" is the first's time over the second's.
template <class Measured, class Reference>
void AlternatingRatio(benchmark::State& state, Measured&& measured, Reference&& reference) {
    using Clock = std::chrono::steady_clock;
    Clock::duration first{}, second{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        measured();
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        reference();
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        first += t1 - t0;
        second += t2 - t1;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(first) / std::chrono::duration<double>(second);
}
