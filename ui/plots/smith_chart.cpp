#include "smith_chart.hpp"

#include "plot_painting.hpp"
#include "smith_common.hpp"
#include "smith_labels.hpp"

#include "core/model/number_text.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Room for the reactance labels around the circle, and the legend's lines under it.
constexpr double LabelRoom = 28;
constexpr double LegendLine = 17;
constexpr int LegendLines = 3;

const QColor gridColour(175, 175, 175);
const QColor gridLabelColour(105, 105, 105);
const QColor admittanceColour(150, 185, 225);
const QColor swrCircleColour(70, 70, 70);
const QColor traceColour(20, 20, 20);

constexpr double Pi = 3.14159265358979323846;

// The part of the circle of centre (cx, cy) and radius r in Γ from angle `start` through
// `sweep` (radians, counter-clockwise as in Γ's plane) that lies in `visible`, drawn as lines
// between samples close enough to the circle at any zoom. Qt's own arcs are Bézier pieces that
// stray by many pixels once a zoomed circle's radius runs to thousands of pixels; sampling
// only the visible part keeps a zoomed grid exact and cheap.
void drawArc(QPainter& painter, const SmithGeometry& g, const QRectF& visible, double cx, double cy,
             double r, double start, double sweep) {
    const QPointF c = g.toPixel({cx, cy});
    const double radius = r * g.radius();
    if (!(radius > 0) || sweep == 0)
        return;
    const double dir = sweep < 0 ? -1 : 1;
    const double span = std::fabs(sweep);
    // Where the circle crosses the lines of the visible box, as distances along the arc.
    double cuts[10] = {0, span};
    int n = 2;
    auto cutAt = [&](double angle) {
        double t = std::fmod(dir * (angle - start), 2 * Pi);
        if (t < 0)
            t += 2 * Pi;
        if (t < span)
            cuts[n++] = t;
    };
    for (double x : {visible.left(), visible.right()})
        if (const double k = (x - c.x()) / radius; std::fabs(k) <= 1) {
            cutAt(std::acos(k));
            cutAt(-std::acos(k));
        }
    for (double y : {visible.top(), visible.bottom()})
        if (const double k = (c.y() - y) / radius; std::fabs(k) <= 1) {
            cutAt(std::asin(k));
            cutAt(Pi - std::asin(k));
        }
    // At most ten: sorted in place by insertion (std::sort's unrolled start makes g++ 12 at -O2
    // warn of a bound it never crosses on an array this short).
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && cuts[j] < cuts[j - 1]; --j)
            std::swap(cuts[j], cuts[j - 1]);
    auto at = [&](double t) {
        const double angle = start + dir * t;
        return QPointF(c.x() + radius * std::cos(angle), c.y() - radius * std::sin(angle));
    };
    // A chord of this angle lies within 1/16 pixel of the circle.
    const double step = std::min(0.05, std::sqrt(0.5 / radius));
    QPolygonF run;
    auto flush = [&] {
        if (run.size() > 1)
            painter.drawPolyline(run);
        run.clear();
    };
    for (int i = 0; i + 1 < n; ++i) {
        const double a = cuts[i];
        const double b = cuts[i + 1];
        if (b <= a)
            continue;
        if (!visible.contains(at((a + b) / 2))) {
            flush();
            continue;
        }
        const int pieces = std::max(1, static_cast<int>(std::ceil((b - a) / step)));
        for (int k = run.isEmpty() ? 0 : 1; k <= pieces; ++k)
            run << at(a + (b - a) * k / pieces);
    }
    flush();
}

void drawCircle(QPainter& painter, const SmithGeometry& g, const QRectF& visible, double cx,
                double cy, double r) {
    drawArc(painter, g, visible, cx, cy, r, 0, 2 * Pi);
}

// The part of the reactance circle xs that lies inside the chart: an arc from the open (the
// short, on the admittance grid) to where it meets the rim. Drawn as that arc alone rather than
// a whole circle under a clip, because an SVG drawing keeps no clip and would show the rest.
void drawReactanceArc(QPainter& painter, const SmithGeometry& g, const QRectF& visible, double s,
                      double xs) {
    const double cx = s;
    const double cy = s / xs;
    const double rimX = s * (xs * xs - 1) / (xs * xs + 1);
    const double rimY = s * 2 * xs / (xs * xs + 1);
    const double start = std::atan2(0 - cy, s - cx);
    double sweep = std::atan2(rimY - cy, rimX - cx) - start;
    // Inductive arcs turn clockwise toward the rim, capacitive ones the other way.
    if (xs > 0)
        while (sweep > 0)
            sweep -= 2 * Pi;
    else
        while (sweep < 0)
            sweep += 2 * Pi;
    drawArc(painter, g, visible, cx, cy, 1 / std::fabs(xs), start, sweep);
}

void drawImpedanceGrid(QPainter& painter, const SmithGeometry& g, const QRectF& visible,
                       bool admittance) {
    // The admittance chart is the impedance chart turned half a turn around the centre.
    const double s = admittance ? -1 : 1;
    painter.setPen(admittance ? CosmeticPen(admittanceColour, 1, Qt::DashLine)
                              : CosmeticPen(gridColour, 1));
    painter.setBrush(Qt::NoBrush);
    for (double r : SmithGridValues)
        drawCircle(painter, g, visible, s * r / (1 + r), 0, 1 / (1 + r));
    for (double x : SmithGridValues)
        for (double sign : {1.0, -1.0})
            drawReactanceArc(painter, g, visible, s, sign * x);
}

void drawSwrCircles(QPainter& painter, const SmithGeometry& g, const QRectF& visible) {
    painter.setPen(CosmeticPen(swrCircleColour, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    for (double swr : {1.1, 2.0})
        drawCircle(painter, g, visible, 0, 0, (swr - 1) / (swr + 1));
}

// A curve through impedances, broken where Γ is not finite.
void drawImpedanceCurve(QPainter& painter, const SmithGeometry& g,
                        const std::vector<TRectComplex>& points, double r0) {
    // A zoomed view draws only the pieces it shows: the rest of a path runs far outside it.
    const bool whole = g.view().whole();
    const QRectF view = g.chartRect().adjusted(-4, -4, 4, 4);
    auto shows = [&](QPointF a, QPointF b) {
        return whole ||
               (std::max(a.x(), b.x()) >= view.left() && std::min(a.x(), b.x()) <= view.right() &&
                std::max(a.y(), b.y()) >= view.top() && std::min(a.y(), b.y()) <= view.bottom());
    };
    QPolygonF run;
    auto flush = [&] {
        if (run.size() > 1)
            painter.drawPolyline(run);
        run.clear();
    };
    std::optional<QPointF> last;
    for (const TRectComplex& z : points) {
        const auto gamma = Reflection(z, r0);
        if (!gamma) {
            flush();
            last.reset();
            continue;
        }
        const QPointF p = g.toPixel(*gamma);
        if (last && shows(*last, p)) {
            if (run.isEmpty())
                run << *last;
            run << p;
        } else {
            flush();
        }
        last = p;
    }
    flush();
}

void drawTrace(QPainter& painter, const SmithGeometry& g, const std::vector<SweepPoint>& sweep,
               double r0, const QPen& pen) {
    painter.setPen(pen);
    painter.setBrush(pen.color());
    QPolygonF run;
    auto flush = [&] {
        if (run.size() > 1)
            painter.drawPolyline(run);
        else if (run.size() == 1)
            painter.drawEllipse(run.front(), 2, 2);
        run.clear();
    };
    for (const SweepPoint& s : sweep) {
        const auto gamma = s.zin ? Reflection(*s.zin, r0) : std::nullopt;
        if (gamma)
            run << g.toPixel(*gamma);
        else
            flush();
    }
    flush();
}

void drawPath(QPainter& painter, const SmithGeometry& g, const SmithPointPath& p,
              const SmithChartContent& c) {
    const bool selected = p.row == c.selectedRow;
    const bool faded = c.selectedRow >= 0 && !selected;
    const int alpha = faded ? 70 : 255;
    for (const ElementArc& arc : p.path.arcs) {
        QColor colour = SmithElementColour(arc.element);
        colour.setAlpha(alpha);
        painter.setPen(CosmeticPen(colour, selected ? 3.5 : 2.2));
        drawImpedanceCurve(painter, g, arc.points, c.r0);
    }
    QColor ink = Qt::black;
    ink.setAlpha(alpha);
    painter.setPen(CosmeticPen(ink, selected ? 1.5 : 1));
    painter.setBrush(ink);
    for (std::size_t i = 0; i + 1 < p.path.nodes.size(); ++i)
        if (const auto gamma = Reflection(p.path.nodes[i], c.r0))
            painter.drawEllipse(g.toPixel(*gamma), 2, 2);
    if (const auto gamma = Reflection(p.path.load, c.r0)) {
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(g.toPixel(*gamma) - QPointF(4, 4), QSizeF(8, 8)));
    }
    if (const auto gamma = Reflection(p.path.input(), c.r0)) {
        painter.setBrush(ink);
        painter.drawEllipse(g.toPixel(*gamma), 4, 4);
    }
}

// A flowing line of legend entries: a swatch and its text, wrapped at the right edge.
class LegendFlow {
public:
    LegendFlow(QPainter& painter, const QRectF& rect) : m_painter(painter), m_rect(rect) {
        m_at = rect.topLeft() + QPointF(0, LegendLine - 5);
    }

    void entry(const QString& text, const QPen& swatch, bool bold = false) {
        SetPixelFont(m_painter, 11, bold);
        const double swatchWidth = swatch.style() == Qt::NoPen ? 0 : 18;
        const double width =
            swatchWidth + QFontMetricsF(m_painter.font()).horizontalAdvance(text) + 12;
        if (m_at.x() + width > m_rect.right() && m_at.x() > m_rect.left())
            m_at = QPointF(m_rect.left(), m_at.y() + LegendLine);
        if (swatchWidth > 0) {
            m_painter.setPen(swatch);
            m_painter.drawLine(m_at + QPointF(0, -4), m_at + QPointF(swatchWidth - 4, -4));
        }
        m_painter.setPen(Qt::black);
        m_painter.drawText(m_at + QPointF(swatchWidth, 0), text);
        m_at.rx() += width;
    }

    void newLine() { m_at = QPointF(m_rect.left(), m_at.y() + LegendLine); }

private:
    QPainter& m_painter;
    QRectF m_rect;
    QPointF m_at;
};

void drawLegend(QPainter& painter, const SmithGeometry& g, const SmithChartContent& c) {
    LegendFlow flow(painter, g.legendRect());
    for (const SmithLegendEntry& e : SmithLegend(c)) {
        if (e.startsLine)
            flow.newLine();
        flow.entry(e.text, e.swatch, e.bold);
    }
}

} // namespace

std::vector<SmithLegendEntry> SmithLegend(const SmithChartContent& c) {
    std::vector<SmithLegendEntry> entries;
    // Left to right as the schematic shows them: Tx, the last element ... element 0, Ant.
    entries.push_back({QStringLiteral("Tx"), Qt::NoPen, true});
    for (std::size_t k = c.network.size(); k-- > 0;)
        entries.push_back({SmithElementLabel(c.network[k]), CosmeticPen(SmithElementColour(k), 3)});
    entries.push_back({QStringLiteral("Ant"), Qt::NoPen, true});
    // A trace is a line between neighbouring samples with a load. A sample alone, at a match
    // point of a band of one, is only a dot under that point's marker, and between such bands
    // no load is known: the entry would name a line the chart does not have.
    auto traced = [&](const std::vector<SweepPoint>& sweep) {
        for (std::size_t i = 1; i < sweep.size(); ++i) {
            const SweepPoint& a = sweep[i - 1];
            const SweepPoint& b = sweep[i];
            if (a.zin && b.zin && Reflection(*a.zin, c.r0) && Reflection(*b.zin, c.r0))
                return true;
        }
        return false;
    };
    // The next line says what the chart's own lines are.
    std::vector<SmithLegendEntry> lines;
    if (traced(c.sweep))
        lines.push_back({QStringLiteral("Zin over the range"), CosmeticPen(traceColour, 1.6)});
    if (traced(c.asBuilt))
        lines.push_back({QStringLiteral("As built"), CosmeticPen(AsBuiltColour, 2)});
    lines.push_back(
        {QStringLiteral("SWR 1.1 and 2.0"), CosmeticPen(swrCircleColour, 1, Qt::DashLine)});
    lines.push_back({QStringLiteral("Normalised to ") + QString::fromStdString(FloatToStr(c.r0)) +
                         QString::fromUtf8(" \u03A9"),
                     Qt::NoPen});
    lines.front().startsLine = true;
    entries.insert(entries.end(), lines.begin(), lines.end());
    return entries;
}

QColor SmithElementColour(std::size_t i) {
    // Distinct hues that the grid (greys, pale blue) and the markers (black) never use.
    static const QRgb palette[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd,
                                   0x8c564b, 0xe377c2, 0x17becf, 0xbcbd22};
    constexpr std::size_t n = std::size(palette);
    if (i < n)
        return QColor(palette[i]);
    // Further elements step round the hue circle by the golden angle.
    const int hue = static_cast<int>(std::fmod(20 + 137.508 * double(i - n), 360.0));
    return QColor::fromHsv(hue, 200, 190);
}

SmithGeometry::SmithGeometry(const QRectF& area, const SmithView& view) {
    const double legendHeight = LegendLine * LegendLines;
    const double room = std::max(
        1.0, std::min(area.width() - 2 * LabelRoom, area.height() - legendHeight - 2 * LabelRoom));
    m_wholeRadius = room / 2;
    // The circle with its labels and the legend under it, centred as one block.
    const double block = room + 2 * LabelRoom + legendHeight;
    const double top = area.top() + std::max(0.0, (area.height() - block) / 2);
    m_middle = QPointF(area.center().x(), top + LabelRoom + m_wholeRadius);
    m_legend = QRectF(area.left() + 8, top + room + 2 * LabelRoom, area.width() - 16, legendHeight);
    // Two pixels short of the legend, where an antialiased line's edge would reach it.
    m_chart = QRectF(area.left(), area.top(), area.width(), m_legend.top() - 2 - area.top());
    m_view = clamped(view);
    m_radius = m_wholeRadius * m_view.zoom;
    m_centre = m_middle + QPointF(-m_view.centre.Re, m_view.centre.Im) * m_radius;
}

SmithView SmithGeometry::clamped(SmithView view) const {
    view.zoom = std::clamp(std::isfinite(view.zoom) ? view.zoom : 1.0, 1.0, SmithView::MaxZoom);
    // The view's centre stays so far inside the rim's bounding square that the view never
    // passes its edge: zoom 1 is the whole chart, and zooming out returns to it.
    const double reach = 1 - 1 / view.zoom;
    auto keep = [&](double v) { return std::isfinite(v) ? std::clamp(v, -reach, reach) : 0.0; };
    view.centre = {keep(view.centre.Re), keep(view.centre.Im)};
    return view;
}

SmithView SmithGeometry::zoomedAbout(QPointF at, double zoom) const {
    const TRectComplex fixed = toGamma(at);
    SmithView next;
    next.zoom = std::clamp(zoom, 1.0, SmithView::MaxZoom);
    // Γ at pixel p is centre + (p − middle) / radius; keep it at `at`.
    const QPointF off = at - m_middle;
    const double radius = m_wholeRadius * next.zoom;
    next.centre = {fixed.Re - off.x() / radius, fixed.Im + off.y() / radius};
    return clamped(next);
}

SmithView SmithGeometry::movedBy(QPointF by) const {
    SmithView next = m_view;
    next.centre = {next.centre.Re - by.x() / m_radius, next.centre.Im + by.y() / m_radius};
    return clamped(next);
}

QPointF SmithGeometry::toPixel(const TRectComplex& gamma) const {
    // Inductive reactance (positive Im Γ) goes up.
    return {m_centre.x() + m_radius * gamma.Re, m_centre.y() - m_radius * gamma.Im};
}

TRectComplex SmithGeometry::toGamma(QPointF pixel) const {
    return {(pixel.x() - m_centre.x()) / m_radius, (m_centre.y() - pixel.y()) / m_radius};
}

void DrawSmithChart(QPainter& painter, const QRectF& area, const SmithChartContent& content,
                    const SmithView& view) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, Qt::white);
    const SmithGeometry g(area, view);
    const QRectF visible = g.chartRect();

    // Every grid line lies inside the rim by construction and is drawn only where the view
    // shows it: no clip, which an SVG would lose.
    if (content.admittanceGrid)
        drawImpedanceGrid(painter, g, visible, true);
    drawImpedanceGrid(painter, g, visible, false);
    painter.setPen(CosmeticPen(gridColour, 1));
    const double axisY = g.centre().y();
    const double axisLeft = std::max(g.toPixel({-1, 0}).x(), visible.left());
    const double axisRight = std::min(g.toPixel({1, 0}).x(), visible.right());
    if (axisY >= visible.top() && axisY <= visible.bottom() && axisLeft < axisRight)
        painter.drawLine(QPointF(axisLeft, axisY), QPointF(axisRight, axisY));

    painter.setPen(CosmeticPen(QColor(90, 90, 90), 1.5));
    painter.setBrush(Qt::NoBrush);
    drawCircle(painter, g, visible, 0, 0, 1);
    drawSwrCircles(painter, g, visible);
    const QFont font = painter.font();
    SetPixelFont(painter, 10, false);
    for (const SmithGridLabel& label : SmithGridLabels(g, font)) {
        painter.setPen(label.text.startsWith(QStringLiteral("SWR")) ? swrCircleColour
                                                                    : gridLabelColour);
        painter.drawText(label.box, Qt::AlignCenter, label.text);
    }

    // A zoomed view shows the paths only above the legend, never over it.
    if (!g.view().whole())
        painter.setClipRect(visible);
    if (content.underlay)
        content.underlay(painter, g);
    drawTrace(painter, g, content.asBuilt, content.r0, CosmeticPen(AsBuiltColour, 2));
    drawTrace(painter, g, content.sweep, content.r0, CosmeticPen(traceColour, 1.6));
    // The highlighted path last, so nothing covers it.
    for (const SmithPointPath& p : content.paths)
        if (p.row != content.selectedRow)
            drawPath(painter, g, p, content);
    for (const SmithPointPath& p : content.paths)
        if (p.row == content.selectedRow)
            drawPath(painter, g, p, content);
    for (const SmithPointLabel& label : SmithPointLabels(area, content, font, view)) {
        QColor ink = Qt::black;
        ink.setAlpha(label.faded ? 70 : 255);
        painter.setPen(CosmeticPen(ink, 1));
        painter.setFont(PixelFont(font, label.bold ? 11 : 10, label.bold));
        painter.drawText(label.box, Qt::AlignLeft | Qt::AlignVCenter, label.text);
    }
    painter.setFont(font);
    painter.setClipping(false);

    drawLegend(painter, g, content);
    painter.restore();
}
