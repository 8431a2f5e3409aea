// What the end of a run says beside its standing: a network with loss that ends below the bound
// of a band buys its match with loss.
#include "core/search/run_end.hpp"

#include "core/files/design_file.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/response/bandwidth_bound.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string dataFile(const char* name) {
    return std::string(KORVANE_TEST_DATA) + "/" + name;
}

TComponentSettings withCoilQ(double q) {
    TComponentSettings s;
    s.InductorPhysicalModel = q > 0;
    s.InductorQ = q;
    return s;
}

// Two networks left by runs on the 80 m dipole's three points (40 − j120, 65 + j10 and
// 95 + j130 ohms), whose bound for a lossless network is SWR 1.21: a lossless one that matches
// the points to SWR 1.00, and one that reached 1.09 with coils of Q 50, at η 26 % at 3.5 MHz.
// Both end below the bound at the points; only the lossy one is told it buys the match with
// loss: the lossless one gets there only because three points say little of the band between.
TEST(RunEndTest, ALossyNetworkBelowTheBoundIsToldItBuysTheMatchWithLoss) {
    struct Case {
        const char* file;
        double coilQ; // 0: the lossless models
        bool told;
    };
    const Case cases[] = {
        {"dipole_80m_points_q50.kelt", 50, true},
        {"dipole_80m_points_matched.kelt", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TDesign d = ReadDesignFile(dataFile(c.file));
        const TComponentSettings settings = withCoilQ(c.coilQ);
        const std::vector<BandBound> bounds = BandBounds(d.points, nullptr, d.network);
        ASSERT_EQ(bounds.size(), 1u);
        ASSERT_TRUE(bounds[0].known()) << bounds[0].noBound;
        const TRunEnd end = JudgeRunEnd(d.network, d.points, 50, settings);
        ASSERT_LT(end.standing.worstSwr, bounds[0].swr) << "the network ends below the bound";
        if (!c.told) {
            EXPECT_TRUE(end.notes.empty()) << end.notes.front();
            continue;
        }
        double eta = 1;
        for (const TMatchPoint& p : d.points)
            eta = std::min(eta, NetworkEfficiency(p.z, d.network, p.freq, settings));
        EXPECT_LT(eta, 0.5);
        ASSERT_EQ(end.notes.size(), 1u);
        EXPECT_EQ(end.notes[0], "Over 3.50\u20133.80 MHz the network buys its match with loss, "
                                "\u03b7 down to " +
                                    FormatFloat("#0.0", 100 * eta) + " %: SWR " +
                                    FormatFloat("#0.00", end.standing.worstSwr) + " beats " +
                                    FormatFloat("#0.00", bounds[0].swr) +
                                    ", the best for a lossless network.");
    }
}

// The note is a band's: points in a band of no bound, or above the bound, are not told, and a
// locked feed line's loss is part of the load the bound was fitted to.
TEST(RunEndTest, BandsBelowBoundTakesOnlyTheBandsTheNetworkBeatsWithItsOwnLoss) {
    const TDesign d = ReadDesignFile(dataFile("dipole_80m_points_q50.kelt"));
    std::vector<TMatchPoint> points = d.points;
    points.push_back({7100000, {62, 35}}); // a band of one point: no bound
    const std::vector<BandBound> bounds = BandBounds(points, nullptr, d.network);
    ASSERT_EQ(bounds.size(), 2u);
    const std::vector<LossBelowBound> below =
        BandsBelowBound(bounds, d.network, points, 50, withCoilQ(50));
    ASSERT_EQ(below.size(), 1u);
    EXPECT_EQ(below[0].bound, &bounds[0]);
    // The 7.1 MHz point is far from matched and worse than the 80 m ones; it does not count.
    EXPECT_LT(below[0].worstSwr, 1.1);

    // With a bound of SWR 1.0 nothing is below it.
    std::vector<BandBound> tight = bounds;
    tight[0].swr = 1.0;
    EXPECT_TRUE(BandsBelowBound(tight, d.network, points, 50, withCoilQ(50)).empty());

    // Below a bound of SWR 100 whatever the network: what decides is whether it loses power of
    // its own. A locked lossy feed line is the load's; the same line unlocked is the network's.
    std::vector<BandBound> loose = bounds;
    loose[0].swr = 100;
    TLCNetwork fed = d.network;
    fed.insert(fed.begin(), TLCItem(ctSeries, xtLine, 2, true, {50, 0.66, 0.1896, 0.00139}));
    TLCNetwork tuned = fed;
    tuned.front().locked = false;
    struct Case {
        const char* name;
        const TLCNetwork* network;
        double coilQ;
        bool below;
    };
    const Case cases[] = {
        {"coils of Q 50", &d.network, 50, true},
        {"lossless models", &d.network, 0, false},
        {"a locked lossy feed line", &fed, 0, false},
        {"an unlocked lossy line", &tuned, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BandsBelowBound(loose, *c.network, points, 50, withCoilQ(c.coilQ)).size(),
                  c.below ? 1u : 0u)
            << c.name;
}

} // namespace
