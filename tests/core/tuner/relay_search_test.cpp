#include "core/model/evaluation.hpp"
#include "core/tuner/relay_search.hpp"

#include "tests/fixtures/tuners.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const TTunerJob job{{}, TTunerPlace::Shack, 50, 100};

// Loads on either side of 50 Ω, strongly reactive ones, and ones the banks cannot reach, on
// the low and the high bands.
const std::vector<TMatchPoint> loads = {
    {3600000, {12, 0}},       {3600000, {300, 150}}, {7100000, {50, 0}},     {7100000, {8, -30}},
    {14200000, {25, 40}},     {14200000, {800, 0}},  {28500000, {90, -120}}, {28500000, {2, 0}},
    {1850000, {3000, -2000}}, {21200000, {40, 400}},
};

// The pruned walk at the tuner's terminals, against every combination through the program's
// network evaluation: the same relays, the same end, and both sides of the target rule
// (several of these loads miss it).
TEST(RelaySearch, PrunedWalkAgreesWithEveryCombination) {
    const TTuner t = RelayTuner(5, 5);
    int matched = 0, missed = 0;
    for (const TMatchPoint& load : loads) {
        SCOPED_TRACE(CplxToStr(load.z) + " at " + std::to_string(load.freq));
        const TTunerSetting plain = RelaySettingByWalk(t, job, load);
        const TTunerSetting pruned = BestRelaySetting(t, job, load);
        EXPECT_EQ(pruned.lMask, plain.lMask);
        EXPECT_EQ(pruned.cMask, plain.cMask);
        EXPECT_EQ(pruned.side, plain.side);
        (TunerFigures(t, job, load, plain).matched ? matched : missed)++;
    }
    EXPECT_GT(matched, 2);
    EXPECT_GT(missed, 1);
}

// The closed-form walk over all 2^15 settings of a 7 + 7 tuner and the pruned one, on a grid
// of loads over the chart: the same choice everywhere, at a fraction of the work.
TEST(RelaySearch, PruningKeepsTheChoiceOfTheFullWalk) {
    const TTuner t = RelayTuner();
    for (const double f : {3.6e6, 14.2e6, 28.5e6}) {
        const RelayBanks banks(t, f);
        for (double gr = -0.9; gr < 0.95; gr += 0.3)
            for (double gi = -0.9; gi < 0.95; gi += 0.3) {
                if (gr * gr + gi * gi > 0.98)
                    continue;
                const double d = (1 - gr) * (1 - gr) + gi * gi;
                const TRectComplex z{50 * (1 - gr * gr - gi * gi) / d, 50 * 2 * gi / d};
                SCOPED_TRACE(CplxToStr(z) + " at " + std::to_string(f));
                const TRelayChoice every = BestRelayChoice(banks, z, 50, TRelayWalk::Every);
                const TRelayChoice pruned = BestRelayChoice(banks, z, 50);
                EXPECT_EQ(pruned.lMask, every.lMask);
                EXPECT_EQ(pruned.cMask, every.cMask);
                EXPECT_EQ(pruned.side, every.side);
                EXPECT_EQ(pruned.matched, every.matched);
            }
    }
}

// The closed form the pruned walk works with against the program's evaluation of the same
// setting: SWR, loss and the capacitor's voltage.
TEST(RelaySearch, ClosedFormFiguresAgreeWithTheNetworkEvaluation) {
    const TTuner t = RelayTuner();
    for (const TMatchPoint& load : loads) {
        SCOPED_TRACE(CplxToStr(load.z) + " at " + std::to_string(load.freq));
        const TRelayChoice c = BestRelayChoice(RelayBanks(t, load.freq), load.z, job.r0);
        const TTunerResult r =
            TunerFigures(t, job, load, RelaySetting(t, c.lMask, c.cMask, c.side));
        EXPECT_NEAR(SwrOfReflection(c.gamma, 0), r.swr, 1e-6 * r.swr);
        EXPECT_NEAR(-10 * std::log10(1 - c.loss), r.lossDb, 1e-6);
        EXPECT_NEAR(c.cVPeak * std::sqrt(job.powerW), r.c1VPeak, 1e-6 * r.c1VPeak);
        EXPECT_EQ(c.matched, r.matched);
    }
}

// Within the target the lowest loss wins, not the lowest SWR: a loose target finds a setting
// that loses less than the one closest to the goal, and every choice stays within it.
TEST(RelaySearch, TargetRuleTakesTheLowestLossWithinTheTarget) {
    TTuner tight = RelayTuner();
    tight.targetSwr = 1.000001;
    TTuner loose = RelayTuner();
    loose.targetSwr = 1.5;
    int lower = 0;
    for (const TMatchPoint& load : loads) {
        SCOPED_TRACE(CplxToStr(load.z) + " at " + std::to_string(load.freq));
        const TTunerResult closest = BestTunerSetting(tight, job, load);
        const TTunerResult r = BestTunerSetting(loose, job, load);
        if (!r.matched) {
            EXPECT_FALSE(r.limit.empty());
            continue;
        }
        EXPECT_LE(r.swr, 1.5);
        EXPECT_LE(r.lossDb, closest.lossDb + 1e-12);
        EXPECT_GE(r.swr, closest.swr - 1e-12);
        if (r.lossDb < closest.lossDb - 1e-3)
            ++lower;
    }
    EXPECT_GT(lower, 0);
}

// With the tuner at the feed point the line runs between it and the transmitter: the choice
// comes from the plain walk through the placed network and still meets the target where the
// shack choice does.
TEST(RelaySearch, FeedPointPlacementMatchesThroughTheLine) {
    const TTuner t = RelayTuner();
    const std::vector<TLCItem> feed = {
        TLCItem(ctSeries, xtLine, 12, true, TLineCable{50, 0.66, 0.4439, 0.00129, false})};
    TTunerJob atAntenna = job;
    atAntenna.feedLine = feed;
    atAntenna.place = TTunerPlace::Antenna;
    const TMatchPoint load{14200000, {25, 40}};
    const TTunerResult r = BestTunerSetting(t, atAntenna, load);
    EXPECT_TRUE(r.matched);
    EXPECT_LE(r.swr, t.targetSwr);
    EXPECT_EQ(r.setting, RelaySettingByWalk(t, atAntenna, load));
}

} // namespace
