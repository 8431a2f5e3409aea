// Both search methods on generated problems with a known exact answer: 2 or 3 amateur bands
// matched by a random ladder of 5 to 7 elements (and, for comparison, one-band problems). Each
// run starts from the "2 stage Pi" shape, is not told the answer's shape and has a time limit.
// Per method it prints the problems solved, the median wall time to the goal and the median
// number of networks scored to the goal (which does not depend on the machine; an unsolved
// problem counts as slower than any solved one in both medians), and the ratio of the two
// methods' median times measured in this same run.
//
// usage: bench_search_methods [--problems N] [--limit SECONDS] [--bands B] [--method M]
//                             [--threads T] [--verbose] [--tolerant] [--power W]
//                             [--max-current A] [--max-voltage V]
//   B: 0 for 2 or 3 bands (the default), 1 for one band; M: classic, thorough or both.
//   --tolerant prefers tolerant networks, off otherwise; the others set stress limits.
#include "core/search/optimizer.hpp"
#include "core/search/thorough_search.hpp"
#include "core/synthesis/topologies.hpp"
#include "stress_flags.hpp"
#include "tests/fixtures/match_problems.hpp"
#include "workers/thread_pool.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    bool solved = false;
    double seconds = 0;
    std::int64_t evaluations = 0;
    double worstSwr = 0;
};

Run runOne(bool thorough, const TMatchProblem& problem, double limit,
           const TComponentSettings& settings, WorkerPool& pool) {
    const bool checked[] = {true};
    TLCNetwork net = *BuildTopology(ttTwoStagePi, problem.points, checked, "50", {});
    Run run;
    const auto start = Clock::now();
    if (thorough) {
        TThoroughOptions options;
        options.seed = 1;
        options.deadline = TDeadline::After(std::chrono::duration<double>(limit));
        const TThoroughOutcome o =
            ThoroughSearch(net, problem.points, {}, 50, settings, {}, options, pool);
        run.solved = o.goalReached;
        run.evaluations = o.costEvaluations;
    } else {
        const TOptimizeOutcome o =
            OptimizeNetwork(net, problem.points, {}, 50, settings, {},
                            {1, TDeadline::After(std::chrono::duration<double>(limit))});
        run.solved = o.goalReached;
        run.evaluations = o.costEvaluations;
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.worstSwr = MatchCost(net, problem.points, 50, settings).worstSwr;
    return run;
}

// The median with unsolved runs counted as larger than every solved one; infinity when half
// or more are unsolved.
template <class Key> double median(const std::vector<Run>& runs, Key key) {
    std::vector<double> v;
    for (const Run& r : runs)
        v.push_back(r.solved ? key(r) : std::numeric_limits<double>::infinity());
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int problems = 24, bands = 0;
    double limit = 10;
    unsigned threads = 0;
    std::string method = "both";
    bool verbose = false;
    // The search's own figures: tolerant networks are preferred only when asked for.
    TComponentSettings settings;
    settings.PreferTolerant = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--problems" && more)
            problems = std::atoi(argv[++i]);
        else if (a == "--limit" && more)
            limit = std::atof(argv[++i]);
        else if (a == "--bands" && more)
            bands = std::atoi(argv[++i]);
        else if (a == "--method" && more)
            method = argv[++i];
        else if (a == "--threads" && more)
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (TakeStressFlag(a, more, argv, i, settings))
            continue;
        else if (a == "--verbose")
            verbose = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    // Made once, as a program makes its pool: no run pays for starting the threads.
    ThreadPool pool(threads);
    std::vector<TMatchProblem> set;
    for (int i = 0; i < problems; ++i)
        set.push_back(GenerateMatchProblem(static_cast<std::uint64_t>(1000 + i), bands));

    std::printf("%d problems, %s, limit %.1f s, start \"2 stage Pi\", seed 1\n", problems,
                bands == 1 ? "one band" : "2-3 bands", limit);
    std::printf("%-9s %7s %15s %18s\n", "method", "solved", "median time", "median evaluations");
    double medians[2] = {0, 0};
    for (int m = 0; m < 2; ++m) {
        const bool thorough = m == 1;
        if (method != "both" && method != (thorough ? "thorough" : "classic"))
            continue;
        std::vector<Run> runs;
        for (int i = 0; i < problems; ++i) {
            runs.push_back(
                runOne(thorough, set[static_cast<std::size_t>(i)], limit, settings, pool));
            if (verbose) {
                const TMatchProblem& p = set[static_cast<std::size_t>(i)];
                std::printf("  %s #%d: %zu elements, %zu points: %s %.4f s, %lld evaluations, "
                            "SWR %.3f\n",
                            thorough ? "thorough" : "classic", i, p.solution.size(),
                            p.points.size(), runs.back().solved ? "solved" : "UNSOLVED",
                            runs.back().seconds, static_cast<long long>(runs.back().evaluations),
                            runs.back().worstSwr);
                std::fflush(stdout);
            }
        }
        int solved = 0;
        for (const Run& r : runs)
            solved += r.solved;
        medians[m] = median(runs, [](const Run& r) { return r.seconds; });
        const double evals = median(runs, [](const Run& r) { return double(r.evaluations); });
        std::printf("%-9s %4d/%-2d %13.4f s %18.0f\n", thorough ? "thorough" : "classic", solved,
                    problems, medians[m], evals);
        std::fflush(stdout);
    }
    if (medians[0] > 0 && medians[1] > 0)
        std::printf("median time thorough / classic: %.3g\n", medians[1] / medians[0]);
    return 0;
}
