// Drawing the response window's Smith chart: a textbook chart normalised to the goal
// resistance (Γ = 0 in the centre, the short on the left, inductive reactance in the upper half)
// with each checked match point's path through the elements and the sweep trace of the input
// impedance, painted on any QPainter so that the window, its picture export and korvane-cli plot
// show the same chart.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/smith_paths.hpp"
#include "core/response/sweep.hpp"

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QPainter;
class SmithGeometry;

struct SmithPointPath {
    int row = 0; // the match point's row in the list
    SmithPath path;
};

// What the chart shows; the drawing reads nothing else.
struct SmithChartContent {
    double r0 = 50;
    TComponentSettings settings; // the loss models the paths were walked with
    bool admittanceGrid = false;
    std::vector<TLCItem> network; // for the legend, in the schematic's order
    std::vector<SmithPointPath> paths;
    std::vector<SweepPoint> sweep; // the trace of zin; points without zin break it
    // The input measured on the built box within the range, drawn beside the predicted one;
    // points without zin break it.
    std::vector<SweepPoint> asBuilt;
    int selectedRow = -1; // the highlighted path's row; -1 for none
    // Drawn over the grid and under the paths and the trace (the Plots window's tuner coverage).
    std::function<void(QPainter&, const SmithGeometry&)> underlay;
};

// The colour element i (0 next to the load) has on the chart and nowhere else on it.
QColor SmithElementColour(std::size_t i);

// An entry of the legend under the chart: its text after a swatch of its line (none for a
// text alone), on a new line of the legend where it starts one.
struct SmithLegendEntry {
    QString text;
    QPen swatch;
    bool bold = false;
    bool startsLine = false;
};

// What the legend lists: "Tx", the elements as the schematic shows them and "Ant", then the
// trace of Zin and the as-built trace only where the chart draws them, the SWR circles and the
// resistance the chart is normalised to.
std::vector<SmithLegendEntry> SmithLegend(const SmithChartContent& content);

// How much of the chart a view shows: the chart magnified zoom times with the Γ `centre`
// where the whole chart has its centre. Zoom 1 about Γ = 0 is the whole chart, which pictures
// always show.
struct SmithView {
    static constexpr double MaxZoom = 200; // the SWR 1.01 circle then fills the view
    double zoom = 1;
    TRectComplex centre{0, 0};

    bool whole() const { return zoom == 1 && centre.Re == 0 && centre.Im == 0; }
};

// Where the chart's circle sits in an area: the pixel of Γ and back.
class SmithGeometry {
public:
    explicit SmithGeometry(const QRectF& area, const SmithView& view = {});

    QPointF toPixel(const TRectComplex& gamma) const;
    TRectComplex toGamma(QPointF pixel) const;
    QPointF centre() const { return m_centre; }
    double radius() const { return m_radius; }
    // The strip under the chart that holds the legend.
    QRectF legendRect() const { return m_legend; }
    // The part of the area above the legend, which shows the chart and its grid labels; a
    // zoomed chart is cut to it.
    QRectF chartRect() const { return m_chart; }
    // The view that keeps the Γ under pixel `at` there while the zoom becomes `zoom` (kept
    // between 1 and MaxZoom), its centre kept where the view stays on the chart.
    SmithView zoomedAbout(QPointF at, double zoom) const;
    // The view moved by `by` pixels, as a drag moves it.
    SmithView movedBy(QPointF by) const;
    const SmithView& view() const { return m_view; }

private:
    SmithView clamped(SmithView view) const;

    SmithView m_view;
    QPointF m_centre;
    double m_radius;
    double m_wholeRadius; // the radius at zoom 1
    QPointF m_middle;     // the pixel of the view's centre
    QRectF m_chart;
    QRectF m_legend;
};

// Draws the chart as view shows it into area on a white background; the legend always stays
// whole. The font face is the painter's own.
void DrawSmithChart(QPainter& painter, const QRectF& area, const SmithChartContent& content,
                    const SmithView& view = {});
