/*
 * Turns a grid of tuner loss samples into contour segments and paints them with shading, load
 * marks and a legend over a Smith chart. The drawing function asks the contour function for one
 * level at a time and maps the resulting Γ coordinates to pixels through the chart's geometry.
 * Curves and legend take their colours from the same helper, so they agree. Painting order
 * matters: shading lies under the contours, and the marks and legend come last, after the clip is
 * lifted.
 */
#include "coverage_layer.hpp"

#include "ui/plots/plot_painting.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Where along the edge from a to b the loss crosses level.
TRectComplex crossing(const TCoverageCell& a, const TCoverageCell& b, double level) {
    // Linear interpolation: losses of 0.8 and 1.2 dB with level 1 give t = 0.5, the edge's
    // midpoint. The two losses must differ, which the caller ensures by passing only edges whose
    // ends lie on opposite sides of the level.
    const double t = (level - a.lossDb) / (b.lossDb - a.lossDb);
    return {a.gammaRe + t * (b.gammaRe - a.gammaRe), a.gammaIm + t * (b.gammaIm - a.gammaIm)};
}

// Each limit is inclusive, so a level gets the colour of its own step; everything above 2 dB
// shares the red.
QColor contourColour(double levelDb) {
    if (levelDb <= 0.5)
        return QColor(0, 140, 60);
    if (levelDb <= 1)
        return QColor(40, 110, 200);
    if (levelDb <= 2)
        return QColor(200, 130, 0);
    return QColor(200, 30, 30);
}

} // namespace

// The segments come out square by square, not chained into curves. A grid below 2 has no squares
// and gives an empty result.
std::vector<CoverageSegment> CoverageContour(const TCoverageMap& map, double level) {
    std::vector<CoverageSegment> out;
    const int n = map.request.grid;
    for (int row = 0; row + 1 < n; ++row)
        for (int col = 0; col + 1 < n; ++col) {
            // The corners counter-clockwise from the lower left.
            const TCoverageCell* c[4] = {&map.at(row, col), &map.at(row, col + 1),
                                         &map.at(row + 1, col + 1), &map.at(row + 1, col)};
            // One unusable corner drops the whole square, so contours stop short of the unmatched
            // area instead of interpolating into it.
            bool all = true;
            for (const TCoverageCell* k : c)
                all = all && k->inside && k->matched && std::isfinite(k->lossDb);
            if (!all)
                continue;
            std::vector<TRectComplex> hits;
            for (int e = 0; e < 4; ++e) {
                const TCoverageCell& a = *c[e];
                const TCoverageCell& b = *c[(e + 1) % 4];
                // A corner exactly at the level counts as above it, so going round the square
                // gives 0, 2 or 4 crossings, never an odd number. Corners of 0.8, 1.2, 0.8 and 1.2
                // dB at level 1 give four, joined bottom to right and top to left.
                if ((a.lossDb < level) != (b.lossDb < level))
                    hits.push_back(crossing(a, b, level));
            }
            // Two crossings: one segment; four (a saddle): pair them around the square.
            for (std::size_t h = 0; h + 1 < hits.size(); h += 2)
                out.push_back({hits[h], hits[h + 1]});
        }
    return out;
}

void DrawCoverageLayer(QPainter& painter, const SmithGeometry& g, const TCoverageMap& map,
                       const std::vector<CoverageMark>& marks) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre = g.toPixel({0, 0});
    const double edge = g.radius() * CoverageEdgeGamma;
    QPainterPath circle;
    circle.addEllipse(centre, edge, edge);
    // Intersecting keeps whatever clip the caller had set.
    painter.setClipPath(circle, Qt::IntersectClip);
    // The loads nothing matches, one square of the grid each, hatched grey.
    const int n = map.request.grid;
    const double half = CoverageEdgeGamma / n; // half a cell, in Γ
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 90, 90, 110));
    QPainterPath unmatched;
    for (const TCoverageCell& c : map.cells)
        if (c.inside && !c.matched) {
            // Γ's imaginary part grows upwards but pixel y grows downwards, so adding half to it
            // gives the upper left corner.
            const QPointF a = g.toPixel({c.gammaRe - half, c.gammaIm + half});
            const QPointF b = g.toPixel({c.gammaRe + half, c.gammaIm - half});
            unmatched.addRect(QRectF(a, b).normalized().adjusted(-0.3, -0.3, 0.3, 0.3));
        }
    painter.drawPath(unmatched.simplified());
    for (const double level : CoverageContourDb) {
        painter.setPen(QPen(contourColour(level), 1.6));
        for (const CoverageSegment& s : CoverageContour(map, level))
            painter.drawLine(g.toPixel(s.a), g.toPixel(s.b));
    }
    // Marks near the rim, their labels and the legend may reach outside the circle, so they're
    // drawn unclipped.
    painter.setClipping(false);
    // The design's loads, with their frequencies beside them.
    SetPixelFont(painter, 10, false);
    for (const CoverageMark& m : marks) {
        const QPointF p = g.toPixel(m.gamma);
        painter.setPen(QPen(Qt::black, 1.5));
        // The map holds for a single frequency, so only solid marks can be read against its
        // shading and contours.
        painter.setBrush(m.atMapFrequency ? QBrush(Qt::black) : QBrush(Qt::white));
        painter.drawEllipse(p, 4, 4);
        if (!m.label.isEmpty())
            painter.drawText(p + QPointF(6, -4), m.label);
    }
    // What the layer shows, in the chart's upper left corner.
    const QRectF box(g.chartRect().topLeft() + QPointF(6, 4), QSizeF(320, 64));
    SetPixelFont(painter, 11, true);
    painter.setPen(Qt::black);
    // Text is placed by its baseline, hence the 11 pixels down; 7100000 Hz reads "7.100".
    painter.drawText(box.topLeft() + QPointF(0, 11),
                     QString("Tuner at %1 MHz").arg(map.request.freq / 1e6, 0, 'f', 3));
    SetPixelFont(painter, 10, false);
    painter.setBrush(QColor(90, 90, 90, 110));
    painter.setPen(Qt::NoPen);
    painter.drawRect(QRectF(box.topLeft() + QPointF(0, 18), QSizeF(12, 10)));
    painter.setPen(Qt::black);
    painter.drawText(box.topLeft() + QPointF(16, 27), "cannot match");
    double x = 0;
    for (const double level : CoverageContourDb) {
        painter.setPen(QPen(contourColour(level), 2));
        const QPointF at = box.topLeft() + QPointF(x, 40);
        painter.drawLine(at, at + QPointF(14, 0));
        painter.setPen(Qt::black);
        painter.drawText(at + QPointF(17, 4), QString("%1 dB").arg(level));
        // Entries start at 0, 58, 116 and 174 pixels; a longer label or another level needs this
        // spacing checked.
        x += 58;
    }
    // Gives the caller back its clip, pen, brush and font.
    painter.restore();
}
