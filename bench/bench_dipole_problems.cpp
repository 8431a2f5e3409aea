// Both search methods on real antennas, where the goal is mostly out of reach: twelve generated
// thin-wire dipoles on 2 or 3 amateur bands, half of them through coax. Each run starts from
// the "2 stage Pi" shape with a time limit; the measure is how close its worst SWR comes to
// the best one known for the problem (dipole_best_known.hpp). Prints, for each method and time
// limit, on how many problems the run ended within 2 % and within 5 % of the best known (or at
// the goal, SWR 1.1, where that is in reach), and with --verbose every run's worst SWR.
//
// usage: bench_dipole_problems [--limits 1,10] [--threads T] [--seed S] [--verbose]
//                              [--processor-time] [--problems 4,11] [--thorough-only]
//                              [--feed-line] [--over band [--band-samples N]]
//                              [--tolerant] [--power W] [--max-current A] [--max-voltage V]
//        bench_dipole_problems --best-known SECONDS [--seeds 2,3] [--threads T] [--fresh]
//                              [--thorough-only] [--processor-time]
//   The second form runs both methods for SECONDS with each seed and prints the lowest worst
//   SWR per problem as the table of dipole_best_known.hpp (merged with the table there, unless
//   --fresh: after a change to the problems the old table says nothing).
//   --tolerant prefers tolerant networks (off otherwise, so that the figures are the search's
//   own); --max-current and --max-voltage set stress limits at --power (100 W), and the end
//   says how many of the networks keep them.
//   --processor-time counts each limit in this process's processor time instead of the
//   clock's: on a machine busy with other work, a run on one thread still gets its seconds.
//   --problems runs only the problems named (numbered from 1), for a quick look at hard ones.
//   --feed-line gives a problem's coax as a user does, as the design's feed line with the
//   loads at the antenna's feed point, instead of in the loads: the same antenna and the same
//   best known, searched in front of the line.
//   --over band gives each band of a problem a curve of N samples (default 21) from the same
//   dipole model, ends included, and runs each problem twice, matched at its points and over the
//   whole band (SearchPoints); it prints the worst SWR over the band each run leaves and the
//   processor time per load scored (a network scored at one point or sample) in each, the
//   second over the first being the cost of a sample against that of a point.
#include "dipole_best_known.hpp"

#include "core/lines/cables.hpp"
#include "core/lines/transmission_line.hpp"
#include "core/search/optimizer.hpp"
#include "core/search/search_points.hpp"
#include "core/search/stress_limits.hpp"
#include "core/search/thorough_search.hpp"
#include "core/synthesis/topologies.hpp"
#include "stress_flags.hpp"
#include "tests/fixtures/match_problems.hpp"
#include "workers/thread_pool.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Whether the limits count processor time (--processor-time) rather than the clock's.
bool processorTime = false;

// Whether a problem's coax is the design's feed line (--feed-line) rather than in its loads.
bool feedLine = false;
// With stress limits set: the Thorough runs (the classic search has no limits), and those whose
// network keeps the limits.
int limitedRuns = 0;
int keptRuns = 0;

// A run's time limit, on the clock or (--processor-time) in this process's processor time.
TDeadline deadlineAfter(double limit) {
    return processorTime ? TDeadline::AfterProcessorTime(limit)
                         : TDeadline::After(std::chrono::duration<double>(limit));
}

double runOne(bool thorough, const TDipoleProblem& problem, double limit, std::uint64_t seed,
              const TComponentSettings& settings, WorkerPool& pool) {
    std::vector<TMatchPoint> points = problem.points;
    TLCNetwork start;
    if (feedLine && problem.cable) {
        for (TMatchPoint& p : points)
            p.z = DipoleImpedance(problem.length, DipoleWireRadius, p.freq);
        start = {{ctSeries, xtLine, problem.cableLength, true, problem.cable->cable}};
    }
    const bool checked[] = {true};
    TLCNetwork net = *BuildTopology(ttTwoStagePi, points, checked, "50", start);
    if (thorough) {
        TThoroughOptions options;
        options.seed = seed;
        options.deadline = deadlineAfter(limit);
        ThoroughSearch(net, points, {}, 50, settings, {}, options, pool);
    } else {
        OptimizeNetwork(net, points, {}, 50, settings, {}, {seed, deadlineAfter(limit)});
    }
    if (thorough && StressLimits(settings).any()) {
        ++limitedRuns;
        keptRuns += !(StressStanding(net, points, settings).overLimit() > 0);
    }
    return MatchCost(net, points, 50, settings).worstSwr;
}

// The problem's bands as a curve of `samples` loads each, from its lowest to its highest point,
// of the same dipole (and coax, where its loads have it) as its points.
LoadCurve bandCurve(const TDipoleProblem& problem, int samples) {
    LoadCurve curve;
    for (std::size_t i = 0; i + 2 < problem.points.size(); i += 3) {
        const double from = problem.points[i].freq, to = problem.points[i + 2].freq;
        for (int k = 0; k < samples; ++k) {
            const double f = from + (to - from) * k / (samples - 1);
            TRectComplex z = DipoleImpedance(problem.length, DipoleWireRadius, f);
            if (problem.cable && !feedLine)
                z = LineInputImpedance(
                    LinePropagation(problem.cable->cable, problem.cableLength, f), z);
            curve.samples.push_back({f, z});
        }
    }
    return curve;
}

struct BandRun {
    double bandWorst = 0; // over the points and the samples, of the network the run left
    double nsPerLoad = 0; // processor time per network scored at one load
};

// One run over `searched` (the problem's points, with the samples over the whole band) from the
// start runOne builds at the points; the worst SWR of its network is taken over `judged`.
BandRun runSearched(bool thorough, const TDipoleProblem& problem,
                    std::span<const TMatchPoint> points, std::span<const TMatchPoint> searched,
                    std::span<const TMatchPoint> judged, double limit, std::uint64_t seed,
                    const TComponentSettings& settings, WorkerPool& pool) {
    TLCNetwork start;
    if (feedLine && problem.cable)
        start = {{ctSeries, xtLine, problem.cableLength, true, problem.cable->cable}};
    const bool checked[] = {true};
    TLCNetwork net = *BuildTopology(ttTwoStagePi, points, checked, "50", start);
    const std::clock_t t0 = std::clock();
    std::int64_t scored = 0;
    if (thorough) {
        TThoroughOptions options;
        options.seed = seed;
        options.deadline = deadlineAfter(limit);
        scored = ThoroughSearch(net, searched, {}, 50, settings, {}, options, pool).costEvaluations;
    } else {
        scored = OptimizeNetwork(net, searched, {}, 50, settings, {}, {seed, deadlineAfter(limit)})
                     .costEvaluations;
    }
    const double seconds = static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    BandRun run;
    run.bandWorst = MatchCost(net, judged, 50, settings).worstSwr;
    run.nsPerLoad = seconds * 1e9 /
                    (static_cast<double>(std::max<std::int64_t>(scored, 1)) *
                     static_cast<double>(searched.size()));
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> numbers(const std::string& list) {
    std::vector<double> v;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        v.push_back(std::atof(item.c_str()));
    return v;
}

std::string describe(const TDipoleProblem& p) {
    std::string text;
    char part[64];
    std::snprintf(part, sizeof part, "%.1f m dipole, bands", p.length);
    text += part;
    for (std::size_t i = 0; i < p.points.size(); i += 3) {
        std::snprintf(part, sizeof part, "%s %.2f", i ? "," : "", p.points[i + 1].freq / 1e6);
        text += part;
    }
    text += " MHz, ";
    if (p.cable) {
        std::snprintf(part, sizeof part, "%s %.0f m", p.cable->id, p.cableLength);
        text += part;
    } else {
        text += "at the feed point";
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<double> limits = {1, 10};
    std::vector<double> seeds = {2, 3};
    double bestKnownSeconds = 0;
    std::uint64_t seed = 1;
    unsigned threads = 0;
    bool verbose = false;
    // The search's own figures: tolerant networks are preferred only when asked for.
    TComponentSettings settings;
    settings.PreferTolerant = false;
    bool fresh = false;
    bool thoroughOnly = false;
    bool overBand = false;
    int bandSamples = 21;
    std::vector<double> only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--limits" && more)
            limits = numbers(argv[++i]);
        else if (a == "--seeds" && more)
            seeds = numbers(argv[++i]);
        else if (a == "--best-known" && more)
            bestKnownSeconds = std::atof(argv[++i]);
        else if (a == "--seed" && more)
            seed = static_cast<std::uint64_t>(std::atoll(argv[++i]));
        else if (a == "--threads" && more)
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (TakeStressFlag(a, more, argv, i, settings))
            continue;
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--fresh")
            fresh = true;
        else if (a == "--processor-time")
            processorTime = true;
        else if (a == "--problems" && more)
            only = numbers(argv[++i]);
        else if (a == "--thorough-only")
            thoroughOnly = true;
        else if (a == "--feed-line")
            feedLine = true;
        else if (a == "--over" && more && std::string(argv[i + 1]) == "band")
            overBand = (++i, true);
        else if (a == "--over" && more && std::string(argv[i + 1]) == "points")
            overBand = (++i, false);
        else if (a == "--band-samples" && more)
            bandSamples = std::max(2, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    // Made once, as a program makes its pool: no run pays for starting the threads.
    ThreadPool pool(threads);
    constexpr int problems = static_cast<int>(DipoleBestKnown.size());
    std::vector<TDipoleProblem> set;
    for (int i = 0; i < problems; ++i)
        set.push_back(GenerateDipoleProblem(static_cast<std::uint64_t>(i + 1)));
    const auto chosen = [&only](int i) {
        return only.empty() || std::find(only.begin(), only.end(), i + 1) != only.end();
    };
    int counted = 0;
    for (int i = 0; i < problems; ++i)
        counted += chosen(i);

    if (bestKnownSeconds > 0) {
        std::printf("// Seeds 1..%d; each the lowest of %s%s for %.0f s%s with seeds", problems,
                    fresh ? "" : "the table before and of ",
                    thoroughOnly ? "Thorough" : "Classic and Thorough", bestKnownSeconds,
                    processorTime ? " of processor time" : "");
        for (const double s : seeds)
            std::printf(" %.0f", s);
        std::printf(".\n");
        for (int i = 0; i < problems; ++i) {
            if (!chosen(i))
                continue;
            double best = fresh ? std::numeric_limits<double>::infinity()
                                : DipoleBestKnown[static_cast<std::size_t>(i)];
            for (const double s : seeds)
                for (const bool thorough : {false, true}) {
                    if (thoroughOnly && !thorough)
                        continue;
                    const double worst =
                        runOne(thorough, set[static_cast<std::size_t>(i)], bestKnownSeconds,
                               static_cast<std::uint64_t>(s), settings, pool);
                    best = std::min(best, worst);
                    std::fprintf(stderr, "#%d %s seed %.0f: %.4f\n", i + 1,
                                 thorough ? "thorough" : "classic", s, worst);
                }
            std::printf("    %.4f, // #%d %s\n", best, i + 1,
                        describe(set[static_cast<std::size_t>(i)]).c_str());
            std::fflush(stdout);
        }
        return 0;
    }

    if (overBand) {
        std::printf("%d dipole problems over the whole band, %d samples a band, start \"2 stage "
                    "Pi\", seed %llu, limits in %s time; worst SWR over the band (median), "
                    "processor time per load scored\n",
                    counted, bandSamples, static_cast<unsigned long long>(seed),
                    processorTime ? "processor" : "clock");
        std::printf("%-9s %7s %13s %13s %12s %12s %8s\n", "method", "limit", "points run",
                    "band run", "ns/point", "ns/sample", "ratio");
        std::vector<double> allPoint, allSample; // of every run, for the closing note
        for (const bool thorough : {false, true}) {
            if (thoroughOnly && !thorough)
                continue;
            for (const double limit : limits) {
                std::vector<double> atPoints, overTheBand, perPoint, perSample;
                for (int i = 0; i < problems; ++i) {
                    if (!chosen(i))
                        continue;
                    TDipoleProblem problem = set[static_cast<std::size_t>(i)];
                    const LoadCurve curve = bandCurve(problem, bandSamples);
                    std::vector<TMatchPoint> points = problem.points;
                    if (feedLine && problem.cable)
                        for (TMatchPoint& p : points)
                            p.z = DipoleImpedance(problem.length, DipoleWireRadius, p.freq);
                    const TSearchPoints band = SearchPoints(points, &curve, true);
                    const BandRun plain = runSearched(thorough, problem, points, points,
                                                      band.searched, limit, seed, settings, pool);
                    const BandRun wide = runSearched(thorough, problem, points, band.searched,
                                                     band.searched, limit, seed, settings, pool);
                    atPoints.push_back(plain.bandWorst);
                    overTheBand.push_back(wide.bandWorst);
                    perPoint.push_back(plain.nsPerLoad);
                    perSample.push_back(wide.nsPerLoad);
                    allPoint.push_back(plain.nsPerLoad);
                    allSample.push_back(wide.nsPerLoad);
                    if (verbose)
                        std::printf("  %s %.0f s #%d (%s): worst SWR over the band %.4f matched "
                                    "at the points, %.4f over the band; %.1f and %.1f ns a "
                                    "load\n",
                                    thorough ? "thorough" : "classic", limit, i + 1,
                                    describe(problem).c_str(), plain.bandWorst, wide.bandWorst,
                                    plain.nsPerLoad, wide.nsPerLoad);
                    std::fflush(stdout);
                }
                const double point = median(perPoint), sample = median(perSample);
                std::printf("%-9s %5.0f s %13.4f %13.4f %12.1f %12.1f %8.2f\n",
                            thorough ? "thorough" : "classic", limit, median(atPoints),
                            median(overTheBand), point, sample, point > 0 ? sample / point : 0);
                std::fflush(stdout);
            }
        }
        const double point = median(allPoint), sample = median(allSample);
        std::printf("Cost per sample over the band: %.1f ns of processor time per network "
                    "scored, against %.1f ns per point (%.2f times)\n",
                    sample, point, point > 0 ? sample / point : 0);
        return 0;
    }

    std::printf("%d dipole problems, start \"2 stage Pi\", seed %llu, limits in %s time; worst "
                "SWR against the best known\n",
                counted, static_cast<unsigned long long>(seed),
                processorTime ? "processor" : "clock");
    std::printf("%-9s %7s %12s %12s\n", "method", "limit", "within 2 %", "within 5 %");
    for (const bool thorough : {false, true}) {
        if (thoroughOnly && !thorough)
            continue;
        for (const double limit : limits) {
            int within2 = 0, within5 = 0;
            for (int i = 0; i < problems; ++i) {
                if (!chosen(i))
                    continue;
                const double best = DipoleBestKnown[static_cast<std::size_t>(i)];
                const double worst =
                    runOne(thorough, set[static_cast<std::size_t>(i)], limit, seed, settings, pool);
                // Where the goal is in reach a run ends at the first network at the goal.
                within2 += worst <= std::max(best * 1.02, OptimizeGoalSwr);
                within5 += worst <= std::max(best * 1.05, OptimizeGoalSwr);
                if (verbose)
                    std::printf("  %s %.0f s #%d (%s): worst SWR %.4f, best known %.4f%s\n",
                                thorough ? "thorough" : "classic", limit, i + 1,
                                describe(set[static_cast<std::size_t>(i)]).c_str(), worst, best,
                                worst < best ? " (new best)" : "");
                std::fflush(stdout);
            }
            std::printf("%-9s %5.0f s %9d/%-2d %9d/%-2d\n", thorough ? "thorough" : "classic",
                        limit, within2, counted, within5, counted);
            std::fflush(stdout);
        }
    }
    if (limitedRuns > 0)
        std::printf("stress limits at %g W (%g A, %g V): %d of %d Thorough networks keep them\n",
                    settings.StressPower, settings.MaxCoilCurrent, settings.MaxCapacitorVoltage,
                    keptRuns, limitedRuns);
    return 0;
}
