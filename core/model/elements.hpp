// The circuit model: ladder elements, match points, the current network and the component
// settings that bound the optimizer and select the lossy component models.
#pragma once

#include "complex_math.hpp"

#include <cstdint>
#include <string>
#include <vector>

// 2π at full double precision.
inline constexpr double TwoPi = 6.283185307179586476925286766559;

enum TConnectionType : std::uint8_t { ctSeries = 0, ctParallel = 1 };
enum TXType : std::uint8_t { xtInductor = 0, xtCapacitor = 1 };

struct TLCItem {
    TConnectionType conn = ctSeries;
    TXType xtype = xtInductor;
    double value = 0.0; // henries or farads
    bool locked = false;

    // The element's own impedance at freq (Hz) under the current loss settings.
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
    double SwrWeight = 2.0;
    TSearchMethod SearchMethod = TSearchMethod::Classic; // the window's "Optimize"
    double RunTimeLimit = 0; // seconds a window's run may take; 0: until the goal or "Stop"

    bool AnyPhysicalModel() const { return InductorPhysicalModel || CapacitorPhysicalModel; }
};

// The process-wide settings, read at every evaluation; written only while no optimizer runs.
extern TComponentSettings Settings;

// The one current network, index 0 next to the load. Changed only on the user-interface thread.
extern TLCNetwork MatchNetwork;

// A resistance p.Re in parallel with a reactance p.Im as the series pair of equal impedance.
TRectComplex ParallelToSeries(const TRectComplex& p);
