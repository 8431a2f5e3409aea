// The general number text against its reference, the rounding of the whole decimal expansion
// it takes only where its short route cannot decide: on the fields of a 10 000-row sweep CSV as
// korvane-cli sweep writes them, and on numbers of every size.
#include "core/model/number_text.hpp"
#include "core/response/design_sweep.hpp"
#include "core/response/sweep.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// A 40 m dipole with 20 m of lossy coax at the transmitter, swept over 10 000 frequencies.
std::vector<SweepPoint> dipoleSweep() {
    std::vector<TLCItem> net = BenchLadder(5);
    TLCItem coax{ctSeries, xtLine, 20, true};
    coax.line = {50, 0.66, 1.3e-5, 1e-11, false};
    net.push_back(coax);
    const std::vector<TMatchPoint> points = {
        {7000000, {48, -35}}, {7100000, {62, 8}}, {7200000, {79, 52}}};
    TComponentSettings settings;
    settings.InductorPhysicalModel = true;
    settings.InductorQ = 150;
    return SweepDesign(net, points, nullptr, LinearGrid(7e6, 7.2e6, 10000), 50, settings,
                       SweepGaps::Rows);
}

template <class Text> std::string csv(const std::vector<SweepPoint>& points, Text text) {
    std::string out;
    const auto field = [&](const std::optional<double>& v) {
        out += ';';
        if (v)
            out += text(*v);
    };
    for (const SweepPoint& p : points) {
        out += text(p.freq);
        for (const auto& z : {p.load, p.zin}) {
            field(z ? std::optional(z->Re) : std::nullopt);
            field(z ? std::optional(z->Im) : std::nullopt);
        }
        field(p.swr);
        field(p.returnLossDb);
        field(p.efficiency);
        out += '\n';
    }
    return out;
}

std::string shortRoute(double v) {
    return FloatToStr(v);
}
std::string wholeExpansion(double v) {
    return FloatToStrThroughAllDigits(v);
}

void BM_SweepCsvText(benchmark::State& state) {
    const std::vector<SweepPoint> points = dipoleSweep();
    for (auto _ : state)
        benchmark::DoNotOptimize(csv(points, shortRoute));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_SweepCsvText)->Unit(benchmark::kMillisecond);

// Below 1: the short route's share of the reference's time.
void BM_SweepCsvTextOverWholeExpansion(benchmark::State& state) {
    const std::vector<SweepPoint> points = dipoleSweep();
    AlternatingRatio(
        state, [&] { benchmark::DoNotOptimize(csv(points, shortRoute)); },
        [&] { benchmark::DoNotOptimize(csv(points, wholeExpansion)); });
}
BENCHMARK(BM_SweepCsvTextOverWholeExpansion)->Unit(benchmark::kMillisecond);

// Numbers of every size, from 1e-300 to 1e300: the whole expansion grows with the exponent.
void BM_EverySizeOverWholeExpansion(benchmark::State& state) {
    std::vector<double> values;
    for (int i = 0; i < 6000; ++i)
        values.push_back(std::pow(10.0, -300 + i * 0.1) * (1 + 1e-3 * (i % 7)));
    AlternatingRatio(
        state,
        [&] {
            for (const double v : values)
                benchmark::DoNotOptimize(FloatToStr(v));
        },
        [&] {
            for (const double v : values)
                benchmark::DoNotOptimize(FloatToStrThroughAllDigits(v));
        });
}
BENCHMARK(BM_EverySizeOverWholeExpansion)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
