// The Smith chart of the response window: a textbook chart normalised to the goal resistance
// (Γ = 0 in the centre, the short on the left, inductive reactance in the upper half) with
// each checked match point's path through the elements and the sweep trace of the input
// impedance. The drawing paints any QPainter, so the window, its picture export and
// korvane-cli plot show the same chart.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/smith_paths.hpp"
#include "core/response/sweep.hpp"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPainter;

struct SmithPointPath {
    int row = 0; // the match point's row in the list
    SmithPath path;
};

// What the chart shows; the drawing reads nothing else.
struct SmithChartContent {
    double r0 = 50;
    bool admittanceGrid = false;
    std::vector<TLCItem> network; // for the legend, in the schematic's order
    std::vector<SmithPointPath> paths;
    std::vector<SweepPoint> sweep; // the trace of zin; points without zin break it
    int selectedRow = -1;          // the highlighted path's row; -1 for none
};

// The colour element i (0 next to the load) has on the chart and nowhere else on it.
QColor SmithElementColour(std::size_t i);

// Where the chart's circle sits in an area: the pixel of Γ and back.
class SmithGeometry {
public:
    explicit SmithGeometry(const QRectF& area);

    QPointF toPixel(const TRectComplex& gamma) const;
    TRectComplex toGamma(QPointF pixel) const;
    QPointF centre() const { return m_centre; }
    double radius() const { return m_radius; }
    // The strip under the chart that holds the legend.
    QRectF legendRect() const { return m_legend; }

private:
    QPointF m_centre;
    double m_radius;
    QRectF m_legend;
};

// Draws the whole chart into area on a white background. The font face is the painter's own.
void DrawSmithChart(QPainter& painter, const QRectF& area, const SmithChartContent& content);

// Something the pointer can rest on: a sweep sample, a load, a node or an input impedance.
struct SmithHotspot {
    QPointF pixel;
    double freq = 0;
    TRectComplex z{0, 0};
    QString what; // "Ant", "Tx", the element after which the node lies, or empty for the sweep
};

// The hot spots of the chart as drawn into area, nearest first when several share a pixel.
std::vector<SmithHotspot> SmithHotspots(const QRectF& area, const SmithChartContent& content);

// A point's label as the chart draws it: "Ant" at a load, the frequency at an input.
struct SmithPointLabel {
    QString text;
    QRectF box;         // where the text goes
    bool bold = false;  // "Ant" is bold
    bool faded = false; // another row is selected
};

// The labels of the points, each put where it covers no marker and no label put before it
// (the selected row's first): beside its point on the right, else on the left, below or
// above. A label that finds no free place is left out; hovering its point still tells.
// `font` is the font the chart is drawn with.
std::vector<SmithPointLabel> SmithPointLabels(const QRectF& area, const SmithChartContent& content,
                                              const QFont& font);

// The hover text of a hot spot: frequency, Z and SWR against r0.
QString SmithHoverText(const SmithHotspot& spot, double r0);

// The chart in the response window, with the hover box.
class SmithChartView : public QWidget {
    Q_OBJECT

public:
    explicit SmithChartView(QWidget* parent = nullptr);

    void setContent(SmithChartContent content);
    const SmithChartContent& content() const { return m_content; }
    // The hot spot under the pointer, if any.
    const std::optional<SmithHotspot>& hovered() const { return m_hovered; }
    // Picks the hot spot nearest to pos (within a few pixels) as hovered; what a mouse move does.
    void hoverAt(QPointF pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SmithChartContent m_content;
    std::vector<SmithHotspot> m_hotspots; // of the current content and size
    std::optional<SmithHotspot> m_hovered;
};
