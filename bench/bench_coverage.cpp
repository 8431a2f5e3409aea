// The coverage map on one core, each against its reference in the same run (counter "ratio"):
// a 100 × 100 map of a manual T against 10 000 best-setting searches one after another, and a
// map of a 7 + 7 relay tuner against evaluating all 32 768 of its settings at every load.
#include "bench_support.hpp"
#include "tests/fixtures/tuners.hpp"

#include "core/tuner/coverage_map.hpp"
#include "core/tuner/relay_search.hpp"

#include <vector>

namespace {

constexpr int side = 100;

std::vector<TRectComplex> mapLoads(const TCoverageMap& map) {
    std::vector<TRectComplex> loads;
    for (const TCoverageCell& c : map.cells)
        if (c.inside)
            loads.push_back(c.load);
    return loads;
}

void BM_TMapAgainstSearchesOneAfterAnother(benchmark::State& state) {
    const TTuner t = ManualTTuner();
    const TCoverageRequest request{static_cast<double>(state.range(0)), side, 50, 100};
    SerialPool pool;
    const std::vector<TRectComplex> loads = mapLoads(CoverageMap(t, {request.freq, 20}, pool));
    const TTunerJob job{{}, TTunerPlace::Shack, 50, 100};
    const auto freq = static_cast<std::int32_t>(request.freq);
    AlternatingRatio(
        state, [&] { benchmark::DoNotOptimize(CoverageMap(t, request, pool)); },
        [&] {
            for (int k = 0; k < side * side; ++k)
                benchmark::DoNotOptimize(BestTunerSetting(
                    t, job, {freq, loads[static_cast<std::size_t>(k) % loads.size()]}));
        });
    state.counters["cells"] = side * side;
}
BENCHMARK(BM_TMapAgainstSearchesOneAfterAnother)
    ->Arg(3600000)
    ->Arg(28500000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_RelayMapAgainstEveryCombination(benchmark::State& state) {
    const TTuner t = RelayTuner();
    const TCoverageRequest request{static_cast<double>(state.range(0)), side, 50, 100};
    SerialPool pool;
    const std::vector<TRectComplex> loads = mapLoads(CoverageMap(t, request, pool));
    AlternatingRatio(
        state, [&] { benchmark::DoNotOptimize(CoverageMap(t, request, pool)); },
        [&] {
            const RelayBanks banks(t, request.freq);
            for (const TRectComplex& z : loads)
                benchmark::DoNotOptimize(BestRelayChoice(banks, z, 50, TRelayWalk::Every));
        });
    state.counters["cells"] = side * side;
}
BENCHMARK(BM_RelayMapAgainstEveryCombination)
    ->Arg(3600000)
    ->Arg(28500000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
