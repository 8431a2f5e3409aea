#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/tuner/best_setting.hpp"

#include "tests/fixtures/tuners.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const TTunerJob job{{}, TTunerPlace::Shack, 50, 100};

// W9CF's worked example: 10 Ω at 3.7 MHz through a T of 250 pF capacitors and a coil of Q 100
// loses 1.00 dB at its best, with C2 at its maximum, C1 near 126 pF and L near 4.96 µH.
TEST(BestTunerSetting, WorkedExampleLosesOneDecibelWithC2AtItsMaximum) {
    const TTuner t = ManualTTuner();
    const TTunerResult r = BestTunerSetting(t, job, {3700000, {10, 0}});
    ASSERT_TRUE(r.matched);
    EXPECT_LE(r.swr, TunerMatchedSwr);
    EXPECT_NEAR(r.lossDb, 1.00, 0.01);
    EXPECT_DOUBLE_EQ(r.setting.c2, 250e-12);
    EXPECT_NEAR(r.c2Dial, 100, 1e-9);
    EXPECT_NEAR(r.setting.c1, 126e-12, 1e-12);
    EXPECT_NEAR(r.setting.l, 4.96e-6, 0.01e-6);
    // The watts lost are the decibels at 100 W, and nearly all of it in the coil.
    EXPECT_NEAR(r.lossW, 100 * (1 - std::pow(10, -r.lossDb / 10)), 1e-6);
    EXPECT_NEAR(r.c1W + r.lW + r.c2W, r.lossW, 1e-9);
    EXPECT_EQ(r.c1W, 0);
    EXPECT_GT(r.lIRms, 0);
    // No feed line: the tuner's loss is the whole loss.
    EXPECT_EQ(r.lineLossDb, 0);
    EXPECT_NEAR(r.totalLossDb, r.lossDb, 1e-12);
}

// Other settings of the family match as well and lose more: a T whose C2 stops lower is
// matched by its lower C2, at a higher loss. The best setting is the minimum over the family,
// not a match a search happens on.
TEST(BestTunerSetting, WalksTheFamilyOfMatchesToItsLowestLoss) {
    const TTunerResult best = BestTunerSetting(ManualTTuner(), job, {3700000, {10, 0}});
    double lastLoss = best.lossDb;
    for (const double c2Max : {200e-12, 100e-12, 60e-12}) {
        TTuner t = ManualTTuner();
        t.c2.max = c2Max;
        const TTunerResult r = BestTunerSetting(t, job, {3700000, {10, 0}});
        SCOPED_TRACE(c2Max);
        ASSERT_TRUE(r.matched);
        EXPECT_DOUBLE_EQ(r.setting.c2, c2Max);
        EXPECT_GT(r.lossDb, lastLoss + 0.2);
        lastLoss = r.lossDb;
    }
    EXPECT_GT(lastLoss, best.lossDb + 2); // several dB more at the low end of the family
    // A high load on 160 m: the lowest loss is where C1 reaches its maximum first.
    const TTunerResult high = BestTunerSetting(ManualTTuner(), job, {1800000, {200, 0}});
    ASSERT_TRUE(high.matched);
    EXPECT_DOUBLE_EQ(high.setting.c1, 250e-12);
    EXPECT_LT(high.setting.c2, 250e-12);
}

// An L network has one solution per end of its capacitor: Q = √(Rhigh/Rlow − 1), the series
// reactance Q·Rlow, the shunt one Rhigh/Q, with the capacitor across the higher resistance.
// Its coil of Q 100 loses 10·log10(1 + X_L/(Q·R)) for a load below R0.
TEST(BestTunerSetting, LNetworkAgainstItsClosedForm) {
    struct Case {
        double r;
        TCapacitorSide side;
    };
    const double f = 7e6;
    const double w = TwoPi * f;
    for (const Case c : {Case{12.5, TCapacitorSide::Tx}, Case{200, TCapacitorSide::Ant}}) {
        SCOPED_TRACE(c.r);
        const double rLow = std::min(c.r, 50.0), rHigh = std::max(c.r, 50.0);
        const double q = std::sqrt(rHigh / rLow - 1);
        const double xl = q * rLow;
        const double xc = rHigh / q;
        TTuner t;
        t.topology = TTunerTopology::L;
        t.c1 = {10e-12, 2500e-12, {}};
        t.l = {0.05e-6, 20e-6, {}};
        t.qLMin = t.qLMax = 1e9; // as good as lossless, for the values
        const TTunerResult exact = BestTunerSetting(t, job, {7000000, {c.r, 0}});
        ASSERT_TRUE(exact.matched);
        EXPECT_EQ(exact.setting.side, c.side);
        EXPECT_NEAR(exact.setting.l, xl / w, 1e-6 * xl / w);
        EXPECT_NEAR(exact.setting.c1, 1 / (w * xc), 1e-6 / (w * xc));
        t.qLMin = t.qLMax = 100;
        const TTunerResult lossy = BestTunerSetting(t, job, {7000000, {c.r, 0}});
        ASSERT_TRUE(lossy.matched);
        if (c.r < 50) {
            EXPECT_NEAR(lossy.lossDb, 10 * std::log10(1 + xl / (100 * c.r)), 0.002);
        }
        // The tuners.md rule of thumb agrees to its own rounding.
        EXPECT_NEAR(lossy.lossDb, 4.343 * std::sqrt(rHigh / rLow - 1) / 100, 0.01);
    }
}

// A load no setting inside the ranges matches: 3000 Ω at 1.8 MHz needs more C1 and L than the
// T has. The result is the lowest SWR the ranges allow, and names the limits that stop it.
TEST(BestTunerSetting, LoadTheRangesCannotMatchNamesItsLimits) {
    const TTuner t = ManualTTuner();
    const TMatchPoint load{1800000, {3000, 0}};
    const TTunerResult r = BestTunerSetting(t, job, load);
    EXPECT_FALSE(r.matched);
    EXPECT_GT(r.swr, 1.5);
    EXPECT_EQ(r.limit, "C1 at its maximum 250 pF, L at its maximum 28.0 µH");
    EXPECT_DOUBLE_EQ(r.setting.c1, 250e-12);
    EXPECT_DOUBLE_EQ(r.setting.l, 28e-6);
    // No setting of a grid over the ranges comes lower.
    for (int a = 0; a <= 6; ++a)
        for (int b = 0; b <= 6; ++b)
            for (int c = 0; c <= 6; ++c) {
                const TTunerSetting s{10e-12 + 240e-12 * a / 6, 0.3e-6 + 27.7e-6 * b / 6,
                                      10e-12 + 240e-12 * c / 6, TCapacitorSide::Tx};
                EXPECT_GE(TunerFigures(t, job, load, s).swr, r.swr - 1e-9);
            }
    // A matched result names no limit.
    EXPECT_EQ(BestTunerSetting(t, job, {3700000, {10, 0}}).limit, "");
    // A load without a resistance takes no power: no setting is better than another.
    for (const TRectComplex z : {TRectComplex{0, 10}, TRectComplex{-5, 0}})
        EXPECT_THROW(BestTunerSetting(t, job, {7000000, z}), AppError);
}

// A tapped coil: the continuous optimum is 4.96 µH, nearest to the 4.5 µH tap, but that tap
// needs a C2 beyond 250 pF; the best tap is the next one up, matched with a lower C2.
TEST(BestTunerSetting, TappedCoilsBestPositionIsNotTheNearestToTheContinuousOptimum) {
    const TMatchPoint load{3700000, {10, 0}};
    const double optimum = BestTunerSetting(ManualTTuner(), job, load).setting.l;
    TTuner t = ManualTTuner();
    t.l = {0, 0, {1e-6, 2.2e-6, 4.5e-6, 6.0e-6, 10e-6, 20e-6}};
    std::size_t nearest = 0;
    for (std::size_t k = 1; k < t.l.positions.size(); ++k)
        if (std::fabs(t.l.positions[k] - optimum) < std::fabs(t.l.positions[nearest] - optimum))
            nearest = k;
    ASSERT_EQ(t.l.positions[nearest], 4.5e-6);
    const TTunerResult r = BestTunerSetting(t, job, load);
    ASSERT_TRUE(r.matched);
    EXPECT_EQ(r.setting.l, 6.0e-6);
    EXPECT_EQ(r.lDial, 4);
    EXPECT_LT(r.setting.c2, 250e-12);
    // The nearest tap alone does not match the load inside the ranges.
    TTuner onlyNearest = t;
    onlyNearest.l.positions = {4.5e-6};
    const TTunerResult n = BestTunerSetting(onlyNearest, job, load);
    EXPECT_FALSE(n.matched);
    EXPECT_EQ(n.limit, "C2 at its maximum 250 pF");
}

// The figures of a setting: the peak voltage on each capacitor from its current and
// reactance, against its rating, and the coil's current.
TEST(TunerFigures, PeakVoltagesAgainstTheRatings) {
    TTuner t = ManualTTuner();
    t.c1RatingV = 1000;
    t.c2RatingV = 5000;
    const TMatchPoint load{3700000, {10, 0}};
    const TTunerResult best = BestTunerSetting(t, job, load);
    // In a T both capacitors are in series: the transmitter's current through C1, √(P/R0).
    const double w = TwoPi * 3.7e6;
    const double i1 = std::sqrt(100.0 / 50.0);
    EXPECT_NEAR(best.c1VPeak, std::sqrt(2.0) * i1 / (w * best.setting.c1), 1e-6);
    // C2 carries the load's current: √(P_load / R_load).
    const double pLoad = 100 - best.lossW;
    EXPECT_NEAR(best.c2VPeak, std::sqrt(2.0) * std::sqrt(pLoad / 10) / (w * best.setting.c2), 1e-6);
    // About 690 V on each at 100 W: within both ratings.
    EXPECT_FALSE(best.c1OverRating);
    EXPECT_FALSE(best.c2OverRating);
    // At 1500 W the voltages grow by √15, past C1's 1000 V and not C2's 5000 V.
    TTunerJob loud = job;
    loud.powerW = 1500;
    const TTunerResult atKw = TunerFigures(t, loud, load, best.setting);
    EXPECT_NEAR(atKw.c1VPeak, best.c1VPeak * std::sqrt(15.0), 1e-6);
    EXPECT_NEAR(atKw.c2VPeak, best.c2VPeak * std::sqrt(15.0), 1e-6);
    EXPECT_TRUE(atKw.c1OverRating);
    EXPECT_FALSE(atKw.c2OverRating);
}

} // namespace

namespace {

bool inside(const TTunerPart& p, double v) {
    return p.stepped() ? std::find(p.positions.begin(), p.positions.end(), v) != p.positions.end()
                       : v >= p.min && v <= p.max;
}

// Each topology matches loads of both sides of R0 inside its ranges, and the figures of its
// setting, computed afresh, say the same.
TEST(BestTunerSetting, EveryTopologyMatchesInsideItsRanges) {
    struct Case {
        TTunerTopology topology;
        TMatchPoint load;
    };
    const Case cases[] = {
        {TTunerTopology::T, {14000000, {300, -200}}},   {TTunerTopology::Pi, {3700000, {10, 0}}},
        {TTunerTopology::Pi, {14000000, {50, 50}}},     {TTunerTopology::Spc, {3700000, {10, 0}}},
        {TTunerTopology::Spc, {14000000, {300, -200}}}, {TTunerTopology::L, {28000000, {20, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(TopologyKey(c.topology)) + " " + std::to_string(c.load.freq));
        TTuner t = ManualTTuner();
        t.topology = c.topology;
        if (c.topology == TTunerTopology::Pi)
            t.c1.max = t.c2.max = 2000e-12;
        if (c.topology == TTunerTopology::L) // an automatic tuner's ranges
            t.c1 = {10e-12, 2500e-12, {}}, t.l = {0.05e-6, 20e-6, {}};
        const TTunerResult r = BestTunerSetting(t, job, c.load);
        ASSERT_TRUE(r.matched);
        EXPECT_TRUE(inside(t.c1, r.setting.c1));
        EXPECT_TRUE(inside(t.l, r.setting.l));
        if (t.hasC2()) {
            EXPECT_TRUE(inside(t.c2, r.setting.c2));
        }
        const TTunerResult again = TunerFigures(t, job, c.load, r.setting);
        EXPECT_EQ(again.swr, r.swr);
        EXPECT_EQ(again.lossDb, r.lossDb);
        EXPECT_GT(r.lossDb, 0);
    }
    // An SPC's shunt section adds loss: at SWR 1 it loses about half as much again as a T.
    TTuner spc = ManualTTuner();
    spc.topology = TTunerTopology::Spc;
    const double tLoss = BestTunerSetting(ManualTTuner(), job, {3700000, {50, 0}}).lossDb;
    const double spcLoss = BestTunerSetting(spc, job, {3700000, {50, 0}}).lossDb;
    EXPECT_GT(spcLoss, 1.3 * tLoss);
    EXPECT_LT(spcLoss, 1.8 * tLoss);
}

} // namespace

namespace {

// The walk along the family against the same T whose C2 is a switch of many positions, where
// each position is solved on its own: the walk's loss is never above the best position's, and
// close to it.
TEST(BestTunerSetting, FamilyWalkAgreesWithEveryC2SolvedOnItsOwn) {
    TTuner stepped = ManualTTuner();
    for (int k = 0; k <= 48; ++k)
        stepped.c2.positions.push_back(10e-12 * std::pow(25.0, k / 48.0));
    const TMatchPoint loads[] = {{3700000, {10, 0}},      {1800000, {200, 0}},
                                 {14000000, {300, -200}}, {7000000, {50, 50}},
                                 {28000000, {1000, 0}},   {3700000, {25, -120}}};
    for (const TMatchPoint& load : loads) {
        SCOPED_TRACE(std::to_string(load.freq) + " " + CplxToStr(load.z));
        const TTunerResult walked = BestTunerSetting(ManualTTuner(), job, load);
        const TTunerResult each = BestTunerSetting(stepped, job, load);
        ASSERT_TRUE(walked.matched);
        ASSERT_TRUE(each.matched);
        EXPECT_LE(walked.lossDb, each.lossDb + 1e-9);
        EXPECT_LT(each.lossDb - walked.lossDb, 0.05);
    }
}

// The closed-form walk finds the best setting the grid walk finds: the worked example exactly
// where it lies, through a feed line in the shack within 0.01 dB, and with the tuner at the feed
// point (where the line stands between it and the transmitter and no closed form applies) the
// very same setting, by the grid walk itself.
TEST(BestTunerSetting, ClosedFormWalkAgreesWithTheGridWalk) {
    const TLCNetwork feed = {
        TLCItem(ctSeries, xtLine, 17, true, TLineCable{50, 0.66, 0.4439, 0.00129, false})};
    TTuner pi = ManualTTuner();
    pi.topology = TTunerTopology::Pi;
    pi.c1.max = pi.c2.max = 1000e-12;
    TTuner spc = ManualTTuner();
    spc.topology = TTunerTopology::Spc;
    spc.qC = 3000;
    // Into this load the family is born at a fold between two of the walk's steps, and its
    // best setting, with L at its maximum, lies inside that one step.
    TTuner folding = pi;
    folding.l = {0.1e-6, 20e-6, {}};
    folding.qLMin = 40;
    folding.qLMax = 150;
    folding.qC = 3000;
    struct Case {
        const char* name;
        TTuner tuner;
        TTunerPlace place;
        bool withLine;
        TMatchPoint load;
    };
    const Case cases[] = {
        {"T worked example", ManualTTuner(), TTunerPlace::Shack, false, {3700000, {10, 0}}},
        {"T high load on 160 m", ManualTTuner(), TTunerPlace::Shack, false, {1800000, {200, 0}}},
        {"T through a line", ManualTTuner(), TTunerPlace::Shack, true, {14000000, {300, -200}}},
        {"Pi through a line", pi, TTunerPlace::Shack, true, {7000000, {20, 35}}},
        {"SPC with lossy capacitors", spc, TTunerPlace::Shack, false, {28500000, {12, -30}}},
        {"Pi whose family folds inside a step",
         folding,
         TTunerPlace::Shack,
         false,
         {3600000, {0.985694, 79.5591}}},
        {"T at the feed point", ManualTTuner(), TTunerPlace::Antenna, true, {7000000, {25, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTunerJob j = job;
        j.place = c.place;
        if (c.withLine)
            j.feedLine = feed;
        const TTunerResult grid = BestTunerSetting(c.tuner, j, c.load, TFamilyStart::Grid);
        const TTunerResult closed = BestTunerSetting(c.tuner, j, c.load, TFamilyStart::ClosedForm);
        ASSERT_TRUE(grid.matched);
        ASSERT_TRUE(closed.matched);
        EXPECT_LE(closed.swr, TunerMatchedSwr);
        EXPECT_NEAR(closed.lossDb, grid.lossDb, 0.01);
        EXPECT_NEAR(closed.totalLossDb, grid.totalLossDb, 0.01);
        if (c.place == TTunerPlace::Antenna && c.withLine) {
            EXPECT_EQ(closed.setting, grid.setting);
        }
    }
    const TTunerResult worked =
        BestTunerSetting(ManualTTuner(), job, {3700000, {10, 0}}, TFamilyStart::ClosedForm);
    EXPECT_NEAR(worked.lossDb, 1.00, 0.01);
    EXPECT_DOUBLE_EQ(worked.setting.c2, 250e-12);
    EXPECT_NEAR(worked.setting.c1, 126e-12, 1e-12);
    EXPECT_NEAR(worked.setting.l, 4.96e-6, 0.01e-6);
}

} // namespace
