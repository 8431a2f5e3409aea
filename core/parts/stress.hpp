// Component stress at a transmitter power: what each element of a network carries when P
// watts enter it (forward minus reflected), at each match point, and what reaches the load.
#pragma once

#include "core/model/elements.hpp"
#include "core/search/stress_walk.hpp"

#include <span>
#include <string>
#include <vector>

struct TPointStress {
    bool valid = false;
    std::string error;                    // why the point has no figures, when not valid
    std::vector<TElementStress> elements; // in network order, index 0 next to the load
    double loadW = 0;                     // power reaching the load's resistance
};

struct TStressReport {
    std::vector<TPointStress> points; // in the order of the given points
    // Per element the largest of each figure over the valid points, each on its own.
    std::vector<TElementStress> worst;
    // Per element and figure the index of the point the worst value came from, -1 when none.
    struct WorstAt {
        int current = -1, voltage = -1, reactive = -1, dissipated = -1;
    };
    std::vector<WorstAt> worstAt;
};

// The stress of one point: the walk from the input, where V and I follow from P and the input
// impedance, toward the load; a series element carries the node current, a parallel element
// has the node voltage across it. A point whose input takes no real power, or whose
// evaluation faults, raises AppError / FloatingPointError.
TPointStress PointStress(std::span<const TLCItem> network, const TMatchPoint& point, double powerW,
                         const TComponentSettings& settings);

// Every point's stress; a point that fails is kept with its message and left out of the
// worst case.
TStressReport ComponentStress(std::span<const TLCItem> network, std::span<const TMatchPoint> points,
                              double powerW, const TComponentSettings& settings);
