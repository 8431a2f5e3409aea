// The coverage layer: its loss contours lie where the map's loss crosses each level, never
// over loads the tuner cannot match, and its shading covers exactly those loads.
#include "ui/plots/coverage_layer.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// A map whose loss grows as 10·|Γ| dB, matched only in the upper half of the chart.
TCoverageMap syntheticMap(int n) {
    TCoverageMap map;
    map.request.grid = n;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            TCoverageCell c;
            c.gammaRe = CoverageCellGamma(n, col);
            c.gammaIm = CoverageCellGamma(n, row);
            c.inside = std::hypot(c.gammaRe, c.gammaIm) <= CoverageEdgeGamma;
            c.matched = c.inside && c.gammaIm > 0;
            c.lossDb = 10 * std::hypot(c.gammaRe, c.gammaIm);
            map.cells.push_back(c);
        }
    return map;
}

TEST(CoverageLayer, ContoursFollowTheLossOverTheMatchedLoadsOnly) {
    const TCoverageMap map = syntheticMap(40);
    const double cell = 2 * CoverageEdgeGamma / 40;
    for (const double level : {2.0, 4.0, 6.0}) {
        SCOPED_TRACE(level);
        const std::vector<CoverageSegment> segments = CoverageContour(map, level);
        ASSERT_GT(segments.size(), 10u);
        for (const CoverageSegment& s : segments)
            for (const TRectComplex& p : {s.a, s.b}) {
                // On the circle |Γ| = level/10 to within the straight cut of a cell.
                EXPECT_NEAR(std::hypot(p.Re, p.Im), level / 10, cell / 4);
                EXPECT_GT(p.Im, 0);
            }
    }
    EXPECT_TRUE(CoverageContour(map, 20).empty()); // no load loses that much
}

TEST(CoverageLayer, ShadesTheLoadsItCannotMatch) {
    const TCoverageMap map = syntheticMap(30);
    QImage image(400, 460, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRectF area(0, 0, 400, 460);
    const SmithGeometry g(area);
    {
        QPainter painter(&image);
        DrawCoverageLayer(painter, g, map, {{{0.5, 0.5}, "7.10", true}});
    }
    const auto grey = [&](TRectComplex gamma) {
        const QColor c = image.pixelColor(g.toPixel(gamma).toPoint());
        return c.red() < 235 && std::abs(c.red() - c.blue()) < 10;
    };
    EXPECT_TRUE(grey({0.3, -0.4})); // below the axis: not matched
    EXPECT_TRUE(grey({-0.7, -0.2}));
    EXPECT_FALSE(grey({0.25, 0.55}));  // above it, between contours
    EXPECT_FALSE(grey({0.0, -0.995})); // outside the map's edge
    // The design's load, solid black.
    EXPECT_EQ(image.pixelColor(g.toPixel({0.5, 0.5}).toPoint()), QColor(Qt::black));
}

} // namespace
