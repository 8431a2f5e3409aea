// The frequency sweep: a network evaluated over a list of frequencies with its load taken from
// a curve (a measurement, or a band of match points), for the response plots and
// korvane-cli sweep.
#pragma once

#include "elements.hpp"
#include "load_curve.hpp"

#include <optional>
#include <span>
#include <vector>

// One frequency of a sweep. A value that cannot be computed there is absent: no load outside
// the curve, no input impedance where the evaluation faults, no return loss for a perfect
// match (it would be infinite), no efficiency without a lossy model.
struct SweepPoint {
    double freq = 0.0; // hertz
    std::optional<TRectComplex> load, zin;
    std::optional<double> swr, returnLossDb, efficiency;
};

// Evaluates the network at every frequency into out (out.size() must be at least
// freqs.size()): the load interpolated from the curve's samples, the input impedance, the SWR
// and the return loss −20·log10|Γ| against r0, and with a lossy model on, the efficiency. A
// fault ends only its own frequency. Allocates nothing.
void Sweep(std::span<const TLCItem> network, std::span<const LoadSample> load,
           std::span<const double> freqs, double r0, std::span<SweepPoint> out);

std::vector<SweepPoint> Sweep(std::span<const TLCItem> network, std::span<const LoadSample> load,
                              std::span<const double> freqs, double r0);

// The match points as bands: sorted by frequency, a point at most 15 % above the one before it
// belongs to that one's band. Each band is a curve of its points (a band of one point is just
// that point); of two points at the same frequency the first in the list counts.
std::vector<LoadCurve> MatchPointBands(std::span<const TMatchPoint> points);

// `points` frequencies evenly spaced from `from` to `to`, both included; one point sits at the
// middle; none for points < 1.
std::vector<double> LinearGrid(double from, double to, int points);
