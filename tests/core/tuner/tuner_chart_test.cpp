#include "core/model/errors.hpp"
#include "core/tuner/tuner_chart.hpp"

#include "tests/fixtures/tuners.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::int32_t> freqsOf(const std::vector<TMatchPoint>& loads) {
    std::vector<std::int32_t> f;
    for (const TMatchPoint& p : loads)
        f.push_back(p.freq);
    return f;
}

// Steps at multiples of the step inside each band of the checked points, and every point; an
// unchecked point neither gives its row nor widens its band.
TEST(TunerChartLoads, StepsInsideEachBandOfTheCheckedPoints) {
    const std::vector<TMatchPoint> points = {
        {3520000, {20, -10}}, {3680000, {35, 15}}, {3800000, {60, 40}}, {7100000, {40, 0}}};
    EXPECT_EQ(freqsOf(TunerChartLoads(points, {}, 50e3)),
              (std::vector<std::int32_t>{3520000, 3550000, 3600000, 3650000, 3680000, 3700000,
                                         3750000, 3800000, 7100000}));
    const bool checked[] = {true, true, false, true};
    const std::vector<TMatchPoint> loads = TunerChartLoads(points, checked, 100e3);
    EXPECT_EQ(freqsOf(loads), (std::vector<std::int32_t>{3520000, 3600000, 3680000, 7100000}));
    // A point's row is its own load; a step's lies between its neighbours'.
    EXPECT_EQ(loads[0], points[0]);
    EXPECT_GT(loads[1].z.Re, 20);
    EXPECT_LT(loads[1].z.Re, 35);
    EXPECT_THROW(TunerChartLoads(points, {}, 0), AppError);
    // 280 kHz of bands at 2 Hz: far more rows than a chart takes.
    EXPECT_THROW(TunerChartLoads(points, {}, 2), AppError);
    // 3 Hz: within it. The multiples of 3 Hz from 3520002 to 3799998 Hz, none on a point,
    // the three points, and 7.1 MHz alone.
    EXPECT_EQ(TunerChartLoads(points, {}, 3).size(), 93333u + 3 + 1);
}

// The tuner at the feed point makes the line run matched: through a long lossy line to a bad
// load it leaves more of the power for the antenna than the tuner in the shack.
TEST(CompareTunerPlacements, FeedPointAgainstShack) {
    TTuner t;
    t.c1 = t.c2 = {10e-12, 250e-12, {}};
    t.l = {0.3e-6, 28e-6, {}};
    const std::vector<TLCItem> line = {
        TLCItem(ctSeries, xtLine, 40, true, TLineCable{50, 0.66, 0.4439, 0.00129, false})};
    TTunerJob job{line, TTunerPlace::Shack, 50, 100};
    const std::vector<TMatchPoint> loads = {{7100000, {500, 300}}, {14200000, {50, 0}}};
    const auto rows = CompareTunerPlacements(t, job, loads);
    ASSERT_EQ(rows.size(), 2u);
    const TTunerPlacementRow& bad = rows[0];
    ASSERT_TRUE(bad.shack.matched && bad.antenna.matched);
    EXPECT_GT(bad.shack.lineLossDb, bad.antenna.lineLossDb + 1);
    EXPECT_LT(bad.antenna.totalLossDb, bad.shack.totalLossDb);
    // Matched, the line's highest voltage is at its input: √(2·P·R0) = 100 V at 100 W into
    // 50 Ω. At the mismatch it is well above that.
    EXPECT_NEAR(bad.antenna.lineVPeak, 100, 0.5);
    EXPECT_GT(bad.shack.lineVPeak, 1.5 * bad.antenna.lineVPeak);
    // A load that is already 50 Ω: the line loses its matched loss either way.
    const TTunerPlacementRow& good = rows[1];
    EXPECT_NEAR(good.shack.lineLossDb, good.antenna.lineLossDb, 0.01);
}

// A relay tuner's chart row: its masks after total_loss_db, the sums they close in c1_f and
// l_h, no dials; a manual tuner's header stays as it was. Over a band the rows give the SWR
// each relay step leaves, and the ripple its range.
TEST(TunerChart, RelayRowsCarryTheirMasksAndTheRipple) {
    const TTuner relay = RelayTuner();
    EXPECT_EQ(TunerChartHeader(ManualTTuner()), TunerChartHeader());
    EXPECT_EQ(TunerChartHeader(relay), TunerChartHeader() + ";l_mask;c_mask");
    const TTunerJob job{{}, TTunerPlace::Shack, 50, 100};
    std::vector<TMatchPoint> band;
    for (int k = 0; k <= 6; ++k)
        band.push_back({7000000 + 50000 * k, {30.0 + 3 * k, -20.0 + 8 * k}});
    const std::vector<TTunerResult> rows = TunerChart(relay, job, band);
    for (const TTunerResult& r : rows) {
        const std::string row = TunerChartRow(relay, r);
        SCOPED_TRACE(row);
        std::vector<std::string> f;
        std::size_t from = 0;
        for (std::size_t at; (at = row.find(';', from)) != std::string::npos; from = at + 1)
            f.push_back(row.substr(from, at - from));
        f.push_back(row.substr(from));
        ASSERT_EQ(f.size(), 20u);
        EXPECT_DOUBLE_EQ(std::stod(f[6]), RelayCapacitance(relay, r.setting.cMask));
        EXPECT_DOUBLE_EQ(std::stod(f[7]), RelayInductance(relay, r.setting.lMask));
        EXPECT_EQ(f[8], "");
        EXPECT_TRUE(f[9] == "tx" || f[9] == "ant");
        EXPECT_EQ(f[10] + f[11] + f[12], "");
        EXPECT_EQ(f[18], std::to_string(r.setting.lMask));
        EXPECT_EQ(f[19], std::to_string(r.setting.cMask));
        EXPECT_TRUE(r.matched);
    }
    const TTunerRipple ripple = TunerRipple(rows);
    EXPECT_GE(ripple.lowestSwr, 1);
    EXPECT_LE(ripple.highestSwr, relay.targetSwr);
    EXPECT_GT(ripple.highestSwr, ripple.lowestSwr); // the steps leave different SWRs
    const auto worst = std::find_if(rows.begin(), rows.end(), [&](const TTunerResult& r) {
        return r.load.freq == ripple.highestAtHz;
    });
    ASSERT_NE(worst, rows.end());
    EXPECT_EQ(worst->swr, ripple.highestSwr);
}

} // namespace
