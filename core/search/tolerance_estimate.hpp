// A cheap estimate of what part tolerances do to a network's match, for a search to rank by:
// at each point the reflection moves by its slopes against every part's log-value, the parts
// off independently by the tolerance (their moves add as a root-sum-square, as ToleranceYield
// draws them). The Monte Carlo of ToleranceYield is the check.
#pragma once

#include "core/model/elements.hpp"

#include <cstddef>
#include <span>

// The tolerance the estimate takes every part to be off by.
inline constexpr double EstimateTolerance = 0.05;

// Whether the estimate of a network of `elements` over `points` takes no longer than a few
// milliseconds (it walks the network once per element and point): a search that must end
// within milliseconds of a stop ranks longer networks without it.
inline bool TolerantEstimateAffordable(std::size_t elements, std::size_t points) {
    return static_cast<double>(elements) * static_cast<double>(elements) *
               static_cast<double>(points) <=
           1e6;
}

// The worst over the points of the SWR of |Γ| + ln(1 + EstimateTolerance)·√Σ|∂Γ/∂ln v|², over
// the coils and capacitors (a line is cut to measure, not bought). The values of `network` are
// moved and put back; nothing is allocated. A network whose evaluation faults, moved or not,
// gets infinity.
double TolerantSwrEstimate(std::span<TLCItem> network, std::span<const TMatchPoint> points,
                           double r0, const TComponentSettings& settings);
