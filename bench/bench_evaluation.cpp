// Speed of the network evaluation, the optimizer's innermost loop, against a reference: the
// same ladder walk as a minimal loop over plain doubles with no fault checks.
#include "core/evaluation.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// A ladder alternating parallel capacitors and series inductors, like a multi-stage pi.
std::vector<TLCItem> ladder(int n) {
    std::vector<TLCItem> net;
    for (int i = 0; i < n; ++i)
        net.push_back(i % 2 == 0 ? TLCItem{ctParallel, xtCapacitor, 1e-10 * (1 + i), false}
                                 : TLCItem{ctSeries, xtInductor, 1e-6 * (1 + i), false});
    return net;
}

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
    const auto net = ladder(static_cast<int>(state.range(0)));
    const TRectComplex load{25, -10};
    double freq = 7.1e6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(freq);
        benchmark::DoNotOptimize(NetworkInputImpedance(load, net, freq));
    }
}
BENCHMARK(BM_NetworkInputImpedance)->DenseRange(1, 8);

void BM_ReferenceWalk(benchmark::State& state) {
    const auto net = ladder(static_cast<int>(state.range(0)));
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

// Both walks timed in alternating batches within one benchmark, so that a change of machine
// load hits both alike; the counter "ratio" is NetworkInputImpedance's time over the
// reference's.
void BM_InputImpedanceOverReference(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto net = ladder(static_cast<int>(state.range(0)));
    std::vector<PlainElement> plain;
    for (const TLCItem& e : net)
        plain.push_back({e.conn == ctParallel, e.xtype == xtCapacitor, e.value});
    constexpr int batch = 2000;
    Clock::duration ours{}, reference{};
    double freq = 7.1e6;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            benchmark::DoNotOptimize(freq);
            benchmark::DoNotOptimize(NetworkInputImpedance({25, -10}, net, freq));
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            double re = 25, im = -10;
            benchmark::DoNotOptimize(freq);
            plainWalk(plain.data(), static_cast<int>(plain.size()), freq, re, im);
            benchmark::DoNotOptimize(re);
            benchmark::DoNotOptimize(im);
        }
        const auto t2 = Clock::now();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(ours) / std::chrono::duration<double>(reference);
}
BENCHMARK(BM_InputImpedanceOverReference)->Arg(5)->Arg(8);

void BM_NetworkEfficiency(benchmark::State& state) {
    const auto net = ladder(5);
    Settings.InductorPhysicalModel = state.range(0) != 0;
    Settings.CapacitorPhysicalModel = state.range(0) != 0;
    double freq = 7.1e6;
    for (auto _ : state) {
        benchmark::DoNotOptimize(freq);
        benchmark::DoNotOptimize(NetworkEfficiency({25, -10}, net, freq));
    }
    Settings = TComponentSettings{};
}
BENCHMARK(BM_NetworkEfficiency)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
