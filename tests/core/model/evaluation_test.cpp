#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"

#include "tests/support/default_settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each test's own settings; the global ones stay at their defaults around each test, for the
// test of a form that reads them.
class Evaluation : public DefaultSettingsTest {
protected:
    TComponentSettings settings;
};

// An inductor whose reactance at 1 MHz is x ohms.
TLCItem inductorWithReactance(TConnectionType conn, double x) {
    return {conn, xtInductor, x / (TwoPi * 1e6), false};
}

TEST_F(Evaluation, EmptyNetworkShowsTheLoad) {
    const TRectComplex z = NetworkInputImpedance({25, -3}, {}, 1e6, settings);
    EXPECT_EQ(z.Re, 25.0);
    EXPECT_EQ(z.Im, -3.0);
    EXPECT_TRUE(NodeImpedances({25, -3}, {}, 1e6, settings).empty());
    EXPECT_EQ(NetworkEfficiency({25, -3}, {}, 1e6, settings), 1.0);
}

TEST_F(Evaluation, SeriesInductorAndItsSwr) {
    const TLCItem net[] = {inductorWithReactance(ctSeries, 50)};
    const TRectComplex z = NetworkInputImpedance({50, 0}, net, 1e6, settings);
    EXPECT_EQ(CplxToStr(z), "50.0+50.0j");
    EXPECT_NEAR(CalcSwr(z, 50, 0), 2.618034, 1e-6);
    EXPECT_EQ(FormatFloat("#0.0", CalcSwr(z, 50, 0)), "2.6");
}

TEST_F(Evaluation, SwrLimits) {
    EXPECT_EQ(CalcSwr({50, 0}, 50, 0), 1.0);
    // A total reflection is held at rho = 0.999999, not 1.
    const double worst = (1 + 0.999999) / (1 - 0.999999);
    EXPECT_EQ(CalcSwr({0, 0}, 50, 0), worst);
    EXPECT_EQ(CalcSwr({0, 75}, 50, 0), worst);
    EXPECT_EQ(CalcSwr({-10, 0}, 50, 0), worst);
    EXPECT_EQ(FormatFloat("#0.0", worst), "1999999.0");
    EXPECT_NEAR(CalcSwr({250, 0}, 50, 0), 5.0, 1e-12);
    EXPECT_EQ(CalcSwr({250, 0}, 50, 3), 3.0);
    // No goal at all: the guard keeps the denominator off zero.
    EXPECT_TRUE(std::isfinite(CalcSwr({0, 0}, 0, 0)));
}

TEST_F(Evaluation, HugeImpedancesAndGoalsKeepTheirSwr) {
    // Squares of these overflow a double; the SWR must still be that of the ratio.
    constexpr double max = std::numeric_limits<double>::max();
    const double worst = (1 + 0.999999) / (1 - 0.999999);
    struct Case {
        TRectComplex z;
        double r0, maxSwr, swr;
    } cases[] = {
        {{1e160, 0}, 50, 0, worst},
        {{50, 1e160}, 50, 0, worst},
        {{50, -1e200}, 50, 0, worst},
        {{max, max}, 50, 0, worst},
        {{1e300, 0}, 50, 3, 3.0},
        {{50, 0}, 1e160, 0, worst},
        {{1e160, 0}, 1e160, 0, 1.0},
        {{3e160, 0}, 1e160, 0, 3.0},
        {{max / 3, 0}, max, 0, 3.0},
        // rho² = 1/5, as for 50 + j50 against 50.
        {{1e200, 1e200}, 1e200, 0, CalcSwr({50, 50}, 50, 0)},
        {{max, max}, max, 0, CalcSwr({50, 50}, 50, 0)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CalcSwr(c.z, c.r0, c.maxSwr), c.swr, c.swr * 1e-12)
            << c.z.Re << " " << c.z.Im << " against " << c.r0;
    // Not a number stays the worst case, as for ordinary values.
    EXPECT_EQ(CalcSwr({50, std::numeric_limits<double>::infinity()}, 50, 0), worst);
    EXPECT_EQ(CalcSwr({50, std::nan("")}, 50, 0), worst);
}

TEST_F(Evaluation, ParallelCancellationResetsAndWalksOn) {
    // Running impedance 0 - j100, then +j100 in parallel: the sum is zero, the node becomes
    // 0 + j0, and the next series element adds to that.
    const TLCItem net[] = {inductorWithReactance(ctParallel, 100),
                           inductorWithReactance(ctSeries, 30)};
    const auto nodes = NodeImpedances({0, -100}, net, 1e6, settings);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].Re, 0.0);
    EXPECT_EQ(nodes[0].Im, 0.0);
    EXPECT_NEAR(nodes[1].Im, 30, 1e-12);
    const TRectComplex zin = NetworkInputImpedance({0, -100}, net, 1e6, settings);
    EXPECT_EQ(zin.Re, nodes[1].Re);
    EXPECT_EQ(zin.Im, nodes[1].Im);
}

TEST_F(Evaluation, NodesFollowTheWalk) {
    const TLCItem net[] = {{ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false},
                           {ctParallel, xtCapacitor, 2.2e-10, false}};
    const auto nodes = NodeImpedances({30, 20}, net, 7.1e6, settings);
    ASSERT_EQ(nodes.size(), 3u);
    const TRectComplex zin = NetworkInputImpedance({30, 20}, net, 7.1e6, settings);
    EXPECT_EQ(nodes.back().Re, zin.Re);
    EXPECT_EQ(nodes.back().Im, zin.Im);
    // Parallel step by hand: (Z·Ze)/(Z+Ze).
    const TRectComplex ze = net[0].Impedance(7.1e6, settings);
    const TRectComplex expected = CplxDiv(CplxMul({30, 20}, ze), CplxAdd({30, 20}, ze));
    EXPECT_EQ(nodes[0].Re, expected.Re);
    EXPECT_EQ(nodes[0].Im, expected.Im);
}

// The form without settings reads the program's global settings.
TEST_F(Evaluation, EfficiencyOfALossyInductor) {
    // Reactance 200 ohms with Q 200: a 1 ohm loss in series with a 50 ohm load.
    Settings.InductorPhysicalModel = true;
    const TLCItem net[] = {inductorWithReactance(ctSeries, 200)};
    const double eta = NetworkEfficiency({50, 0}, net, 1e6);
    EXPECT_NEAR(eta, 50.0 / 51.0, 1e-12);
    EXPECT_EQ(FormatFloat("#0.0", 100 * eta), "98.0");
}

// "Use estimated coil Q": a 50 mm air coil at 4 MHz reaches Medhurst's Q = 100·2.5 cm·√4 =
// 500, so its 50 Ω reactance has 0.1 Ω of loss before a 50 Ω load: η = 50 / 50.1. A coil whose
// winding gives no estimate (a toroid, or none) keeps the Q setting (200: 0.25 Ω), as does
// every coil with the option off.
TEST_F(Evaluation, EfficiencyWithTheCoilsEstimatedQ) {
    settings.InductorPhysicalModel = true;
    const double f = 4e6;
    TLCItem coil(ctSeries, xtInductor, 50 / (TwoPi * f));
    TCoilWinding air;
    air.kind = TCoilWinding::Air;
    air.diameterM = 0.05;
    air.wireM = 0.002;
    TCoilWinding toroid;
    toroid.kind = TCoilWinding::Toroid;
    toroid.core = 8;
    toroid.wireM = 0.001;
    struct Case {
        TCoilWinding winding;
        bool estimated;
        double eta;
    } cases[] = {
        {air, true, 50 / 50.1},
        {toroid, true, 50 / 50.25},
        {{}, true, 50 / 50.25},
        {air, false, 50 / 50.25},
    };
    for (const Case& c : cases) {
        settings.UseEstimatedCoilQ = c.estimated;
        coil.winding = c.winding;
        const TLCItem net[] = {coil};
        EXPECT_NEAR(NetworkEfficiency({50, 0}, net, f, settings), c.eta, 1e-12)
            << "kind " << int(c.winding.kind) << (c.estimated ? ", estimated" : "");
    }
    // The estimate grows as √f: at 16 MHz Q 1000 for that coil's 200 Ω, 0.2 Ω of loss.
    settings.UseEstimatedCoilQ = true;
    coil.winding = air;
    EXPECT_NEAR(coil.Impedance(4 * f, settings).Re, 0.2, 1e-12);
    // Without the inductor model the option changes nothing.
    settings.InductorPhysicalModel = false;
    EXPECT_EQ(coil.Impedance(f, settings).Re, 0.0);
}

TEST_F(Evaluation, EfficiencyOfALossyLadderMatchesPowerBalance) {
    // Power into the load against power into the input, computed independently from the
    // node voltages of a series-parallel ladder with both loss models on.
    settings.InductorPhysicalModel = true;
    settings.CapacitorPhysicalModel = true;
    settings.CapacitorQ = 100;
    const TLCItem net[] = {{ctSeries, xtInductor, 1.5e-6, false},
                           {ctParallel, xtCapacitor, 3e-10, false},
                           {ctSeries, xtCapacitor, 8e-10, false}};
    const TRectComplex load{20, -15};
    const double f = 7e6;
    // Drive the load with 1 A and walk back to the input.
    TRectComplex v = load, i{1, 0};
    for (const TLCItem& e : net) {
        const TRectComplex ze = e.Impedance(f, settings);
        if (e.conn == ctSeries) {
            v = CplxAdd(v, CplxMul(i, ze));
        } else {
            i = CplxAdd(i, CplxDiv(v, ze));
        }
    }
    const double pLoad = 1.0 * load.Re;
    const double pIn = v.Re * i.Re + v.Im * i.Im; // Re(V·conj(I))
    const double eta = NetworkEfficiency(load, net, f, settings);
    EXPECT_NEAR(eta, pLoad / pIn, 1e-12);
    EXPECT_LT(eta, 1.0);
}

TEST_F(Evaluation, LosslessNetworksLoseNothing) {
    const TLCItem net[] = {{ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false},
                           {ctParallel, xtInductor, 3e-6, false},
                           {ctSeries, xtCapacitor, 4.7e-10, false}};
    EXPECT_EQ(FormatFloat("#0.0", 100 * NetworkEfficiency({12, 40}, net, 14.2e6, settings)),
              "100.0");
    EXPECT_NEAR(NetworkEfficiency({12, 40}, net, 14.2e6, settings), 1.0, 1e-12);
}

TEST_F(Evaluation, EfficiencyFaults) {
    const TLCItem net[] = {{ctSeries, xtInductor, 1e-6, false}};
    EXPECT_THROW(NetworkEfficiency({0, 10}, net, 1e6, settings), FloatingPointError);
    // A series element after a node of 0 + j0 divides by zero.
    const TLCItem shorted[] = {inductorWithReactance(ctParallel, 100),
                               inductorWithReactance(ctSeries, 30)};
    EXPECT_THROW(NetworkEfficiency({0, -100}, shorted, 1e6, settings), FloatingPointError);
}

TEST_F(Evaluation, OverflowsAreRaisedNotReset) {
    // An element whose own impedance overflows is an error, even when a parallel element
    // follows whose combination would otherwise reset the running impedance.
    const TLCItem hugeL{ctSeries, xtInductor, 1e300, false};
    const TLCItem hugeC{ctSeries, xtCapacitor, 1e300, false};
    const TLCItem shunt{ctParallel, xtCapacitor, 1e-10, false};
    const std::vector<std::vector<TLCItem>> nets = {
        {hugeL}, {hugeL, shunt}, {hugeC}, {hugeC, shunt}, {shunt, hugeL, shunt}};
    for (const auto& net : nets) {
        try {
            NetworkInputImpedance({50, 0}, net, 1e9, settings);
            ADD_FAILURE() << "no fault for " << net.size() << " elements";
        } catch (const FloatingPointError& e) {
            EXPECT_EQ(e.fault(), FpFault::Overflow);
        }
        EXPECT_THROW(NodeImpedances({50, 0}, net, 1e9, settings), FloatingPointError);
    }
    // A capacitor at 0 Hz divides by zero.
    const TLCItem cap[] = {{ctSeries, xtCapacitor, 1e-10, false}};
    try {
        NetworkInputImpedance({50, 0}, cap, 0, settings);
        ADD_FAILURE();
    } catch (const FloatingPointError& e) {
        EXPECT_EQ(e.fault(), FpFault::DivideByZero);
    }
}

TEST_F(Evaluation, LossyAndLosslessWalksAgree) {
    // The walk inlines the lossless impedances: it must give exactly what the element routine
    // and the textbook combination give, to the last bit.
    const TLCItem net[] = {{ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false},
                           {ctParallel, xtInductor, 3e-6, false},
                           {ctSeries, xtCapacitor, 4.7e-10, false}};
    TRectComplex z{12, 40};
    for (const TLCItem& e : net) {
        const TRectComplex ze = e.Impedance(14.2e6, settings);
        z = e.conn == ctSeries ? CplxAdd(z, ze) : CplxDiv(CplxMul(z, ze), CplxAdd(z, ze));
    }
    const TRectComplex walked = NetworkInputImpedance({12, 40}, net, 14.2e6, settings);
    EXPECT_EQ(walked.Re, z.Re);
    EXPECT_EQ(walked.Im, z.Im);
}

// The walk written the plain way: element routine, checked arithmetic, reset on a fault in a
// parallel combination.
TRectComplex textbookWalk(TRectComplex z, const std::vector<TLCItem>& net, double f,
                          const TComponentSettings& settings) {
    for (const TLCItem& e : net) {
        const TRectComplex ze = e.Impedance(f, settings);
        if (e.conn == ctSeries) {
            z = CplxAdd(z, ze);
            continue;
        }
        try {
            z = CplxDiv(CplxMul(z, ze), CplxAdd(z, ze));
        } catch (const FloatingPointError&) {
            z = {0, 0};
        }
    }
    return z;
}

// A walk's value with the signs of zeros dropped, or the fault it raised. The fast walk leaves
// out terms that are exactly zero (a lossless element's resistance, and at a negative frequency
// the -0 reactance of a 0 H inductor), which can only change the sign of a zero; no output
// shows that sign.
template <class Walk> std::string walkOutcome(Walk&& walk) {
    try {
        const TRectComplex z = walk();
        char text[64];
        std::snprintf(text, sizeof text, "%a %a", z.Re == 0 ? 0.0 : z.Re, z.Im == 0 ? 0.0 : z.Im);
        return text;
    } catch (const FloatingPointError& e) {
        return e.what();
    }
}

TEST_F(Evaluation, FastWalkMatchesTheTextbookWalkBitForBit) {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> unit(0, 1);
    // The largest values overflow ω·L or ω·C at the higher frequencies.
    const double values[] = {0, 1e-12, 1e-10, 4.7e-9, 2.2e-7, 1e-6, 3e-5, 1e298};
    for (int round = 0; round < 20000; ++round) {
        std::vector<TLCItem> net(1 + rng() % 8);
        for (TLCItem& e : net) {
            e.conn = rng() % 2 ? ctParallel : ctSeries;
            e.xtype = rng() % 2 ? xtCapacitor : xtInductor;
            e.value = values[rng() % std::size(values)] * (rng() % 4 == 0 ? 1.0 : unit(rng) * 3);
        }
        const TRectComplex load{rng() % 5 == 0 ? 0.0 : unit(rng) * 200, (unit(rng) - 0.5) * 400};
        // Frequencies of either sign (a point may be entered below zero) and now and then 0 Hz.
        const double f =
            rng() % 50 == 0 ? 0.0 : (rng() % 4 == 0 ? -1 : 1) * (1e5 + unit(rng) * 2e9);
        ASSERT_EQ(walkOutcome([&] { return NetworkInputImpedance(load, net, f, settings); }),
                  walkOutcome([&] { return textbookWalk(load, net, f, settings); }))
            << round;
    }
}

// The exact bits of a walk's value, zero signs included, or "fault".
std::string exactOutcome(const std::optional<TRectComplex>& z) {
    if (!z)
        return "fault";
    char text[64];
    std::snprintf(text, sizeof text, "%a %a", z->Re, z->Im);
    return text;
}

TEST_F(Evaluation, BatchedWalkGivesEachFrequencyItsOwnWalkBitForBit) {
    // Batches of every length up to 19 (whole groups of frequencies walked side by side and a
    // padded rest), over ladders and frequencies that fault now and then in any place of a
    // group; the widest lanes the processor has and the baseline's alike.
    std::mt19937_64 rng(54321);
    std::uniform_real_distribution<double> unit(0, 1);
    const double values[] = {0, 1e-12, 1e-10, 4.7e-9, 2.2e-7, 1e-6, 3e-5, 1e298};
    int faults = 0;
    for (int round = 0; round < 6000; ++round) {
        if (round == 4000) {
            settings.InductorPhysicalModel = true; // lossy walks go one at a time
            settings.CapacitorPhysicalModel = true;
        }
        std::vector<TLCItem> net(rng() % 9); // now and then no element at all
        for (TLCItem& e : net) {
            e.conn = rng() % 2 ? ctParallel : ctSeries;
            e.xtype = rng() % 2 ? xtCapacitor : xtInductor;
            e.value = values[rng() % std::size(values)] * (rng() % 4 == 0 ? 1.0 : unit(rng) * 3);
        }
        const std::size_t n = rng() % 20;
        std::vector<TRectComplex> loads(n);
        std::vector<double> freqs(n);
        for (std::size_t i = 0; i < n; ++i) {
            loads[i] = {rng() % 5 == 0 ? 0.0 : unit(rng) * 200, (unit(rng) - 0.5) * 400};
            freqs[i] = rng() % 20 == 0 ? 0.0 : (rng() % 4 == 0 ? -1 : 1) * (1e5 + unit(rng) * 2e9);
        }
        std::vector<std::optional<TRectComplex>> out(n, TRectComplex{-1, -1});
        NetworkInputImpedances(loads, net, freqs, out, settings);
        std::vector<std::optional<TRectComplex>> baseline(n, TRectComplex{-1, -1});
        NetworkInputImpedances(loads, net, freqs, baseline, settings, WalkLanes::Baseline);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(exactOutcome(baseline[i]), exactOutcome(out[i])) << round << " " << i;
            std::optional<TRectComplex> one;
            try {
                one = NetworkInputImpedance(loads[i], net, freqs[i], settings);
            } catch (const AppError&) {
                ++faults;
            }
            ASSERT_EQ(exactOutcome(out[i]), exactOutcome(one)) << round << " " << i;
        }
    }
    EXPECT_GT(faults, 100); // the faults were there to be met
    // Spans of different lengths are refused, not read past their ends.
    const TRectComplex loads[2] = {{50, 0}, {50, 0}};
    const double freqs[1] = {1e6};
    std::optional<TRectComplex> out[2];
    EXPECT_THROW(NetworkInputImpedances(loads, {}, freqs, out, settings), std::invalid_argument);
    EXPECT_THROW(
        NetworkInputImpedances(loads, {}, std::span(freqs, 0), std::span(out, 1), settings),
        std::invalid_argument);
}

TEST_F(Evaluation, CplxToStr) {
    EXPECT_EQ(CplxToStr({12.34, -5.67}), "12.3-5.7j");
    EXPECT_EQ(CplxToStr({-3, 2}), "-3.0+2.0j");
    EXPECT_EQ(CplxToStr({50, -0.04}), "50.0-0.0j");
    EXPECT_EQ(CplxToStr({50, 0}), "50.0+0.0j");
}

} // namespace
