// The loads a run matches over the whole band, and the verdict a run's end gives on them: a
// band whose points are matched while the load between them is not never reaches the goal.
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/search/optimizer.hpp"
#include "core/search/run_end.hpp"
#include "core/search/search_points.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

bool hasNote(const TRunEnd& end, const std::string& part) {
    for (const std::string& note : end.notes)
        if (note.find(part) != std::string::npos)
            return true;
    return false;
}

std::string notesText(const TRunEnd& end) {
    std::string text;
    for (const std::string& note : end.notes)
        text += note + "\n";
    return text;
}

TEST(SearchPoints, WidensEachBandOfPointsIntoTheCurvesSamplesWithinIt) {
    // 40 m and 20 m: two bands of the points once both have two, one point alone otherwise.
    const TMatchPoint p70 = {7000000, {50, 0}}, p72 = {7200000, {60, 5}};
    const TMatchPoint p140 = {14000000, {70, 0}}, p143 = {14300000, {80, 0}};
    LoadCurve curve;
    curve.source = "antenna.s1p";
    for (const double f : {6900000.0, 7000000.0, 7050000.0, 7100000.4, 7200000.0, 7300000.0,
                           14000000.0, 14100000.0, 14300000.0})
        curve.samples.push_back({f, {f / 1e5, 10}});
    // A sample of negative resistance, which no passive antenna presents.
    LoadCurve active = curve;
    active.samples[2].z = {-3, 10};
    // A measurement of the 20 m band only.
    LoadCurve twenty = curve;
    twenty.samples.erase(twenty.samples.begin(), twenty.samples.begin() + 6);
    // Spaced 20 kHz but for one stretch of 120 kHz: a gap of the measurement.
    LoadCurve gapped;
    for (const double f :
         {6980000.0, 7000000.0, 7020000.0, 7040000.0, 7160000.0, 7180000.0, 7200000.0, 7220000.0})
        gapped.samples.push_back({f, {50, 0}});
    // Points imported from the curve: its samples at their frequencies, which the list holds.
    const TMatchPoint i70 = {7000000, curve.samples[1].z}, i72 = {7200000, curve.samples[4].z};

    struct Case {
        const char* name;
        std::vector<TMatchPoint> points;
        const LoadCurve* curve;
        bool overBand;
        std::vector<double> samples;        // the frequencies gathered, in order
        std::vector<bool> covered;          // of each band of more than one point
        std::size_t repeated = 0;           // samples gathered that a point of the list stands for
        std::vector<std::size_t> gaps = {}; // of each band
    };
    const Case cases[] = {
        {"two bands, the samples outside them left out",
         {p72, p140, p70, p143},
         &curve,
         true,
         {7000000, 7050000, 7100000.4, 7200000, 14000000, 14100000, 14300000},
         {true, true}},
        {"a band of one point holds no sample, its own frequency's neither",
         {p70, p72, p140},
         &curve,
         true,
         {7000000, 7050000, 7100000.4, 7200000},
         {true}},
        // The window passes the checked points: 7.2 MHz unchecked leaves 7 MHz a point alone.
        {"the unchecked point's band is not searched",
         {p70, p140, p143},
         &curve,
         true,
         {14000000, 14100000, 14300000},
         {true}},
        {"a sample no passive antenna presents",
         {p70, p72},
         &active,
         true,
         {7000000, 7100000.4, 7200000},
         {true}},
        {"a curve that does not reach the band",
         {p70, p72, p140, p143},
         &twenty,
         true,
         {14000000, 14100000, 14300000},
         {false, true}},
        {"no curve: nothing between the points", {p70, p72}, nullptr, true, {}, {false}},
        {"a gap holds no sample",
         {p70, p72},
         &gapped,
         true,
         {7000000, 7020000, 7040000, 7160000, 7180000, 7200000},
         {true},
         1, // 7 MHz, where the point is the sample
         {1}},
        {"a point imported from the curve is not searched twice",
         {i72, i70},
         &curve,
         true,
         {7000000, 7050000, 7100000.4, 7200000},
         {true},
         2},
        {"over the points alone the samples are gathered, not searched",
         {p70, p72},
         &curve,
         false,
         {7000000, 7050000, 7100000.4, 7200000},
         {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSearchPoints sp = SearchPoints(c.points, c.curve, c.overBand);
        ASSERT_EQ(sp.pointCount, c.points.size());
        // The points come first, as given, so that a fault's index names the point of the list.
        ASSERT_GE(sp.searched.size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(sp.searched[i], c.points[i]) << i;
        std::vector<double> gathered;
        for (const LoadSample& s : sp.samples)
            gathered.push_back(s.freq);
        EXPECT_EQ(gathered, c.samples);
        std::vector<bool> covered;
        for (const TSearchBand& b : sp.bands)
            covered.push_back(b.covered);
        EXPECT_EQ(covered, c.covered);
        std::vector<std::size_t> gaps;
        for (const TSearchBand& b : sp.bands)
            gaps.push_back(b.gaps.size());
        EXPECT_EQ(gaps, c.gaps.empty() ? std::vector<std::size_t>(c.covered.size(), 0) : c.gaps);
        ASSERT_EQ(sp.searched.size(),
                  c.points.size() + (c.overBand ? c.samples.size() - c.repeated : 0));
        for (std::size_t i = sp.pointCount; i < sp.searched.size(); ++i) {
            const LoadSample& s = sp.sampleOf(i);
            // Whole hertz for the search, the sample's own load.
            EXPECT_EQ(sp.searched[i].freq, static_cast<std::int32_t>(std::lround(s.freq)));
            EXPECT_EQ(sp.searched[i].z.Re, s.z.Re);
            EXPECT_EQ(sp.searched[i].z.Im, s.z.Im);
        }
    }
}

// Points of 50 ohms at both ends of 40 m, and a measurement that rises to 150 ohms between
// them: a large series capacitor matches the points and nothing matches 7.1 MHz.
struct MatchedEnds {
    std::vector<TMatchPoint> points = {{7000000, {50, 0}}, {7200000, {50, 0}}};
    LoadCurve curve{{{7000000, {50, 0}}, {7100000, {150, 0}}, {7200000, {50, 0}}}, "dip.s1p"};
    TLCNetwork network = {{ctSeries, xtCapacitor, 1e-8, false}};
    TComponentSettings settings;
};

TEST(JudgeRunEnd, ABandMatchedOnlyAtItsPointsReachesTheGoalOnlyOverThePoints) {
    const MatchedEnds m;
    const double swrAt71 =
        CalcSwr(NetworkInputImpedance({150, 0}, m.network, 7100000, m.settings), 50, 0);
    ASSERT_GT(swrAt71, 2.9);

    const TRunEnd points =
        JudgeRunEnd(m.network, SearchPoints(m.points, &m.curve, false), 50, m.settings);
    EXPECT_TRUE(points.goalReached);
    EXPECT_LE(points.worstSwr, OptimizeGoalSwr);
    // The plots show the rise; the end says it too, where it lies.
    EXPECT_EQ(points.notes, std::vector<std::string>{
                                "Between the points of 7.00\u20137.20 MHz, dip.s1p reaches SWR " +
                                FormatFloat("#0.00", swrAt71) +
                                ", at 7.1 MHz: matching over the whole band searches "
                                "there too"});

    const TRunEnd band =
        JudgeRunEnd(m.network, SearchPoints(m.points, &m.curve, true), 50, m.settings);
    EXPECT_FALSE(band.goalReached);
    EXPECT_EQ(band.knownLead, "");
    EXPECT_DOUBLE_EQ(band.worstSwr, swrAt71);
    EXPECT_TRUE(band.standing.misses.empty()) << "the points themselves are matched";
    EXPECT_EQ(band.notes, std::vector<std::string>{"Worst SWR " + FormatFloat("#0.00", swrAt71) +
                                                   " over 7.00\u20137.20 MHz, at 7.1 MHz (3 "
                                                   "samples of dip.s1p)"});

    // Without a curve nothing is known between the points: matched there, not at the goal.
    const TRunEnd blind =
        JudgeRunEnd(m.network, SearchPoints(m.points, nullptr, true), 50, m.settings);
    EXPECT_FALSE(blind.goalReached);
    EXPECT_EQ(blind.knownLead, "Matched at the points only");
    EXPECT_TRUE(hasNote(blind, "No load known between the points of 7.00\u20137.20 MHz"))
        << notesText(blind);
    // Over the points alone, no curve, nothing to add.
    const TRunEnd plain =
        JudgeRunEnd(m.network, SearchPoints(m.points, nullptr, false), 50, m.settings);
    EXPECT_TRUE(plain.goalReached);
    EXPECT_TRUE(plain.notes.empty()) << notesText(plain);

    // A curve that ends inside the band leaves part of it unseen: never the goal there.
    LoadCurve half = m.curve;
    half.samples = {{7000000, {50, 0}}, {7150000, {50, 0}}};
    const TRunEnd partly =
        JudgeRunEnd(m.network, SearchPoints(m.points, &half, true), 50, m.settings);
    EXPECT_FALSE(partly.goalReached);
    EXPECT_EQ(partly.knownLead, "Matched where the load is known");
    EXPECT_TRUE(hasNote(partly, "beyond dip.s1p")) << notesText(partly);

    // A gap of the measurement within the band: matched where the load is known, no more.
    LoadCurve gapped = m.curve;
    gapped.samples.clear();
    for (const double f :
         {6980000.0, 7000000.0, 7020000.0, 7040000.0, 7160000.0, 7180000.0, 7200000.0, 7220000.0})
        gapped.samples.push_back({f, {50, 0}});
    const TRunEnd gap =
        JudgeRunEnd(m.network, SearchPoints(m.points, &gapped, true), 50, m.settings);
    EXPECT_FALSE(gap.goalReached);
    EXPECT_EQ(gap.knownLead, "Matched where the load is known");
    EXPECT_TRUE(hasNote(gap, "No load known over 7.04\u20137.16 MHz, a gap of dip.s1p within "
                             "7.00\u20137.20 MHz"))
        << notesText(gap);

    // A band of one point has nothing between: over the whole band it is the point's verdict.
    const std::vector<TMatchPoint> one = {m.points[0]};
    const TRunEnd single = JudgeRunEnd(m.network, SearchPoints(one, nullptr, true), 50, m.settings);
    EXPECT_TRUE(single.goalReached);
    EXPECT_TRUE(single.notes.empty()) << notesText(single);
}

TEST(JudgeRunEnd, TheStandingOfARunOverTheBandSaysWhereItIsWorst) {
    const MatchedEnds m;
    const TSearchPoints band = SearchPoints(m.points, &m.curve, true);
    const std::string text = RunStandingText(m.network, band, 50, m.settings);
    EXPECT_EQ(text.substr(0, text.find(';')),
              GoalStandingText(GoalStanding(m.network, m.points, 50, m.settings), m.points));
    EXPECT_NE(text.find("; between the points SWR 3.0"), std::string::npos) << text;
    EXPECT_NE(text.find(" at 7.1 MHz"), std::string::npos) << text;
    EXPECT_EQ(RunStandingText(m.network, SearchPoints(m.points, &m.curve, false), 50, m.settings),
              GoalStandingText(GoalStanding(m.network, m.points, 50, m.settings), m.points));
}

TEST(JudgeRunEnd, AFaultAtASampleNamesItsOwnFrequency) {
    const MatchedEnds m;
    // An open (a reflection of 1 reads as an infinite resistance), between two whole hertz.
    LoadCurve curve = m.curve;
    curve.samples[1] = {7100000.5, {std::numeric_limits<double>::infinity(), 0}};
    const TSearchPoints band = SearchPoints(m.points, &curve, true);
    try {
        JudgeRunEnd(m.network, band, 50, m.settings);
        ADD_FAILURE() << "no fault";
    } catch (const MatchPointFault& fault) {
        ASSERT_GE(fault.pointIndex(), band.pointCount);
        EXPECT_EQ(band.sampleOf(fault.pointIndex()).freq, 7100000.5);
        EXPECT_EQ(SampleFaultText(fault, band, fault.pointIndex()),
                  std::string("Optimization stopped: ") + fault.what() +
                      " at 7.1000005 MHz of the measured curve dip.s1p");
    }
    // Over the points alone the curve only adds a note: a sample that faults adds none.
    const TRunEnd points =
        JudgeRunEnd(m.network, SearchPoints(m.points, &curve, false), 50, m.settings);
    EXPECT_TRUE(points.goalReached);
    EXPECT_TRUE(points.notes.empty()) << notesText(points);
}

} // namespace
