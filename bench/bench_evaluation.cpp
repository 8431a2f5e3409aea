// Speed of the network evaluation, the optimizer's innermost loop, against a reference: the
// same ladder walk as a minimal loop over plain doubles with no fault checks.
#include "core/model/evaluation.hpp"
#include "core/search/optimizer.hpp"
#include "core/search/search_points.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct PlainElement {
    bool parallel;
    bool capacitor;
    double value;
};

// The reference: no checks, no guards, just the arithmetic of the walk.
// Not inlined, so that it pays for a call like the routine it is compared with.
[[gnu::noinline]] void plainWalk(const PlainElement* e, int n, double freq, double& re,
                                 double& im) {
    const double omega = 6.283185307179586 * freq;
    double zr = re, zi = im;
    for (int i = 0; i < n; ++i) {
        const double x = e[i].capacitor ? (e[i].value > 0 ? -1.0 / (omega * e[i].value) : 0.0)
                                        : omega * e[i].value;
        if (!e[i].parallel) {
            zi += x;
        } else {
            const double nr = -zi * x, ni = zr * x;
            const double sr = zr, si = zi + x;
            const double d = sr * sr + si * si;
            zr = (nr * sr + ni * si) / d;
            zi = (ni * sr - nr * si) / d;
        }
    }
    re = zr;
    im = zi;
}

void BM_NetworkInputImpedance(benchmark::State& state) {
    const auto net = BenchLadder(static_cast<int>(state.range(0)));
    const TComponentSettings settings;
    const TRectComplex load{25, -10};
    double freq = 7.1e6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(freq);
        benchmark::DoNotOptimize(NetworkInputImpedance(load, net, freq, settings));
    }
}
BENCHMARK(BM_NetworkInputImpedance)->DenseRange(1, 8);

void BM_ReferenceWalk(benchmark::State& state) {
    const auto net = BenchLadder(static_cast<int>(state.range(0)));
    std::vector<PlainElement> plain;
    for (const TLCItem& e : net)
        plain.push_back({e.conn == ctParallel, e.xtype == xtCapacitor, e.value});
    double freq = 7.1e6;
    for (auto _ : state) {
        double re = 25, im = -10;
        benchmark::DoNotOptimize(freq);
        plainWalk(plain.data(), static_cast<int>(plain.size()), freq, re, im);
        benchmark::DoNotOptimize(re);
        benchmark::DoNotOptimize(im);
    }
}
BENCHMARK(BM_ReferenceWalk)->DenseRange(1, 8);

// Both walks in alternating batches: the counter "ratio" is NetworkInputImpedance's time over
// the reference's.
void BM_InputImpedanceOverReference(benchmark::State& state) {
    const auto net = BenchLadder(static_cast<int>(state.range(0)));
    std::vector<PlainElement> plain;
    for (const TLCItem& e : net)
        plain.push_back({e.conn == ctParallel, e.xtype == xtCapacitor, e.value});
    const TComponentSettings settings;
    constexpr int batch = 2000;
    double freq = 7.1e6;
    AlternatingRatio(
        state,
        [&] {
            for (int i = 0; i < batch; ++i) {
                benchmark::DoNotOptimize(freq);
                benchmark::DoNotOptimize(NetworkInputImpedance({25, -10}, net, freq, settings));
            }
        },
        [&] {
            for (int i = 0; i < batch; ++i) {
                double re = 25, im = -10;
                benchmark::DoNotOptimize(freq);
                plainWalk(plain.data(), static_cast<int>(plain.size()), freq, re, im);
                benchmark::DoNotOptimize(re);
                benchmark::DoNotOptimize(im);
            }
        });
}
BENCHMARK(BM_InputImpedanceOverReference)->Arg(5)->Arg(8);

void BM_NetworkEfficiency(benchmark::State& state) {
    const auto net = BenchLadder(5);
    TComponentSettings settings;
    settings.InductorPhysicalModel = state.range(0) != 0;
    settings.CapacitorPhysicalModel = state.range(0) != 0;
    double freq = 7.1e6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(freq);
        benchmark::DoNotOptimize(NetworkEfficiency({25, -10}, net, freq, settings));
    }
}
BENCHMARK(BM_NetworkEfficiency)->Arg(0)->Arg(1);

// A search over the whole band scores each sample of the curve as it scores a point: the
// counter "ratio" is MatchCost's time per sample over its time per point, both over a five
// element ladder. The load is a series RLC of Q 40 at 3.65 MHz, with three points over 3.5–3.8
// MHz and a curve of range(0) samples across them.
void BM_MatchCostPerSampleOverPerPoint(benchmark::State& state) {
    const double r = 20, w0 = 2 * std::numbers::pi * 3.65e6, l = 40 * r / w0;
    const double c = 1 / (l * w0 * w0);
    const auto load = [&](double f) {
        const double w = 2 * std::numbers::pi * f;
        return TRectComplex{r, w * l - 1 / (w * c)};
    };
    std::vector<TMatchPoint> points;
    for (const std::int32_t f : {3500000, 3650000, 3800000})
        points.push_back({f, load(f)});
    const int samples = static_cast<int>(state.range(0));
    LoadCurve curve;
    for (int k = 0; k < samples; ++k) {
        const double f = 3.5e6 + 0.3e6 * k / (samples - 1);
        curve.samples.push_back({f, load(f)});
    }
    const TSearchPoints band = SearchPoints(points, &curve, true);
    const std::span<const TMatchPoint> only(band.searched.data() + band.pointCount,
                                            band.searched.size() - band.pointCount);
    const auto net = BenchLadder(5);
    const TComponentSettings settings;
    // Rounds of about the same length: as many repeats of the points as the band has samples.
    const int repeats = static_cast<int>(only.size() / points.size());
    AlternatingRatio(
        state,
        [&] {
            for (int i = 0; i < 200; ++i)
                benchmark::DoNotOptimize(MatchCost(net, only, 50, settings));
        },
        [&] {
            for (int i = 0; i < 200 * repeats; ++i)
                benchmark::DoNotOptimize(MatchCost(net, points, 50, settings));
        });
    // The reference scored repeats × 3 points for each round's samples.
    state.counters["ratio"] = state.counters["ratio"] * static_cast<double>(points.size()) *
                              repeats / static_cast<double>(only.size());
}
BENCHMARK(BM_MatchCostPerSampleOverPerPoint)->Arg(21)->Arg(61);

} // namespace

// The batched walk on the widest vector unit present against the baseline's two-double lanes,
// over state.range(0) points (a rest beyond whole groups goes through a padded group in both) of a
// seven-element ladder. "wide" is 1 when the processor has a wider unit than the baseline.
void BM_WideWalkOverBaseline(benchmark::State& state) {
    const auto net = BenchLadder(7);
    const TComponentSettings settings;
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<TRectComplex> loads;
    std::vector<double> freqs;
    for (std::size_t i = 0; i < n; ++i) {
        loads.push_back({20.0 + static_cast<double>(i), -15.0 + 2.0 * static_cast<double>(i)});
        freqs.push_back(7.0e6 + 1e4 * static_cast<double>(i));
    }
    std::vector<std::optional<TRectComplex>> out(n);
    AlternatingRatio(
        state,
        [&] {
            for (int r = 0; r < 64; ++r)
                NetworkInputImpedances(loads, net, freqs, out, settings, WalkLanes::Widest);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            for (int r = 0; r < 64; ++r)
                NetworkInputImpedances(loads, net, freqs, out, settings, WalkLanes::Baseline);
            benchmark::DoNotOptimize(out.data());
        });
    state.counters["wide"] = WideWalkPresent() ? 1 : 0;
}
BENCHMARK(BM_WideWalkOverBaseline)->Arg(6)->Arg(9)->Arg(16)->Arg(61);

BENCHMARK_MAIN();
