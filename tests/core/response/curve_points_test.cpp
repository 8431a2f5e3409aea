#include "core/model/errors.hpp"
#include "core/response/curve_points.hpp"

#include <gtest/gtest.h>

namespace {

const LoadCurve curve{
    {{1000000.4, {20, -35}}, {2000000, {75, 10}}, {3000000, {60, 5}}, {4000000, {300, 400}}},
    "ant.s1p"};

void expectPoint(const TMatchPoint& p, std::int32_t freq, TRectComplex z) {
    EXPECT_EQ(p.freq, freq);
    EXPECT_EQ(p.z.Re, z.Re) << freq;
    EXPECT_EQ(p.z.Im, z.Im) << freq;
}

TEST(CurvePoints, EverySampleWithoutRanges) {
    const auto points = MatchPointsFromCurve(curve, {});
    ASSERT_EQ(points.size(), 4u);
    expectPoint(points[0], 1000000, {20, -35}); // rounded to whole hertz, its own load
    expectPoint(points[3], 4000000, {300, 400});
}

TEST(CurvePoints, EvenlySpacedWithBothEndsAndTheMiddleForOne) {
    const SampleRange ranges[] = {{2e6, 4e6, 5}, {2e6, 3e6, 1}, {1500000.3, 2500000.7, 2}};
    const auto points = MatchPointsFromCurve(curve, ranges);
    ASSERT_EQ(points.size(), 8u);
    const std::int32_t freqs[] = {2000000, 2500000, 3000000, 3500000,
                                  4000000, 2500000, 1500000, 2500001};
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].freq, freqs[i]) << i;
        const auto z = InterpolateLoad(curve, freqs[i]);
        ASSERT_TRUE(z.has_value());
        EXPECT_EQ(points[i].z.Re, z->Re) << i;
        EXPECT_EQ(points[i].z.Im, z->Im) << i;
    }
    // The ends of a range that are samples get the samples' own loads.
    expectPoint(points[0], 2000000, {75, 10});
    expectPoint(points[4], 4000000, {300, 400});
}

TEST(CurvePoints, EverySampleWithinARange) {
    const SampleRange ranges[] = {{1.5e6, 3e6, 0}};
    const auto points = MatchPointsFromCurve(curve, ranges);
    ASSERT_EQ(points.size(), 2u);
    expectPoint(points[0], 2000000, {75, 10});
    expectPoint(points[1], 3000000, {60, 5});
}

TEST(CurvePoints, RefusesWhatAPointCannotHoldOrTheCurveDoesNotKnow) {
    const LoadCurve wide{{{1e9, {50, 0}}, {3e9, {50, 0}}}, ""};
    const std::pair<SampleRange, std::string> cases[] = {
        {{2e9, 2.2e9, 3},
         "2200000000 Hz is beyond the highest frequency a match point holds (2147483647 Hz)"},
        {{2147483647.4, 2147483647.4, 1}, ""},
        {{2147483647.5, 2147483647.5, 1},
         "2147483647.5 Hz is beyond the highest frequency a match point holds (2147483647 Hz)"},
        {{0.5e9, 1.5e9, 2},
         "No load is known at 500000000 Hz: the curve covers 1000000000 to 3000000000 Hz"},
        {{2e9, 1e9, 2}, "The range from 2000000000 Hz to 1000000000 Hz ends below its start"},
        {{1.1e9, 1.2e9, 0}, "The curve has no sample from 1100000000 Hz to 1200000000 Hz"},
        {{1e9, 2e9, -1}, "A range takes 0 to 100000 points, not -1"},
    };
    for (const auto& [range, message] : cases) {
        const SampleRange one[] = {range};
        if (message.empty()) {
            EXPECT_EQ(MatchPointsFromCurve(wide, one).at(0).freq, 2147483647);
            continue;
        }
        try {
            MatchPointsFromCurve(wide, one);
            ADD_FAILURE() << message;
        } catch (const AppError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    // Every sample of a curve that reaches beyond what a point holds: refused too.
    EXPECT_THROW(MatchPointsFromCurve(wide, {}), AppError);
    // Just beyond the curve's end at a whole hertz.
    const SampleRange past[] = {{4000000, 4000001, 2}};
    EXPECT_THROW(MatchPointsFromCurve(curve, past), AppError);
}

} // namespace
