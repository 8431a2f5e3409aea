// The locked feed line folded into the loads: what the line makes of each match point's load and
// how much of the power it passes on are the same for every candidate of a search, so a search
// takes them once per run and walks only the ladder in front of the line.
#pragma once

#include "core/model/elements.hpp"

#include <cstddef>
#include <span>
#include <vector>

struct FeedLineFold {
    std::size_t elements = 0;        // the line's elements at the start of the network; 0: none
    std::vector<TRectComplex> loads; // each point's load as the line presents it
    std::vector<double> efficiency;  // the line's efficiency at each point, 1 without loss
};

// The fold of feedLine (FeedLineLength's elements of the network) over the points; efficiencies
// only when `lossy`, else 1. A fault of the line at any point folds nothing: the points keep
// their own loads, and a walk of the whole network meets the fault where it would have.
FeedLineFold FoldFeedLine(std::span<const TMatchPoint> points, std::span<const TLCItem> feedLine,
                          const TComponentSettings& settings, bool lossy);
