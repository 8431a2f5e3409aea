// The stress limits a search holds networks to: the rms current through each coil and the peak
// voltage across each capacitor when the settings' power enters the network, at every point
// searched. Each limit is off at 0.
#pragma once

#include "stress_walk.hpp"

#include "core/model/elements.hpp"

#include <cstddef>
#include <optional>
#include <span>

struct TStressLimits {
    double powerW = 0;
    double maxCurrent = 0; // A rms per coil; 0: none
    double maxVoltage = 0; // V peak per capacitor; 0: none

    bool any() const { return maxCurrent > 0 || maxVoltage > 0; }
    // The element's figure over its limit; 0 for an element no limit bounds.
    double ratio(const TLCItem& e, const TElementStress& s) const {
        if (e.isLine())
            return 0;
        if (e.xtype == xtInductor)
            return maxCurrent > 0 ? s.currentRms / maxCurrent : 0;
        return maxVoltage > 0 ? s.voltagePeak / maxVoltage : 0;
    }
};

TStressLimits StressLimits(const TComponentSettings& settings);

// The element that comes nearest to its limit, or goes furthest over it.
struct TStressWorst {
    double ratio = 0; // its figure over its limit: above 1 breaks it
    double value = 0; // A rms of a coil, V peak of a capacitor
    std::size_t element = 0;
    std::size_t point = 0;
};

struct TStressStanding {
    std::optional<TStressWorst> current; // with a current limit, over the coils
    std::optional<TStressWorst> voltage; // with a voltage limit, over the capacitors
    // How far the worst figure stands above its limit (ratio - 1); 0 when every one keeps it.
    double overLimit() const;
};

// The standing of `network` at every point against the settings' limits. A point whose input
// takes no power, or whose walk faults, carries nothing and is passed over. Allocates nothing.
TStressStanding StressStanding(std::span<const TLCItem> network,
                               std::span<const TMatchPoint> points,
                               const TComponentSettings& settings);
