// A tuner's coverage map drawn over a Smith chart: the loads it cannot match shaded, contours
// of its loss at 0.5, 1, 2 and 3 dB over the loads it matches, and a design's loads on top, so
// that a user sees at once which of their points fall outside. korvane-cli draws it on the
// chart's picture; the Plots window draws it as a layer the user switches on.
#pragma once

#include "core/tuner/coverage_map.hpp"
#include "ui/plots/smith_chart.hpp"

#include <QString>

#include <vector>

class QPainter;

// A load to mark: its reflection against the map's goal and its label ("7.10").
struct CoverageMark {
    TRectComplex gamma;
    QString label;
    bool atMapFrequency = false; // drawn solid; the others hollow
};

inline constexpr double CoverageContourDb[] = {0.5, 1, 2, 3};

// The contour segments of the map's loss at levels dB, in Γ, over the cells the tuner matches
// (marching squares between cell centres where all four corners match).
struct CoverageSegment {
    TRectComplex a, b;
};
std::vector<CoverageSegment> CoverageContour(const TCoverageMap& map, double levelDb);

// Draws the layer over a chart that DrawSmithChart drew into the same area with the same view.
void DrawCoverageLayer(QPainter& painter, const SmithGeometry& geometry, const TCoverageMap& map,
                       const std::vector<CoverageMark>& marks);
