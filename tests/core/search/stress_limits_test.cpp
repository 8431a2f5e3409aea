// The stress limits of a search: the standing a network's figures give against them, the same
// figures as the Parts window's, and the value fit that keeps to them without allocating.
#include "core/lines/cables.hpp"
#include "core/model/evaluation.hpp"
#include "core/parts/stress.hpp"
#include "core/search/stress_limits.hpp"
#include "core/search/value_fit.hpp"
#include "tests/core/alloc_counter.hpp"
#include "tests/support/test_elements.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The README's 80/40/20 m dipole points.
const std::vector<TMatchPoint> threeBand = {
    {3650000, {14.5, -48}}, {7100000, {62, 35}}, {14200000, {118, -95}}};

// A network of every kind the walk meets: a coil and capacitors in both connections, and a
// feed line next to the load, lossless and lossy.
TLCNetwork mixed(bool lossyLine) {
    TLCItem line{ctSeries, xtLine, 7.5, true,
                 lossyLine ? FindCable("RG-58")->cable : TLineCable{50, 0.66, 0, 0, false}};
    return {line,
            element(ctParallel, xtCapacitor, 2.5e-10),
            element(ctSeries, xtInductor, 6.5e-7),
            element(ctParallel, xtInductor, 8e-7),
            element(ctSeries, xtCapacitor, 3.9e-9),
            element(ctParallel, xtCapacitor, 7.3e-10)};
}

// The worst figure against each limit is the largest of ComponentStress's over the coils (A
// rms) and the capacitors (V peak), found at the element and point where the Parts window
// shows it; a line is bound by neither, and the power is the settings' own.
TEST(StressLimits, TheWorstFiguresAreTheStressTablesOwn) {
    struct Case {
        const char* name;
        bool lossyLine;
        bool lossyParts;
        double power;
    };
    const Case cases[] = {
        {"lossless, 100 W", false, false, 100},
        {"lossy line and parts, 400 W", true, true, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TComponentSettings settings;
        settings.InductorPhysicalModel = c.lossyParts;
        settings.CapacitorPhysicalModel = c.lossyParts;
        settings.StressPower = c.power;
        settings.MaxCoilCurrent = 2;
        settings.MaxCapacitorVoltage = 150;
        const TLCNetwork n = mixed(c.lossyLine);
        const TStressReport report = ComponentStress(n, threeBand, c.power, settings);
        double current = 0, voltage = 0;
        std::size_t coil = 0, capacitor = 0;
        for (std::size_t k = 0; k < n.size(); ++k) {
            if (n[k].isLine())
                continue;
            if (n[k].xtype == xtInductor && report.worst[k].currentRms > current) {
                current = report.worst[k].currentRms;
                coil = k;
            }
            if (n[k].xtype == xtCapacitor && report.worst[k].voltagePeak > voltage) {
                voltage = report.worst[k].voltagePeak;
                capacitor = k;
            }
        }
        const TStressStanding s = StressStanding(n, threeBand, settings);
        ASSERT_TRUE(s.current && s.voltage);
        EXPECT_DOUBLE_EQ(s.current->value, current);
        EXPECT_EQ(s.current->element, coil);
        EXPECT_EQ(static_cast<int>(s.current->point), report.worstAt[coil].current);
        EXPECT_DOUBLE_EQ(s.current->ratio, current / 2);
        EXPECT_DOUBLE_EQ(s.voltage->value, voltage);
        EXPECT_EQ(s.voltage->element, capacitor);
        EXPECT_EQ(static_cast<int>(s.voltage->point), report.worstAt[capacitor].voltage);
        EXPECT_DOUBLE_EQ(s.overLimit(), std::max(current / 2, voltage / 150) - 1);
    }
}

// A limit of 0 is none; one limit alone judges its own kind; limits above every figure leave
// nothing over; a point that takes no power carries nothing.
TEST(StressLimits, EachLimitJudgesItsKindAlone) {
    TComponentSettings settings;
    const TLCNetwork n = mixed(false);
    EXPECT_FALSE(StressStanding(n, threeBand, settings).current);
    EXPECT_FALSE(StressStanding(n, threeBand, settings).voltage);
    settings.MaxCoilCurrent = 1e3;
    TStressStanding s = StressStanding(n, threeBand, settings);
    ASSERT_TRUE(s.current);
    EXPECT_FALSE(s.voltage);
    EXPECT_EQ(n[s.current->element].xtype, xtInductor);
    EXPECT_EQ(s.overLimit(), 0);
    settings.MaxCoilCurrent = 0;
    settings.MaxCapacitorVoltage = 1;
    s = StressStanding(n, threeBand, settings);
    EXPECT_FALSE(s.current);
    ASSERT_TRUE(s.voltage);
    EXPECT_EQ(n[s.voltage->element].xtype, xtCapacitor);
    EXPECT_GT(s.overLimit(), 10);
    // Double the power, √2 the figures.
    const double atHundred = s.voltage->value;
    settings.StressPower = 200;
    EXPECT_NEAR(StressStanding(n, threeBand, settings).voltage->value, atHundred * std::sqrt(2.0),
                1e-9 * atHundred);
    const std::vector<TMatchPoint> reactive = {{7000000, {0, 50}}};
    EXPECT_FALSE(StressStanding(n, reactive, settings).voltage);
}

// A fit allocates nothing once its fitter and result are sized: with limits on (the stress
// residuals and the standing of what it reached) and without (where fits at the goal take the
// tolerance estimate). And it keeps to limits that fits of the same shape from the same starts
// break without them.
TEST(StressLimits, TheFitKeepsToThemWithoutAllocating) {
    TComponentSettings free;
    TComponentSettings limited;
    limited.MaxCoilCurrent = 3;
    limited.MaxCapacitorVoltage = 250;
    const LadderShape shape{
        {element(ctParallel, xtCapacitor, 1e-10), element(ctSeries, xtInductor, 1e-6),
         element(ctParallel, xtInductor, 1e-6), element(ctSeries, xtCapacitor, 1e-9),
         element(ctParallel, xtCapacitor, 1e-10), element(ctSeries, xtInductor, 1e-6)},
        true};
    auto never = [] { return false; };
    int keptWith = 0, brokenWithout = 0;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const FitTask task{0, false, seed};
        for (const bool withLimits : {false, true}) {
            const TComponentSettings& settings = withLimits ? limited : free;
            Fitter fitter(threeBand, 50, settings, shape.elements.size(), false, {});
            FitResult out;
            out.values.reserve(shape.elements.size());
            ASSERT_TRUE(fitter.fit(shape, shape.elements, task, 1e9, never, out));
            const FitResult first = out;
            // Again from the same task: the same values, and nothing allocated.
            const long allocations = CountAllocations(
                [&] { ASSERT_TRUE(fitter.fit(shape, shape.elements, task, 1e9, never, out)); });
            EXPECT_EQ(out.values, first.values);
            EXPECT_EQ(allocations, 0);
            TLCNetwork n = shape.elements;
            for (std::size_t k = 0; k < n.size(); ++k)
                n[k].value = out.values[k];
            const double over = StressStanding(n, threeBand, limited).overLimit();
            EXPECT_DOUBLE_EQ(out.overLimit, withLimits ? over : 0.0);
            if (withLimits)
                keptWith += !(over > 0);
            else
                brokenWithout += out.cost.worstSwr <= OptimizeGoalSwr && over > 0;
        }
    }
    // Unbounded, fits that reach the goal break the limits; bounded, nearly all keep them.
    EXPECT_GE(brokenWithout, 1);
    EXPECT_GE(keptWith, 5);
}

} // namespace
