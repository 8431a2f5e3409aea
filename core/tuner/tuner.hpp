// A manual tuner a user owns: its topology, the range or switch positions of each knob, the Q
// of its parts, its dials and its capacitors' ratings, and the network one setting of it makes,
// evaluated as any design's network is.
#pragma once

#include "core/model/elements.hpp"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Element order from the transmitter: T = series C1, shunt L, series C2; Pi = shunt C1,
// series L, shunt C2; L = series L with one shunt C at the Tx or the Ant end; SPC = series C1,
// shunt L with C2's second section across it, series C2 (the two ganged sections of one
// capacitor, both at C2's value). RelayL = an L whose coil and capacitor are the sums of the
// parts a bank of relays switches in.
enum class TTunerTopology { T, Pi, L, Spc, RelayL };

// Which end of an L's coil its capacitor sits at.
enum class TCapacitorSide { Tx, Ant };

// One knob: a continuous range from min to max, or, when positions is not empty, a switch
// that steps through those values (increasing).
struct TTunerPart {
    double min = 0;
    double max = 0;
    std::vector<double> positions;

    bool stepped() const { return !positions.empty(); }
    double lowest() const { return stepped() ? positions.front() : min; }
    double highest() const { return stepped() ? positions.back() : max; }

    friend bool operator==(const TTunerPart&, const TTunerPart&) = default;
};

struct TTuner {
    std::string name;
    TTunerTopology topology = TTunerTopology::T;
    TTunerPart c1; // an L's one capacitor
    TTunerPart l;
    TTunerPart c2; // unused by an L
    // The coil's Q at its lowest and at its highest inductance, linear in inductance between.
    double qLMin = 100;
    double qLMax = 100;
    double qC = 0;        // the capacitors' Q; 0: lossless capacitors
    double lTurns = 0;    // a roller's turns over its range; 0: its dial reads 0-100
    double c1RatingV = 0; // peak volts; 0: not given
    double c2RatingV = 0;
    // Keys this program does not know, in file order, written back as they were read.
    std::vector<std::pair<std::string, std::string>> otherKeys;

    // A relay tuner's banks, bit 0 of a mask the first (smallest) part: its coils with one Q
    // each (relayQL empty: every coil at qLMin), the coils' residual inductance (wiring and
    // relays, at the first coil's Q), its capacitors (at qC) and their stray capacitance.
    std::vector<double> relayL;
    std::vector<double> relayQL;
    std::vector<double> relayC;
    double lResidual = 0;
    double cStray = 0;
    // A relay tuner matches a load where its best setting leaves at most this SWR.
    double targetSwr = 1.1;

    bool hasC2() const {
        return topology != TTunerTopology::L && topology != TTunerTopology::RelayL;
    }
    bool relay() const { return topology == TTunerTopology::RelayL; }

    friend bool operator==(const TTuner&, const TTuner&) = default;
};

// The values of one setting; an L uses c1 for its capacitor and side for its end.
struct TTunerSetting {
    double c1 = 0;
    double l = 0;
    double c2 = 0;
    TCapacitorSide side = TCapacitorSide::Tx;
    // A relay tuner's closed relays (bit 0 the smallest part); c1 and l are then the sums.
    unsigned lMask = 0;
    unsigned cMask = 0;

    friend bool operator==(const TTunerSetting&, const TTunerSetting&) = default;
};

// The coil's Q at inductance l: qLMin at the coil's lowest value, qLMax at its highest,
// linear between and held beyond them.
double TunerCoilQ(const TTuner& tuner, double l);

// The most relays a bank may have: every combination is tried.
inline constexpr std::size_t MaxRelays = 8;

// A relay tuner's inductance and capacitance with the relays of the masks closed (residual and
// stray included), and its coil's Q there: the switched-in coils' series resistances add, so
// the Q is the total inductance over the sum of each coil's L/Q.
double RelayInductance(const TTuner& tuner, unsigned lMask);
double RelayCapacitance(const TTuner& tuner, unsigned cMask);
double RelayCoilQ(const TTuner& tuner, unsigned lMask);

// The relay setting of the masks at side, its values filled in.
TTunerSetting RelaySetting(const TTuner& tuner, unsigned lMask, unsigned cMask,
                           TCapacitorSide side);

// The loss models of the tuner at one setting: its coil at TunerCoilQ, its capacitors at qC
// (lossless when 0), both the same at every frequency. A tuner network holds one coil and
// lines beside its capacitors, and a line reads no setting, so these settings give each part
// its own Q in an ordinary evaluation.
TComponentSettings TunerSettings(const TTuner& tuner, const TTunerSetting& setting);

// The tuner's elements at a setting, index 0 next to the antenna as every network is. A relay
// tuner with no capacitance at all has no capacitor element (a shunt of 0 F would short it).
TLCNetwork TunerNetwork(const TTuner& tuner, const TTunerSetting& setting);

// Where each of the tuner's parts sits in TunerNetwork's result, -1 where it has none. An SPC's
// C2 has two elements: c2 is the series section and c2Shunt the one across the coil.
struct TTunerElementIndex {
    int c1 = -1, l = -1, c2 = -1, c2Shunt = -1;
};
TTunerElementIndex TunerElementIndex(const TTuner& tuner, const TTunerSetting& setting);

// A knob's dial at a value: a capacitor 0-100 linear in capacitance between its minimum and
// maximum; a coil the turns in use (lTurns over its range, linear in inductance), or 0-100
// without lTurns; a switch its position counted from 1 (the nearest one).
double CapacitorDial(const TTunerPart& part, double value);
double CoilDial(const TTuner& tuner, double value);

// "t", "pi", "l", "spc", "relay-l", and back (nothing when the text names none).
const char* TopologyKey(TTunerTopology topology);
bool TopologyFromKey(std::string_view key, TTunerTopology& topology);
