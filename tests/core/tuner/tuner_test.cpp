#include "core/model/evaluation.hpp"
#include "core/tuner/tuner.hpp"

#include "tests/fixtures/tuners.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

struct Shape {
    TTunerTopology topology;
    TCapacitorSide side;
    // From the antenna: kind and connection of each element, and the part it carries.
    std::vector<TXType> kinds;
    std::vector<TConnectionType> conns;
    std::vector<double> values;
};

TEST(TunerNetwork, EachTopologyPutsItsPartsInOrderFromTheAntenna) {
    const TTunerSetting s{100e-12, 5e-6, 200e-12, TCapacitorSide::Tx};
    TTunerSetting ant = s;
    ant.side = TCapacitorSide::Ant;
    const Shape shapes[] = {
        {TTunerTopology::T,
         TCapacitorSide::Tx,
         {xtCapacitor, xtInductor, xtCapacitor},
         {ctSeries, ctParallel, ctSeries},
         {s.c2, s.l, s.c1}},
        {TTunerTopology::Pi,
         TCapacitorSide::Tx,
         {xtCapacitor, xtInductor, xtCapacitor},
         {ctParallel, ctSeries, ctParallel},
         {s.c2, s.l, s.c1}},
        {TTunerTopology::L,
         TCapacitorSide::Tx,
         {xtInductor, xtCapacitor},
         {ctSeries, ctParallel},
         {s.l, s.c1}},
        {TTunerTopology::L,
         TCapacitorSide::Ant,
         {xtCapacitor, xtInductor},
         {ctParallel, ctSeries},
         {s.c1, s.l}},
        {TTunerTopology::Spc,
         TCapacitorSide::Tx,
         {xtCapacitor, xtCapacitor, xtInductor, xtCapacitor},
         {ctSeries, ctParallel, ctParallel, ctSeries},
         {s.c2, s.c2, s.l, s.c1}},
    };
    for (const Shape& shape : shapes) {
        TTuner t = ManualTTuner();
        t.topology = shape.topology;
        const TTunerSetting setting = shape.side == TCapacitorSide::Ant ? ant : s;
        const TLCNetwork net = TunerNetwork(t, setting);
        SCOPED_TRACE(TopologyKey(shape.topology));
        ASSERT_EQ(net.size(), shape.kinds.size());
        for (std::size_t k = 0; k < net.size(); ++k) {
            EXPECT_EQ(net[k].xtype, shape.kinds[k]) << k;
            EXPECT_EQ(net[k].conn, shape.conns[k]) << k;
            EXPECT_EQ(net[k].value, shape.values[k]) << k;
        }
        // The index of each part points at the element that carries its value.
        const TTunerElementIndex at = TunerElementIndex(t, setting);
        EXPECT_EQ(net[static_cast<std::size_t>(at.c1)].value, setting.c1);
        EXPECT_EQ(net[static_cast<std::size_t>(at.l)].xtype, xtInductor);
        if (t.hasC2()) {
            EXPECT_EQ(net[static_cast<std::size_t>(at.c2)].value, setting.c2);
        }
    }
}

TEST(TunerParts, DialsAndTheRollersQFollowTheValueLinearly) {
    TTuner t = ManualTTuner();
    t.lTurns = 40;
    t.qLMin = 20;
    t.qLMax = 120;
    // A capacitor's 0-100 is linear in capacitance from its minimum to its maximum.
    EXPECT_NEAR(CapacitorDial(t.c1, 10e-12), 0, 1e-9);
    EXPECT_NEAR(CapacitorDial(t.c1, 130e-12), 50, 1e-9);
    EXPECT_NEAR(CapacitorDial(t.c1, 250e-12), 100, 1e-9);
    // A roller counts its turns, a quarter of the way up the inductance a quarter of them.
    EXPECT_NEAR(CoilDial(t, 0.3e-6 + 0.25 * 27.7e-6), 10, 1e-9);
    EXPECT_NEAR(TunerCoilQ(t, 0.3e-6 + 0.25 * 27.7e-6), 45, 1e-9);
    // Held at the ends beyond the range.
    EXPECT_EQ(TunerCoilQ(t, 0.1e-6), 20);
    EXPECT_EQ(TunerCoilQ(t, 40e-6), 120);
    // Without a turns count the roller's dial is 0-100 as a capacitor's.
    t.lTurns = 0;
    EXPECT_NEAR(CoilDial(t, 28e-6), 100, 1e-9);
    // A tapped coil's dial is the position number of the nearest position.
    t.l = {0, 0, {0.33e-6, 1e-6, 3.3e-6, 10e-6}};
    EXPECT_EQ(CoilDial(t, 3.3e-6), 3);
    EXPECT_EQ(CoilDial(t, 0.33e-6), 1);
    EXPECT_EQ(TunerCoilQ(t, 10e-6), 120);
}

// The tuner's network through the ordinary evaluation, against the same T worked by hand with
// the coil a series resistance ωL/Q (Q at that inductance) and each capacitor's loss its
// parallel resistance Q·|X|.
TEST(TunerNetwork, EvaluatesWithEachPartsOwnQ) {
    TTuner t = ManualTTuner();
    t.qLMin = 50;
    t.qLMax = 150;
    t.qC = 1000;
    const TTunerSetting s{120e-12, 14.15e-6, 200e-12, TCapacitorSide::Tx};
    const double f = 3.7e6;
    const double w = TwoPi * f;
    const double q = 50 + 100 * (14.15e-6 - 0.3e-6) / 27.7e-6;
    using C = std::complex<double>;
    auto cap = [&](double c) {
        const double x = -1 / (w * c);
        const C rp(1000 * std::fabs(x), 0);
        return rp * C(0, x) / (rp + C(0, x));
    };
    const C coil(w * s.l / q, w * s.l);
    const C load(10, -20);
    const C z1 = load + cap(s.c2);
    const C z2 = 1.0 / (1.0 / z1 + 1.0 / coil);
    const C zin = z2 + cap(s.c1);
    const TRectComplex got =
        NetworkInputImpedance({10, -20}, TunerNetwork(t, s), f, TunerSettings(t, s));
    EXPECT_NEAR(got.Re, zin.real(), 1e-9 * std::abs(zin));
    EXPECT_NEAR(got.Im, zin.imag(), 1e-9 * std::abs(zin));
    // Capacitors of no given Q are lossless: only the coil then takes power.
    t.qC = 0;
    const double eta = NetworkEfficiency({10, -20}, TunerNetwork(t, s), f, TunerSettings(t, s));
    const C zNoLossC1 = 1.0 / (1.0 / (load + C(0, -1 / (w * s.c2))) + 1.0 / coil);
    // Power into the node divided between the coil's resistance and the load's: the share of
    // the load is |I_load|²·R_load over Re(Z_node)·|I_in|².
    const C vNode = zNoLossC1; // for 1 A into the node
    const double pLoad = std::norm(vNode / (load + C(0, -1 / (w * s.c2)))) * load.real();
    EXPECT_NEAR(eta, pLoad / zNoLossC1.real(), 1e-9);
}

TEST(TunerParts, TopologyKeysReadBack) {
    for (const TTunerTopology t :
         {TTunerTopology::T, TTunerTopology::Pi, TTunerTopology::L, TTunerTopology::Spc}) {
        TTunerTopology back = t == TTunerTopology::T ? TTunerTopology::Pi : TTunerTopology::T;
        ASSERT_TRUE(TopologyFromKey(TopologyKey(t), back));
        EXPECT_EQ(back, t);
    }
    TTunerTopology unchanged = TTunerTopology::Pi;
    EXPECT_FALSE(TopologyFromKey("T", unchanged));
    EXPECT_EQ(unchanged, TTunerTopology::Pi);
}

} // namespace
