#include "core/asbuilt/as_built_fit.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/parts/winding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double pF = 1e-12;
constexpr double uH = 1e-6;

// An 80 m antenna as a series RLC: 60 ohms at resonance near 3.65 MHz, Q of 10, sampled every
// 10 kHz from 3.4 to 3.9 MHz.
LoadCurve antenna() {
    LoadCurve curve;
    for (int i = 0; i <= 50; ++i) {
        const double f = 3.4e6 + 1e4 * i;
        curve.samples.push_back({f, {60, 600 * (f / 3.65e6 - 3.65e6 / f)}});
    }
    curve.source = "antenna.s1p";
    return curve;
}

// A T of the high-pass kind: from the load, C3 in series, L2 across, C1 in series at the Tx end.
TLCNetwork tee() {
    return {{ctSeries, xtCapacitor, 300 * pF},
            {ctParallel, xtInductor, 3 * uH},
            {ctSeries, xtCapacitor, 250 * pF}};
}

// What the box measures at its input, every 20 kHz from 3.45 to 3.85 MHz. With noise, as an
// analyzer's: each part of the reflection against 50 ohms off by a normal spread of `noise`.
LoadCurve measure(const BuiltBox& box, double noise = 0, unsigned seed = 1) {
    const LoadCurve load = antenna();
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, noise > 0 ? noise : 1);
    LoadCurve measured;
    for (int i = 0; i <= 20; ++i) {
        const double f = 3.45e6 + 2e4 * i;
        TRectComplex z = box.inputImpedance(*InterpolateLoad(load, f), f, TComponentSettings{});
        if (noise > 0) {
            const std::complex<double> c(z.Re, z.Im);
            std::complex<double> g = (c - 50.0) / (c + 50.0);
            g += std::complex<double>(normal(random), normal(random));
            const std::complex<double> back = 50.0 * (1.0 + g) / (1.0 - g);
            z = {back.real(), back.imag()};
        }
        measured.samples.push_back({f, z});
    }
    return measured;
}

BuiltBox boxOf(TLCNetwork network) {
    BuiltBox box;
    box.strays.assign(network.size(), 0.0);
    box.network = std::move(network);
    return box;
}

const AsBuiltRow& row(const AsBuiltFit& fit, const std::string& name) {
    for (const AsBuiltRow& r : fit.rows)
        if (r.name == name)
            return r;
    throw std::runtime_error("no row " + name);
}

// Without noise the fit lands on the box as built: the moved values, the stray across the
// coil and the connector's line, each to 1e-6 of its size, and no SWR difference is left.
TEST(AsBuiltFit, RecoversTheChangedValuesOfANoiselessMeasurement) {
    struct Case {
        const char* what;
        double l2, c1; // the built values over the design's
        double stray;  // across L2, farads
        double line;   // metres at the antenna end
        AsBuiltOptions options;
    } cases[] = {
        {"L2 +8 %, C1 -5 %", 1.08, 0.95, 0, 0, {}},
        {"only C1 off", 1.0, 0.9, 0, 0, {}},
        {"with a stray", 1.08, 0.95, 6 * pF, 0, {{}, true, false, {}}},
        {"with a pigtail", 0.97, 1.04, 0, 0.4, {{}, false, true, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuiltBox built = boxOf(tee());
        built.network[1].value *= c.l2;
        built.network[2].value *= c.c1;
        built.strays[1] = c.stray;
        built.extraLine = c.line;
        const AsBuiltFit fit =
            FitAsBuilt(tee(), antenna(), measure(built), 50, TComponentSettings{}, c.options);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(fit.corrected[k].value, built.network[k].value,
                        1e-6 * built.network[k].value)
                << k;
        EXPECT_NEAR(row(fit, "L2").fitted, built.network[1].value, 1e-6 * built.network[1].value);
        EXPECT_NEAR(*row(fit, "C1").changePct(), 100 * (c.c1 - 1), 1e-4);
        if (c.options.strays) {
            EXPECT_NEAR(row(fit, "L2 stray").fitted, c.stray, 1e-6 * c.stray);
        }
        if (c.options.extraLine) {
            EXPECT_NEAR(row(fit, "antenna line").fitted, c.line, 1e-6 * c.line);
        }
        for (const AsBuiltRow& r : fit.rows)
            EXPECT_TRUE(r.determined) << r.name;
        EXPECT_LT(fit.residualSwr, 1e-6);
    }
}

// With 1 % noise on the measured reflection (fixed seeds) every value lies within three of its
// own standard errors of the truth, and those errors are of the size the noise gives.
TEST(AsBuiltFit, NoisyMeasurementLandsWithinItsStandardErrors) {
    BuiltBox built = boxOf(tee());
    built.network[1].value *= 1.08;
    built.network[2].value *= 0.95;
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const AsBuiltFit fit =
            FitAsBuilt(tee(), antenna(), measure(built, 0.01, seed), 50, TComponentSettings{});
        ASSERT_EQ(fit.rows.size(), 3u);
        for (const AsBuiltRow& r : fit.rows) {
            ASSERT_TRUE(r.stderrPct) << r.name;
            EXPECT_GT(*r.stderrPct, 0.001) << r.name;
            EXPECT_LT(*r.stderrPct, 5) << r.name;
            const double truth = built.network[r.element].value;
            EXPECT_LT(std::fabs(r.fitted - truth), 3 * *r.stderrPct / 100 * r.fitted) << r.name;
        }
        EXPECT_GT(fit.residualSwr, 0);
    }
}

// Two coils in series make one inductance: no measurement at the input tells how it is split,
// and the fit says so rather than giving numbers; the capacitor is still fitted.
TEST(AsBuiltFit, CoilsInSeriesAreNotDetermined) {
    const TLCNetwork design = {{ctParallel, xtCapacitor, 400 * pF},
                               {ctSeries, xtInductor, 1.5 * uH},
                               {ctSeries, xtInductor, 1 * uH}};
    BuiltBox built = boxOf(design);
    built.network[0].value *= 0.95;
    built.network[1].value *= 1.1;
    const AsBuiltFit fit = FitAsBuilt(design, antenna(), measure(built), 50, TComponentSettings{});
    const AsBuiltRow& l1 = row(fit, "L1");
    const AsBuiltRow& l2 = row(fit, "L2");
    EXPECT_FALSE(l1.determined);
    EXPECT_FALSE(l2.determined);
    EXPECT_FALSE(l1.stderrPct);
    EXPECT_EQ(l1.action, "not determined: the measurement cannot tell L1 from L2");
    EXPECT_EQ(l2.action, "not determined: the measurement cannot tell L2 from L1");
    const AsBuiltRow& c3 = row(fit, "C3");
    EXPECT_TRUE(c3.determined);
    EXPECT_NEAR(c3.fitted, built.network[0].value, 1e-6 * built.network[0].value);
    // Their sum is what the measurement fixes, and the corrected design keeps it.
    EXPECT_NEAR(fit.corrected[1].value + fit.corrected[2].value, 2.65 * uH, 1e-6 * uH);
}

TEST(AsBuiltFit, RefusesAMeasurementItCannotFitWithTheReason) {
    const BuiltBox built = boxOf(tee());
    const LoadCurve good = measure(built);
    LoadCurve outside = good;
    for (const double f : {3.87e6, 3.89e6, 3.91e6})
        outside.samples.push_back({f, {50, 0}});
    LoadCurve gap = good;
    gap.samples.erase(gap.samples.begin() + 5, gap.samples.begin() + 12);
    LoadCurve holed = antenna();
    holed.samples.erase(holed.samples.begin() + 20, holed.samples.begin() + 30);
    const LoadCurve few{{good.samples.begin(), good.samples.begin() + 1}, ""};
    TLCNetwork locked = tee();
    for (TLCItem& e : locked)
        e.locked = true;
    TLCNetwork withLine = tee();
    withLine.push_back({ctSeries, xtLine, 2.0, false});
    struct Case {
        TLCNetwork network;
        LoadCurve load, measured;
        AsBuiltOptions options;
        const char* why;
    } cases[] = {
        {tee(),
         antenna(),
         outside,
         {},
         "a sample at 3910000 Hz, outside the design's band (the antenna's curve runs from "
         "3400000 Hz to 3900000 Hz)"},
        {tee(), antenna(), gap, {}, "has a gap from 3530000 Hz to 3690000 Hz"},
        {tee(), holed, good, {}, "in a gap of the antenna's curve from 3590000 Hz to 3700000 Hz"},
        {tee(), antenna(), few, {}, "1 samples cannot fix 3 values"},
        {tee(), antenna(), LoadCurve{}, {}, "has no samples"},
        {locked, antenna(), good, {}, "no element may move"},
        {withLine, antenna(), good, {{3}, false, false, {}}, "TL1 is a line"},
    };
    for (const Case& c : cases) {
        try {
            FitAsBuilt(c.network, c.load, c.measured, 50, TComponentSettings{}, c.options);
            ADD_FAILURE() << "fitted, expected " << c.why;
        } catch (const AppError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

// What the builder reads: a wound coil in turns on its core, a capacitor in picofarads, a part
// that came out as designed left alone.
TEST(AsBuiltFit, ActionsSayWhatToChangeOnTheBench) {
    TLCNetwork design = tee();
    design[1].value = 2.34 * uH;
    design[1].winding = CoilWindingOf(
        TWindingChoice{TWindingChoice::Kind::Toroid, *FindToroidCore("T-130-2"), 0, 1e-3});
    BuiltBox built = boxOf(design);
    built.network[1].value = 2.61 * uH;
    built.network[2].value -= 12 * pF;
    const AsBuiltFit fit = FitAsBuilt(design, antenna(), measure(built), 50, TComponentSettings{});
    // 2.34 µH on a T-130-2 (AL 110) is 15 turns; 15·√(2.34/2.61) = 14.2.
    EXPECT_EQ(row(fit, "L2").action,
              "L2 measures 2.61 \u00B5H against 2.34 \u00B5H: remove 1 turn (15 \u2192 14 on "
              "T-130-2)");
    EXPECT_EQ(row(fit, "C1").action, "C1 is 12.0 pF low: add 12.0 pF");
    EXPECT_EQ(row(fit, "C3").action, "C3 measures 300 pF against 300 pF: leave it");

    built.network[1].value = 2.0 * uH;
    built.network[1].winding = {};
    TLCNetwork plain = design;
    plain[1].winding = {};
    const AsBuiltFit bare = FitAsBuilt(plain, antenna(), measure(built), 50, TComponentSettings{});
    EXPECT_EQ(row(bare, "L2").action, "L2 measures 2.00 \u00B5H against 2.34 \u00B5H: add 340 nH");
}

// The prediction against the measurement where both are known: a flat 50 ohm load through no
// network predicts SWR 1 everywhere, so the worst difference is the worst measured SWR within
// the load's curve; the sample beyond it is left out.
TEST(AsBuiltFit, LargestSwrDifferenceCountsOnlySamplesWithALoad) {
    const LoadCurve load{{{3.5e6, {50, 0}}, {3.6e6, {50, 0}}, {3.7e6, {50, 0}}}, ""};
    const LoadCurve measured{
        {{3.5e6, {50, 0}}, {3.55e6, {100, 0}}, {3.65e6, {50, 10}}, {3.9e6, {500, 0}}}, ""};
    const std::optional<SwrDifference> d =
        LargestSwrDifference(BuiltBox{}, load, measured, 50, TComponentSettings{});
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->worst, 1.0, 1e-12);
    EXPECT_EQ(d->freq, 3.55e6);
    const LoadCurve beyond{{{4e6, {100, 0}}}, ""};
    EXPECT_FALSE(LargestSwrDifference(BuiltBox{}, load, beyond, 50, TComponentSettings{}));
}

// The built box re-tuned on its two capacitors at one frequency matches there again, with
// the coil as it came out; the capacitors it did not free stay.
TEST(AsBuiltFit, TuningTheBuiltBoxMovesOnlyTheAdjustableParts) {
    BuiltBox built = boxOf(tee());
    built.network[1].value *= 1.08;
    built.strays[1] = 5 * pF;
    const double f = 3.6e6;
    const std::vector<std::size_t> both = {0, 2};
    const TunedBox tuned = TuneBuiltBox(built, both, antenna(), std::span(&f, 1), 50, {});
    EXPECT_EQ(tuned.network[1].value, built.network[1].value);
    EXPECT_EQ(tuned.built.strays[1], 5 * pF);
    EXPECT_GT(tuned.worstSwrBefore, 1.1);
    EXPECT_LT(tuned.worstSwrAfter, 1.0001);
    ASSERT_EQ(tuned.actions.size(), 2u);
    EXPECT_EQ(tuned.actions[0].rfind("C1: 250 pF \u2192 ", 0), 0u) << tuned.actions[0];

    // Over the band with one knob the match is a compromise, but no worse than as built.
    std::vector<double> band;
    for (int i = 0; i <= 10; ++i)
        band.push_back(3.5e6 + 3e4 * i);
    const std::vector<std::size_t> one = {2};
    const TunedBox some = TuneBuiltBox(built, one, antenna(), band, 50, {});
    EXPECT_EQ(some.network[0].value, built.network[0].value);
    EXPECT_LE(some.worstSwrAfter, some.worstSwrBefore);

    const std::vector<std::size_t> none;
    EXPECT_THROW(TuneBuiltBox(built, none, antenna(), band, 50, {}), AppError);
    const double far = 5e6;
    EXPECT_THROW(TuneBuiltBox(built, both, antenna(), std::span(&far, 1), 50, {}), AppError);
}

} // namespace
