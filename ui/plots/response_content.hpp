// What the response window's two views show, computed from the design's values: the range
// choices ("3.50–3.80 MHz, 3 points"), the sweep over the chosen range with the load taken from
// the measured curve or from the bands of the match points, and each checked point's path.
// The window and korvane-cli plot both build their pictures here.
#pragma once

#include "smith_chart.hpp"
#include "swr_chart.hpp"

#include "core/model/elements.hpp"
#include "core/response/bandwidth_bound.hpp"
#include "core/response/load_curve.hpp"

#include <QString>

#include <span>
#include <vector>

inline constexpr int DefaultRangePoints = 1001;

struct RangeChoice {
    enum class Kind { Band, AllBands, MeasuredCurve, Custom };
    Kind kind = Kind::Custom;
    QString label;
    // What identifies the choice while the design changes: the label without the bound.
    QString key;
    // A band's bound in words, or why it has none.
    QString toolTip;
    double from = 0; // hertz
    double to = 0;
};

// The choices in the order the window lists them: each band of the match points (with the best
// SWR possible over it, when its bound is known), all bands
// together when there are several, the whole measured curve when there is one, and a custom
// range (from and to of the last band, or of the curve). The bounds take the network's feed
// line into account (BandBounds).
std::vector<RangeChoice> RangeChoices(std::span<const TMatchPoint> points,
                                      const LoadCurve* measured,
                                      std::span<const TLCItem> network = {});
// The choice the window starts with: the whole measured curve when there is one, else all
// bands, else the one band, else the custom range.
std::size_t DefaultRangeChoice(const std::vector<RangeChoice>& choices);

// "3.50–3.80 MHz, 3 points", "7.10 MHz, 1 point".
QString BandLabel(const LoadCurve& band);
// A band's bound in words for its tooltip, or why it has none: "No bound known: 1 sample of
// the load over the band; the fit needs 3".
QString BoundToolTip(const BandBound& bound);

// What a band's label adds for its bound: ", best possible SWR 1.14 for a lossless network";
// nothing when no bound is known.
QString BoundLabelText(const BandBound& bound);

// The frequencies of a choice with `points` frequencies per band or range: a band or range of
// one frequency has just that one; all bands are each band's frequencies one after the other.
std::vector<double> RangeFrequencies(const RangeChoice& choice, std::span<const TMatchPoint> points,
                                     int count);

// The design as the views read it.
struct ResponseInputs {
    std::span<const TLCItem> network;
    std::span<const TMatchPoint> points;
    std::vector<bool> checked; // one per point
    double r0 = 50;
    TComponentSettings settings;
    const LoadCurve* measured = nullptr;
    const LoadCurve* asBuilt = nullptr; // measured at the built network's input
    int selectedRow = -1;
};

// The as-built curve's samples within from..to as the charts draw them: the measured input
// impedance and its SWR against r0, with a point without values where the curve has a gap, so
// that no line crosses what was not measured.
std::vector<SweepPoint> AsBuiltTrace(const LoadCurve& asBuilt, double from, double to, double r0);

// The dashed levels of the known bounds, each cut to the part of its band within from..to.
std::vector<SwrBoundLevel> BoundLevels(std::span<const BandBound> bounds, double from, double to);

// The design's sweep over freqs as the views draw it (SweepDesign with SweepGaps::Breaks).
std::vector<SweepPoint> SweepDesign(const ResponseInputs& in, std::span<const double> freqs);

// What the status line says of the as-built curve (in.asBuilt, not null): "as built: largest
// SWR difference 0.42 at 3650 kHz" against the prediction over the whole measurement, or why
// there is nothing to compare.
QString AsBuiltStatus(const ResponseInputs& in);

struct ResponseContent {
    SmithChartContent smith;
    SwrChartContent swr;
};

// Both views for the range from..to (hertz) over freqs. The paths are those of the checked
// points inside the range; a path whose walk faults is left out. The SWR plot gets the bound
// of every band within the range, and both the as-built trace. View options (the grid, the
// SWR cap, the extra traces) keep their defaults for the caller to set.
ResponseContent ComputeResponse(const ResponseInputs& in, double from, double to,
                                std::span<const double> freqs);
