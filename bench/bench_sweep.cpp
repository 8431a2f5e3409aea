// Speed of the frequency sweep against its reference: the bare NetworkInputImpedance loop over
// the same frequencies and the same (already interpolated) loads. The sweep adds the load's
// interpolation, SWR, return loss and its per-frequency fault handling, and walks the network
// for several frequencies side by side (NetworkInputImpedances). A second ratio sets it against
// that batched walk alone, to show what the rest of the sweep costs. Through a lossy feed line
// the sweep is set against a plain loop that takes the line's propagation once per frequency
// (one exp, one sincos) and the impedance and the efficiency in the same pass.
#include "core/model/evaluation.hpp"
#include "core/response/sweep.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <optional>
#include <vector>

namespace {

// A measured-looking antenna over 3.4–3.9 MHz: 101 samples around a resonance.
std::vector<LoadSample> antenna() {
    std::vector<LoadSample> s;
    for (int i = 0; i <= 100; ++i) {
        const double f = 3.4e6 + i * 5e3;
        const double d = (f - 3.65e6) / 3.65e6;
        s.push_back({f, {55 + 400 * d * d, 900 * d}});
    }
    return s;
}

struct Setup {
    TComponentSettings settings;
    std::vector<TLCItem> net = BenchLadder(8);
    std::vector<LoadSample> curve = antenna();
    std::vector<double> freqs = LinearGrid(3.4e6, 3.9e6, 1001);
    std::vector<TRectComplex> loads;
    std::vector<SweepPoint> out = std::vector<SweepPoint>(1001);
    Setup() {
        for (double f : freqs)
            loads.push_back(*InterpolateLoad(curve, f));
    }
};

void bareLoop(const Setup& s) {
    for (std::size_t i = 0; i < s.freqs.size(); ++i)
        benchmark::DoNotOptimize(NetworkInputImpedance(s.loads[i], s.net, s.freqs[i], s.settings));
}

void sweep(Setup& s) {
    Sweep(s.net, s.curve, s.freqs, 50, s.settings, s.out);
    benchmark::DoNotOptimize(s.out.data());
}

void BM_Sweep(benchmark::State& state) {
    Setup s;
    for (auto _ : state) {
        sweep(s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(BM_Sweep);

void BM_BareInputImpedanceLoop(benchmark::State& state) {
    Setup s;
    for (auto _ : state)
        bareLoop(s);
    state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(BM_BareInputImpedanceLoop);

void BM_SweepOverBareLoop(benchmark::State& state) {
    Setup s;
    AlternatingRatio(
        state, [&] { sweep(s); }, [&] { bareLoop(s); });
}
BENCHMARK(BM_SweepOverBareLoop);

void BM_SweepOverBatchedWalk(benchmark::State& state) {
    Setup s;
    std::vector<std::optional<TRectComplex>> zin(s.freqs.size());
    AlternatingRatio(
        state, [&] { sweep(s); },
        [&] {
            NetworkInputImpedances(s.loads, s.net, s.freqs, zin, s.settings);
            benchmark::DoNotOptimize(zin.data());
        });
}
BENCHMARK(BM_SweepOverBatchedWalk);

// 25 m of RG-213 between the antenna and the ladder.
constexpr TLineCable rg213{50, 0.66, 0.1896, 0.00139, false};
constexpr double feedLength = 25;

struct LossySetup : Setup {
    LossySetup() {
        TLCItem feed{ctSeries, xtLine, feedLength, true};
        feed.line = rg213;
        net.insert(net.begin(), feed);
    }
};

// The impedance and the efficiency through the feed line and the lossless ladder in one pass
// with std::complex, without fault checks: the line's γℓ from one exp and one sincos, its
// transform and its voltage ratio, then the ladder's steps, each series one multiplying its
// voltage ratio in.
void onePass(const LossySetup& s, std::vector<std::complex<double>>& zin,
             std::vector<double>& efficiency) {
    using C = std::complex<double>;
    const std::span<const TLCItem> ladder = std::span<const TLCItem>(s.net).subspan(1);
    for (std::size_t i = 0; i < s.freqs.size(); ++i) {
        const double f = s.freqs[i];
        const C zl{s.loads[i].Re, s.loads[i].Im};
        const double mhz = f * 1e-6;
        const double alpha =
            (rg213.k1 * std::sqrt(mhz) + rg213.k2 * mhz) / 30.48 * 0.11512925464970228;
        const double beta = 6.283185307179586 * f / (rg213.vf * 299792458.0);
        const C z0{rg213.r0, -rg213.r0 * alpha / beta};
        const double e = std::exp(alpha * feedLength);
        const double ch = 0.5 * (e + 1 / e), sh = 0.5 * (e - 1 / e);
        double sinB, cosB;
        ::sincos(beta * feedLength, &sinB, &cosB);
        const C cosh{ch * cosB, sh * sinB}, sinh{sh * cosB, ch * sinB};
        C z = z0 * (zl * cosh + z0 * sinh) / (z0 * cosh + zl * sinh);
        C t = C{1, zl.imag() / zl.real()} * (cosh + z0 / zl * sinh);
        const double omega = 6.283185307179586 * f;
        for (const TLCItem& el : ladder) {
            const C x{0, el.xtype == xtCapacitor ? -1 / (omega * el.value) : omega * el.value};
            if (el.conn == ctSeries) {
                const C next = z + x;
                t *= next / z;
                z = next;
            } else {
                z = z * x / (z + x);
            }
        }
        t = 1.0 / t;
        const double m = std::fabs(z.real()) / std::norm(z);
        zin[i] = z;
        efficiency[i] = std::norm(t) / (zl.real() * m);
    }
    benchmark::DoNotOptimize(zin.data());
    benchmark::DoNotOptimize(efficiency.data());
}

void BM_LossySweep(benchmark::State& state) {
    LossySetup s;
    for (auto _ : state) {
        sweep(s);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1001);
}
BENCHMARK(BM_LossySweep);

void BM_LossySweepOverOnePass(benchmark::State& state) {
    LossySetup s;
    std::vector<std::complex<double>> zin(s.freqs.size());
    std::vector<double> efficiency(s.freqs.size());
    onePass(s, zin, efficiency);
    sweep(s);
    // The reference computes what the sweep shows.
    for (std::size_t i = 0; i < s.freqs.size(); ++i) {
        if (!s.out[i].zin || !s.out[i].efficiency ||
            std::abs(zin[i] - std::complex<double>{s.out[i].zin->Re, s.out[i].zin->Im}) >
                1e-9 * std::abs(zin[i]) ||
            std::fabs(efficiency[i] - *s.out[i].efficiency) > 1e-9) {
            state.SkipWithError("the one-pass reference and the sweep disagree");
            return;
        }
    }
    AlternatingRatio(
        state, [&] { sweep(s); }, [&] { onePass(s, zin, efficiency); });
}
BENCHMARK(BM_LossySweepOverOnePass);

} // namespace

BENCHMARK_MAIN();
