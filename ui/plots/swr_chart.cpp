#include "swr_chart.hpp"

#include "plot_painting.hpp"
#include "plot_pictures.hpp"

#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace {

// A step of 1, 2 or 5 times a power of ten that cuts span into about `ticks` parts.
double niceStep(double span, int ticks) {
    // The span must be positive, or the logarithm below has no finite value. For a span of 4 and 8
    // ticks, raw is 0.5 and power 0.1, so the loop stops at 5 * 0.1 = 0.5.
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power)
            return m * power;
    // Reached when raw lies between 5 and 10 times power: a span of 40 in 5 parts gives raw 8 and
    // a step of 10.
    return 10 * power;
}

int decimalsFor(double step) {
    // A step of 0.5 gives 0.3, rounded up to 1 decimal; 0.05 gives 2, and 20 is negative and
    // clamps to 0. The 1e-9 keeps a power of ten such as 0.1 from being rounded up to one decimal
    // too many by a tiny error in the logarithm.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
}

// The room the axes leave beyond the data at each end, as a share of the data's span, so a
// marker at an end of the range or at the cap is drawn whole.
constexpr double AxisMargin = 0.04;

// Ticks for the data from..to; the axis shows `margin` of the span more at each end, and the
// ticks stay on the data's round values (an SWR axis still starts its labels at 1).
void setTicks(QValueAxis* axis, double from, double to, int ticks, double margin = 0) {
    const double step = niceStep(to - from, ticks);
    const double pad = (to - from) * margin;
    axis->setRange(from - pad, to + pad);
    axis->setTickType(QValueAxis::TicksDynamic);
    // The anchor is the first multiple of step at or above from, so the margin does not shift the
    // labels. The 1e-9 keeps a start that is already a multiple from jumping a whole step when the
    // division comes out slightly high.
    axis->setTickAnchor(std::ceil(from / step - 1e-9) * step);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimalsFor(step)) +
                         QStringLiteral("f"));
}

// A sample without a load has no value, which makes setRuns break the trace there.
std::optional<double> loadSwr(const SweepPoint& s, double r0) {
    if (!s.load)
        return std::nullopt;
    return CalcSwr(*s.load, r0, 0);
}

QString mhzText(double freq) {
    return QString::fromStdString(FormatFloat("#0.000", freq / 1e6));
}

} // namespace

// The member pointer lets one test serve any optional quantity of a sample. Known, missing, known
// gives false, as no two neighbours both have a value. Starting at index 1 also makes an empty or
// one-sample sweep false.
bool SweepDrawsLine(const std::vector<SweepPoint>& sweep,
                    std::optional<double> SweepPoint::*value) {
    for (std::size_t i = 1; i < sweep.size(); ++i)
        if ((sweep[i - 1].*value).has_value() && (sweep[i].*value).has_value())
            return true;
    return false;
}

QString CappedSwrText(double swr) {
    if (!std::isfinite(swr))
        return QString::fromUtf8("∞");
    // 6.8 keeps its decimal, while 12 is shown whole to keep the text beside the arrow short.
    return QString::fromStdString(FormatFloat(swr < 10 ? "#0.0" : "#0", swr));
}

QString SwrHoverText(double freq, double swr) {
    return mhzText(freq) + QStringLiteral(" MHz, SWR ") +
           (std::isfinite(swr) ? QString::fromStdString(FormatFloat("#0.00", swr))
                               : QString::fromUtf8("∞"));
}

// The entries drawn in rows under the plot, each a swatch that looks like its series (a line
// with the series' pen, a marker of its shape) and its text.
class SwrChart::Legend : public QGraphicsItem {
public:
    struct Entry {
        SwrLegendEntry placed;
        QPen line;          // a line series' pen; NoPen for a marker
        QColor fill;        // a marker's colour
        bool arrow = false; // a triangle marker, else a circle
    };

    explicit Legend(QGraphicsItem* parent) : QGraphicsItem(parent) { setZValue(10); }

    // Lays the entries out from topLeft in rows no wider than width; returns the height taken.
    double lay(std::vector<Entry> entries, const QFont& font, QPointF topLeft, double width) {
        prepareGeometryChange();
        m_entries = std::move(entries);
        m_font = font;
        const QFontMetricsF metrics(font);
        const double rowHeight = std::ceil(metrics.height()) + 4;
        // Rows of whole entries, each row centred as Qt's legend centres its one row.
        std::vector<std::pair<std::size_t, std::size_t>> rows; // [first, end) of each row
        double used = 0;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const double w =
                std::min(width, Swatch + metrics.horizontalAdvance(m_entries[i].placed.text) + 2);
            m_entries[i].placed.box.setSize({w, rowHeight - 4});
            const double need = (used > 0 ? Gap : 0) + w;
            if (rows.empty() || used + need > width) {
                rows.emplace_back(i, i + 1);
                used = w;
            } else {
                rows.back().second = i + 1;
                used += need;
            }
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            double rowWidth = 0;
            for (std::size_t i = rows[r].first; i < rows[r].second; ++i)
                rowWidth += (i > rows[r].first ? Gap : 0) + m_entries[i].placed.box.width();
            double x = topLeft.x() + std::max(0.0, (width - rowWidth) / 2);
            for (std::size_t i = rows[r].first; i < rows[r].second; ++i) {
                m_entries[i].placed.box.moveTopLeft(
                    {x, topLeft.y() + static_cast<double>(r) * rowHeight + 2});
                x += m_entries[i].placed.box.width() + Gap;
            }
        }
        m_bounds = QRectF(topLeft, QSizeF(width, static_cast<double>(rows.size()) * rowHeight));
        update();
        return m_bounds.height();
    }

    const std::vector<Entry>& entries() const { return m_entries; }

    QRectF boundingRect() const override { return m_bounds; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setFont(m_font);
        const QFontMetricsF metrics(m_font);
        for (const Entry& e : m_entries) {
            const QRectF& box = e.placed.box;
            const QPointF mid(box.left() + (Swatch - 4) / 2, box.center().y());
            if (e.line.style() != Qt::NoPen) {
                QPen pen = e.line;
                pen.setWidthF(std::max(pen.widthF(), 1.5));
                painter->setPen(pen);
                painter->drawLine(QPointF(box.left(), mid.y()),
                                  QPointF(box.left() + Swatch - 4, mid.y()));
            } else {
                painter->setPen(QPen(Qt::white, 1));
                painter->setBrush(e.fill);
                if (e.arrow)
                    painter->drawPolygon(QPolygonF(
                        {mid + QPointF(0, -5), mid + QPointF(5, 4), mid + QPointF(-5, 4)}));
                else
                    painter->drawEllipse(mid, 4.5, 4.5);
            }
            painter->setPen(QColor(40, 40, 40));
            const QRectF text = box.adjusted(Swatch, 0, 0, 0);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(e.placed.text, Qt::ElideRight, text.width()));
        }
        painter->restore();
    }

private:
    static constexpr double Swatch = 22; // the swatch and the space before its text
    static constexpr double Gap = 14;    // between entries of a row

    std::vector<Entry> m_entries;
    QFont m_font;
    QRectF m_bounds;
};

SwrChart::SwrChart() {
    setAnimationOptions(QChart::NoAnimation);
    setBackgroundRoundness(0);
    setMargins(QMargins(4, 4, 4, 4));
    legend()->hide();
    m_legend = new Legend(this);

    m_x = new QValueAxis(this);
    m_x->setTitleText(QStringLiteral("MHz"));
    addAxis(m_x, Qt::AlignBottom);
    m_swrAxis = new QValueAxis(this);
    m_swrAxis->setTitleText(QStringLiteral("SWR"));
    addAxis(m_swrAxis, Qt::AlignLeft);
    m_returnLossAxis = new QValueAxis(this);
    m_returnLossAxis->setTitleText(QStringLiteral("Return loss, dB"));
    addAxis(m_returnLossAxis, Qt::AlignRight);
    m_efficiencyAxis = new QValueAxis(this);
    m_efficiencyAxis->setTitleText(QString::fromUtf8("\u03B7, %"));
    addAxis(m_efficiencyAxis, Qt::AlignRight);

    // Behind everything: the load alone, faint.
    m_loadSwr = {QStringLiteral("Load alone"),
                 CosmeticPen(QColor(150, 150, 150, 160), 1.5),
                 m_swrAxis,
                 {},
                 false};
    m_goalLine = addSeries(QStringLiteral("SWR 1.1"),
                           CosmeticPen(QColor(0, 140, 60), 1.2, Qt::DashLine), m_swrAxis);
    m_twoToOneLine = addSeries(QStringLiteral("SWR 2.0"),
                               CosmeticPen(QColor(200, 60, 30), 1.2, Qt::DashLine), m_swrAxis);
    m_returnLoss = {QStringLiteral("Return loss"),
                    CosmeticPen(QColor(150, 80, 170), 1.5),
                    m_returnLossAxis,
                    {},
                    false};
    m_efficiency = {QString::fromUtf8("\u03B7"),
                    CosmeticPen(QColor(190, 140, 0), 1.5),
                    m_efficiencyAxis,
                    {},
                    false};
    m_swr = {QStringLiteral("SWR"), CosmeticPen(QColor(20, 70, 190), 2.2), m_swrAxis, {}, false};
    m_asBuilt = {QStringLiteral("As built"), CosmeticPen(AsBuiltColour, 2), m_swrAxis, {}, false};

    m_markers = new QScatterSeries(this);
    m_markers->setName(QStringLiteral("Match points"));
    m_markers->setMarkerSize(9);
    m_markers->setColor(QColor(20, 20, 20));
    m_markers->setBorderColor(Qt::white);
    QChart::addSeries(m_markers);
    m_markers->attachAxis(m_x);
    m_markers->attachAxis(m_swrAxis);

    // Above the cap a point is an arrow pointing up at the top edge, its value beside it.
    m_capped = new QScatterSeries(this);
    m_capped->setName(QStringLiteral("Above the axis"));
    m_capped->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
    m_capped->setMarkerSize(11);
    m_capped->setColor(QColor(20, 20, 20));
    m_capped->setBorderColor(Qt::white);
    QChart::addSeries(m_capped);
    m_capped->attachAxis(m_x);
    m_capped->attachAxis(m_swrAxis);
    connect(this, &QChart::plotAreaChanged, this, [this] { placeCappedTexts(); });
    connect(this, &QGraphicsWidget::geometryChanged, this, [this] { layOutLegend(); });
}

void SwrChart::layOutLegend() {
    // One entry per quantity, however many pieces it is drawn in, and none for a quantity
    // that draws no line or has no point.
    std::vector<Legend::Entry> entries;
    auto line = [&](const QString& name, const QPen& pen, bool shown) {
        if (shown)
            entries.push_back({{name, {}}, pen, {}, false});
    };
    auto points = [&](const QScatterSeries* series) {
        if (series->count() > 0)
            entries.push_back({{series->name(), {}},
                               Qt::NoPen,
                               series->color(),
                               series->markerShape() == QScatterSeries::MarkerShapeTriangle});
    };
    line(m_goalLine->name(), m_goalLine->pen(), true);
    line(m_twoToOneLine->name(), m_twoToOneLine->pen(), true);
    for (const BrokenLine* quantity :
         {&m_swr, &m_asBuilt, &m_loadSwr, &m_returnLoss, &m_efficiency})
        line(quantity->name, quantity->pen, quantity->drawn);
    if (!m_boundLevels.empty() && m_boundLevels.front()->isVisible())
        line(m_boundLevels.front()->name(), m_boundLevels.front()->pen(), true);
    points(m_markers);
    points(m_capped);
    const QRectF chart = rect();
    const double width = std::max(1.0, chart.width() - 16);
    // Laid out once to learn its height, then placed at the bottom with the plot above it.
    const double height = m_legend->lay(entries, m_legendFont, {0, 0}, width);
    m_legend->lay(std::move(entries), m_legendFont, {chart.left() + 8, chart.bottom() - 6 - height},
                  width);
    const QMargins room(4, 4, 4, 6 + static_cast<int>(std::ceil(height)));
    if (margins() != room)
        setMargins(room);
}

std::vector<SwrLegendEntry> SwrChart::legendEntries() const {
    std::vector<SwrLegendEntry> placed;
    for (const Legend::Entry& e : m_legend->entries())
        placed.push_back(e.placed);
    return placed;
}

// This member hides QChart::addSeries, so calls to the base version have to be qualified.
QLineSeries* SwrChart::addSeries(const QString& name, const QPen& pen, QValueAxis* y) {
    auto* series = new QLineSeries(this);
    series->setName(name);
    series->setPen(pen);
    QChart::addSeries(series);
    series->attachAxis(m_x);
    series->attachAxis(y);
    return series;
}

void SwrChart::setLevel(QLineSeries* series, double level, double fromMhz, double toMhz) {
    series->replace(QList<QPointF>{{fromMhz, level}, {toMhz, level}});
}

void SwrChart::setBoundLevels(const SwrChartContent& c) {
    while (m_boundLevels.size() < c.boundLevels.size()) {
        m_boundLevels.push_back(
            addSeries(QStringLiteral("Best possible SWR for a lossless network"),
                      CosmeticPen(QColor(120, 120, 120), 1.4, Qt::DashDotLine), m_swrAxis));
        m_markersCovered = true;
    }
    for (std::size_t i = 0; i < m_boundLevels.size(); ++i) {
        QLineSeries* series = m_boundLevels[i];
        const bool shown = i < c.boundLevels.size();
        if (shown) {
            const SwrBoundLevel& b = c.boundLevels[i];
            setLevel(series, b.swr, b.from / 1e6, b.to / 1e6);
        } else {
            series->clear();
        }
        series->setVisible(shown);
    }
}

template <class Value>
void SwrChart::setRuns(BrokenLine& line, const std::vector<SweepPoint>& sweep, Value value) {
    std::vector<QList<QPointF>> runs;
    bool open = false;
    for (const SweepPoint& s : sweep) {
        const std::optional<double> v = value(s);
        if (!v) {
            open = false;
            continue;
        }
        if (!open)
            runs.emplace_back();
        open = true;
        runs.back().append(QPointF(s.freq / 1e6, *v));
    }
    while (line.series.size() < runs.size()) {
        line.series.push_back(addSeries(line.name, line.pen, line.axis));
        m_markersCovered = true;
    }
    line.drawn = std::any_of(runs.begin(), runs.end(),
                             [](const QList<QPointF>& run) { return run.size() > 1; });
    for (std::size_t i = 0; i < line.series.size(); ++i) {
        QLineSeries* series = line.series[i];
        if (i < runs.size()) {
            series->replace(runs[i]);
            series->setVisible(true);
        } else {
            series->clear();
            series->setVisible(false);
        }
    }
}

void SwrChart::setContent(const SwrChartContent& c) {
    double from = c.from / 1e6;
    double to = c.to / 1e6;
    if (!(to > from)) { // a single frequency: a little room either side
        const double pad = std::max(0.01, std::fabs(from) * 0.01);
        from -= pad;
        to += pad;
    }
    setTicks(m_x, from, to, 6, AxisMargin);
    const double cap = std::max(c.swrCap, 1.05);
    setTicks(m_swrAxis, 1, cap, 8, AxisMargin);

    setRuns(m_loadSwr, c.sweep,
            [&](const SweepPoint& s) { return c.measured ? loadSwr(s, c.r0) : std::nullopt; });
    setRuns(m_swr, c.sweep, [](const SweepPoint& s) { return s.swr; });
    setRuns(m_asBuilt, c.asBuilt, [](const SweepPoint& s) { return s.swr; });
    setLevel(m_goalLine, 1.1, from, to);
    setLevel(m_twoToOneLine, 2.0, from, to);
    setBoundLevels(c);

    double mostLoss = 0;
    double leastEfficiency = 100;
    for (const SweepPoint& s : c.sweep) {
        if (s.returnLossDb)
            mostLoss = std::max(mostLoss, *s.returnLossDb);
        if (s.efficiency)
            leastEfficiency = std::min(leastEfficiency, *s.efficiency * 100);
    }
    setRuns(m_returnLoss, c.sweep,
            [&](const SweepPoint& s) { return c.showReturnLoss ? s.returnLossDb : std::nullopt; });
    // An axis without its line would only take room from the plot.
    m_returnLossAxis->setVisible(m_returnLoss.drawn);
    // Return loss grows without bound at a perfect match; the axis stops at 60 dB.
    setTicks(m_returnLossAxis, 0, std::clamp(10 * std::ceil(mostLoss / 10), 10.0, 60.0), 6,
             AxisMargin);

    setRuns(m_efficiency, c.sweep, [&](const SweepPoint& s) {
        return c.showEfficiency && s.efficiency ? std::optional<double>(*s.efficiency * 100)
                                                : std::nullopt;
    });
    m_efficiencyAxis->setVisible(m_efficiency.drawn);
    setTicks(m_efficiencyAxis, std::clamp(10 * std::floor(leastEfficiency / 10), 0.0, 90.0), 100, 5,
             AxisMargin);

    QList<QPointF> marks;
    QList<QPointF> capped;
    m_cappedValues.clear();
    for (const SwrMarker& m : c.markers) {
        if (m.swr > cap) {
            capped.append(QPointF(m.freq / 1e6, cap));
            m_cappedValues.push_back(m);
        } else {
            marks.append(QPointF(m.freq / 1e6, m.swr));
        }
    }
    m_markers->replace(marks);
    m_capped->replace(capped);
    if (m_markersCovered) {
        // Series draw in the order they were added: the markers go back on top.
        for (QScatterSeries* series : {m_markers, m_capped}) {
            removeSeries(series);
            QChart::addSeries(series);
            series->attachAxis(m_x);
            series->attachAxis(m_swrAxis);
        }
        m_markersCovered = false;
    }
    layOutLegend();
    placeCappedTexts();
}

void SwrChart::placeCappedTexts() {
    // The arrows from left to right: on a wide axis the points of one band lie a pixel or two
    // apart, and their values written one beside the other would run into a smudge.
    std::vector<std::size_t> order(m_cappedValues.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return m_cappedValues[a].freq < m_cappedValues[b].freq;
    });
    const auto arrowAt = [this](std::size_t i) {
        return mapToPosition(m_capped->at(static_cast<int>(i)), m_capped);
    };
    const QFontMetricsF metrics(m_cappedFont);
    const double arrowHalf = m_capped->markerSize() / 2;
    const QRectF area = plotArea();
    std::vector<QRectF> taken; // the arrows, then each text placed
    for (std::size_t i = 0; i < m_cappedValues.size(); ++i) {
        const QPointF a = arrowAt(i);
        taken.emplace_back(a.x() - arrowHalf, a.y() - arrowHalf, 2 * arrowHalf, 2 * arrowHalf);
    }
    const auto free = [&](const QRectF& box) {
        return box.left() >= area.left() && box.right() <= area.right() &&
               std::none_of(taken.begin(), taken.end(),
                            [&](const QRectF& t) { return t.intersects(box); });
    };
    m_cappedShown = 0;
    for (std::size_t k = 0; k < order.size();) {
        // A run of arrows whose texts would meet shares one text, "18–21", after its last arrow.
        double lowest = m_cappedValues[order[k]].swr;
        double highest = lowest;
        const QPointF first = arrowAt(order[k]);
        QPointF last = first;
        QString text = CappedSwrText(lowest);
        std::size_t end = k + 1;
        for (; end < order.size(); ++end) {
            const QPointF next = arrowAt(order[end]);
            if (next.x() - arrowHalf > last.x() + 8 + metrics.horizontalAdvance(text) + 2)
                break;
            last = next;
            lowest = std::min(lowest, m_cappedValues[order[end]].swr);
            highest = std::max(highest, m_cappedValues[order[end]].swr);
            const QString low = CappedSwrText(lowest);
            const QString high = CappedSwrText(highest);
            text = low == high ? low : low + QString::fromUtf8("\u2013") + high;
        }
        if (m_cappedTexts.size() <= m_cappedShown) {
            auto* item = new QGraphicsSimpleTextItem(this);
            item->setZValue(10);
            m_cappedTexts.push_back(item);
        }
        QGraphicsSimpleTextItem* item = m_cappedTexts[m_cappedShown++];
        item->setFont(m_cappedFont);
        item->setText(text);
        item->setVisible(true);
        const QRectF box = item->boundingRect();
        // Right of the run, else left of it, at the arrows' height; where another band's text
        // or arrow is in the way, a line lower.
        const double top = std::max(last.y() - box.height() / 2, area.top());
        QPointF at(last.x() + 8, top);
        if (at.x() + box.width() > area.right())
            at.setX(first.x() - 8 - box.width());
        bool placed = false;
        for (int line = 0; line < 4 && !placed; ++line)
            for (const double x : {last.x() + 8, first.x() - 8 - box.width()}) {
                const QPointF candidate(x, top + line * box.height());
                if (free(QRectF(candidate, box.size()))) {
                    at = candidate;
                    placed = true;
                    break;
                }
            }
        item->setPos(at);
        taken.emplace_back(at, box.size());
        k = end;
    }
    for (std::size_t i = m_cappedShown; i < m_cappedTexts.size(); ++i)
        m_cappedTexts[i]->setVisible(false);
}

QStringList SwrChart::cappedTexts() const {
    QStringList texts;
    for (std::size_t i = 0; i < m_cappedShown; ++i)
        texts << m_cappedTexts[i]->text();
    return texts;
}

std::vector<QRectF> SwrChart::cappedTextBoxes() const {
    std::vector<QRectF> boxes;
    for (std::size_t i = 0; i < m_cappedShown; ++i)
        boxes.push_back(m_cappedTexts[i]->mapRectToParent(m_cappedTexts[i]->boundingRect()));
    return boxes;
}

bool SwrChart::lineShown(const QString& name) const {
    for (const BrokenLine* line : {&m_loadSwr, &m_swr, &m_asBuilt, &m_returnLoss, &m_efficiency})
        if (line->name == name)
            return line->drawn;
    return false;
}

void SwrChart::setFace(const QFont& face) {
    QFont labels = face;
    labels.setPixelSize(10);
    labels.setBold(false);
    QFont titles = labels;
    titles.setPixelSize(11);
    m_legendFont = titles;
    for (QValueAxis* axis : {m_x, m_swrAxis, m_returnLossAxis, m_efficiencyAxis}) {
        axis->setLabelsFont(labels);
        axis->setTitleFont(titles);
    }
    m_cappedFont = labels;
    layOutLegend();
    placeCappedTexts();
}

void DrawSwrChart(QPainter& painter, const QRectF& area, const SwrChartContent& content) {
    QGraphicsScene scene;
    auto* chart = new SwrChart; // the scene owns it
    scene.addItem(chart);
    chart->setFace(painter.font());
    // The chart gets the size of the target area, so scene units map one to one onto the painter's
    // units in the render below.
    chart->setGeometry(QRectF(QPointF(0, 0), area.size()));
    chart->setContent(content);
    // The legend is placed by the chart's layout, which otherwise waits for the event loop.
    chart->layout()->activate();
    // The null receiver delivers pending layout requests for any object of this thread, so the
    // nested layouts are settled before the scene is rendered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scene.setSceneRect(chart->geometry());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, area, scene.sceneRect());
    painter.restore();
}

// Given its chart at once: a chart view made without one makes a default chart, and replacing
// that lets it go without deleting it.
SwrChartView::SwrChartView(QWidget* parent) : SwrChartView(new SwrChart, parent) {}

// Taking the chart as a parameter lets the same pointer reach both the base class, which takes
// ownership, and m_chart.
SwrChartView::SwrChartView(SwrChart* chart, QWidget* parent)
    : QChartView(chart, parent), m_chart(chart) {
    m_chart->setFace(font());
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(300, 240);
    // Without tracking, move events arrive only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
}

void SwrChartView::setContent(SwrChartContent content) {
    m_content = std::move(content);
    m_chart->setContent(m_content);
    // The pointer may be resting while the content changes, so the box is looked up again at its
    // last pixel and vanishes if nothing is near any more.
    if (!m_hoverText.isEmpty())
        hoverAt(m_hoverPixel);
}

QString SwrChartView::hoverTextAt(QPointF pos) const {
    constexpr double reach = 8; // pixels
    const QPointF scenePos = mapToScene(pos.toPoint());
    const QRectF area = m_chart->plotArea();
    if (!area.adjusted(-reach, -reach, reach, reach).contains(scenePos))
        return {};
    const double cap = std::max(m_content.swrCap, 1.05);
    // Starting at the reach means a point has to be closer than 8 pixels to be taken at all; on a
    // tie the earlier one stays.
    double best = reach;
    QString text;
    auto consider = [&](double freq, double swr, double bonus) {
        // Points above the cap are sought at the top edge where they are drawn, while the text
        // still gives the real value.
        const QPointF pixel = m_chart->mapToPosition(QPointF(freq / 1e6, std::min(swr, cap)));
        // With a bonus of 3, a marker 5 pixels away counts as 2 and beats a sample at 3.
        const double d = std::hypot(pixel.x() - scenePos.x(), pixel.y() - scenePos.y()) - bonus;
        if (d < best) {
            best = d;
            text = SwrHoverText(freq, swr);
        }
    };
    // A marker wins over the trace beneath it.
    for (const SwrMarker& m : m_content.markers)
        consider(m.freq, m.swr, 3);
    for (const SweepPoint& s : m_content.sweep)
        if (s.swr)
            consider(s.freq, *s.swr, 0);
    return text;
}

void SwrChartView::hoverAt(QPointF pos) {
    QString text = hoverTextAt(pos);
    // Without a box, a move draws nothing new: only a box follows the pointer.
    if (text == m_hoverText && (text.isEmpty() || pos == m_hoverPixel))
        return;
    m_hoverText = std::move(text);
    m_hoverPixel = pos;
    viewport()->update();
}

void SwrChartView::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    hoverAt(event->position());
}

void SwrChartView::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    // An empty text is the state without a box, so clearing it also keeps setContent from bringing
    // the box back at the old pixel.
    if (!m_hoverText.isEmpty()) {
        m_hoverText.clear();
        viewport()->update();
    }
}

void SwrChartView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    if (m_hoverText.isEmpty())
        return;
    // The same box the Smith chart shows, beside the pointer and inside the view, in the
    // view's own font.
    painter->save();
    painter->setFont(font());
    DrawHoverBox(*painter, mapToScene(m_hoverPixel.toPoint()),
                 mapToScene(viewport()->rect()).boundingRect(), m_hoverText);
    painter->restore();
}
