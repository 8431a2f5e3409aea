/*
 * Checks the calibration record against measurements whose right answers are known in advance.
 * trueB, trueC and trueD set the error terms; measure, measureOpen and measureShort run the error
 * model backwards to produce readings, which the SetCalib methods must turn back into those terms
 * and Cvt into the original loads. The grid fields are filled in before a SetCalib call, since
 * array lengths are judged against them. Freq2Idx and the window choice of Cvt are checked with
 * worked tables, and the CalibrationFile fixture covers saving and loading in a temporary folder.
 */
#include "analyzer/calibration.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using TermFn = std::function<TRectComplex(double u)>;

// The tolerance is relative for values above 1 in size and absolute below: rel = 1e-9 allows 5e-8
// at 50 ohms, but 1e-9 at a C term of about 0.001. A NaN in a makes the comparison false, so it
// counts as a failure.
bool near(const TRectComplex& a, const TRectComplex& b, double rel) {
    const double scale = std::max(1.0, std::hypot(b.Re, b.Im));
    return std::hypot(a.Re - b.Re, a.Im - b.Im) <= rel * scale;
}

// The arguments are evaluated again for the failure message, so they must have no side effects. A
// braced value needs parentheses around it, because the preprocessor splits macro arguments at
// commas inside braces.
#define EXPECT_CPLX_NEAR(a, b, rel)                                                                \
    EXPECT_PRED3(near, a, b, rel) << "got " << (a).Re << "," << (a).Im << " want " << (b).Re       \
                                  << "," << (b).Im

TRectComplex mul(TRectComplex a, TRectComplex b) {
    return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re};
}
TRectComplex sub(TRectComplex a, TRectComplex b) {
    return {a.Re - b.Re, a.Im - b.Im};
}
// Multiplies by the conjugate of b and divides by |b|², so b must not be zero: (3 + 4i) / (1 + i)
// = (7 + i) / 2 = 3.5 + 0.5i.
TRectComplex div(TRectComplex a, TRectComplex b) {
    const double d = b.Re * b.Re + b.Im * b.Im;
    return {(a.Re * b.Re + a.Im * b.Im) / d, (a.Im * b.Re - a.Re * b.Im) / d};
}

// Error terms that are quadratic in frequency, so interpolation between grid points is exact.
// u counts grid steps from FreqMin.
const TermFn trueB = [](double u) {
    return TRectComplex{3 + 0.5 * u - 0.05 * u * u, -2 + 0.3 * u + 0.02 * u * u};
};
// C must stay away from zero on the grid, since measureOpen divides by it; at u = 0 it is 0.001 -
// 0.0005i, and its real part grows with u.
const TermFn trueC = [](double u) {
    return TRectComplex{0.001 + 0.0002 * u, -0.0005 + 0.0001 * u * u};
};
const TermFn trueD = [](double u) { return TRectComplex{0.9 + 0.01 * u * u, 0.05 - 0.02 * u}; };

// What the analyzer measures for a load z through the terms at u: the m = V/I that the error
// model corrects to z, inverted: m = (B − z·D) / (z·C − 1). The current is arbitrary.
TVNAData measure(TRectComplex z, double u) {
    // Solved from z·(C·m + D) = B + m, the model read forwards. The denominator must not reach
    // zero: for the largest standard, 250 ohms, at u = 6 it is -0.45 + 0.775i.
    const TRectComplex m =
        div(sub(trueB(u), mul(z, trueD(u))), sub(mul(z, trueC(u)), TRectComplex{1, 0}));
    const TRectComplex i{0.02 + 0.001 * u, -0.01};
    return {mul(m, i), i};
}
// An open is the limit of an endless z, where C·m + D must be 0, so m = -D/C; the negated current
// carries the minus sign.
TVNAData measureOpen(double u) {
    const TRectComplex i{0.015, 0.004 * u};
    return {mul(div(trueD(u), trueC(u)), TRectComplex{-i.Re, -i.Im}), i};
}
// A short is z = 0, which leaves B + m = 0 and so m = -B.
TVNAData measureShort(double u) {
    const TRectComplex i{0.03, -0.002 * u};
    return {mul(trueB(u), TRectComplex{-i.Re, -i.Im}), i};
}

// A grid of 7 points, 1000 to 1600 kHz.
TVNACalibrationData grid7() {
    TVNACalibrationData c;
    c.FreqMin = 1000;
    c.FreqMax = 1600;
    c.FreqStep = 100;
    c.MaxFreqIndex = 6;
    return c;
}

// Grid steps from 1000 kHz, fractional between points and negative below the grid: 1234567 Hz
// gives 2.34567 and 950000 Hz gives -0.5. Dividing by 1000.0 keeps the odd hertz that an integer
// division would drop.
double uAt(std::int32_t freqHz) {
    return (freqHz / 1000.0 - 1000) / 100;
}

// The index k is passed on as u, so entry k belongs to the frequency FreqMin + k·FreqStep. The
// number of points is a parameter so that arrays of the wrong length can be made too.
std::vector<TVNAData> standard(const std::function<TVNAData(double)>& f, int points) {
    std::vector<TVNAData> data;
    for (int k = 0; k < points; ++k)
        data.push_back(f(k));
    return data;
}

// A load standard of resistance r measured at each grid point.
std::vector<TVNAData> loadStandard(double r, int points = 7) {
    return standard([r](double u) { return measure({r, 0}, u); }, points);
}

// A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from indexing
// past the end of a short array.
void expectTrueTerms(const TVNACalibrationData& c) {
    ASSERT_EQ(c.CalibB.size(), 7u);
    ASSERT_EQ(c.CalibC.size(), 7u);
    ASSERT_EQ(c.CalibD.size(), 7u);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE("point " + std::to_string(k));
        EXPECT_CPLX_NEAR(c.CalibB[k], trueB(k), 1e-9);
        EXPECT_CPLX_NEAR(c.CalibC[k], trueC(k), 1e-9);
        EXPECT_CPLX_NEAR(c.CalibD[k], trueD(k), 1e-9);
    }
}

// Cvt gives back the loads behind synthetic measurements, on and between grid points, below
// the grid and within half a step above it; a negative resistance reads as 0.
void expectCorrects(const TVNACalibrationData& c) {
    // The entries outside the grid lie at u = -0.5 and u = 6.49, where the outermost three points
    // are extrapolated; 1000001 and 1450001 sit one hertz off a grid point and a midpoint.
    const std::int32_t freqs[] = {1000000, 1100000, 1234567, 1300000, 1450001,
                                  1600000, 950000,  1649000, 1000001};
    const TRectComplex loads[] = {{50, 0}, {30, -20}, {120, 75}, {2.5, 0.1}};
    for (std::int32_t f : freqs) {
        for (const TRectComplex& z : loads) {
            SCOPED_TRACE("f " + std::to_string(f) + " z " + std::to_string(z.Re));
            EXPECT_CPLX_NEAR(c.Cvt(f, measure(z, uAt(f))), z, 1e-9);
        }
        // The model gives -5 + 10i here. Only the real part is cut off, at exactly 0, while the
        // reactance must survive.
        const TRectComplex got = c.Cvt(f, measure({-5, 10}, uAt(f)));
        EXPECT_EQ(got.Re, 0.0);
        EXPECT_NEAR(got.Im, 10, 1e-8);
    }
}

TEST(CalibrationTerms, OpenShortLoadGiveBackTheTermsAndCorrectMeasurements) {
    TVNACalibrationData c = grid7();
    // Three standards give three equations for the three unknown terms at each point. Only the
    // load needs a resistance value; the open and the short are fixed by their limits.
    c.SetCalibOSL(50, standard(measureOpen, 7), standard(measureShort, 7), loadStandard(50));
    expectTrueTerms(c);
    expectCorrects(c);
}

TEST(CalibrationTerms, ThreeLoadsGiveBackTheTermsAndCorrectMeasurements) {
    TVNACalibrationData c = grid7();
    c.SetCalib3Load(10, 50, 250, loadStandard(10), loadStandard(50), loadStandard(250));
    expectTrueTerms(c);
    expectCorrects(c);
}

TEST(CalibrationTerms, MeasurementArraysOfTheWrongLengthChangeNothing) {
    const std::vector<TVNAData> ok = loadStandard(50);
    // One entry fewer and, below, one more than the MaxFreqIndex + 1 = 7 that the grid asks for.
    const std::vector<TVNAData> shortOne(ok.begin(), ok.end() - 1);
    const std::vector<TVNAData> longOne = loadStandard(50, 8);
    TVNACalibrationData c = grid7();
    // Marker arrays of one entry: a setter that resized or filled them before checking the lengths
    // would disturb them.
    c.CalibB = {{1, 2}};
    c.CalibC = {{3, 4}};
    c.CalibD = {{5, 6}};
    for (int wrong = 0; wrong < 3; ++wrong) {
        for (const auto* bad : {&shortOne, &longOne}) {
            SCOPED_TRACE("array " + std::to_string(wrong) + " of " + std::to_string(bad->size()));
            const auto& a = wrong == 0 ? *bad : ok;
            const auto& b = wrong == 1 ? *bad : ok;
            const auto& d = wrong == 2 ? *bad : ok;
            // Both setters run on the same bad set before the checks, with each of the three
            // arguments being the wrong one in turn.
            c.SetCalibOSL(50, a, b, d);
            c.SetCalib3Load(10, 50, 250, a, b, d);
            ASSERT_EQ(c.CalibB.size(), 1u);
            EXPECT_EQ(c.CalibB[0].Re, 1);
            EXPECT_EQ(c.CalibC[0].Re, 3);
            EXPECT_EQ(c.CalibD[0].Re, 5);
        }
    }
}

TEST(CalibrationTerms, AFaultMidwayLeavesThePreviousCalibration) {
    TVNACalibrationData c = grid7();
    c.SetCalibOSL(50, standard(measureOpen, 7), standard(measureShort, 7), loadStandard(50));
    const TVNACalibrationData before = c;

    // The fault sits at point 4, behind four points that solve normally, so it is raised in the
    // middle of the run and not at its start.
    std::vector<TVNAData> shorts = standard(measureShort, 7);
    shorts[4].I = {0, 0}; // a dead current probe at one frequency
    std::vector<TVNAData> opens = standard(measureOpen, 7);
    std::vector<TVNAData> loads = loadStandard(50);
    EXPECT_THROW(c.SetCalibOSL(50, opens, shorts, loads), FloatingPointError);

    // Solving for C gives (mLoad - mShort) / (R·(mLoad - mOpen)), where m is V/I. With load and
    // open equal at point 5 the divisor is exactly 0.
    std::vector<TVNAData> sameAsOpen = loads;
    sameAsOpen[5] = opens[5];
    EXPECT_THROW(c.SetCalibOSL(50, opens, standard(measureShort, 7), sameAsOpen),
                 FloatingPointError);

    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(c.CalibB[k].Re, before.CalibB[k].Re);
        EXPECT_EQ(c.CalibC[k].Im, before.CalibC[k].Im);
        EXPECT_EQ(c.CalibD[k].Re, before.CalibD[k].Re);
    }
}

TEST(CalibrationTerms, ASingularThreeLoadSystemRaisesNothing) {
    // Three measurements of the same load: every row of the system is the same.
    TVNACalibrationData c = grid7();
    const auto same = loadStandard(50);
    ASSERT_NO_THROW(c.SetCalib3Load(50, 50, 50, same, same, same));
    // Only the size is checked: when the determinant is mere rounding noise, the terms have no
    // meaningful value to compare with.
    EXPECT_EQ(c.CalibB.size(), 7u);

    // Rounding leaves such a determinant at some 1e-15 rather than 0, above the floor, so the
    // floor shows in a system whose every product is exact: loads of 1, 2 and 4 ohms with
    // I = 1 and V = 7, 5, 4 make the rows (R·V, R, -1) dependent (R·V = 3·R + 4). The
    // determinant is then exactly 0 and is replaced by 1e-30, while the replaced-column
    // determinants are 3, -9 and 12.
    const auto at = [](double v) { return std::vector<TVNAData>(7, TVNAData{{v, 0}, {1, 0}}); };
    // Each array repeats its reading seven times to match the grid; a wrong length would leave the
    // record unchanged and the checks below without data.
    ASSERT_NO_THROW(c.SetCalib3Load(1, 2, 4, at(7), at(5), at(4)));
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE("point " + std::to_string(k));
        EXPECT_GE(std::hypot(c.CalibC[k].Re, c.CalibC[k].Im), 1e10);
        // The unknowns of a row are C, D and B, with V on the right, so the three determinants
        // belong to them in that order. For C the first column becomes (7, 5, 4), giving 14 + 1 -
        // 12 = 3, and 3 / 1e-30 = 3e30.
        EXPECT_CPLX_NEAR(c.CalibC[k], (TRectComplex{3e30, 0}), 1e-15);
        EXPECT_CPLX_NEAR(c.CalibD[k], (TRectComplex{-9e30, 0}), 1e-15);
        EXPECT_CPLX_NEAR(c.CalibB[k], (TRectComplex{12e30, 0}), 1e-15);
    }
}

// The rule of Sarrus on the system that SetCalib3Load solves at one grid point.
TRectComplex threeLoadDeterminant(const double (&r)[3], const TVNAData (&m)[3]) {
    // Each row is the model for one load R multiplied out: C·R·V + D·R·I - B·I = V. Only the
    // coefficients on the left enter this determinant.
    TRectComplex a[3][3];
    for (int j = 0; j < 3; ++j) {
        a[j][0] = {r[j] * m[j].V.Re, r[j] * m[j].V.Im};
        a[j][1] = {r[j] * m[j].I.Re, r[j] * m[j].I.Im};
        a[j][2] = {-m[j].I.Re, -m[j].I.Im};
    }
    // One product of three factors, from columns i, j and k of rows 0, 1 and 2. The three products
    // along falling diagonals are added, the three along rising ones subtracted.
    const auto term = [&](int i, int j, int k) { return mul(mul(a[0][i], a[1][j]), a[2][k]); };
    const auto add = [](TRectComplex x, TRectComplex y) {
        return TRectComplex{x.Re + y.Re, x.Im + y.Im};
    };
    return sub(sub(sub(add(add(term(0, 1, 2), term(1, 2, 0)), term(2, 0, 1)), term(2, 1, 0)),
                   term(1, 0, 2)),
               term(0, 2, 1));
}

// The floor must not touch a regular system whose determinant is merely small: the synthetic
// three-load measurements scaled by 2^-30 scale every determinant by 2^-90, which leaves each
// quotient of Cramer's rule the same to the bit.
TEST(CalibrationTerms, ARegularSystemWithADeterminantNearTheFloorIsSolvedExactly) {
    const double loads[3] = {10, 50, 250};
    const double scale = std::ldexp(1.0, -30);
    std::vector<TVNAData> data[3], scaled[3];
    for (int j = 0; j < 3; ++j) {
        data[j] = loadStandard(loads[j]);
        for (const TVNAData& m : data[j])
            scaled[j].push_back(
                {{m.V.Re * scale, m.V.Im * scale}, {m.I.Re * scale, m.I.Im * scale}});
    }
    // Guards the test's own premise that the scaled determinants are small yet above the floor of
    // 1e-30. As 2^-90 is about 8e-28, the unscaled ones must lie between about 1.2e-3 and 1.2e7 in
    // size.
    for (std::size_t k = 0; k < 7; ++k) {
        const TVNAData m[3] = {scaled[0][k], scaled[1][k], scaled[2][k]};
        const TRectComplex det = threeLoadDeterminant(loads, m);
        const double size = std::hypot(det.Re, det.Im);
        ASSERT_GT(size, 1e-30) << "point " << k;
        ASSERT_LT(size, 1e-20) << "point " << k;
    }

    TVNACalibrationData plain = grid7();
    plain.SetCalib3Load(10, 50, 250, data[0], data[1], data[2]);
    TVNACalibrationData small = grid7();
    small.SetCalib3Load(10, 50, 250, scaled[0], scaled[1], scaled[2]);
    // The exact comparison below shows only that both results agree; this one rules out that both
    // are wrong in the same way.
    expectTrueTerms(small);
    for (std::size_t k = 0; k < 7; ++k) {
        SCOPED_TRACE("point " + std::to_string(k));
        EXPECT_EQ(small.CalibB[k].Re, plain.CalibB[k].Re);
        EXPECT_EQ(small.CalibB[k].Im, plain.CalibB[k].Im);
        EXPECT_EQ(small.CalibC[k].Re, plain.CalibC[k].Re);
        EXPECT_EQ(small.CalibC[k].Im, plain.CalibC[k].Im);
        EXPECT_EQ(small.CalibD[k].Re, plain.CalibD[k].Re);
        EXPECT_EQ(small.CalibD[k].Im, plain.CalibD[k].Im);
    }
}

// Six points at 1000, 1100, ... 1500 kHz whose B values no quadratic fits, so each window of
// three points interpolates differently; C = 0 and D = 1 make Cvt(f, V = 0, I = 1) the
// interpolated B itself.
TVNACalibrationData cubicB(int points) {
    // Fewer than three points are allowed, for the cases without room for a window; with 0,
    // MaxFreqIndex is -1 and the arrays stay empty. At k = 2, B is 18 + 5i.
    TVNACalibrationData c;
    c.FreqMin = 1000;
    c.FreqStep = 100;
    c.MaxFreqIndex = points - 1;
    c.FreqMax = 1000 + 100 * (points - 1);
    for (int k = 0; k < points; ++k) {
        c.CalibB.push_back({10.0 + k * k * k, 1.0 + std::ldexp(1.0, k)});
        c.CalibC.push_back({0, 0});
        c.CalibD.push_back({1, 0});
    }
    return c;
}

// Reference interpolation: each weight w is 1 at its own point and 0 at the other two. For 1240
// kHz with first = 1 the weights are -0.12, 0.84 and 0.28, so the real part is -0.12·11 + 0.84·18
// + 0.28·37 = 24.16, against 23.824 on the cubic itself. That gap is what makes a wrong window
// visible.
TRectComplex lagrange(const TVNACalibrationData& c, int first, double xKHz) {
    TRectComplex sum{0, 0};
    for (int j = first; j < first + 3; ++j) {
        double w = 1;
        const double xj = c.FreqMin + j * c.FreqStep;
        for (int m = first; m < first + 3; ++m)
            if (m != j)
                w *= (xKHz - (c.FreqMin + m * c.FreqStep)) / (xj - (c.FreqMin + m * c.FreqStep));
        sum.Re += w * c.CalibB[j].Re;
        sum.Im += w * c.CalibB[j].Im;
    }
    return sum;
}

TEST(CalibrationCvt, InterpolatesOverTheWindowAroundTheNearestPoint) {
    struct Case {
        int points;
        std::int32_t freq;
        int window; // first of the three points
    };
    // With six points, the windows for nearest points 0 to 5 start at 0, 1, 1, 2, 3 and 3: one
    // below the nearest point, except that point 1 starts at itself and both ends are held inside
    // the grid. For example, 1240000 Hz is 2.4 steps, so the nearest point is 2 and the window
    // starts at 1. With three points only window 0 exists.
    const Case cases[] = {
        {6, 900000, 0},                   // below the grid: extrapolated from the first three
        {6, 1000000, 0},                  // on point 0
        {6, 1040000, 0}, {6, 1060000, 1}, // nearest point 1 keeps its own window
        {6, 1100000, 1}, {6, 1240000, 1}, // nearest point 2: one below
        {6, 1300000, 2}, {6, 1360000, 3},
        {6, 1400000, 3}, {6, 1460000, 3}, // nearest the last point: the last three
        {6, 1500000, 3}, {6, 1549000, 3}, // up to half a step above the grid
        {3, 1000000, 0}, {3, 1100000, 0},
        {3, 1160000, 0}, {3, 1200000, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(t.points) + " points at " + std::to_string(t.freq));
        const TVNACalibrationData c = cubicB(t.points);
        const TRectComplex got = c.Cvt(t.freq, {{0, 0}, {1, 0}});
        EXPECT_CPLX_NEAR(got, lagrange(c, t.window, t.freq / 1000.0), 1e-12);
        // On a grid point the weights are 1, 0 and 0, so the stored term itself must come back.
        // The lower bound keeps 900000 Hz, whose index would be -1, out of the lookup.
        if (t.freq % 100000 == 0 && t.freq >= 1000000) {
            const auto& onGrid = c.CalibB[(t.freq / 1000 - 1000) / 100];
            EXPECT_CPLX_NEAR(got, onGrid, 1e-12);
        }
    }
}

TEST(CalibrationCvt, IdentityTermsGiveTheRawRatioWithoutNegativeResistance) {
    TVNACalibrationData c;
    c.FreqMin = 100;
    c.FreqMax = 300;
    c.FreqStep = 100;
    c.MaxFreqIndex = 2;
    // Three points are the fewest that fill a window; B = C = 0 and D = 1 reduce the model to V /
    // I.
    c.CalibB.assign(3, {0, 0});
    c.CalibC.assign(3, {0, 0});
    c.CalibD.assign(3, {1, 0});
    const TRectComplex a = c.Cvt(150000, {{3, 4}, {1, 1}});
    EXPECT_CPLX_NEAR(a, TRectComplex({3.5, 0.5}), 1e-15);
    const TRectComplex b = c.Cvt(250000, {{-3, 4}, {1, 0}});
    EXPECT_EQ(b.Re, 0.0);
    EXPECT_EQ(b.Im, 4.0);
}

TEST(CalibrationCvt, EveryFailureGivesZero) {
    struct Case {
        const char* what;
        std::function<void(TVNACalibrationData&)> change;
        std::int32_t freq;
    };
    // The intact grid accepts up to 1500 + 50 = 1550 kHz. C loses only its last entry while 1100
    // kHz uses points 1 to 3, so the array lengths are compared as a whole, not just where they
    // are read. With MaxFreqIndex = 20, 2700 kHz would be point 17 of arrays that hold six. In the
    // last case the nearest point is 2147500 kHz, too large for 32-bit hertz.
    const Case cases[] = {
        {"more than half a step above the grid", [](auto&) {}, 1551000},
        {"far above the grid", [](auto&) {}, std::numeric_limits<std::int32_t>::max()},
        {"two points", [](auto& c) { c = cubicB(2); }, 1050000},
        {"one point", [](auto& c) { c = cubicB(1); }, 1000000},
        {"no points", [](auto& c) { c = cubicB(0); }, 1000000},
        {"zero step", [](auto& c) { c.FreqStep = 0; }, 1100000},
        {"falling grid", [](auto& c) { c.FreqStep = -100; }, 900000},
        {"C shorter than B", [](auto& c) { c.CalibC.pop_back(); }, 1100000},
        {"D shorter than B", [](auto& c) { c.CalibD.resize(2); }, 1000000},
        {"grid longer than the arrays", [](auto& c) { c.MaxFreqIndex = 20; }, 2700000},
        {"zero denominator",
         [](auto& c) {
             c.CalibD.assign(6, {0, 0});
         },
         1200000},
        {"nearest point beyond the hertz range", [](auto& c) { c.FreqMin = 2147400; }, 2147483647},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        TVNACalibrationData c = cubicB(6);
        t.change(c);
        // With V = 0 and I = 1 a working correction gives B, whose stored real parts are at least
        // 10, so a zero stands out as the failure result.
        const TRectComplex z = c.Cvt(t.freq, {{0, 0}, {1, 0}});
        EXPECT_EQ(z.Re, 0.0);
        EXPECT_EQ(z.Im, 0.0);
    }
}

TEST(CalibrationFreq2Idx, RoundsHalvesToEvenAndStopsAtTheGrid) {
    TVNACalibrationData c;
    c.FreqMin = 1000;
    c.FreqStep = 2;
    c.MaxFreqIndex = 10;
    c.FreqMax = 1020;
    // With a step of 2 kHz, odd kilohertz lie halfway between points: 1003000 Hz is 1.5 steps and
    // goes up to 2, 1005000 Hz is 2.5 and goes down to 2. 998999 Hz rounds to -1 and is held at 0.
    // At the top, 1021000 Hz is 10.5 steps and still rounds to 10.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {1000000, 0}, {1003000, 2}, {1005000, 2},  {1007000, 4},  {1002999, 1}, {999000, 0},
        {998999, 0},  {-5, 0},      {1021000, 10}, {1019000, 10}, {1001000, 0}, {1001001, 1},
    };
    for (auto [f, index] : cases)
        EXPECT_EQ(c.Freq2Idx(f), index) << f;
    // One hertz more is 10.5005 steps, which rounds to 11, past MaxFreqIndex. Unlike below the
    // grid, such an index is an error and is not held at the last point.
    for (std::int32_t f : {1021001, 1023000, std::numeric_limits<std::int32_t>::max()}) {
        try {
            c.Freq2Idx(f);
            ADD_FAILURE() << f << " gave an index";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), "Exceed max freq limit");
        }
    }
}

TEST(CalibrationFreq2Idx, GridsBeyondThe32BitHertzRangeNeverWrap) {
    struct Case {
        std::int32_t freqMin, freqStep, maxIndex, f;
        std::int32_t index; // -1: "Exceed max freq limit"
    };
    // The chosen point, not just f, must fit into 32-bit hertz. A step of 3000000 kHz is 3e9 Hz,
    // above 2^31 - 1, so the products need a wider type; 1.6e9 Hz is 0.53 steps and picks point 1
    // at 3e9 Hz, which is refused. The lowest 32-bit frequency is -2147483.648 kHz: a grid from
    // -2147483 holds it at point 0, while a grid from -2147484 has its nearest point out of range.
    const Case cases[] = {
        {2147000, 900, 1, 2147400000, 0},
        {2147000, 900, 1, 2147483647, -1}, // nearest point 2147900 kHz is no 32-bit hertz
        {0, 3000000, 5, 1400000000, 0},    // a step of 3e9 Hz
        {0, 3000000, 5, 1600000000, -1},
        {3000000, 100, 5, 5, -1}, // the whole grid above 2^31 Hz
        {-2147483, 1, 10, std::numeric_limits<std::int32_t>::min(), 0},
        {-2147484, 1, 10, std::numeric_limits<std::int32_t>::min(), -1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(t.freqMin) + " step " + std::to_string(t.freqStep) + " f " +
                     std::to_string(t.f));
        // FreqMax keeps its default, so the expected results rest on the other three grid fields.
        TVNACalibrationData c;
        c.FreqMin = t.freqMin;
        c.FreqStep = t.freqStep;
        c.MaxFreqIndex = t.maxIndex;
        if (t.index >= 0) {
            EXPECT_EQ(c.Freq2Idx(t.f), t.index);
        } else {
            try {
                c.Freq2Idx(t.f);
                ADD_FAILURE() << "no error";
            } catch (const AppError& e) {
                EXPECT_STREQ(e.what(), "Exceed max freq limit");
            }
        }
    }
}

// --- The calibration file --------------------------------------------------------------

class CalibrationFile : public ::testing::Test {
protected:
    // The test name and the process id in the folder name keep tests running in parallel processes
    // out of each other's files.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                (std::string("korvane-calib-") + info->name() + "-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // The unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before a test reads it. Binary mode keeps CR LF and lone LF as given.
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }

    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_dir;
};

// MaxFreqIndex follows from the other fields, (1750 - 500) / 300 = 4 whole steps, and is not
// written to the file, so loading has to derive it. The terms mix thirds, a negative zero and very
// large and very small sizes to strain the number text.
TVNACalibrationData sample() {
    TVNACalibrationData c;
    c.FreqMin = 500;
    c.FreqMax = 1750; // not on the grid: the last point is 1700
    c.FreqStep = 300;
    c.MaxFreqIndex = 4;
    c.CalibB = {{50, -0.3},
                {1.0 / 3, -2e-13 * M_PI},
                {123456789.123456789, 1e20 / 7},
                {0, -0.0},
                {-7.25e-5, 9.87654321012345678e-300}};
    c.CalibC = {{M_E, M_PI}, {-1, 1}, {1e-4, 1e15}, {99999999999999.99, 0.1}, {2, 3}};
    c.CalibD = {{1, 0}, {0.5, 0.25}, {-1e-30, 4.7e-12}, {6, 7}, {8, 9}};
    return c;
}

// Rounding to 15 digits is off by at most half a unit in the last digit, which is 5e-15 relative
// for a number just above a power of ten; 5.2e-15 leaves a little for rounding on reading. For w =
// 0 the bound is 0, so g must be zero as well.
void expectSameTo15Digits(const std::vector<TRectComplex>& got,
                          const std::vector<TRectComplex>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        for (auto [g, w] : {std::pair{got[k].Re, want[k].Re}, std::pair{got[k].Im, want[k].Im}}) {
            EXPECT_LE(std::fabs(g - w), 5.2e-15 * std::fabs(w)) << w;
            EXPECT_EQ(FloatToStr(g), FloatToStr(w));
        }
    }
}

TEST_F(CalibrationFile, SaveThenLoadRestoresTheGridAndEveryTermTo15Digits) {
    // A decimal-comma locale must not leak into the file.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    // Where this locale is not installed the call returns null and changes nothing, and the test
    // then runs in the old locale.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const TVNACalibrationData saved = sample();
    const std::string file = path("cal.txt");
    write("cal.txt", std::string(5000, 'x')); // an older, longer file is replaced whole
    saved.SaveToFile(file);

    // Filled with six points beforehand, so ending up with five shows that loading replaces the
    // old arrays.
    TVNACalibrationData loaded = cubicB(6);
    loaded.LoadFromFile(file);
    // Put back before the checks, because the locale belongs to the whole process and a failed
    // ASSERT would leave the test early.
    std::setlocale(LC_ALL, oldLocale.c_str());

    EXPECT_EQ(loaded.FreqMin, 500);
    EXPECT_EQ(loaded.FreqMax, 1750);
    EXPECT_EQ(loaded.FreqStep, 300);
    EXPECT_EQ(loaded.MaxFreqIndex, 4);
    expectSameTo15Digits(loaded.CalibB, saved.CalibB);
    expectSameTo15Digits(loaded.CalibC, saved.CalibC);
    expectSameTo15Digits(loaded.CalibD, saved.CalibD);

    const std::string text = read(file);
    const std::string head = "FreqMin=500\r\nFreqMax=1750\r\nFreqStep=300\r\n"
                             "CalibB=50/-0.3;0.333333333333333/-6.28318530717959E-13;";
    EXPECT_EQ(text.substr(0, head.size()), head);
    std::vector<std::string> keys;
    // Walks through the file line by line and collects the text in front of each first '='. A last
    // line without CR LF fails the ASSERT, which also keeps start from being set from npos.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        keys.push_back(text.substr(start, text.find('=', start) - start));
        start = end + 2;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"FreqMin", "FreqMax", "FreqStep", "CalibB", "CalibC",
                                              "CalibD"}));
}

TEST_F(CalibrationFile, TermsAtTheEndOfTheDoubleRangeSurviveASave) {
    // Rounded to 15 digits the largest double becomes 1.79769313486232E308, which is beyond the
    // range and would overflow on reading. Saving and loading must cope with that and still agree
    // to 15 digits.
    constexpr double max = std::numeric_limits<double>::max();
    TVNACalibrationData saved = sample();
    saved.CalibB[1] = {max, -max};
    saved.CalibC[4] = {-max, 1};
    saved.CalibD[0] = {0, max};
    const std::string file = path("max.txt");
    saved.SaveToFile(file);
    TVNACalibrationData loaded;
    ASSERT_NO_THROW(loaded.LoadFromFile(file)) << read(file);
    expectSameTo15Digits(loaded.CalibB, saved.CalibB);
    expectSameTo15Digits(loaded.CalibC, saved.CalibC);
    expectSameTo15Digits(loaded.CalibD, saved.CalibD);
    // Equal lines mean that saving what was loaded repeats the file, so terms do not drift over
    // repeated saves.
    EXPECT_EQ(CalibrationFileLines(loaded), CalibrationFileLines(saved));
}

TEST_F(CalibrationFile, AnEmptyRecordSavesEmptyListsThatDoNotLoad) {
    const std::string file = path("empty.txt");
    // A step of 0 describes no grid, and an empty list lacks even the single entry that the
    // smallest grid needs.
    TVNACalibrationData().SaveToFile(file);
    EXPECT_EQ(read(file),
              "FreqMin=0\r\nFreqMax=0\r\nFreqStep=0\r\nCalibB=\r\nCalibC=\r\nCalibD=\r\n");
    TVNACalibrationData c;
    EXPECT_THROW(c.LoadFromFile(file), AppError);
}

TEST_F(CalibrationFile, SavingWhereNoFileCanBeCreatedFails) {
    try {
        sample().SaveToFile(path("no/such/dir/cal.txt"));
        FAIL() << "saved";
    } catch (const FileError& e) {
        // Searching backwards from position 0 makes this a starts-with test; the rest of the
        // message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"", 0), 0u) << e.what();
    }
}

TEST_F(CalibrationFile, TheReaderTakesKeysInAnyOrderAndCaseAndSkipsOtherLines) {
    // Line ends are mixed and the last line has none, so the reader must take LF, CR LF and the
    // end of the file alike.
    const std::string file = write("cal.txt", "; comment without an equals sign\n"
                                              "calibd=7/8;9/10;11/12\n"
                                              "Owner=a=b\n"
                                              "FREQSTEP=50\r\n"
                                              "CalibC=4/5;6/7/8;1e3/-2E-3\n"
                                              "freqmax=1100\n"
                                              "FreqMin=1000\n"
                                              "FreqMin=7\n" // only the first one counts
                                              "CalibB=-1/2;3/4;5/6");
    TVNACalibrationData c;
    c.LoadFromFile(file);
    EXPECT_EQ(c.FreqMin, 1000);
    EXPECT_EQ(c.FreqMax, 1100);
    EXPECT_EQ(c.FreqStep, 50);
    // (1100 - 1000) / 50 = 2 steps, so each list needs exactly three entries.
    EXPECT_EQ(c.MaxFreqIndex, 2);
    ASSERT_EQ(c.CalibC.size(), 3u);
    EXPECT_EQ(c.CalibB[0].Re, -1);
    EXPECT_EQ(c.CalibC[1].Re, 6); // a third part is ignored
    EXPECT_EQ(c.CalibC[1].Im, 7);
    EXPECT_EQ(c.CalibC[2].Re, 1000);
    EXPECT_EQ(c.CalibC[2].Im, -0.002);
    EXPECT_EQ(c.CalibD[2].Im, 12);
}

TEST_F(CalibrationFile, AOnePointCalibrationLoadsButCorrectsNothing) {
    TVNACalibrationData c;
    c.LoadFromFile(write("one.txt", "FreqMin=100\nFreqMax=100\nFreqStep=10\n"
                                    "CalibB=0/0\nCalibC=0/0\nCalibD=1/0\n"));
    EXPECT_EQ(c.MaxFreqIndex, 0);
    EXPECT_EQ(c.CalibB.size(), 1u);
    // These terms would give V / I = 50 if they were used, so 0 shows that a single point, too few
    // for a window of three, is refused.
    const TRectComplex z = c.Cvt(100000, {{50, 0}, {1, 0}});
    EXPECT_EQ(z.Re, 0.0);
    EXPECT_EQ(z.Im, 0.0);
}

TEST_F(CalibrationFile, EveryFailedLoadLeavesTheRecordAsItWas) {
    // Describes the points 1000, 1050 and 1100 kHz with three entries in each list; the cases
    // below are made from it by one replacement each.
    const std::string good = "FreqMin=1000\r\nFreqMax=1100\r\nFreqStep=50\r\n"
                             "CalibB=1/2;3/4;5/6\r\nCalibC=1/2;3/4;5/6\r\nCalibD=1/2;3/4;5/6\r\n";
    // Replaces the first match only. The three lists hold the same text, so a pattern meant for
    // one of them must start with its key.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    struct Case {
        std::string text;
        std::string message;
    };
    // A missing number key reads as empty text, hence the message with ''. A trailing ';' opens a
    // fourth, empty entry and a missing '/' spoils an entry; both make the file invalid, whereas a
    // part that is no number is named in the message. The span from -2147483648 to 2147483647 is
    // 4294967295 kHz, more than a signed 32-bit difference can hold.
    const Case cases[] = {
        {with("FreqMin=1000\r\n", ""), "'' is not a valid integer value"},
        {with("FreqStep=50", "FreqStep=1.5"), "'1.5' is not a valid integer value"},
        {with("FreqMax=1100", "FreqMax=99999999999"), "'99999999999' is not a valid integer value"},
        {with("FreqStep=50", "FreqStep=0"), "Division by zero"},
        {with("FreqMax=1100", "FreqMax=900"), "Invalid calibration file"},
        {with("FreqStep=50", "FreqStep=-50"), "Invalid calibration file"},
        {with("FreqMin=1000", "FreqMin=1101"), "Invalid calibration file"},
        // grids that leave the 32-bit hertz range, the first one only at its last point
        {with("FreqMin=1000\r\nFreqMax=1100\r\nFreqStep=50",
              "FreqMin=2147000\r\nFreqMax=2148000\r\nFreqStep=500"),
         "Invalid calibration file"},
        {with("FreqMin=1000\r\nFreqMax=1100", "FreqMin=-3000000\r\nFreqMax=-2999900"),
         "Invalid calibration file"},
        {with("FreqMin=1000\r\nFreqMax=1100\r\nFreqStep=50",
              "FreqMin=-2147483648\r\nFreqMax=2147483647\r\nFreqStep=1"),
         "Invalid calibration file"},
        {with("CalibD=1/2;3/4;5/6", "CalibD=1/2;3/4"), "Invalid calibration file"},
        {with("CalibC=1/2;3/4;5/6", "CalibC=1/2;3/4;5/6;7/8"), "Invalid calibration file"},
        {with("CalibB=1/2;3/4;5/6\r\n", ""), "Invalid calibration file"},
        {with("CalibD=1/2;3/4;5/6", "CalibD=1/2;3;5/6"), "Invalid calibration file"},
        {with("CalibD=1/2;3/4;5/6", "CalibD=1/2;;5/6"), "Invalid calibration file"},
        {with("CalibD=1/2;3/4;5/6", "CalibD=1/2;3/4;5/6;"), "Invalid calibration file"},
        {with("CalibD=1/2;3/4;5/6", "CalibD=1/2;3/x;5/6"),
         "'x' is not a valid floating point value"},
        {with("CalibD=1/2;3/4;5/6", "CalibD=1/2;3/;5/6"), "'' is not a valid floating point value"},
        {with("CalibD=1/2;3/4;5/6", "CalibD=1/2;1e999/4;5/6"),
         "'1e999' is not a valid floating point value"},
        {with("CalibD=1/2;3/4;5/6", "CalibD=1,5/2;3/4;5/6"),
         "'1,5' is not a valid floating point value"},
    };
    // Differs from the good text in each grid field and in the number of points, so anything taken
    // over from a failed load shows up.
    const TVNACalibrationData before = sample();
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& t = cases[n];
        SCOPED_TRACE(t.text);
        // A fresh copy for each case, so damage done by one failed load cannot carry over into the
        // next.
        TVNACalibrationData c = before;
        try {
            c.LoadFromFile(write("bad" + std::to_string(n) + ".txt", t.text));
            ADD_FAILURE() << "loaded";
        } catch (const AppError& e) {
            EXPECT_EQ(e.what(), t.message);
        }
        EXPECT_EQ(c.FreqMin, before.FreqMin);
        EXPECT_EQ(c.FreqMax, before.FreqMax);
        EXPECT_EQ(c.FreqStep, before.FreqStep);
        EXPECT_EQ(c.MaxFreqIndex, before.MaxFreqIndex);
        expectSameTo15Digits(c.CalibB, before.CalibB);
        expectSameTo15Digits(c.CalibC, before.CalibC);
        expectSameTo15Digits(c.CalibD, before.CalibD);
    }

    // A file that cannot be opened fails before there is text to parse, and must leave the record
    // alone as well.
    TVNACalibrationData c = before;
    EXPECT_THROW(c.LoadFromFile(path("missing.txt")), FileError);
    EXPECT_EQ(c.FreqMax, before.FreqMax);
    EXPECT_EQ(c.CalibB.size(), before.CalibB.size());
}

} // namespace
