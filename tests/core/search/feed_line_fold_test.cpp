// A locked feed line folded into the loads: the optimizer's run through it against the run that
// walks every candidate whole, and the fold's own figures against the whole network's.
#include "tests/core/alloc_counter.hpp"

#include "tests/support/test_elements.hpp"

#include "core/model/evaluation.hpp"
#include "core/search/feed_line_fold.hpp"
#include "core/search/optimizer.hpp"
#include "core/synthesis/topologies.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace {

const TLineCable lossless50{50, 0.66, 0, 0, false};
const TLineCable rg213{50, 0.66, 0.1896, 0.00139, false};
const TLineCable rg58{50, 0.66, 0.4439, 0.00129, false};

TLCItem line(TConnectionType conn, double length, TLineCable cable, bool locked) {
    TLCItem e = element(conn, xtLine, length, locked);
    e.line = cable;
    return e;
}

const std::vector<TMatchPoint> threeBands = {point(3600000, 22, -35), point(7100000, 48, 12),
                                             point(14200000, 95, 60)};

// A ladder of five to tune, in front of whatever the design puts at the load.
TLCNetwork withLadder(TLCNetwork front) {
    for (const TLCItem& e :
         {element(ctParallel, xtCapacitor, 3e-10), element(ctSeries, xtInductor, 2e-6),
          element(ctParallel, xtCapacitor, 5e-10), element(ctSeries, xtCapacitor, 1e-9),
          element(ctParallel, xtInductor, 4e-6)})
        front.push_back(e);
    return front;
}

// What a run reported and how it ended, or the fault that ended it.
struct RunRecord {
    std::vector<TLCNetwork> improved;
    std::vector<std::int32_t> counts;
    TLCNetwork result;
    TOptimizeOutcome outcome;
    std::string fault;
};

template <class Optimize>
RunRecord record(Optimize optimize, const TLCNetwork& start, const std::vector<TMatchPoint>& points,
                 const TComponentSettings& settings, std::uint64_t seed) {
    RunRecord r;
    r.result = start;
    std::stop_source stop;
    // Ends after a fixed number of improvements, which the seed alone decides (progress
    // reports come by the clock, and are not recorded).
    const TOptimizeCallback callback = [&](const TLCNetwork* n, std::int32_t count) {
        if (!n)
            return;
        r.improved.push_back(*n);
        r.counts.push_back(count);
        if (r.improved.size() >= 4)
            stop.request_stop();
    };
    TSearchOptions options;
    options.seed = seed;
    try {
        r.outcome = optimize(r.result, points, callback, 50, settings, stop.get_token(), options);
    } catch (const MatchPointFault& e) {
        r.fault = std::string(e.what()) + " at point " + std::to_string(e.pointIndex());
    }
    return r;
}

RunRecord folded(const TLCNetwork& start, const std::vector<TMatchPoint>& points,
                 const TComponentSettings& settings, std::uint64_t seed) {
    return record([](auto&&... a) { return OptimizeNetwork(a...); }, start, points, settings, seed);
}

RunRecord whole(const TLCNetwork& start, const std::vector<TMatchPoint>& points,
                const TComponentSettings& settings, std::uint64_t seed) {
    return record([](auto&&... a) { return OptimizeNetworkWalkingWhole(a...); }, start, points,
                  settings, seed);
}

void expectSameRun(const RunRecord& a, const RunRecord& b) {
    EXPECT_EQ(a.fault, b.fault);
    EXPECT_EQ(a.improved, b.improved);
    EXPECT_EQ(a.counts, b.counts);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.outcome.tries, b.outcome.tries);
    EXPECT_EQ(a.outcome.costEvaluations, b.outcome.costEvaluations);
    EXPECT_EQ(a.outcome.goalReached, b.outcome.goalReached);
}

struct Design {
    const char* name;
    TLCNetwork network;
    std::vector<TMatchPoint> points;
    bool physicalModels;
};

// Without a lossy line, folding changes nothing a run shows: the same reports at the same tries,
// the same result, the same counts, bit for bit. Designs with lines the search may not fold (an
// unlocked line, a line not at the load's end) are among them, and so is a line that faults at
// one point, which folds nothing and faults as the whole walk does.
TEST(FeedLineFold, RunWithoutALossyLineIsTheWholeWalksRun) {
    const std::vector<Design> designs = {
        {"no line", withLadder({}), threeBands, false},
        {"no line, lossy parts", withLadder({}), threeBands, true},
        {"lossless feed line", withLadder({line(ctSeries, 25, lossless50, true)}), threeBands,
         false},
        {"two lossless sections",
         withLadder({line(ctSeries, 12, lossless50, true),
                     line(ctSeries, 3.3, {75, 0.82, 0, 0, false}, true)}),
         threeBands, false},
        {"lossless feed line, lossy parts", withLadder({line(ctSeries, 25, lossless50, true)}),
         threeBands, true},
        {"unlocked lossless line", withLadder({line(ctSeries, 25, lossless50, false)}), threeBands,
         false},
        {"locked lossless stub at the load",
         withLadder({line(ctParallel, 2.5, {50, 0.66, 0, 0, true}, true)}), threeBands, false},
        {"line faulting at 0 Hz",
         withLadder({line(ctSeries, 25, lossless50, true)}),
         {point(7100000, 48, 12), point(0, 50, 0)},
         false},
    };
    for (const Design& d : designs) {
        SCOPED_TRACE(d.name);
        TComponentSettings settings;
        settings.InductorPhysicalModel = d.physicalModels;
        settings.CapacitorPhysicalModel = d.physicalModels;
        for (std::uint64_t seed : {1u, 7u}) {
            SCOPED_TRACE(seed);
            const RunRecord a = folded(d.network, d.points, settings, seed);
            const RunRecord b = whole(d.network, d.points, settings, seed);
            expectSameRun(a, b);
            if (std::string(d.name) == "line faulting at 0 Hz")
                EXPECT_NE(a.fault, "");
            else
                EXPECT_GT(a.outcome.costEvaluations, 100);
        }
    }
}

// Through a lossy feed line the folded run multiplies the line's efficiency, taken once, into
// the ladder's, where the whole walk takes the efficiency of the whole network; the two round
// differently at the last digits, which could turn a descent's step only where two candidates'
// scores tie to those digits. The product is the whole network's efficiency to its 14th digit,
// and on these designs the runs are the same.
TEST(FeedLineFold, RunThroughALossyLineMatchesTheWholeWalksRun) {
    const std::vector<Design> designs = {
        {"RG-213, 25 m", withLadder({line(ctSeries, 25, rg213, true)}), threeBands, false},
        {"RG-58, 40 m", withLadder({line(ctSeries, 40, rg58, true)}), threeBands, false},
        {"RG-213, lossy parts", withLadder({line(ctSeries, 25, rg213, true)}), threeBands, true},
        {"RG-58 and a lossy stub to tune",
         withLadder({line(ctSeries, 40, rg58, true),
                     line(ctParallel, 2, {50, 0.66, 0.4439, 0.00129, true}, false)}),
         threeBands, false},
    };
    for (const Design& d : designs) {
        SCOPED_TRACE(d.name);
        TComponentSettings settings;
        settings.InductorPhysicalModel = d.physicalModels;
        settings.CapacitorPhysicalModel = d.physicalModels;
        const std::size_t feed = FeedLineLength(d.network);
        ASSERT_EQ(feed, 1u);
        const std::span<const TLCItem> all(d.network);
        const FeedLineFold fold = FoldFeedLine(d.points, all.first(feed), settings, true);
        ASSERT_EQ(fold.elements, feed);
        for (std::size_t i = 0; i < d.points.size(); ++i) {
            const TMatchPoint& p = d.points[i];
            const double product =
                fold.efficiency[i] *
                NetworkEfficiency(fold.loads[i], all.subspan(feed), p.freq, settings);
            const double whole = NetworkEfficiency(p.z, all, p.freq, settings);
            EXPECT_LT(fold.efficiency[i], 0.99);
            EXPECT_NEAR(product, whole, 1e-14 * whole) << "point " << i;
            const TRectComplex z =
                NetworkInputImpedance(fold.loads[i], all.subspan(feed), p.freq, settings);
            const TRectComplex zWhole = NetworkInputImpedance(p.z, all, p.freq, settings);
            EXPECT_EQ(z.Re, zWhole.Re);
            EXPECT_EQ(z.Im, zWhole.Im);
        }
        for (std::uint64_t seed : {2u, 4u}) {
            SCOPED_TRACE(seed);
            expectSameRun(folded(d.network, d.points, settings, seed),
                          whole(d.network, d.points, settings, seed));
        }
    }
}

// The fold is taken once per run; the descent through it allocates nothing.
TEST(FeedLineFold, TuningThroughALossyLineAllocatesNothing) {
    TComponentSettings settings;
    const TLCNetwork start = withLadder({line(ctSeries, 25, rg213, true)});
    // A run allocates its buffers once: fewer allocations than tries shows that neither a try nor
    // a candidate takes any.
    std::int64_t tries = 0;
    TLCNetwork net = start;
    const long allocations = CountAllocations([&] {
        tries = OptimizeNetwork(net, threeBands, {}, 50, settings, {},
                                {4, TDeadline::After(std::chrono::milliseconds(300))})
                    .tries;
    });
    EXPECT_GT(tries, 20);
    EXPECT_LT(allocations, tries);
}

} // namespace
