// A cheap estimate of what part tolerances do to a network's match, for a search to rank by:
// each point's SWR moved by the slopes of that SWR against every part's log-value, all parts
// off by the tolerance in the direction that hurts. The Monte Carlo of ToleranceYield is the
// check; this is a first-order bound on its worst trial.
#pragma once

#include "core/model/elements.hpp"

#include <span>

// The tolerance the estimate takes every part to be off by.
inline constexpr double EstimateTolerance = 0.05;

// max over the points of SWR + Σ |∂SWR/∂ln v| · ln(1 + EstimateTolerance), over the coils and
// capacitors (a line is cut to measure, not bought). The values of `network` are moved and put
// back; nothing is allocated. A network whose evaluation faults, moved or not, gets infinity.
double TolerantSwrEstimate(std::span<TLCItem> network, std::span<const TMatchPoint> points,
                           double r0, const TComponentSettings& settings);
