#include "swr_chart.hpp"

#include "core/model/evaluation.hpp"

#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QPen pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen p(colour, width, style);
    p.setCosmetic(true);
    return p;
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about `ticks` parts.
double niceStep(double span, int ticks) {
    const double raw = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

int decimalsFor(double step) {
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
}

void setTicks(QValueAxis* axis, double from, double to, int ticks) {
    const double step = niceStep(to - from, ticks);
    axis->setRange(from, to);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(std::ceil(from / step) * step);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimalsFor(step)) +
                         QStringLiteral("f"));
}

std::optional<double> loadSwr(const SweepPoint& s, double r0) {
    if (!s.load)
        return std::nullopt;
    return CalcSwr(*s.load, r0, 0);
}

} // namespace

SwrChart::SwrChart() {
    setAnimationOptions(QChart::NoAnimation);
    setBackgroundRoundness(0);
    setMargins(QMargins(4, 4, 4, 4));
    legend()->setAlignment(Qt::AlignBottom);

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
    m_loadSwr = {QStringLiteral("Load alone"), pen(QColor(150, 150, 150, 160), 1.5), m_swrAxis, {}};
    m_goalLine =
        addSeries(QStringLiteral("SWR 1.1"), pen(QColor(0, 140, 60), 1.2, Qt::DashLine), m_swrAxis);
    m_twoToOneLine = addSeries(QStringLiteral("SWR 2.0"),
                               pen(QColor(200, 60, 30), 1.2, Qt::DashLine), m_swrAxis);
    m_returnLoss = {
        QStringLiteral("Return loss"), pen(QColor(150, 80, 170), 1.5), m_returnLossAxis, {}};
    m_efficiency = {
        QString::fromUtf8("\u03B7"), pen(QColor(190, 140, 0), 1.5), m_efficiencyAxis, {}};
    m_swr = {QStringLiteral("SWR"), pen(QColor(20, 70, 190), 2.2), m_swrAxis, {}};

    m_markers = new QScatterSeries(this);
    m_markers->setName(QStringLiteral("Match points"));
    m_markers->setMarkerSize(9);
    m_markers->setColor(QColor(20, 20, 20));
    m_markers->setBorderColor(Qt::white);
    QChart::addSeries(m_markers);
    m_markers->attachAxis(m_x);
    m_markers->attachAxis(m_swrAxis);
}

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
        m_boundLevels.push_back(addSeries(QStringLiteral("Best possible SWR"),
                                          pen(QColor(120, 120, 120), 1.4, Qt::DashDotLine),
                                          m_swrAxis));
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
        const auto markers = legend()->markers(series);
        if (i > 0 && !markers.isEmpty())
            markers.front()->setVisible(false);
    }
}

template <class Value>
void SwrChart::setRuns(BrokenLine& line, const SwrChartContent& c, Value value) {
    std::vector<QList<QPointF>> runs;
    bool open = false;
    for (const SweepPoint& s : c.sweep) {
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
    for (std::size_t i = 0; i < line.series.size(); ++i) {
        QLineSeries* series = line.series[i];
        if (i < runs.size()) {
            series->replace(runs[i]);
            series->setVisible(true);
        } else {
            series->clear();
            series->setVisible(false);
        }
        // One legend entry per quantity, however many pieces it is drawn in.
        const auto markers = legend()->markers(series);
        if (i > 0 && !markers.isEmpty())
            markers.front()->setVisible(false);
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
    setTicks(m_x, from, to, 6);
    const double cap = std::max(c.swrCap, 1.05);
    setTicks(m_swrAxis, 1, cap, 8);

    setRuns(m_loadSwr, c,
            [&](const SweepPoint& s) { return c.measured ? loadSwr(s, c.r0) : std::nullopt; });
    setRuns(m_swr, c, [](const SweepPoint& s) { return s.swr; });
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
    setRuns(m_returnLoss, c,
            [&](const SweepPoint& s) { return c.showReturnLoss ? s.returnLossDb : std::nullopt; });
    m_returnLossAxis->setVisible(c.showReturnLoss);
    // Return loss grows without bound at a perfect match; the axis stops at 60 dB.
    setTicks(m_returnLossAxis, 0, std::clamp(10 * std::ceil(mostLoss / 10), 10.0, 60.0), 6);

    const bool efficiency =
        c.showEfficiency && std::any_of(c.sweep.begin(), c.sweep.end(),
                                        [](const SweepPoint& s) { return s.efficiency; });
    setRuns(m_efficiency, c, [&](const SweepPoint& s) {
        return efficiency && s.efficiency ? std::optional<double>(*s.efficiency * 100)
                                          : std::nullopt;
    });
    m_efficiencyAxis->setVisible(efficiency);
    setTicks(m_efficiencyAxis, std::clamp(10 * std::floor(leastEfficiency / 10), 0.0, 90.0), 100,
             5);

    QList<QPointF> marks;
    for (const SwrMarker& m : c.markers)
        marks.append(QPointF(m.freq / 1e6, std::min(m.swr, cap)));
    m_markers->replace(marks);
    if (m_markersCovered) {
        // Series draw in the order they were added: the markers go back on top.
        removeSeries(m_markers);
        QChart::addSeries(m_markers);
        m_markers->attachAxis(m_x);
        m_markers->attachAxis(m_swrAxis);
        m_markersCovered = false;
    }
}

void SwrChart::setFace(const QFont& face) {
    QFont labels = face;
    labels.setPixelSize(10);
    labels.setBold(false);
    QFont titles = labels;
    titles.setPixelSize(11);
    legend()->setFont(titles);
    for (QValueAxis* axis : {m_x, m_swrAxis, m_returnLossAxis, m_efficiencyAxis}) {
        axis->setLabelsFont(labels);
        axis->setTitleFont(titles);
    }
}

void DrawSwrChart(QPainter& painter, const QRectF& area, const SwrChartContent& content) {
    QGraphicsScene scene;
    auto* chart = new SwrChart; // the scene owns it
    scene.addItem(chart);
    chart->setFace(painter.font());
    chart->setGeometry(QRectF(QPointF(0, 0), area.size()));
    chart->setContent(content);
    // The legend is placed by the chart's layout, which otherwise waits for the event loop.
    chart->layout()->activate();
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

SwrChartView::SwrChartView(SwrChart* chart, QWidget* parent)
    : QChartView(chart, parent), m_chart(chart) {
    m_chart->setFace(font());
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(300, 240);
}

void SwrChartView::setContent(SwrChartContent content) {
    m_content = std::move(content);
    m_chart->setContent(m_content);
}
