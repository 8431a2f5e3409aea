// Speed of the optimizer's score and of the search around it. MatchCost is measured for 5
// elements at 8 points in each component model, against a plain-double reference of the same
// lossless score. The search is measured on a fixed three-band problem with a fixed seed; its
// overhead is the run's time over the time the same number of whole-network MatchCost
// evaluations take on networks of that problem, both measured here. The descent reuses the walk
// up to the element it steps, so its own evaluations cost less than a whole one, and the
// overhead can come out below zero. Through a lossy feed line, the search's rate is set against
// the whole walk's and against the same problem with the line folded into the loads.
#include "core/model/evaluation.hpp"
#include "core/search/optimizer.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <stop_token>
#include <vector>

namespace {

const TLCNetwork fiveElements = {{ctParallel, xtCapacitor, 4.7e-10, false},
                                 {ctSeries, xtInductor, 2.2e-6, false},
                                 {ctParallel, xtCapacitor, 1e-9, false},
                                 {ctSeries, xtCapacitor, 6.8e-10, false},
                                 {ctParallel, xtInductor, 3.3e-6, false}};

const std::vector<TMatchPoint> eightPoints = {
    {1850000, {12, -80}}, {3650000, {14.5, -48}}, {5360000, {35, -10}}, {7100000, {62, 35}},
    {10120000, {90, 70}}, {14200000, {118, -95}}, {21200000, {70, 20}}, {28500000, {45, -30}}};

// The three-band example design: an 80/40/20 m wire and a two-stage pi to start from.
const std::vector<TMatchPoint> threeBands = {
    {3650000, {14.5, -48}}, {7100000, {62, 35}}, {14200000, {118, -95}}};
const TLCNetwork twoStagePi = {{ctParallel, xtCapacitor, 1e-10, false},
                               {ctSeries, xtInductor, 1e-6, false},
                               {ctParallel, xtCapacitor, 1e-10, false},
                               {ctSeries, xtInductor, 1e-6, false},
                               {ctParallel, xtCapacitor, 1e-10, false}};

TComponentSettings modelSettings(int model) {
    TComponentSettings settings;
    settings.InductorPhysicalModel = model == 1 || model == 3;
    settings.CapacitorPhysicalModel = model == 2 || model == 3;
    return settings;
}

// Arg: 0 lossless, 1 lossy inductors, 2 lossy capacitors, 3 both lossy.
void BM_MatchCost(benchmark::State& state) {
    const TComponentSettings settings = modelSettings(static_cast<int>(state.range(0)));
    TLCNetwork net = fiveElements;
    for (auto _ : state) {
        benchmark::DoNotOptimize(net.data());
        benchmark::DoNotOptimize(MatchCost(net, eightPoints, 50, settings));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchCost)->DenseRange(0, 3);

// The lossless score with plain doubles: no fault checks, no guards.
double plainCost(const TLCNetwork& net, const std::vector<TMatchPoint>& points, double r0) {
    double cost = 0;
    for (const TMatchPoint& p : points) {
        const double omega = 6.283185307179586 * p.freq;
        double zr = p.z.Re, zi = p.z.Im;
        for (const TLCItem& e : net) {
            const double x = e.xtype == xtCapacitor ? -1.0 / (omega * e.value) : omega * e.value;
            if (e.conn == ctSeries) {
                zi += x;
            } else {
                const double nr = -zi * x, ni = zr * x;
                const double si = zi + x;
                const double d = zr * zr + si * si;
                const double r = (nr * zr + ni * si) / d;
                zi = (ni * zr - nr * si) / d;
                zr = r;
            }
        }
        const double rho =
            std::sqrt(((zr - r0) * (zr - r0) + zi * zi) / ((zr + r0) * (zr + r0) + zi * zi));
        const double s = (1 + rho) / (1 - rho);
        cost += s * s;
    }
    return cost;
}

void BM_MatchCostReference(benchmark::State& state) {
    TLCNetwork net = fiveElements;
    for (auto _ : state) {
        benchmark::DoNotOptimize(net.data());
        benchmark::DoNotOptimize(plainCost(net, eightPoints, 50));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchCostReference);

// CPU time of the calling thread, so that other processes on the machine do not count.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Whole runs to the goal with seed 1; Arg as for BM_MatchCost (0 lossless, 3 both lossy).
// Counters: tries per second, networks scored per try and per second, and the time the search
// adds over as many whole-network MatchCost evaluations in percent. After each run that many
// evaluations are timed over networks that the search's own redraw and tuning make (untimed by
// the framework), so both sides see the same machine conditions.
void BM_OptimizeThreeBands(benchmark::State& state) {
    const TComponentSettings settings = modelSettings(static_cast<int>(state.range(0)));
    std::vector<TLCNetwork> pool(256, twoStagePi);
    TOptimizerRandom random(99);
    // Networks like the ones the search scores: redrawn, then tuned, for this problem.
    for (TLCNetwork& n : pool) {
        RedrawNetwork(n, 0, random, settings);
        TuneValues(n, threeBands, 50, settings);
    }
    std::int64_t tries = 0, evaluations = 0;
    double searchSeconds = 0, referenceSeconds = 0, sink = 0;
    for (auto _ : state) {
        TLCNetwork net = twoStagePi;
        const double t0 = threadSeconds();
        const TOptimizeOutcome outcome =
            OptimizeNetwork(net, threeBands, {}, 50, settings, {}, {1, {}});
        searchSeconds += threadSeconds() - t0;
        if (!outcome.goalReached)
            state.SkipWithError("the fixed problem was not solved");
        tries += outcome.tries;
        evaluations += outcome.costEvaluations;

        state.PauseTiming();
        const double t1 = threadSeconds();
        for (std::int64_t i = 0; i < outcome.costEvaluations; ++i)
            sink +=
                MatchCost(pool[static_cast<std::size_t>(i) & 255], threeBands, 50, settings).cost;
        referenceSeconds += threadSeconds() - t1;
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["tries_per_s"] = static_cast<double>(tries) / searchSeconds;
    state.counters["evals_per_try"] = static_cast<double>(evaluations) / static_cast<double>(tries);
    state.counters["evals_per_s"] = static_cast<double>(evaluations) / searchSeconds;
    state.counters["ref_evals_per_s"] = static_cast<double>(evaluations) / referenceSeconds;
    state.counters["overhead_pct"] = 100.0 * (searchSeconds / referenceSeconds - 1.0);
}
BENCHMARK(BM_OptimizeThreeBands)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 25 m of RG-213, locked, between the three-band wire and the two-stage pi.
TLCNetwork behindFeedLine(const TLCNetwork& ladder) {
    TLCItem feed{ctSeries, xtLine, 25, true};
    feed.line = {50, 0.66, 0.1896, 0.00139, false};
    TLCNetwork net{feed};
    net.insert(net.end(), ladder.begin(), ladder.end());
    return net;
}

// The three-band points as the feed line presents them: the same problem with the line folded
// into the loads, and without its loss.
std::vector<TMatchPoint> throughFeedLine() {
    const TLCNetwork line = behindFeedLine({});
    std::vector<TMatchPoint> points = threeBands;
    for (TMatchPoint& p : points)
        p.z = FeedLineInputImpedance(p.z, line, p.freq);
    return points;
}

// Classic's networks scored per second through the lossy feed line, as OptimizeNetwork runs it
// (the line folded into the loads once per run), as the whole walk runs it, and on the folded
// problem (the presented loads, no line): runs from seed 1 to their fourth improvement, each
// timed on the thread's processor clock, in turn. Counters: the three rates, and the folded
// run's rate over the whole walk's and over the folded problem's.
void BM_ClassicThroughLossyLine(benchmark::State& state) {
    const TComponentSettings settings;
    const TLCNetwork withLine = behindFeedLine(twoStagePi);
    const std::vector<TMatchPoint> presented = throughFeedLine();
    std::int64_t evaluations[3] = {};
    double seconds[3] = {};
    using Optimize = TOptimizeOutcome (*)(
        TLCNetwork&, std::span<const TMatchPoint>, const TOptimizeCallback&, double,
        const TComponentSettings&, std::stop_token, const TSearchOptions&);
    auto timed = [&](int k, Optimize optimize, const TLCNetwork& start,
                     const std::vector<TMatchPoint>& points) {
        TLCNetwork net = start;
        std::stop_source stop;
        int improvements = 0;
        const TOptimizeCallback callback = [&](const TLCNetwork* n, std::int32_t) {
            if (n && ++improvements >= 4)
                stop.request_stop();
        };
        const double t0 = threadSeconds();
        const TOptimizeOutcome outcome =
            optimize(net, points, callback, 50, settings, stop.get_token(), {1, {}});
        seconds[k] += threadSeconds() - t0;
        evaluations[k] += outcome.costEvaluations;
    };
    for (auto _ : state) {
        timed(0, &OptimizeNetwork, withLine, threeBands);
        timed(1, &OptimizeNetworkWalkingWhole, withLine, threeBands);
        timed(2, &OptimizeNetwork, twoStagePi, presented);
    }
    double rate[3];
    for (int k = 0; k < 3; ++k)
        rate[k] = static_cast<double>(evaluations[k]) / seconds[k];
    state.counters["folded_evals_per_s"] = rate[0];
    state.counters["whole_evals_per_s"] = rate[1];
    state.counters["folded_problem_evals_per_s"] = rate[2];
    state.counters["over_whole"] = rate[0] / rate[1];
    state.counters["over_folded_problem"] = rate[0] / rate[2];
}
BENCHMARK(BM_ClassicThroughLossyLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
