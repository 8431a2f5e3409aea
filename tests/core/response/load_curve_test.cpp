#include "core/response/load_curve.hpp"

#include <gtest/gtest.h>

#include <complex>

namespace {

std::complex<double> Gamma(const TRectComplex& z) {
    const std::complex<double> zc(z.Re, z.Im);
    return (zc - 50.0) / (zc + 50.0);
}

const LoadCurve Curve{{{1e6, {20.0, -35.0}}, {2e6, {75.0, 10.0}}, {4e6, {300.0, 400.0}}}, "test"};

TEST(LoadCurve, ReturnsEachSampleExactly) {
    for (const LoadSample& s : Curve.samples) {
        const auto z = InterpolateLoad(Curve, s.freq);
        ASSERT_TRUE(z.has_value());
        EXPECT_EQ(z->Re, s.z.Re);
        EXPECT_EQ(z->Im, s.z.Im);
    }
}

TEST(LoadCurve, InterpolatesLinearlyInTheReflectionCoefficient) {
    for (const double t : {0.25, 0.5, 0.9}) {
        const double f = 2e6 + t * 2e6;
        const auto z = InterpolateLoad(Curve, f);
        ASSERT_TRUE(z.has_value());
        const auto expected =
            Gamma(Curve.samples[1].z) + t * (Gamma(Curve.samples[2].z) - Gamma(Curve.samples[1].z));
        EXPECT_NEAR(std::abs(Gamma(*z) - expected), 0.0, 1e-14) << f;
    }
    // Linear in Γ is not linear in Z: the midpoint of 75+j10 and 300+j400 is not their mean.
    const auto mid = InterpolateLoad(Curve, 3e6);
    EXPECT_GT(std::abs(mid->Re - 187.5) + std::abs(mid->Im - 205.0), 1.0);
}

TEST(LoadCurve, HasNoValueOutsideItsRangeOrWhenEmpty) {
    EXPECT_FALSE(InterpolateLoad(Curve, 999999.0).has_value());
    EXPECT_FALSE(InterpolateLoad(Curve, 4000001.0).has_value());
    EXPECT_FALSE(InterpolateLoad(Curve, std::nan("")).has_value());
    EXPECT_FALSE(InterpolateLoad(LoadCurve{}, 1e6).has_value());
    const LoadCurve single{{{7e6, {50.0, 0.0}}}, ""};
    EXPECT_TRUE(InterpolateLoad(single, 7e6).has_value());
    EXPECT_FALSE(InterpolateLoad(single, 7.1e6).has_value());
}

} // namespace
