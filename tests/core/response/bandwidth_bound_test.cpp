#include "core/response/bandwidth_bound.hpp"

#include "core/files/design_file.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

using Complex = std::complex<double>;
constexpr double pi = std::numbers::pi;

std::vector<LoadSample> samplesOf(double from, double to, int count, Complex (*z)(double omega)) {
    std::vector<LoadSample> s;
    for (int i = 0; i < count; ++i) {
        const double f = from + (to - from) * i / (count - 1);
        const Complex v = z(2 * pi * f);
        s.push_back({f, {v.real(), v.imag()}});
    }
    return s;
}

double swrOf(double gamma) {
    return (1 + gamma) / (1 - gamma);
}

// A series RLC of Q 12 at 3.67 MHz and a parallel RLC of Q 40 at 7.1 MHz.
constexpr double seriesR = 20, seriesL = 12 * seriesR / (2 * pi * 3.67e6);
constexpr double seriesC = 1 / ((2 * pi * 3.67e6) * (2 * pi * 3.67e6) * seriesL);
constexpr double parallelR = 3000, parallelC = 40 / (2 * pi * 7.1e6 * parallelR);
constexpr double parallelL = 1 / ((2 * pi * 7.1e6) * (2 * pi * 7.1e6) * parallelC);

Complex seriesLoad(double w) {
    return {seriesR, w * seriesL - 1 / (w * seriesC)};
}
Complex parallelLoad(double w) {
    return 1.0 / Complex(1 / parallelR, w * parallelC - 1 / (w * parallelL));
}
// A short whip: 8 ohms and 150 pF in series with 1 µH, resonant far above the band.
Complex shortWhip(double w) {
    return {8, w * 1e-6 - 1 / (w * 150e-12)};
}
// Two resonances inside the band: a series RLC at 3.6 MHz in series with a tank at 3.7 MHz.
Complex twoResonances(double w) {
    const double ws = 2 * pi * 3.6e6, wp = 2 * pi * 3.7e6;
    const double l = 8e-6, lp = 1e-6;
    const Complex tank = 1.0 / Complex(1 / 1500.0, w / (wp * wp * lp) - 1 / (w * lp));
    return Complex(30, w * l - 1 / (w * ws * ws * l)) + tank;
}

void expectRelative(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, 1e-9 * std::fabs(expected)) << what;
}

// What a band whose load fits no model is told, with the misfit of the closest of the four.
std::string noModelFits(std::span<const LoadSample> s) {
    double closest = 1;
    for (const auto& fit :
         {FitSeriesRlc(s), FitParallelRlc(s), FitSeriesLinearRRlc(s), FitParallelLinearRRlc(s)})
        if (fit)
            closest = std::min(closest, fit->misfit);
    return "neither a series nor a parallel RLC fits the load over the band, not even with R "
           "linear in frequency: the closest misses a sample by a reflection of " +
           FormatFloat("#0.00", closest) + ", above the 0.1 a fit may miss by";
}

struct ExactCase {
    const char* name;
    Complex (*load)(double);
    double from, to; // hertz
    RlcModel model;
    double r, l, c;
    double gamma; // the Bode–Fano Γm from the true values
};

// The bands sit geometrically around the resonance, where both of Fano's integrals give
// exp(−π/(Q·B)) with Q at the resonance; the whip's band lies far below its resonance, where
// the capacitor's integral is the tighter one.
TEST(BandwidthBound, FitsExactRlcLoadsAndGivesTheirBound) {
    const double wr = 2 * pi * 3.67e6, w1s = 2 * pi * 3.5e6, w2s = wr * wr / w1s;
    const double wp = 2 * pi * 7.1e6, w1p = 2 * pi * 7.0e6, w2p = wp * wp / w1p;
    const double w1w = 2 * pi * 7.0e6, w2w = 2 * pi * 7.3e6;
    const ExactCase cases[] = {
        {"series", seriesLoad, w1s / (2 * pi), w2s / (2 * pi), RlcModel::Series, seriesR, seriesL,
         seriesC, std::exp(-pi / (12 * (w2s - w1s) / wr))},
        {"parallel", parallelLoad, w1p / (2 * pi), w2p / (2 * pi), RlcModel::Parallel, parallelR,
         parallelL, parallelC, std::exp(-pi / (40 * (w2p - w1p) / wp))},
        {"short whip", shortWhip, 7.0e6, 7.3e6, RlcModel::Series, 8, 1e-6, 150e-12,
         std::exp(-pi * 8 * 150e-12 * w1w * w2w / (w2w - w1w))},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BandBound b = BoundOverBand(c.from, c.to, samplesOf(c.from, c.to, 5, c.load));
        ASSERT_TRUE(b.known()) << b.noBound;
        EXPECT_EQ(b.fit.model, c.model);
        expectRelative(b.fit.r, c.r, "R");
        expectRelative(b.fit.l, c.l, "L");
        expectRelative(b.fit.c, c.c, "C");
        EXPECT_LT(b.fit.misfit, 1e-12);
        expectRelative(b.swr, swrOf(c.gamma), "SWR bound");
        // The reported Q gives the same bound through the narrow-band form.
        const double w0 = pi * (c.from + c.to), dw = 2 * pi * (c.to - c.from);
        expectRelative(b.swr, swrOf(std::exp(-pi / (b.q * dw / w0))), "exp(-pi/(Q*B))");
    }
}

// A series RLC whose R climbs from 40 to 94 ohms over 3.5–3.8 MHz, as a dipole's does, and a
// parallel one whose R falls from 4000 to 1500 ohms over 7.0–7.3 MHz: no RLC of one R follows
// either. The bound takes the end of the band with the lowest Q: the series RLC's largest R,
// the parallel one's smallest.
constexpr double risingSlope = 180e-6; // ohms per hertz
constexpr double risingL = 66e-6, risingC = 1 / ((2 * pi * 3.64e6) * (2 * pi * 3.64e6) * risingL);
constexpr double fallingSlope = -2500 / 0.3e6;
constexpr double fallingC = 30 / (2 * pi * 7.15e6 * 2500);
constexpr double fallingL = 1 / ((2 * pi * 7.15e6) * (2 * pi * 7.15e6) * fallingC);

Complex risingR(double w) {
    return {40 + risingSlope * (w / (2 * pi) - 3.5e6), w * risingL - 1 / (w * risingC)};
}
Complex fallingR(double w) {
    const double r = 4000 + fallingSlope * (w / (2 * pi) - 7.0e6);
    return 1.0 / Complex(1 / r, w * fallingC - 1 / (w * fallingL));
}

TEST(BandwidthBound, FitsAResistanceLinearInFrequencyWhereNoFixedRFits) {
    struct Case {
        const char* name;
        Complex (*load)(double);
        double from, to;
        RlcModel model;
        double rFrom, slope, l, c;
        double rWeak; // the R of the band's lowest Q
    };
    const Case cases[] = {
        {"series", risingR, 3.5e6, 3.8e6, RlcModel::SeriesLinearR, 40, risingSlope, risingL,
         risingC, 40 + risingSlope * 0.3e6},
        {"parallel", fallingR, 7.0e6, 7.3e6, RlcModel::ParallelLinearR, 4000, fallingSlope,
         fallingL, fallingC, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LoadSample> s = samplesOf(c.from, c.to, 7, c.load);
        for (const auto& fixed : {FitSeriesRlc(s), FitParallelRlc(s)}) {
            if (fixed) {
                EXPECT_GT(fixed->misfit, MaxRlcMisfit);
            }
        }
        const BandBound b = BoundOverBand(c.from, c.to, s);
        ASSERT_TRUE(b.known()) << b.noBound;
        EXPECT_EQ(b.fit.model, c.model);
        expectRelative(b.fit.rSlope, c.slope, "R slope");
        expectRelative(FittedR(b.fit, c.from), c.rFrom, "R at the band's start");
        expectRelative(b.fit.l, c.l, "L");
        expectRelative(b.fit.c, c.c, "C");
        EXPECT_LT(b.fit.misfit, 1e-12);
        // Fano's two integrals for the RLC of the weak end's R.
        const double w1 = 2 * pi * c.from, w2 = 2 * pi * c.to, dw = w2 - w1;
        const double r = c.rWeak;
        const double e = c.model == RlcModel::SeriesLinearR
                             ? std::min(r / (c.l * dw), r * c.c * w1 * w2 / dw)
                             : std::min(1 / (r * c.c * dw), c.l * w1 * w2 / (r * dw));
        expectRelative(b.swr, swrOf(std::exp(-pi * e)), "SWR bound");
        const double w0 = (w1 + w2) / 2;
        expectRelative(b.swr, swrOf(std::exp(-pi / (b.q * dw / w0))), "exp(-pi/(Q*B))");
    }
}

// The 80 m dipole's points as a ham types them: 40 − j120, 65 + j10 and 95 + j130 ohms. Its
// resistance more than doubles across the band, which no RLC of one R follows; with R linear
// in frequency the series RLC fits. No lossless network may hold the band below the bound,
// and the networks two long lossless runs left do not: one matched at the three points alone
// (SWR 1.00 there, far above the bound between them), one matched at 13 samples of the fitted
// load over the band (a ten-minute Thorough run reached SWR 1.84). The samples here are four
// times as dense as that run's, so that the band between its samples counts too. A bound
// taken at the band's smallest R would be SWR 2.2, above what the second run reached.
TEST(BandwidthBound, TheDipolesPointsGetABoundNoLosslessRunBeatsOverTheBand) {
    const std::vector<TMatchPoint> points = {
        {3500000, {40, -120}}, {3650000, {65, 10}}, {3800000, {95, 130}}};
    const BandBound b = BandBounds(points, nullptr)[0];
    ASSERT_TRUE(b.known()) << b.noBound;
    EXPECT_EQ(b.fit.model, RlcModel::SeriesLinearR);
    EXPECT_LT(b.fit.misfit, 0.02);
    EXPECT_GT(b.swr, 1.1); // the default goal is out of reach over the band
    std::vector<LoadSample> band;
    for (int i = 0; i <= 48; ++i) {
        const double f = b.from + (b.to - b.from) * i / 48, w = 2 * pi * f;
        band.push_back({f, {FittedR(b.fit, f), w * b.fit.l - 1 / (w * b.fit.c)}});
    }
    const TComponentSettings lossless;
    for (const char* file : {"dipole_80m_points_matched.kelt", "dipole_80m_band_matched.kelt"}) {
        SCOPED_TRACE(file);
        const TDesign d = ReadDesignFile(std::string(KORVANE_TEST_DATA) + "/" + file);
        ASSERT_FALSE(d.network.empty());
        double worst = 1;
        for (const LoadSample& s : band)
            worst = std::max(
                worst, CalcSwr(NetworkInputImpedance(s.z, d.network, s.freq, lossless), 50, 0));
        EXPECT_GE(worst, b.swr);
    }
}

// A measured curve whose samples stop short of the band's ends, with a resistance that falls
// so steeply that its line crosses 0 before the band's end: no passive load, no bound.
TEST(BandwidthBound, KnowsNoBoundWhereTheFittedResistanceCrossesZeroInTheBand) {
    // A low Q, so that the resistance, not the reactance, decides whether one R fits.
    const double l = 2e-6, c = 1 / ((2 * pi * 3.65e6) * (2 * pi * 3.65e6) * l);
    LoadCurve curve;
    for (int i = 0; i <= 4; ++i) {
        const double f = 3.55e6 + 0.05e6 * i, w = 2 * pi * f;
        curve.samples.push_back({f, {10 - 45e-6 * (f - 3.55e6), w * l - 1 / (w * c)}});
    }
    const std::optional<RlcFit> fixed = FitSeriesRlc(curve.samples);
    ASSERT_TRUE(fixed.has_value());
    EXPECT_GT(fixed->misfit, MaxRlcMisfit);
    const std::optional<RlcFit> linear = FitSeriesLinearRRlc(curve.samples);
    ASSERT_TRUE(linear.has_value());
    EXPECT_LT(linear->misfit, 1e-12);
    const std::vector<TMatchPoint> points = {{3500000, {1, 1}}, {3800000, {1, 1}}};
    const BandBound b = BandBounds(points, &curve)[0];
    EXPECT_FALSE(b.known());
    EXPECT_EQ(b.swr, 0);
    EXPECT_EQ(b.noBound, "the resistance fitted to the load falls to 0 or below within the band");
}

// Q 12 over 3.5–3.85 MHz: SWR 1.14 at best.
TEST(BandwidthBound, MatchesTheWorkedExample) {
    static constexpr double f0 = 3.6708310e6; // √(3.5 · 3.85) MHz
    static constexpr double l = 12 * 50 / (2 * pi * f0);
    const BandBound b =
        BoundOverBand(3.5e6, 3.85e6, samplesOf(3.5e6, 3.85e6, 3, [](double w) {
                          return Complex(50, w * l - 1 / (w * l * (2 * pi * f0) * (2 * pi * f0)));
                      }));
    ASSERT_TRUE(b.known());
    EXPECT_NEAR(b.swr, 1.137, 0.001);
    EXPECT_NEAR(b.q, 12, 0.05);
}

TEST(BandwidthBound, KnowsNoBoundWhereNoModelFitsOrSamplesAreTooFew) {
    const BandBound two = BoundOverBand(3.5e6, 3.8e6, samplesOf(3.5e6, 3.8e6, 21, twoResonances));
    EXPECT_FALSE(two.known());
    EXPECT_EQ(two.swr, 0);
    // Each model on its own misses the samples by far, a resistance that changes too.
    const std::vector<LoadSample> s = samplesOf(3.5e6, 3.8e6, 21, twoResonances);
    int tried = 0;
    for (const auto& fit :
         {FitSeriesRlc(s), FitParallelRlc(s), FitSeriesLinearRRlc(s), FitParallelLinearRRlc(s)}) {
        if (fit) {
            EXPECT_GT(fit->misfit, MaxRlcMisfit);
            ++tried;
        }
    }
    ASSERT_GT(tried, 0);
    EXPECT_EQ(two.noBound, noModelFits(s));

    const std::vector<LoadSample> few = samplesOf(3.5e6, 3.8e6, 2, seriesLoad);
    const BandBound one = BoundOverBand(3.5e6, 3.5e6, std::span(few).first(1));
    EXPECT_FALSE(one.known());
    EXPECT_EQ(one.noBound, "1 sample of the load over the band; the fit needs 3");
    EXPECT_EQ(BoundOverBand(3.5e6, 3.8e6, few).noBound,
              "2 samples of the load over the band; the fit needs 3");
    EXPECT_EQ(BoundOverBand(3.5e6, 3.8e6, {}).samples, 0u);
}

// A load with negative resistance or one that falls in reactance with frequency is no RLC.
TEST(BandwidthBound, RefusesModelsWithoutPositiveValues) {
    const std::vector<LoadSample> falling = {
        {3.5e6, {50, 40}}, {3.6e6, {50, 10}}, {3.7e6, {50, -20}}};
    EXPECT_FALSE(FitSeriesRlc(falling).has_value());
    const std::vector<LoadSample> negative = {
        {3.5e6, {-5, -40}}, {3.6e6, {-5, 0}}, {3.7e6, {-5, 40}}};
    EXPECT_FALSE(FitSeriesRlc(negative).has_value());
    EXPECT_FALSE(BoundOverBand(3.5e6, 3.7e6, negative).known());
}

std::vector<TMatchPoint> pointsOf(const std::vector<LoadSample>& samples) {
    std::vector<TMatchPoint> points;
    for (const LoadSample& s : samples)
        points.push_back({static_cast<std::int32_t>(s.freq), s.z});
    return points;
}

// The network works on the load the feed line presents. A lossless quarter-wave line inverts
// the series RLC of Q 12 into a parallel one of R = Z0²/R, and its own turn with frequency adds
// to the Q, so the bound rises; the same line unlocked is part of the network, not the load.
TEST(BandwidthBound, TakesTheLoadThroughTheFeedLine) {
    const double f0 = 3.67e6;
    const TLineCable lossless{50, 1.0, 0, 0, false};
    const double quarter = 299792458.0 / (4 * f0);
    TLCNetwork network = {{ctSeries, xtLine, quarter, true, lossless},
                          {ctParallel, xtCapacitor, 1e-9, false}};
    const std::vector<TMatchPoint> points = pointsOf(samplesOf(3.5e6, 3.85e6, 5, seriesLoad));
    const BandBound bare = BandBounds(points, nullptr)[0];
    const BandBound through = BandBounds(points, nullptr, network)[0];
    ASSERT_TRUE(bare.known());
    ASSERT_TRUE(through.known()) << through.noBound;
    EXPECT_EQ(bare.basis, BoundBasis::Load);
    EXPECT_EQ(through.basis, BoundBasis::ThroughFeedLine);
    EXPECT_EQ(bare.fit.model, RlcModel::Series);
    EXPECT_EQ(through.fit.model, RlcModel::Parallel);
    // Z0²/R at the centre; off it the inversion is not exact, and R is the band's mean.
    EXPECT_NEAR(through.fit.r, 50.0 * 50 / seriesR, 0.05 * 50 * 50 / seriesR);
    EXPECT_GT(through.q, bare.q * 1.05);
    EXPECT_GT(through.swr, bare.swr);

    network[0].locked = false;
    const BandBound unlocked = BandBounds(points, nullptr, network)[0];
    EXPECT_EQ(unlocked.basis, BoundBasis::Load);
    EXPECT_EQ(unlocked.swr, bare.swr);
}

// A line spreads the resistance a load shows over the band, and no RLC of one R may follow it
// any more. Behind a lossless line the feed point's bound stands in, since the line and the
// network in front of it are one lossless network at the feed point. Behind coax it does not:
// a network at the shack end may spend the line's loss on a better match.
TEST(BandwidthBound, WhereTheLineLeavesNoRlcOnlyALosslessLineKeepsTheFeedPointsBound) {
    const double r = 20, l = 40 * r / (2 * pi * 3.65e6), c = 1 / (l * std::pow(2 * pi * 3.65e6, 2));
    std::vector<TMatchPoint> q40;
    for (const std::int32_t f : {3500000, 3650000, 3800000})
        q40.push_back({f, {r, 2 * pi * f * l - 1 / (2 * pi * f * c)}});
    const TLCNetwork shortLine = {{ctSeries, xtLine, 2, true, {50, 1.0, 0, 0, false}}};
    const BandBound feedPoint = BandBounds(q40, nullptr)[0];
    const BandBound behind = BandBounds(q40, nullptr, shortLine)[0];
    ASSERT_TRUE(feedPoint.known());
    ASSERT_TRUE(behind.known()) << behind.noBound;
    EXPECT_EQ(behind.basis, BoundBasis::FeedPointBehindLosslessLine);
    EXPECT_EQ(behind.fit.model, feedPoint.fit.model);
    EXPECT_EQ(behind.q, feedPoint.q);
    EXPECT_EQ(behind.swr, feedPoint.swr);

    const TLCNetwork coax = {{ctSeries, xtLine, 25, true, {50, 0.66, 0.1896, 0.00139, false}}};
    const BandBound shack = BandBounds(q40, nullptr, coax)[0];
    EXPECT_FALSE(shack.known());
    EXPECT_EQ(shack.basis, BoundBasis::ThroughFeedLine);
    std::vector<LoadSample> atShack;
    for (const TMatchPoint& p : q40)
        atShack.push_back({static_cast<double>(p.freq), FeedLineInputImpedance(p.z, coax, p.freq)});
    EXPECT_EQ(shack.noBound, noModelFits(atShack) +
                                 "; at the feed point the antenna alone allows SWR " +
                                 FormatFloat("#0.00", feedPoint.swr) +
                                 ", which the lossy line may let a network beat");

    // Neither the line's load nor the feed point's fits: the reason is the line's alone.
    const BandBound none =
        BandBounds(pointsOf(samplesOf(3.5e6, 3.8e6, 21, twoResonances)), nullptr, shortLine)[0];
    EXPECT_FALSE(none.known());
    EXPECT_EQ(none.basis, BoundBasis::ThroughFeedLine);
    EXPECT_EQ(none.noBound.find("neither a series nor a parallel RLC fits the load over the band, "
                                "not even with R linear in frequency: "),
              0u)
        << none.noBound;
    EXPECT_EQ(none.noBound.find("at the feed point"), std::string::npos) << none.noBound;
}

// With a measured curve each band takes the curve's samples between its ends.
TEST(BandwidthBound, TakesEachBandsSamplesFromTheMeasuredCurve) {
    LoadCurve curve;
    curve.samples = samplesOf(3.3e6, 4.0e6, 8, seriesLoad); // every 100 kHz
    const std::vector<TMatchPoint> points = {
        {3500000, {1, 1}}, {3650000, {1, 1}}, {3800000, {1, 1}}, {7100000, {40, 10}}};
    const std::vector<BandBound> measured = BandBounds(points, &curve);
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0].from, 3.5e6);
    EXPECT_EQ(measured[0].to, 3.8e6);
    EXPECT_EQ(measured[0].samples, 4u); // 3.5, 3.6, 3.7, 3.8 MHz
    ASSERT_TRUE(measured[0].known());
    expectRelative(measured[0].fit.l, seriesL, "L");
    EXPECT_EQ(measured[1].samples, 0u);
    EXPECT_EQ(BoundHolding(measured, 3.6e6), &measured[0]);
    EXPECT_EQ(BoundHolding(measured, 5e6), nullptr);

    // Without the curve the points themselves are the samples: these three fit nothing.
    const std::vector<BandBound> own = BandBounds(points, nullptr);
    EXPECT_EQ(own[0].samples, 3u);
    EXPECT_FALSE(own[0].known());
    EXPECT_EQ(own[1].samples, 1u);
}

} // namespace
