// The loads a run matches: the checked match points alone, or over the whole band also the
// samples of the load curve that lie within each band of the points, as the plots and the
// bandwidth bound group them (MatchPointBands). Classic and Thorough search them as points.
#pragma once

#include "core/model/elements.hpp"
#include "core/model/errors.hpp"
#include "core/response/load_curve.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// A band of more than one point, and the curve's samples that lie within its ends.
struct TSearchBand {
    double from = 0; // hertz: its lowest and its highest point
    double to = 0;
    std::size_t firstSample = 0; // into TSearchPoints::samples
    std::size_t sampleCount = 0;
    // The curve reaches both ends of the band and has a sample within them, so that its samples
    // say what lies between the points (a gap of the measurement holds no sample, and so adds
    // none).
    bool covered = false;
    // The gaps of the measurement (CurveGaps) that lie within the band, at least in part.
    std::vector<CurveGap> gaps;
};

struct TSearchPoints {
    // What the search runs over: the points, then, over the whole band, every sample of
    // `samples` at the whole hertz nearest its frequency (a match point's frequency is whole
    // hertz; half a hertz moves no network's response by anything an SWR shows), except one
    // that is then a point of the list already (a point imported from the curve).
    std::vector<TMatchPoint> searched;
    std::size_t pointCount = 0; // searched[0, pointCount) are the points themselves
    // The curve's samples within the bands, in frequency order with their own frequencies: what
    // the run's end judges, whether the run searched them or not.
    std::vector<LoadSample> samples;
    // The index in samples of each searched[pointCount + k].
    std::vector<std::size_t> searchedSamples;
    std::vector<TSearchBand> bands;
    bool overBand = false; // searched holds the samples too
    bool haveCurve = false;
    std::string curveSource; // "antenna.s1p"; may be empty

    // The sample searched[i] stands for (i >= pointCount, over the whole band only).
    const LoadSample& sampleOf(std::size_t i) const {
        return samples[searchedSamples[i - pointCount]];
    }
};

// The loads a run over `points` (the checked ones, in the list's order) matches. With a curve,
// each band of more than one point takes the curve's samples from its lowest to its highest
// point, both included; a band of one point has no width, so it holds at most a sample at its
// own frequency, which only repeats what the point says and is not taken. A sample of negative
// resistance, which no passive antenna presents, is not taken either. Over the points alone
// (overBand false) the samples are still gathered, for the run's end, but not searched.
TSearchPoints SearchPoints(std::span<const TMatchPoint> points, const LoadCurve* curve,
                           bool overBand);

// The message of an evaluation fault at searched[index], a sample of the curve (index >=
// pointCount): "Optimization stopped: ... at 7.0125 MHz of the measured curve antenna.s1p". A
// fault at a point is OptimizeFaultText's, which names its number in the list.
std::string SampleFaultText(const FloatingPointError& fault, const TSearchPoints& searched,
                            std::size_t index);
