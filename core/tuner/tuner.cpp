/*
 * Turns a tuner description and one setting into the element list and loss settings a network
 * evaluation takes, and values into dial readings. A relay setting starts as two masks:
 * RelaySetting sums the closed parts into c1 and l, TunerNetwork then builds it as an L, and
 * TunerSettings goes back to lMask for the coil's Q. TunerNetwork and TunerElementIndex branch on
 * the same conditions and must change together, because the indices are positions in the list the
 * first returns. Everything here is a free function that keeps no state between calls.
 */
#include "tuner.hpp"

#include <algorithm>
#include <cmath>

double TunerCoilQ(const TTuner& tuner, double l) {
    const double lo = tuner.l.lowest();
    const double hi = tuner.l.highest();
    // A coil with no range would divide by zero below; written as a negation, the test also
    // catches NaN limits.
    if (!(hi > lo))
        return tuner.qLMin;
    // With a range of 1 to 11 µH and Q from 100 to 200, 6 µH gives t = 0.5 and a Q of 150.
    const double t = std::clamp((l - lo) / (hi - lo), 0.0, 1.0);
    return tuner.qLMin + t * (tuner.qLMax - tuner.qLMin);
}

namespace {

// Also covers a relayQL shorter than relayL: the coils past its end take qLMin.
double relayQ(const TTuner& t, std::size_t k) {
    return k < t.relayQL.size() ? t.relayQL[k] : t.qLMin;
}

} // namespace

double RelayInductance(const TTuner& t, unsigned lMask) {
    // Mask bits past the end of the bank are ignored. With a residual of 0.1 µH and coils of 0.5,
    // 1 and 2 µH, mask 5 gives 0.1 + 0.5 + 2 = 2.6 µH.
    double l = t.lResidual;
    for (std::size_t k = 0; k < t.relayL.size(); ++k)
        if (lMask & (1u << k))
            l += t.relayL[k];
    return l;
}

double RelayCapacitance(const TTuner& t, unsigned cMask) {
    double c = t.cStray;
    for (std::size_t k = 0; k < t.relayC.size(); ++k)
        if (cMask & (1u << k))
            c += t.relayC[k];
    return c;
}

double RelayCoilQ(const TTuner& t, unsigned lMask) {
    // A coil's series resistance is ωL/Q, and ω cancels from the ratio, so summing L/Q is enough.
    // With no residual, 1 µH at Q 100 and 3 µH at Q 200 give 0.01 + 0.015 = 0.025, and 4 / 0.025 =
    // 160.
    double lOverQ = t.lResidual / relayQ(t, 0);
    for (std::size_t k = 0; k < t.relayL.size(); ++k)
        if (lMask & (1u << k))
            lOverQ += t.relayL[k] / relayQ(t, k);
    const double l = RelayInductance(t, lMask);
    // With no relay closed and no residual both sums are 0, and the division would give NaN.
    return lOverQ > 0 && l > 0 ? l / lOverQ : relayQ(t, 0);
}

TTunerSetting RelaySetting(const TTuner& tuner, unsigned lMask, unsigned cMask,
                           TCapacitorSide side) {
    TTunerSetting s;
    s.c1 = RelayCapacitance(tuner, cMask);
    s.l = RelayInductance(tuner, lMask);
    s.side = side;
    s.lMask = lMask;
    s.cMask = cMask;
    return s;
}

TComponentSettings TunerSettings(const TTuner& tuner, const TTunerSetting& setting) {
    TComponentSettings s;
    s.InductorPhysicalModel = true;
    // A relay coil's Q needs the mask, not the inductance: two masks may add up to the same l with
    // different losses.
    s.InductorQ = tuner.relay() ? RelayCoilQ(tuner, setting.lMask) : TunerCoilQ(tuner, setting.l);
    s.InductorQFrequency = 0;
    s.UseEstimatedCoilQ = false;
    s.CapacitorPhysicalModel = tuner.qC > 0;
    s.CapacitorQ = tuner.qC > 0 ? tuner.qC : s.CapacitorQ;
    s.CapacitorQFrequency = 0;
    return s;
}

TLCNetwork TunerNetwork(const TTuner& tuner, const TTunerSetting& s) {
    // Each part is made in its series and its shunt form, and the topology picks; the lists run
    // from the antenna, so C2 comes first.
    const TLCItem c1s(ctSeries, xtCapacitor, s.c1);
    const TLCItem c1p(ctParallel, xtCapacitor, s.c1);
    const TLCItem c2s(ctSeries, xtCapacitor, s.c2);
    const TLCItem c2p(ctParallel, xtCapacitor, s.c2);
    const TLCItem ls(ctSeries, xtInductor, s.l);
    const TLCItem lp(ctParallel, xtInductor, s.l);
    switch (tuner.topology) {
    case TTunerTopology::T:
        return {c2s, lp, c1s};
    case TTunerTopology::Pi:
        return {c2p, ls, c1p};
    case TTunerTopology::L:
        return s.side == TCapacitorSide::Ant ? TLCNetwork{c1p, ls} : TLCNetwork{ls, c1p};
    case TTunerTopology::Spc:
        return {c2s, c2p, lp, c1s};
    case TTunerTopology::RelayL:
        if (!(s.c1 > 0))
            return {ls};
        return s.side == TCapacitorSide::Ant ? TLCNetwork{c1p, ls} : TLCNetwork{ls, c1p};
    }
    return {};
}

TTunerElementIndex TunerElementIndex(const TTuner& tuner, const TTunerSetting& s) {
    switch (tuner.topology) {
    case TTunerTopology::T:
    case TTunerTopology::Pi:
        return {2, 1, 0, -1};
    case TTunerTopology::L:
        return s.side == TCapacitorSide::Ant ? TTunerElementIndex{0, 1, -1, -1}
                                             : TTunerElementIndex{1, 0, -1, -1};
    case TTunerTopology::Spc:
        return {3, 2, 0, 1};
    case TTunerTopology::RelayL:
        // The same test as in TunerNetwork: without a capacitor the coil is the sole element and
        // moves to index 0.
        if (!(s.c1 > 0))
            return {-1, 0, -1, -1};
        return s.side == TCapacitorSide::Ant ? TTunerElementIndex{0, 1, -1, -1}
                                             : TTunerElementIndex{1, 0, -1, -1};
    }
    return {};
}

namespace {

// The switch position (from 1) nearest to value.
double positionNumber(const std::vector<double>& positions, double value) {
    // The strict comparison leaves a tie at the lower position: for 10, 20, 30 and a value of 25
    // the result is 2.
    std::size_t best = 0;
    for (std::size_t i = 1; i < positions.size(); ++i)
        if (std::fabs(positions[i] - value) < std::fabs(positions[best] - value))
            best = i;
    return static_cast<double>(best + 1);
}

double linearDial(double min, double max, double value, double full) {
    // A part without a range reads 0. Nothing is clamped, so a value outside the range reads below
    // 0 or above full.
    return max > min ? full * (value - min) / (max - min) : 0.0;
}

} // namespace

double CapacitorDial(const TTunerPart& part, double value) {
    if (part.stepped())
        return positionNumber(part.positions, value);
    return linearDial(part.min, part.max, value, 100.0);
}

double CoilDial(const TTuner& tuner, double value) {
    if (tuner.l.stepped())
        return positionNumber(tuner.l.positions, value);
    return linearDial(tuner.l.min, tuner.l.max, value, tuner.lTurns > 0 ? tuner.lTurns : 100.0);
}

const char* TopologyKey(TTunerTopology topology) {
    switch (topology) {
    case TTunerTopology::T:
        return "t";
    case TTunerTopology::Pi:
        return "pi";
    case TTunerTopology::L:
        return "l";
    case TTunerTopology::Spc:
        return "spc";
    case TTunerTopology::RelayL:
        return "relay-l";
    }
    return "t";
}

bool TopologyFromKey(std::string_view key, TTunerTopology& topology) {
    // Matching through TopologyKey keeps the spellings in one place, but a new topology must be
    // added to this list too or its key will not be read back. On failure the caller's topology is
    // left as it was.
    for (const TTunerTopology t : {TTunerTopology::T, TTunerTopology::Pi, TTunerTopology::L,
                                   TTunerTopology::Spc, TTunerTopology::RelayL})
        if (key == TopologyKey(t)) {
            topology = t;
            return true;
        }
    return false;
}
