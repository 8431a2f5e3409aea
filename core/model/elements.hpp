// The circuit model: ladder elements, match points, the current network and the component
// settings that bound the optimizer and select the lossy component models.
#pragma once

#include "complex_math.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// 2π at full double precision.
inline constexpr double TwoPi = 6.283185307179586476925286766559;

enum TConnectionType : std::uint8_t { ctSeries = 0, ctParallel = 1 };
enum TXType : std::uint8_t { xtInductor = 0, xtCapacitor = 1, xtLine = 2 };

// A transmission line's cable: the real part R0 of its characteristic impedance, the velocity
// factor and the matched loss ML(f) = k1·√f + k2·f in dB per 100 ft with f in MHz. shortEnd
// closes a shunt stub; a series section has no end of its own.
struct TLineCable {
    double r0 = 50.0;
    double vf = 0.66;
    double k1 = 0.0;
    double k2 = 0.0;
    bool shortEnd = false;

    friend bool operator==(const TLineCable&, const TLineCable&) = default;
};

// How an inductor is wound, as the builder chose it: a powdered-iron toroid or a single-layer air
// coil. Plain numbers, so that a network copies without allocating; the table the core index
// points into lives with the windings (core/parts).
struct TCoilWinding {
    enum Kind : std::uint8_t { None = 0, Toroid = 1, Air = 2 };
    Kind kind = None;
    std::int8_t core = -1; // toroid: the index of its core in the core table
    double al = 0;         // toroid: a typed AL in µH per 100 turns; 0: the table's
    double diameterM = 0;  // air coil, wire centre to wire centre
    double wireM = 0;

    friend bool operator==(const TCoilWinding&, const TCoilWinding&) = default;
};

// The Q an inductor's winding is estimated to reach at freq (Hz): Medhurst's for an air coil,
// Q ≈ 100·r(cm)·√f(MHz); 0 when the winding gives no estimate (none, or a toroid, whose Q
// depends on more than its winding).
inline double EstimatedCoilQ(const TCoilWinding& w, double freq) {
    if (w.kind != TCoilWinding::Air || !(w.diameterM > 0) || !(freq > 0))
        return 0;
    return 100 * (w.diameterM * 100 / 2) * std::sqrt(freq / 1e6);
}

struct TComponentSettings;

struct TLCItem {
    TLCItem() = default;
    // The four fields a coil or capacitor is written with; a line adds its cable.
    TLCItem(TConnectionType c, TXType x, double v, bool l = false, TLineCable cable = {})
        : conn(c), xtype(x), value(v), locked(l), line(cable) {}

    TConnectionType conn = ctSeries;
    TXType xtype = xtInductor;
    double value = 0.0; // henries, farads, or a line's length in metres
    bool locked = false;
    TLineCable line;      // read only for xtLine
    TCoilWinding winding; // read only for xtInductor

    bool isLine() const { return xtype == xtLine; }

    // The element's own impedance at freq (Hz) under the loss models of `settings` (the
    // program's current ones without); for a line the impedance of its stub (with its end as
    // set), which only a parallel line presents.
    TRectComplex Impedance(double freq, const TComponentSettings& settings) const;
    TRectComplex Impedance(double freq) const;
    // The value with its unit for the schematic label ("4.7pF", "330nH", "1.0uH").
    std::string AsStringValue() const;

    friend bool operator==(const TLCItem&, const TLCItem&) = default;
};

struct TMatchPoint {
    std::int32_t freq = 0; // hertz
    TRectComplex z{0.0, 0.0};

    friend bool operator==(const TMatchPoint& a, const TMatchPoint& b) {
        return a.freq == b.freq && a.z.Re == b.z.Re && a.z.Im == b.z.Im;
    }
};

using TLCNetwork = std::vector<TLCItem>;

// The optimizer's search method: the classic multi-start search or the thorough one.
enum class TSearchMethod : std::uint8_t { Classic, Thorough };

// The component settings. They start at their defaults each run and nothing stores them.
struct TComponentSettings {
    double MinCapacitance = 5e-12;
    double MaxCapacitance = 1e-8;
    double MinInductance = 2e-7;
    double MaxInductance = 3e-5;
    bool AllowChangeLC = true;
    bool AllowChangeSeriesParallel = true;
    std::int32_t MaxInductorCount = 0; // 0: no limit
    bool InductorPhysicalModel = false;
    double InductorQ = 200;
    double InductorQFrequency = 0; // Hz; 0 or less: the same Q at every frequency
    bool CapacitorPhysicalModel = false;
    double CapacitorQ = 500;
    double CapacitorQFrequency = 0; // Hz
    // With the inductor model on: each coil's Q is estimated from its winding where the
    // winding gives one (EstimatedCoilQ), and InductorQ holds for the others.
    bool UseEstimatedCoilQ = false;
    double RatingMargin = 2.0;   // a capacitor's working voltage over its worst peak voltage
    double MinLineLength = 0.01; // metres
    double MaxLineLength = 100.0;
    double SwrWeight = 2.0;
    TSearchMethod SearchMethod = TSearchMethod::Classic; // the window's "Optimize"
    // A run matches over the load curve's samples within each band of the points as well as at
    // the points themselves (SearchPoints); off, at the points alone.
    bool MatchOverBand = false;
    double RunTimeLimit = 0; // seconds a window's run may take; 0: until the goal or "Stop"
    // The power entering the network that the Parts window's stress and the search's stress
    // limits are taken at, and those limits, each 0 for none.
    double StressPower = 100;       // W
    double MaxCoilCurrent = 0;      // A rms through any coil
    double MaxCapacitorVoltage = 0; // V peak across any capacitor
    // A "Thorough" run prefers, among the networks at the goal, those whose worst SWR moves
    // least with 5 % parts; the classic search does not look at it.
    bool PreferTolerant = true;
    // The longest ladder, in elements in front of the feed line, that a "Thorough" run whose
    // element count may change tries; 0, or more than the 10 it goes to at most: 10.
    std::int32_t MaxElementCount = 10;

    bool AnyPhysicalModel() const { return InductorPhysicalModel || CapacitorPhysicalModel; }
};

// The process-wide settings, read at every evaluation; written only while no optimizer runs.
extern TComponentSettings Settings;

// The one current network, index 0 next to the load. Changed only on the user-interface thread.
extern TLCNetwork MatchNetwork;

// The position of element k (index 0 next to the load) counted from 1 at the "Tx" end.
std::size_t ElementNumber(std::size_t networkSize, std::size_t k);

// "C1", "L2": the kind's letter and the element's number from the "Tx" end; a line is "TL3".
// Every window, sheet and note that names parts names them so.
std::string ElementName(std::span<const TLCItem> network, std::size_t k);

// A resistance p.Re in parallel with a reactance p.Im as the series pair of equal impedance.
TRectComplex ParallelToSeries(const TRectComplex& p);
