// The tuner's best setting: one load through a T, against one plain evaluation of the same
// three elements in the same run (its counter "ratio"), and a whole settings chart from 160 m
// to 10 m at 50 kHz steps on one core (its counter "rows"; the time is the chart's).
#include "bench_support.hpp"
#include "tests/fixtures/tuners.hpp"

#include "core/model/evaluation.hpp"
#include "core/response/amateur_bands.hpp"
#include "core/tuner/tuner_chart.hpp"

#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

TTuner manualT() {
    TTuner t = ManualTTuner();
    t.lTurns = 40;
    t.qC = 2000;
    return t;
}

void BM_BestSettingAgainstOneEvaluation(benchmark::State& state) {
    const TTuner t = manualT();
    const TTunerJob job{{}, TTunerPlace::Shack, 50, 100};
    const TMatchPoint load{3700000, {10, 0}};
    const TTunerSetting s{126e-12, 4.96e-6, 250e-12, TCapacitorSide::Tx};
    const TLCNetwork net = TunerNetwork(t, s);
    const TComponentSettings settings = TunerSettings(t, s);
    // One evaluation takes tens of nanoseconds, below what a clock reading resolves: the
    // reference runs it `repeat` times and the ratio is scaled back to one.
    constexpr int repeat = 1000;
    AlternatingRatio(
        state, [&] { benchmark::DoNotOptimize(BestTunerSetting(t, job, load)); },
        [&] {
            for (int k = 0; k < repeat; ++k) {
                TMatchPoint p = load;
                benchmark::DoNotOptimize(p);
                benchmark::DoNotOptimize(NetworkInputImpedance(p.z, net, p.freq, settings));
            }
        });
    state.counters["ratio"] = state.counters["ratio"] * repeat;
}
BENCHMARK(BM_BestSettingAgainstOneEvaluation)->Unit(benchmark::kMicrosecond);

// An antenna whose load wanders over each band as a wire used on many bands does: from 15 Ω
// to well above 200 Ω and strongly reactive, at each band's edges and middle.
std::vector<TMatchPoint> allBandPoints() {
    std::vector<TMatchPoint> points;
    for (const AmateurBand& b : AmateurBands()) {
        if (std::string_view(b.name) == "6 m")
            continue;
        for (const double f : {b.fromKHz * 1e3, (b.fromKHz + b.toKHz) * 500, b.toKHz * 1e3}) {
            const double r = 15 + 250 * std::fabs(std::sin(std::numbers::pi * f / 7.3e6));
            const double x = 300 * std::cos(std::numbers::pi * f / 5.1e6);
            points.push_back({static_cast<std::int32_t>(f), {r, x}});
        }
    }
    return points;
}

void BM_ChartFrom160To10Metres(benchmark::State& state) {
    const TTuner t = manualT();
    const TTunerJob job{{}, TTunerPlace::Shack, 50, 100};
    const std::vector<TMatchPoint> loads = TunerChartLoads(allBandPoints(), {}, 50e3);
    for (auto _ : state)
        benchmark::DoNotOptimize(TunerChart(t, job, loads));
    state.counters["rows"] = static_cast<double>(loads.size());
}
BENCHMARK(BM_ChartFrom160To10Metres)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
