// Speed of the as-built fit against its reference, plain network evaluations: one fit of a
// five-element design over 101 measured samples against 101 × 5 NetworkInputImpedance calls,
// the walks of one Jacobian column's worth of the fit.
#include "core/asbuilt/as_built_fit.hpp"
#include "core/model/evaluation.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A pi with a series L and a series C at the antenna end, for 80 m, from the load.
const TLCNetwork network = {{ctSeries, xtCapacitor, 680e-12},
                            {ctSeries, xtInductor, 1.2e-6},
                            {ctParallel, xtCapacitor, 820e-12},
                            {ctSeries, xtInductor, 2.2e-6},
                            {ctParallel, xtCapacitor, 470e-12}};
const TComponentSettings settings;

LoadCurve antenna() {
    LoadCurve curve;
    for (int i = 0; i <= 100; ++i) {
        const double f = 3.4e6 + 5e3 * i;
        curve.samples.push_back({f, {45, 300 * (f / 3.65e6 - 3.65e6 / f)}});
    }
    return curve;
}

// The design built with every value a few percent off, measured at the antenna curve's own
// 101 frequencies.
LoadCurve measured(const LoadCurve& load) {
    BuiltBox box;
    box.network = network;
    const double off[] = {1.03, 0.96, 1.05, 1.08, 0.95};
    for (std::size_t k = 0; k < network.size(); ++k)
        box.network[k].value *= off[k];
    LoadCurve m;
    for (const LoadSample& s : load.samples)
        m.samples.push_back({s.freq, box.inputImpedance(s.z, s.freq, settings)});
    return m;
}

const LoadCurve load = antenna();
const LoadCurve input = measured(load);

void BM_NetworkEvaluations101x5(benchmark::State& state) {
    for (auto _ : state)
        for (int j = 0; j < 5; ++j)
            for (const LoadSample& s : load.samples)
                benchmark::DoNotOptimize(NetworkInputImpedance(s.z, network, s.freq, settings));
    state.SetItemsProcessed(state.iterations() * 505);
}
BENCHMARK(BM_NetworkEvaluations101x5)->Unit(benchmark::kMicrosecond);

void BM_AsBuiltFit5Elements101Samples(benchmark::State& state) {
    AsBuiltFit fit;
    for (auto _ : state) {
        fit = FitAsBuilt(network, load, input, 50, settings);
        benchmark::DoNotOptimize(fit.rows.data());
    }
    // That the fit found the built box, not only how long it took.
    state.counters["fit_iterations"] = fit.iterations;
    state.counters["residual_swr"] = fit.residualSwr;
}
BENCHMARK(BM_AsBuiltFit5Elements101Samples)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
