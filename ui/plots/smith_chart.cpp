#include "smith_chart.hpp"

#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Room for the reactance labels around the circle, and the legend's lines under it.
constexpr double LabelRoom = 28;
constexpr double LegendLine = 17;
constexpr int LegendLines = 3;
constexpr double HoverReach = 8; // pixels from a hot spot that still count as on it

const double gridValues[] = {0.2, 0.5, 1, 2, 5};

const QColor gridColour(175, 175, 175);
const QColor gridLabelColour(105, 105, 105);
const QColor admittanceColour(150, 185, 225);
const QColor swrCircleColour(70, 70, 70);
const QColor traceColour(20, 20, 20);

QPen pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen p(colour, width, style);
    p.setCosmetic(true);
    return p;
}

QFont pixelFont(QFont font, int pixels, bool bold) {
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void setPixelFont(QPainter& painter, int pixels, bool bold) {
    painter.setFont(pixelFont(painter.font(), pixels, bold));
}

// A circle of the chart given in Γ: its centre and radius.
QRectF circleRect(const SmithGeometry& g, double cx, double cy, double r) {
    const QPointF c = g.toPixel({cx, cy});
    const double pr = r * g.radius();
    return {c.x() - pr, c.y() - pr, 2 * pr, 2 * pr};
}

QString gridNumber(double v) {
    return QString::fromStdString(FormatFloat(v < 1 ? "#0.0" : "#0", v));
}

QString elementLabel(const TLCItem& e) {
    QString name = e.isLine()              ? QStringLiteral("T")
                   : e.xtype == xtInductor ? QStringLiteral("L")
                                           : QStringLiteral("C");
    name += e.conn == ctSeries ? QStringLiteral("s") : QStringLiteral("p");
    const std::string value = e.AsStringValue();
    if (!value.empty())
        name += QLatin1Char(' ') + QString::fromStdString(value);
    return name;
}

QString mhz(double freq, const char* pattern) {
    return QString::fromStdString(FormatFloat(pattern, freq / 1e6));
}

// The part of the reactance circle xs that lies inside the chart: an arc from the open (the
// short, on the admittance grid) to where it meets the rim. Drawn as that arc alone rather than
// a whole circle under a clip, because an SVG drawing keeps no clip and would show the rest.
QPainterPath reactanceArc(const SmithGeometry& g, double s, double xs) {
    const double cx = s;
    const double cy = s / xs;
    const double rimX = s * (xs * xs - 1) / (xs * xs + 1);
    const double rimY = s * 2 * xs / (xs * xs + 1);
    constexpr double degrees = 180 / 3.14159265358979323846;
    const double start = std::atan2(0 - cy, s - cx) * degrees;
    double sweep = std::atan2(rimY - cy, rimX - cx) * degrees - start;
    // Inductive arcs turn clockwise toward the rim, capacitive ones the other way.
    if (xs > 0)
        while (sweep > 0)
            sweep -= 360;
    else
        while (sweep < 0)
            sweep += 360;
    const QRectF rect = circleRect(g, cx, cy, 1 / std::fabs(xs));
    QPainterPath path;
    path.arcMoveTo(rect, start);
    path.arcTo(rect, start, sweep);
    return path;
}

void drawImpedanceGrid(QPainter& painter, const SmithGeometry& g, bool admittance) {
    // The admittance chart is the impedance chart turned half a turn around the centre.
    const double s = admittance ? -1 : 1;
    painter.setPen(admittance ? pen(admittanceColour, 1, Qt::DashLine) : pen(gridColour, 1));
    painter.setBrush(Qt::NoBrush);
    for (double r : gridValues)
        painter.drawEllipse(circleRect(g, s * r / (1 + r), 0, 1 / (1 + r)));
    for (double x : gridValues)
        for (double sign : {1.0, -1.0})
            painter.drawPath(reactanceArc(g, s, sign * x));
}

void drawGridLabels(QPainter& painter, const SmithGeometry& g) {
    setPixelFont(painter, 10, false);
    painter.setPen(gridLabelColour);
    const QFontMetricsF metrics(painter.font());
    // Resistance: where each circle crosses the real axis, just above it.
    for (double r : gridValues) {
        const QPointF p = g.toPixel({(r - 1) / (r + 1), 0});
        painter.drawText(p + QPointF(2, -3), gridNumber(r));
    }
    painter.drawText(g.toPixel({-1, 0}) + QPointF(-metrics.horizontalAdvance("0") - 4, 4),
                     QStringLiteral("0"));
    painter.drawText(g.toPixel({1, 0}) + QPointF(4, 4), QString::fromUtf8("\u221E"));
    // Reactance: where each arc meets the outer circle, outside it.
    for (double x : gridValues) {
        for (double sign : {1.0, -1.0}) {
            const double xs = sign * x;
            const TRectComplex gamma{(xs * xs - 1) / (xs * xs + 1), 2 * xs / (xs * xs + 1)};
            const QPointF rim = g.toPixel(gamma);
            const QPointF out = rim - g.centre();
            const double len = std::hypot(out.x(), out.y());
            const QString text =
                (sign < 0 ? QString::fromUtf8("\u2212j") : QStringLiteral("j")) + gridNumber(x);
            const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
            const QPointF centre = rim + out / len * (4 + size.width() / 2);
            painter.drawText(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size),
                             Qt::AlignCenter, text);
        }
    }
}

void drawSwrCircles(QPainter& painter, const SmithGeometry& g) {
    painter.setPen(pen(swrCircleColour, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    for (double swr : {1.1, 2.0}) {
        const double rho = (swr - 1) / (swr + 1);
        painter.drawEllipse(circleRect(g, 0, 0, rho));
    }
    setPixelFont(painter, 10, false);
    painter.setPen(swrCircleColour);
    const QPointF top = g.toPixel({0, 1.0 / 3});
    painter.drawText(top + QPointF(3, -3), QStringLiteral("SWR 2.0"));
}

// A curve through impedances, broken where Γ is not finite.
void drawImpedanceCurve(QPainter& painter, const SmithGeometry& g,
                        const std::vector<TRectComplex>& points, double r0) {
    QPolygonF run;
    auto flush = [&] {
        if (run.size() > 1)
            painter.drawPolyline(run);
        run.clear();
    };
    for (const TRectComplex& z : points) {
        if (const auto gamma = Reflection(z, r0))
            run << g.toPixel(*gamma);
        else
            flush();
    }
    flush();
}

void drawSweep(QPainter& painter, const SmithGeometry& g, const SmithChartContent& c) {
    painter.setPen(pen(traceColour, 1.6));
    painter.setBrush(traceColour);
    QPolygonF run;
    auto flush = [&] {
        if (run.size() > 1)
            painter.drawPolyline(run);
        else if (run.size() == 1)
            painter.drawEllipse(run.front(), 2, 2);
        run.clear();
    };
    for (const SweepPoint& s : c.sweep) {
        const auto gamma = s.zin ? Reflection(*s.zin, c.r0) : std::nullopt;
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
        painter.setPen(pen(colour, selected ? 3.5 : 2.2));
        drawImpedanceCurve(painter, g, arc.points, c.r0);
    }
    QColor ink = Qt::black;
    ink.setAlpha(alpha);
    painter.setPen(pen(ink, selected ? 1.5 : 1));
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
        setPixelFont(m_painter, 11, bold);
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
    // Left to right as the schematic shows them: Tx, the last element ... element 0, Ant.
    flow.entry(QStringLiteral("Tx"), Qt::NoPen, true);
    for (std::size_t k = c.network.size(); k-- > 0;)
        flow.entry(elementLabel(c.network[k]), pen(SmithElementColour(k), 3));
    flow.entry(QStringLiteral("Ant"), Qt::NoPen, true);
    flow.newLine();
    flow.entry(QStringLiteral("Zin over the range"), pen(traceColour, 1.6));
    flow.entry(QStringLiteral("SWR 1.1 and 2.0"), pen(swrCircleColour, 1, Qt::DashLine));
    flow.entry(QStringLiteral("Normalised to ") + QString::fromStdString(FloatToStr(c.r0)) +
                   QString::fromUtf8(" \u03A9"),
               Qt::NoPen);
}

} // namespace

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

SmithGeometry::SmithGeometry(const QRectF& area) {
    const double legendHeight = LegendLine * LegendLines;
    const double room = std::max(
        1.0, std::min(area.width() - 2 * LabelRoom, area.height() - legendHeight - 2 * LabelRoom));
    m_radius = room / 2;
    // The circle with its labels and the legend under it, centred as one block.
    const double block = room + 2 * LabelRoom + legendHeight;
    const double top = area.top() + std::max(0.0, (area.height() - block) / 2);
    m_centre = QPointF(area.center().x(), top + LabelRoom + m_radius);
    m_legend = QRectF(area.left() + 8, top + room + 2 * LabelRoom, area.width() - 16, legendHeight);
}

QPointF SmithGeometry::toPixel(const TRectComplex& gamma) const {
    // Inductive reactance (positive Im Γ) goes up.
    return {m_centre.x() + m_radius * gamma.Re, m_centre.y() - m_radius * gamma.Im};
}

TRectComplex SmithGeometry::toGamma(QPointF pixel) const {
    return {(pixel.x() - m_centre.x()) / m_radius, (m_centre.y() - pixel.y()) / m_radius};
}

void DrawSmithChart(QPainter& painter, const QRectF& area, const SmithChartContent& content) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, Qt::white);
    const SmithGeometry g(area);

    // Every grid line lies inside the rim by construction: no clip, which an SVG would lose.
    if (content.admittanceGrid)
        drawImpedanceGrid(painter, g, true);
    drawImpedanceGrid(painter, g, false);
    painter.setPen(pen(gridColour, 1));
    painter.drawLine(g.toPixel({-1, 0}), g.toPixel({1, 0}));

    painter.setPen(pen(QColor(90, 90, 90), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circleRect(g, 0, 0, 1));
    drawGridLabels(painter, g);
    drawSwrCircles(painter, g);

    drawSweep(painter, g, content);
    // The highlighted path last, so nothing covers it.
    for (const SmithPointPath& p : content.paths)
        if (p.row != content.selectedRow)
            drawPath(painter, g, p, content);
    for (const SmithPointPath& p : content.paths)
        if (p.row == content.selectedRow)
            drawPath(painter, g, p, content);
    const QFont font = painter.font();
    for (const SmithPointLabel& label : SmithPointLabels(area, content, font)) {
        QColor ink = Qt::black;
        ink.setAlpha(label.faded ? 70 : 255);
        painter.setPen(pen(ink, 1));
        painter.setFont(pixelFont(font, label.bold ? 11 : 10, label.bold));
        painter.drawText(label.box, Qt::AlignLeft | Qt::AlignVCenter, label.text);
    }
    painter.setFont(font);

    drawLegend(painter, g, content);
    painter.restore();
}

std::vector<SmithPointLabel> SmithPointLabels(const QRectF& area, const SmithChartContent& content,
                                              const QFont& font) {
    const SmithGeometry g(area);
    std::vector<QRectF> taken; // the markers, then every label put
    for (const SmithPointPath& p : content.paths)
        for (const TRectComplex& z : {p.path.load, p.path.input()})
            if (const auto gamma = Reflection(z, content.r0))
                taken.push_back(QRectF(g.toPixel(*gamma) - QPointF(5, 5), QSizeF(10, 10)));
    std::vector<SmithPointLabel> labels;
    auto put = [&](QPointF at, QString text, bool bold, bool faded) {
        const QFontMetricsF metrics(pixelFont(font, bold ? 11 : 10, bold));
        const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
        constexpr double gap = 6;
        const double right = at.x() + gap;
        const double left = at.x() - gap - size.width();
        const double below = at.y() + 1;
        const double above = at.y() - size.height() - 1;
        // "Ant" goes above its point first, the frequency below.
        const QPointF belowFirst[] = {{right, below}, {right, above}, {left, below}, {left, above}};
        const QPointF aboveFirst[] = {{right, above}, {right, below}, {left, above}, {left, below}};
        for (const QPointF& corner : bold ? aboveFirst : belowFirst) {
            const QRectF box(corner, size);
            if (std::none_of(taken.begin(), taken.end(),
                             [&](const QRectF& r) { return r.intersects(box); })) {
                taken.push_back(box);
                labels.push_back({std::move(text), box, bold, faded});
                return;
            }
        }
    };
    auto label = [&](const SmithPointPath& p) {
        const bool faded = content.selectedRow >= 0 && p.row != content.selectedRow;
        if (const auto gamma = Reflection(p.path.load, content.r0))
            put(g.toPixel(*gamma), QStringLiteral("Ant"), true, faded);
        if (const auto gamma = Reflection(p.path.input(), content.r0))
            put(g.toPixel(*gamma), mhz(p.path.freq, "#0.00") + QStringLiteral(" MHz"), false,
                faded);
    };
    for (const SmithPointPath& p : content.paths)
        if (p.row == content.selectedRow)
            label(p);
    for (const SmithPointPath& p : content.paths)
        if (p.row != content.selectedRow)
            label(p);
    return labels;
}

std::vector<SmithHotspot> SmithHotspots(const QRectF& area, const SmithChartContent& content) {
    const SmithGeometry g(area);
    std::vector<SmithHotspot> spots;
    auto add = [&](double freq, const TRectComplex& z, QString what) {
        if (const auto gamma = Reflection(z, content.r0))
            spots.push_back({g.toPixel(*gamma), freq, z, std::move(what)});
    };
    // Markers before the trace: where both sit on one pixel, the marker is meant.
    for (const SmithPointPath& p : content.paths) {
        add(p.path.freq, p.path.load, QStringLiteral("Ant"));
        add(p.path.freq, p.path.input(), QStringLiteral("Tx"));
        for (std::size_t i = 0; i + 1 < p.path.nodes.size(); ++i)
            add(p.path.freq, p.path.nodes[i],
                QStringLiteral("after ") + elementLabel(content.network.at(i)));
    }
    for (const SweepPoint& s : content.sweep)
        if (s.zin)
            add(s.freq, *s.zin, QString());
    return spots;
}

QString SmithHoverText(const SmithHotspot& spot, double r0) {
    QString text = mhz(spot.freq, "#0.000") + QStringLiteral(" MHz");
    if (!spot.what.isEmpty())
        text += QStringLiteral(", ") + spot.what;
    text += QStringLiteral("\nZ = ") + QString::fromStdString(CplxToStr(spot.z)) +
            QString::fromUtf8(" \u03A9\nSWR ") +
            QString::fromStdString(FormatFloat("#0.00", CalcSwr(spot.z, r0, 0)));
    return text;
}

SmithChartView::SmithChartView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(240, 280);
}

void SmithChartView::setContent(SmithChartContent content) {
    m_content = std::move(content);
    m_hotspots = SmithHotspots(rect(), m_content);
    // The spot under a resting pointer moves with the content.
    if (m_hovered)
        hoverAt(m_hovered->pixel);
    update();
}

void SmithChartView::hoverAt(QPointF pos) {
    const SmithHotspot* best = nullptr;
    double bestDistance = HoverReach;
    for (const SmithHotspot& s : m_hotspots) {
        const double d = std::hypot(s.pixel.x() - pos.x(), s.pixel.y() - pos.y());
        if (d < bestDistance) {
            bestDistance = d;
            best = &s;
        }
    }
    std::optional<SmithHotspot> next;
    if (best)
        next = *best;
    const bool same = next.has_value() == m_hovered.has_value() &&
                      (!next || (next->pixel == m_hovered->pixel && next->what == m_hovered->what));
    m_hovered = std::move(next);
    if (!same)
        update();
}

void SmithChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawSmithChart(painter, rect(), m_content);
    if (!m_hovered)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen(Qt::black, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(m_hovered->pixel, 6, 6);
    setPixelFont(painter, 11, false);
    const QString text = SmithHoverText(*m_hovered, m_content.r0);
    QRectF box = painter.boundingRect(QRectF(0, 0, 400, 100), Qt::AlignLeft, text);
    box.adjust(-5, -3, 5, 3);
    // Beside the spot, kept inside the widget.
    box.moveTopLeft(m_hovered->pixel + QPointF(12, 12));
    if (box.right() > width())
        box.moveRight(m_hovered->pixel.x() - 12);
    if (box.bottom() > height())
        box.moveBottom(m_hovered->pixel.y() - 12);
    painter.setPen(pen(QColor(90, 90, 90), 1));
    painter.setBrush(QColor(255, 255, 225));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(box.adjusted(5, 3, -5, -3), Qt::AlignLeft, text);
}

void SmithChartView::mouseMoveEvent(QMouseEvent* event) {
    hoverAt(event->position());
}

void SmithChartView::leaveEvent(QEvent*) {
    if (m_hovered) {
        m_hovered.reset();
        update();
    }
}

void SmithChartView::resizeEvent(QResizeEvent*) {
    m_hotspots = SmithHotspots(rect(), m_content);
    m_hovered.reset();
}
