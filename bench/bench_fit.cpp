// The value fit of a "Thorough" run, with the slopes from the walk's derivatives against forward
// differences in the same run: the same plan of fits (generated problems, their answers' shapes
// from random starts) on one thread and on every thread, each thread with its own Fitter.
#include "core/search/value_fit.hpp"

#include "tests/fixtures/match_problems.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

struct PlanProblem {
    TMatchProblem problem;
    LadderShape shape;
};

std::vector<PlanProblem> planProblems() {
    std::vector<PlanProblem> plan;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        TMatchProblem p = GenerateMatchProblem(seed);
        LadderShape shape{p.solution, true};
        plan.push_back({std::move(p), std::move(shape)});
    }
    return plan;
}

constexpr std::uint64_t StartsPerProblem = 8;

struct PlanRun {
    std::int64_t fits = 0;
    std::int64_t evaluations = 0;
};

// Every problem's fits from StartsPerProblem random starts per thread, dealt round the threads:
// each thread has as many fits as one thread alone, so that starting the threads is a small
// part of the time.
PlanRun runPlan(const std::vector<PlanProblem>& plan, const TComponentSettings& settings,
                bool lossy, FitDerivatives derivatives, unsigned threads) {
    std::vector<PlanRun> runs(threads);
    auto work = [&](unsigned t) {
        const auto never = [] { return false; };
        FitResult out;
        std::uint64_t task = 0;
        for (const PlanProblem& p : plan) {
            Fitter fitter(p.problem.points, 50, settings, p.shape.elements.size(), lossy, {},
                          derivatives);
            for (std::uint64_t s = 1; s <= StartsPerProblem * threads; ++s, ++task) {
                if (task % threads != t)
                    continue;
                fitter.fit(p.shape, p.shape.elements, FitTask{0, false, s}, 1e9, never, out);
                ++runs[t].fits;
                runs[t].evaluations += out.evaluations;
            }
        }
    };
    if (threads == 1) {
        work(0);
    } else {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back(work, t);
    }
    PlanRun total;
    for (const PlanRun& r : runs) {
        total.fits += r.fits;
        total.evaluations += r.evaluations;
    }
    return total;
}

// state.range(0): 0 for one thread, else every thread; range(1): 1 with the loss models and the
// loss residual, 2 with stress limits that most fits meet. "ratio" is the exact fits' time over
// the differences' for the same fits.
void BM_FitExactAgainstDifferences(benchmark::State& state) {
    const unsigned threads =
        state.range(0) == 0 ? 1u : std::max(1u, std::thread::hardware_concurrency());
    const bool lossy = state.range(1) == 1;
    TComponentSettings settings;
    settings.InductorPhysicalModel = lossy;
    settings.CapacitorPhysicalModel = lossy;
    if (state.range(1) == 2) {
        settings.MaxCoilCurrent = 2;
        settings.MaxCapacitorVoltage = 300;
    }
    const std::vector<PlanProblem> plan = planProblems();
    PlanRun exact, differences;
    using Clock = std::chrono::steady_clock;
    Clock::duration exactTime{}, differencesTime{};
    AlternatingRatio(
        state,
        [&] {
            const auto t0 = Clock::now();
            exact = runPlan(plan, settings, lossy, FitDerivatives::Exact, threads);
            exactTime += Clock::now() - t0;
        },
        [&] {
            const auto t0 = Clock::now();
            differences =
                runPlan(plan, settings, lossy, FitDerivatives::ForwardDifferences, threads);
            differencesTime += Clock::now() - t0;
        });
    const double rounds = static_cast<double>(state.iterations());
    const double exactSeconds = std::chrono::duration<double>(exactTime).count();
    const double differencesSeconds = std::chrono::duration<double>(differencesTime).count();
    state.counters["threads"] = threads;
    state.counters["exact fits/s"] = exact.fits * rounds / exactSeconds;
    state.counters["differences fits/s"] = differences.fits * rounds / differencesSeconds;
    state.counters["exact evals/fit"] =
        static_cast<double>(exact.evaluations) / static_cast<double>(exact.fits);
    state.counters["differences evals/fit"] =
        static_cast<double>(differences.evaluations) / static_cast<double>(differences.fits);
}
BENCHMARK(BM_FitExactAgainstDifferences)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"all_threads", "lossy_or_limited"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
