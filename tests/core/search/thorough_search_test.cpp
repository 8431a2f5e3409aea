// What the thorough search does beyond the contract it shares with the classic one: problems it
// must solve, its ladders in front of a feed line, its alternatives and what it offers short of
// the goal, and the generated problems it is measured on. On the calling thread (a SerialPool);
// thorough_search_thread_test.cpp has the cases where its threads are the point.
#include "core/lines/cables.hpp"
#include "core/lines/transmission_line.hpp"
#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/parts/tolerance.hpp"
#include "core/search/optimizer.hpp"
#include "core/search/run_end.hpp"
#include "core/search/run_search.hpp"
#include "core/search/shape_enumeration.hpp"
#include "core/search/stress_limits.hpp"
#include "core/search/thorough_search.hpp"
#include "core/search/tolerance_estimate.hpp"
#include "tests/fixtures/match_problems.hpp"
#include "tests/support/search_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <set>
#include <vector>

namespace {

// A small generated problem with two bands, from "2 stage Pi": a correct search solves it in a
// few hundred fits. The deadline only turns a broken search into a failure instead of a hang.
TEST(Thorough, SolvesASmallGeneratedProblem) {
    const TComponentSettings settings;
    SerialPool pool;
    const TMatchProblem p = GenerateMatchProblem(1003, 2);
    ASSERT_LE(MatchCost(p.solution, p.points, 50, settings).worstSwr, 1.0001);
    TLCNetwork net = twoStagePi(p.points);
    const TThoroughOutcome o = ThoroughSearch(net, p.points, {}, 50, settings, {},
                                              seeded(1, 1, std::chrono::seconds(120)), pool);
    EXPECT_TRUE(o.goalReached);
    EXPECT_LE(MatchCost(net, p.points, 50, settings).worstSwr, OptimizeGoalSwr);
    EXPECT_LT(o.tries, 5000);
    for (const TLCItem& e : net)
        EXPECT_TRUE(withinLimits(e, settings));
}

// The same problem seen through 25 m of RG-213 set as the feed line: the loads are the ones at
// the far end, and the design holds nothing but the line. The search builds its ladders in front
// of the line, of every length as without it, and leaves the line as it is. A point that only an
// active load could present through the line's loss is no antenna's and is left out.
TEST(Thorough, BuildsItsLaddersInFrontOfAFeedLine) {
    const TComponentSettings settings;
    SerialPool pool;
    const TMatchProblem p = GenerateMatchProblem(1003, 2);
    const TLCItem feed{ctSeries, xtLine, 25, true, FindCable("RG-213")->cable};
    std::vector<TMatchPoint> feedPoint;
    for (const TMatchPoint& q : p.points) {
        try {
            feedPoint.push_back({q.freq, DeembedLoad(feed, q.freq, q.z)});
        } catch (const AppError&) {
        }
    }
    ASSERT_FALSE(feedPoint.empty());
    TLCNetwork net = {feed};
    const TThoroughOutcome o = ThoroughSearch(net, feedPoint, {}, 50, settings, {},
                                              seeded(1, 1, std::chrono::seconds(120)), pool);
    EXPECT_TRUE(o.goalReached);
    ASSERT_GE(net.size(), 2u);
    EXPECT_EQ(net[0], feed);
    EXPECT_LE(MatchCost(net, feedPoint, 50, settings).worstSwr, OptimizeGoalSwr);
    for (std::size_t i = 1; i < net.size(); ++i) {
        EXPECT_NE(net[i].xtype, xtLine);
        EXPECT_TRUE(withinLimits(net[i], settings));
    }
}

// Alternatives: distinct shapes at the goal, in the search's ranking and the first handed out
// as the result;
// the first network at the goal reaches the callback before the run ends.
TEST(Thorough, AlternativesAreDistinctShapesAtTheGoal) {
    TComponentSettings settings;
    settings.InductorPhysicalModel = true; // the loss term counts in their order
    SerialPool pool;
    Recorder rec;
    rec.stopOnProgress = false;
    TLCNetwork net = twoStagePi(threeBands);
    const TThoroughOutcome o = ThoroughSearch(net, threeBands, rec.callback(), 50, settings,
                                              rec.stop.get_token(), seeded(5, 4), pool);
    ASSERT_TRUE(o.goalReached);
    ASSERT_EQ(o.alternatives.size(), 4u);
    EXPECT_EQ(net, o.alternatives.front());
    std::set<std::vector<int>> shapes;
    std::vector<TNetworkRank> ranks;
    for (const TLCNetwork& n : o.alternatives) {
        std::vector<int> shape;
        for (const TLCItem& e : n)
            shape.push_back(e.conn * 2 + e.xtype);
        shapes.insert(shape);
        const TMatchCost c = MatchCost(n, threeBands, 50, settings);
        EXPECT_LE(c.worstSwr, OptimizeGoalSwr);
        const TAlternativeSummary s = SummarizeAlternative(n, threeBands, 50, settings);
        ranks.push_back({c.worstSwr, c.cost, s.elements, s.inductors, 0, s.tolerantSwr});
        EXPECT_EQ(s.elements, static_cast<int>(n.size()));
        EXPECT_EQ(s.inductors, inductorCount(n));
        ASSERT_TRUE(s.worstEfficiency.has_value());
        EXPECT_GT(*s.worstEfficiency, 0.5);
        EXPECT_LT(*s.worstEfficiency, 1.0);
    }
    EXPECT_EQ(shapes.size(), 4u);
    double bestWorst = ranks.front().worstSwr;
    for (const TNetworkRank& r : ranks)
        bestWorst = std::min(bestWorst, r.worstSwr);
    for (std::size_t i = 1; i < ranks.size(); ++i)
        EXPECT_FALSE(RanksBefore(ranks[i], ranks[i - 1], bestWorst)) << i;
    bool handedOver = false;
    for (const TLCNetwork& n : rec.improved())
        handedOver |= MatchCost(n, threeBands, 50, settings).worstSwr <= OptimizeGoalSwr;
    EXPECT_TRUE(handedOver);
}

// Locked inductors beyond the limit leave no shape to search: the run tunes the start, with
// every locked element as it was, reports it and ends at once, also when collecting
// alternatives as the window does.
TEST(Thorough, NoShapeWithinTheSettingsEndsWithTheTunedStart) {
    TComponentSettings settings;
    settings.MaxInductorCount = 1;
    SerialPool pool;
    const std::vector<TMatchPoint> points = {
        {3650000, {14.5, -48}}, {7100000, {62, 35}}, {14200000, {118, -95}}};
    const TLCNetwork start = {{ctParallel, xtInductor, 1e-6, true},
                              {ctSeries, xtInductor, 2e-6, true},
                              {ctParallel, xtCapacitor, 1e-10, false}};
    for (const int alternatives : {1, 3}) {
        SCOPED_TRACE(alternatives);
        TLCNetwork net = start;
        Recorder rec;
        rec.stopOnProgress = false;
        const TThoroughOutcome o =
            ThoroughSearch(net, points, rec.callback(), 50, settings, rec.stop.get_token(),
                           seeded(1, alternatives, std::chrono::seconds(20)), pool);
        EXPECT_FALSE(o.timedOut) << "the run waited for its stop";
        EXPECT_TRUE(o.noShapeAllowed);
        EXPECT_FALSE(o.goalReached);
        EXPECT_EQ(o.tries, 1);
        EXPECT_TRUE(o.alternatives.empty());
        ASSERT_EQ(net.size(), 3u);
        EXPECT_EQ(net[0], start[0]);
        EXPECT_EQ(net[1], start[1]);
        EXPECT_TRUE(withinLimits(net[2], settings));
        EXPECT_NE(net[2].value, start[2].value) << "tuned";
        EXPECT_LT(MatchCost(net, points, 50, settings).cost,
                  MatchCost(start, points, 50, settings).cost);
        ASSERT_EQ(rec.improvements(), 1);
        EXPECT_EQ(rec.lastImproved(), net);
    }
    EXPECT_EQ(NoShapeText(start, settings),
              "No ladder shape satisfies the settings: the network has 2 "
              "locked inductors, and at most 1 is allowed");
}

// Two loads at one frequency: no network brings both to the goal. A stopped run collecting
// alternatives offers the best of each shape it fitted instead, best first, and ends on that
// first one; a run that collects none offers nothing.
TEST(Thorough, StoppedShortOfTheGoalOffersTheClosestOfEachShape) {
    const TComponentSettings settings;
    SerialPool pool;
    const std::vector<TMatchPoint> points = {{7100000, {10, 0}}, {7100000, {250, 0}}};
    const TLCNetwork start = {{ctSeries, xtInductor, 1e-6, false},
                              {ctParallel, xtCapacitor, 1e-10, false}};
    for (const int alternatives : {1, 3}) {
        SCOPED_TRACE(alternatives);
        TLCNetwork net = start;
        Recorder rec;
        rec.stopOnProgress = false;
        const TThoroughOutcome o =
            ThoroughSearch(net, points, rec.callback(), 50, settings, rec.stop.get_token(),
                           seeded(1, alternatives, std::chrono::seconds(1)), pool);
        EXPECT_TRUE(o.timedOut) << "out of reach: only the deadline ends it";
        EXPECT_FALSE(o.goalReached);
        EXPECT_TRUE(o.alternatives.empty());
        if (alternatives == 1) {
            EXPECT_TRUE(o.closest.empty());
            continue;
        }
        ASSERT_EQ(o.closest.size(), 3u);
        EXPECT_EQ(net, o.closest.front());
        std::set<std::vector<std::pair<int, int>>> shapes;
        const double best = MatchCost(o.closest.front(), points, 50, settings).worstSwr;
        for (const TLCNetwork& n : o.closest) {
            std::vector<std::pair<int, int>> shape;
            for (const TLCItem& e : n)
                shape.emplace_back(e.conn, e.xtype);
            shapes.insert(shape);
            EXPECT_GE(MatchCost(n, points, 50, settings).worstSwr, best * (1 - RankSwrTolerance));
        }
        EXPECT_EQ(shapes.size(), o.closest.size()) << "one network per shape";
        // The two loads 25 times apart cannot both come nearer than SWR 5 to 50 ohms.
        EXPECT_GE(best, 5 - 1e-9);
    }
}

// A long fixed-length input under a low inductor limit: the shapes are pruned while they are
// placed, so the tuned start is reported at once, not after an enumeration of every ladder of
// that length (minutes for 22 elements), and the run stops when asked.
TEST(Thorough, LongInputUnderALowInductorLimitStartsAtOnce) {
    TComponentSettings settings;
    settings.MaxInductorCount = 1;
    SerialPool pool;
    TLCNetwork start;
    for (int i = 0; i < 22; ++i)
        start.push_back(i % 2 ? TLCItem{ctParallel, xtCapacitor, 1e-10, false}
                              : TLCItem{ctSeries, xtInductor, 1e-6, false});
    TLCNetwork net = start;
    Recorder rec;
    rec.maxImprovements = 1;
    const TThoroughOutcome o =
        ThoroughSearch(net, unmatchable, rec.callback(), 50, settings, rec.stop.get_token(),
                       seeded(1, 1, std::chrono::seconds(20)), pool);
    EXPECT_FALSE(o.timedOut) << "no report before the deadline";
    EXPECT_FALSE(o.noShapeAllowed);
    ASSERT_GE(rec.improvements(), 1);
    EXPECT_EQ(rec.counts.front(), 0) << "the tuned start comes first";
    EXPECT_EQ(net.size(), start.size());
}

// Short of the goal the search aims at the best worst point, not at the sum: one series
// inductor for three loads, where the last one's resistance keeps it at SWR 4 or worse, best
// at 1.33 µH. The sum pulls towards the first two, which 2.27 µH matches.
TEST(Thorough, ShortOfTheGoalItLowersTheWorstPoint) {
    TComponentSettings settings;
    settings.AllowChangeLC = false;
    settings.AllowChangeSeriesParallel = false;
    SerialPool pool;
    const std::vector<TMatchPoint> points = {
        {7000000, {50, -100}}, {7050000, {50, -104}}, {7200000, {200, -60}}};
    const auto worstWith = [&](double l) {
        return MatchCost(TLCNetwork{{ctSeries, xtInductor, l, false}}, points, 50, settings)
            .worstSwr;
    };
    const auto sumWith = [&](double l) {
        return MatchCost(TLCNetwork{{ctSeries, xtInductor, l, false}}, points, 50, settings).cost;
    };
    double bestWorst = 1e9, worstAtLeastSum = 0, leastSum = 1e300;
    for (int i = 0; i <= 200000; ++i) {
        const double l = 2e-7 * std::pow(150.0, i / 200000.0);
        bestWorst = std::min(bestWorst, worstWith(l));
        if (sumWith(l) < leastSum) {
            leastSum = sumWith(l);
            worstAtLeastSum = worstWith(l);
        }
    }
    ASSERT_GT(worstAtLeastSum, bestWorst * 1.02) << "the fixture tells the two aims apart";

    Recorder rec;
    rec.stopOnProgress = false;
    TLCNetwork net = {{ctSeries, xtInductor, 1e-6, false}};
    const TThoroughOutcome o =
        ThoroughSearch(net, points, rec.callback(), 50, settings, rec.stop.get_token(),
                       seeded(3, 1, std::chrono::milliseconds(500)), pool);
    EXPECT_FALSE(o.goalReached);
    ASSERT_EQ(net.size(), 1u);
    EXPECT_LE(worstWith(net[0].value), bestWorst * 1.002);
}

// Worst SWR first; within 1 % of the best one, fewer elements and then fewer inductors; the
// sum of MatchCost last.
// Ladders open from one element and grow while longer ones help, never past the settings'
// longest: three bands that no ladder of two elements matches. Every network reported and
// each count's best keep to the longest; each count's best is a network of its count with
// the worst SWR it gives; the run goes past its first length, and with room enough reaches
// the goal. Short of the goal the processor-time deadline ends it.
TEST(Thorough, LaddersGrowWhileTheyHelpUpToTheLongestAllowed) {
    for (const int longest : {2, 3, 0}) {
        SCOPED_TRACE(longest);
        TComponentSettings settings;
        settings.MaxElementCount = longest;
        SerialPool pool;
        TThoroughOptions options = seeded(1);
        options.deadline = TDeadline::AfterProcessorTime(longest == 0 ? 20 : 0.5);
        options.firstOpenLength = 1;
        TLCNetwork net = {{ctSeries, xtInductor, 1e-6, false}};
        Recorder rec;
        rec.stopOnProgress = false;
        const TThoroughOutcome o = ThoroughSearch(net, threeBands, rec.callback(), 50, settings,
                                                  rec.stop.get_token(), options, pool);
        const std::size_t most = MaxLadderLength(settings);
        for (const std::optional<TLCNetwork>& n : rec.networks)
            EXPECT_LE(n ? n->size() : 0, most);
        EXPECT_LE(net.size(), most);
        ASSERT_FALSE(o.countBests.empty());
        int shorter = 0;
        for (const TCountBest& c : o.countBests) {
            EXPECT_GT(c.elements, shorter) << "one entry a count, fewest first";
            shorter = c.elements;
            ASSERT_EQ(c.network.size(), static_cast<std::size_t>(c.elements));
            EXPECT_EQ(MatchCost(c.network, threeBands, 50, settings).worstSwr, c.worstSwr);
            for (const TLCItem& e : c.network)
                EXPECT_TRUE(withinLimits(e, settings));
        }
        EXPECT_GE(o.countBests.back().elements, std::min(3, static_cast<int>(most)))
            << "grew past its first length";
        EXPECT_EQ(o.goalReached, longest == 0);
        EXPECT_EQ(o.timedOut, longest != 0);
    }
}

TEST(MaxLadderLength, TheSettingWithinOneToTheLongestVariable) {
    const std::pair<int, std::size_t> cases[] = {{10, 10},
                                                 {5, 5},
                                                 {1, 1},
                                                 {0, MaxVariableLength},
                                                 {11, MaxVariableLength},
                                                 {-3, MaxVariableLength}};
    for (const auto& [setting, length] : cases) {
        TComponentSettings s;
        s.MaxElementCount = setting;
        EXPECT_EQ(MaxLadderLength(s), length) << setting;
    }
}

// The end's note lists the counts that go below every shorter one, and nothing when there is no
// choice to make.
TEST(CountBestsText, TheCountsThatImproveOnTheShorterOnes) {
    const struct {
        std::vector<std::pair<int, double>> counts;
        std::string text;
    } cases[] = {
        {{{5, 3.0149}, {6, 3.2}, {7, 1.891}, {8, 1.891}, {10, 1.04}},
         "Best worst SWR for each element count: 5 elements: 3.01, 7: 1.89, 10: 1.04."},
        {{{2, 1.5}, {3, 1.2}}, "Best worst SWR for each element count: 2 elements: 1.50, 3: 1.20."},
        {{{3, 1.2}, {4, 1.3}, {5, 1.25}}, ""},
        {{{1, 22.96}, {2, 13.7}},
         "Best worst SWR for each element count: 1 element: 22.96, 2: 13.70."},
        {{{4, 1.05}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        std::vector<TCountBest> counts;
        for (const auto& [elements, swr] : c.counts)
            counts.push_back({elements, swr, {}});
        EXPECT_EQ(CountBestsText(counts), c.text);
    }
}

TEST(NetworkRank, WorstSwrThenSizeNearTheBest) {
    struct Case {
        TNetworkRank a, b;
        double best;
        bool aFirst;
    };
    const Case cases[] = {
        {{1.50, 9, 5, 2}, {1.60, 1, 3, 1}, 1.50, true},  // far apart: worst SWR alone
        {{1.51, 9, 3, 1}, {1.50, 1, 5, 2}, 1.50, true},  // within 1 %: fewer elements
        {{1.50, 1, 5, 2}, {1.51, 9, 3, 1}, 1.50, false}, // ... whichever comes first
        {{1.505, 9, 4, 1}, {1.50, 1, 4, 2}, 1.50, true}, // same count: fewer inductors
        {{1.50, 9, 4, 2}, {1.505, 1, 4, 2}, 1.50, true}, // same size: worst SWR
        {{1.50, 2, 4, 2}, {1.50, 3, 4, 2}, 1.50, true},  // all else equal: MatchCost
        {{1.52, 9, 3, 1}, {1.50, 1, 5, 2}, 1.50, false}, // 1.3 % above: out of the tie
        {{1.53, 9, 5, 2}, {1.54, 1, 3, 1}, 1.50, true},  // neither near: worst SWR
        {{1.02, 9, 5, 2}, {1.03, 1, 3, 1}, 1.02, false}, // at the goal alike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.worstSwr << " vs " << c.b.worstSwr);
        EXPECT_EQ(RanksBefore(c.a, c.b, c.best), c.aFirst);
        if (c.a.worstSwr != c.b.worstSwr || c.a.cost != c.b.cost) {
            EXPECT_NE(RanksBefore(c.b, c.a, c.best), c.aFirst);
        }
    }
}

// Those that keep the stress limits first, whatever their SWR; among those that break one, the
// usual order. With tolerant networks preferred, an estimate joins the networks near the best:
// estimated ones first, the lower estimate first, before element counts.
TEST(NetworkRank, LimitsFirstThenTheTolerantNearTheBest) {
    struct Case {
        const char* name;
        TNetworkRank a, b;
        double best;
        bool aFirst;
    };
    const Case cases[] = {
        {"keeps the limits, worse SWR", {1.8, 9, 5, 2}, {1.05, 1, 3, 1, 0.2}, 1.05, true},
        {"both break: worst SWR", {1.8, 9, 3, 1, 0.2}, {1.6, 1, 5, 2, 0.1}, 1.6, false},
        {"both estimated: the lower",
         {1.05, 9, 5, 2, 0, 1.20},
         {1.02, 1, 3, 1, 0, 1.30},
         1.02,
         true},
        {"estimated, far from the best", {1.09, 9, 5, 2, 0, 1.40}, {1.00, 1, 3, 1}, 1.00, true},
        {"equal estimates: fewer elements",
         {1.02, 1, 5, 2, 0, 1.2},
         {1.02, 9, 3, 1, 0, 1.2},
         1.02,
         false},
        {"neither estimated: as without", {1.51, 9, 3, 1}, {1.50, 1, 5, 2}, 1.50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RanksBefore(c.a, c.b, c.best), c.aFirst);
        EXPECT_NE(RanksBefore(c.b, c.a, c.best), c.aFirst);
    }
}

// A pi network from 12.5 ohm to 50 ohm at 7 MHz through the virtual resistance rv: the lower
// rv, the higher its Q and the more its match moves with its parts. Every one matches
// exactly, with one coil and two capacitors.
TLCNetwork piThrough(double rv) {
    constexpr double f = 7e6, rl = 12.5, r0 = 50;
    const double q1 = std::sqrt(rl / rv - 1), q2 = std::sqrt(r0 / rv - 1);
    const double w = TwoPi * f;
    return {{ctParallel, xtCapacitor, 1 / (w * rl / q1)},
            {ctSeries, xtInductor, (q1 + q2) * rv / w},
            {ctParallel, xtCapacitor, 1 / (w * r0 / q2)}};
}

// Two networks of the same shape and the same worst SWR: the one whose match moves less with
// 5 % parts ranks first, by the estimate, and the Monte Carlo yield agrees with it.
TEST(TolerantNetworks, TheLessSensitiveOfTwoEqualMatchesFirst) {
    const TComponentSettings settings;
    const std::vector<TMatchPoint> point = {{7000000, {12.5, 0}}};
    const TLCNetwork tolerant = piThrough(10);
    const TLCNetwork touchy = piThrough(1);
    std::vector<TNetworkRank> ranks;
    for (const TLCNetwork& n : {tolerant, touchy}) {
        const TMatchCost c = MatchCost(n, point, 50, settings);
        ASSERT_LT(c.worstSwr, 1.001);
        const TAlternativeSummary s = SummarizeAlternative(n, point, 50, settings);
        ranks.push_back({1.0, 1.0, s.elements, s.inductors, 0, s.tolerantSwr});
    }
    EXPECT_LT(ranks[0].tolerantSwr, ranks[1].tolerantSwr);
    EXPECT_TRUE(RanksBefore(ranks[0], ranks[1], 1.0));
    EXPECT_FALSE(RanksBefore(ranks[1], ranks[0], 1.0));
    TToleranceOptions mc;
    mc.trials = 2000;
    mc.swrThreshold = 1.2;
    SerialPool pool;
    const double tolerantYield = ToleranceYield(tolerant, point, 50, settings, mc, pool).yield;
    const double touchyYield = ToleranceYield(touchy, point, 50, settings, mc, pool).yield;
    EXPECT_GT(tolerantYield, touchyYield + 0.2);
}

// The same run with tolerant networks preferred ends with a network at the goal that is
// estimated at least as tolerant as the one it ends with otherwise, the first at the goal being
// among those it chooses from; on these runs the choice finds a more tolerant one.
TEST(TolerantNetworks, ARunEndsWithTheMostTolerantOfItsChoice) {
    TComponentSettings off;
    off.PreferTolerant = false;
    const TComponentSettings on;
    SerialPool pool;
    const std::vector<TMatchPoint> readme = {
        {3650000, {14.5, -48}}, {7100000, {62, 35}}, {14200000, {118, -95}}};
    const TMatchProblem generated = GenerateMatchProblem(1003, 2);
    const std::pair<const std::vector<TMatchPoint>*, std::uint64_t> runs[] = {
        {&threeBands, 1}, {&readme, 3}, {&readme, 4}, {&generated.points, 2}};
    int better = 0;
    for (const auto& [points, seed] : runs) {
        SCOPED_TRACE(seed);
        double estimate[2] = {};
        for (const bool tolerant : {false, true}) {
            const TComponentSettings& settings = tolerant ? on : off;
            TLCNetwork net = twoStagePi(*points);
            const TThoroughOutcome o =
                ThoroughSearch(net, *points, {}, 50, settings, {},
                               seeded(seed, 1, std::chrono::seconds(60)), pool);
            ASSERT_TRUE(o.goalReached);
            estimate[tolerant] = TolerantSwrEstimate(net, *points, 50, settings);
        }
        EXPECT_LE(estimate[1], estimate[0]);
        better += estimate[1] < estimate[0];
    }
    EXPECT_GE(better, 2);
}

// A limit that the best network without it breaks: the run keeps it, reaches the goal within
// it, and its end says so; the unlimited network's end under the limits is no goal and names
// the figure above its limit.
TEST(StressLimitedRun, KeepsALimitTheUnlimitedBestBreaks) {
    // The README's 80/40/20 m dipole from its example's 5-element start.
    const std::vector<TMatchPoint> points = {
        {3650000, {14.5, -48}}, {7100000, {62, 35}}, {14200000, {118, -95}}};
    const TLCNetwork start = {{ctParallel, xtCapacitor, 1e-10},
                              {ctSeries, xtInductor, 1e-6},
                              {ctParallel, xtCapacitor, 1e-10},
                              {ctSeries, xtInductor, 1e-6},
                              {ctParallel, xtCapacitor, 1e-10}};
    TComponentSettings limited;
    limited.MaxCoilCurrent = 3;
    limited.MaxCapacitorVoltage = 250;
    SerialPool pool;
    TLCNetwork unlimited = start;
    ASSERT_TRUE(ThoroughSearch(unlimited, points, {}, 50, TComponentSettings{}, {},
                               seeded(1, 1, std::chrono::seconds(60)), pool)
                    .goalReached);
    EXPECT_GT(StressStanding(unlimited, points, limited).overLimit(), 0);
    const TRunEnd broken = JudgeRunEnd(unlimited, points, 50, limited);
    EXPECT_FALSE(broken.goalReached);
    ASSERT_EQ(broken.notes.size(), 3u);
    EXPECT_EQ(broken.notes[0], "Every point is within SWR 1.1, but a part stands above its "
                               "stress limit: not at the goal");
    const bool currentAbove = broken.notes[1].find("above the 3 A limit") != std::string::npos;
    const bool voltageAbove = broken.notes[2].find("above the 250 V limit") != std::string::npos;
    EXPECT_TRUE(currentAbove || voltageAbove) << broken.notes[1] << "; " << broken.notes[2];

    TLCNetwork kept = start;
    const TThoroughOutcome o = ThoroughSearch(kept, points, {}, 50, limited, {},
                                              seeded(1, 1, std::chrono::seconds(60)), pool);
    EXPECT_TRUE(o.goalReached);
    // The trade-off offered holds only networks within the limits.
    ASSERT_FALSE(o.countBests.empty());
    for (const TCountBest& c : o.countBests)
        EXPECT_FALSE(StressStanding(c.network, points, limited).overLimit() > 0) << c.elements;
    EXPECT_LE(MatchCost(kept, points, 50, limited).worstSwr, OptimizeGoalSwr);
    const TStressStanding stress = StressStanding(kept, points, limited);
    ASSERT_TRUE(stress.current && stress.voltage);
    EXPECT_LE(stress.current->value, 3);
    EXPECT_LE(stress.voltage->value, 250);
    const TRunEnd end = JudgeRunEnd(kept, points, 50, limited);
    EXPECT_TRUE(end.goalReached);
    ASSERT_EQ(end.notes.size(), 2u);
    EXPECT_NE(end.notes[0].find(" A rms in L"), std::string::npos) << end.notes[0];
    EXPECT_NE(end.notes[0].find(" at 100 W, within the 3 A limit"), std::string::npos)
        << end.notes[0];
    EXPECT_NE(end.notes[1].find(" V peak across C"), std::string::npos) << end.notes[1];
    EXPECT_NE(end.notes[1].find("within the 250 V limit"), std::string::npos) << end.notes[1];
}

TEST(AlternativeText, NamesCountsSwrAndEfficiency) {
    TAlternativeSummary s;
    s.elements = 5;
    s.inductors = 2;
    s.worstSwr = 1.0449;
    EXPECT_EQ(AlternativeText(s), "5 elements, 2 inductors, SWR 1.04");
    s.elements = 1;
    s.inductors = 1;
    s.worstEfficiency = 0.97349;
    EXPECT_EQ(AlternativeText(s), "1 element, 1 inductor, SWR 1.04, \u03b7 97.3 %");
    s.tolerantSwr = 1.3051;
    EXPECT_EQ(AlternativeText(s),
              "1 element, 1 inductor, SWR 1.04, with 5 % parts \u2264 1.31, \u03b7 97.3 %");
}

// The generator's answers match their points exactly and keep to the stated ranges.
TEST(MatchProblems, AnswersMatchTheirPointsWithinTheRanges) {
    const TComponentSettings settings;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const TMatchProblem p = GenerateMatchProblem(seed);
        ASSERT_GE(p.solution.size(), 5u);
        ASSERT_LE(p.solution.size(), 7u);
        for (std::size_t i = 0; i < p.solution.size(); ++i) {
            EXPECT_TRUE(withinLimits(p.solution[i], settings));
            if (i > 0) {
                EXPECT_FALSE(p.solution[i].conn == p.solution[i - 1].conn &&
                             p.solution[i].xtype == p.solution[i - 1].xtype);
            }
        }
        EXPECT_GE(p.points.size(), 4u);
        EXPECT_LE(p.points.size(), 9u);
        for (const TMatchPoint& point : p.points) {
            EXPECT_GE(point.z.Re, 1);
            EXPECT_LE(point.z.Re, 2000);
            EXPECT_LE(std::fabs(point.z.Im), 3000);
            const TRectComplex z = NetworkInputImpedance(point.z, p.solution, point.freq, settings);
            EXPECT_NEAR(z.Re, 50, 1e-6);
            EXPECT_NEAR(z.Im, 0, 1e-6);
        }
        EXPECT_EQ(GenerateMatchProblem(seed).points, p.points);
    }
    EXPECT_LE(GenerateMatchProblem(5, 1).points.size(), 3u);
}

} // namespace

namespace {

TEST(DipoleProblems, SineAndCosineIntegralsOnBothSidesOfTheSwitch) {
    const struct {
        double x, si, ci;
    } cases[] = {{0.5, 0.4931074180430667, -0.1777840788066129},
                 {1, 0.9460830703671830, 0.3374039229009681},
                 {2, 1.605412976802695, 0.4229808287748650},
                 {5, 1.549931244944674, -0.1900297496566439},
                 {10, 1.658347594218874, -0.04545643300445537}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const SineCosineIntegrals v = SiCi(c.x);
        EXPECT_NEAR(v.si, c.si, 1e-13);
        EXPECT_NEAR(v.ci, c.ci, 1e-13);
    }
    // Across the switch at 2 the two methods agree to the slopes Si' = sin x/x, Ci' = cos x/x.
    const SineCosineIntegrals below = SiCi(2 - 1e-9), above = SiCi(2 + 1e-9);
    EXPECT_NEAR(above.si - below.si, 2e-9 * std::sin(2.0) / 2, 1e-13);
    EXPECT_NEAR(above.ci - below.ci, 2e-9 * std::cos(2.0) / 2, 1e-13);
}

// The textbook half-wave dipole, 73 + j42.5 ohms.
TEST(DipoleProblems, HalfWaveDipole) {
    const double length = 20;
    const TRectComplex z = DipoleImpedance(length, 1e-3, 299792458.0 / (2 * length));
    EXPECT_NEAR(z.Re, 73.08, 0.01);
    EXPECT_NEAR(z.Im, 42.52, 0.01);
}

// A problem through coax is the dipole seen through the cable table's line: the line takes
// about twice its matched loss off the dipole's reflection (the lossy line's complex Z0 takes
// up to 0.07 more on these loads), and turns the impedance with its length.
TEST(DipoleProblems, CoaxTakesItsLossOffTheReflection) {
    int throughCoax = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const TDipoleProblem p = GenerateDipoleProblem(seed);
        if (!p.cable)
            continue;
        ++throughCoax;
        for (const TMatchPoint& point : p.points) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " at " << point.freq);
            const TRectComplex bare = DipoleImpedance(p.length, 1e-3, point.freq);
            const std::complex<double> zin(point.z.Re, point.z.Im), zl(bare.Re, bare.Im);
            const double rhoIn = std::abs((zin - 50.0) / (zin + 50.0));
            const double rhoLoad = std::abs((zl - 50.0) / (zl + 50.0));
            const double lossDb = LineMatchedLossDb(p.cable->cable, p.cableLength, point.freq);
            EXPECT_LT(rhoIn, rhoLoad);
            EXPECT_NEAR(rhoIn / rhoLoad, std::pow(10, -2 * lossDb / 20), 0.08);
            EXPECT_GT(std::abs(zin - zl), 1.0);
        }
    }
    EXPECT_EQ(throughCoax, 6);
}

// Twelve problems as the benchmark takes them: 2 or 3 bands of three points each, lengths 8
// to 42 m, no point near a full wave, beyond 2.6 wavelengths or below a quarter wave, odd
// seeds through coax.
TEST(DipoleProblems, KeepToTheirRules) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const TDipoleProblem p = GenerateDipoleProblem(seed);
        EXPECT_TRUE(p.points.size() == 6 || p.points.size() == 9) << p.points.size();
        EXPECT_GE(p.length, 8);
        EXPECT_LE(p.length, 42);
        EXPECT_EQ(p.cable != nullptr, seed % 2 == 1);
        if (p.cable) {
            EXPECT_GE(p.cableLength, 6);
            EXPECT_LE(p.cableLength, 35);
        }
        for (std::size_t i = 0; i < p.points.size(); ++i) {
            const double waves = p.length * p.points[i].freq / 299792458.0;
            EXPECT_GT(std::fabs(waves - 1), 0.12);
            EXPECT_GT(std::fabs(waves - 2), 0.15);
            EXPECT_LE(waves, 2.6);
            EXPECT_GE(waves, 0.25);
            if (i % 3 > 0) {
                EXPECT_GT(p.points[i].freq, p.points[i - 1].freq);
            }
        }
        EXPECT_EQ(GenerateDipoleProblem(seed).points, p.points) << "the same seed, the same";
    }
}

} // namespace
