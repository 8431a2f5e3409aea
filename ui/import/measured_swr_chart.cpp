#include "measured_swr_chart.hpp"

#include "core/model/evaluation.hpp"
#include "core/response/load_curve.hpp"

#include <QCategoryAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

double swrAgainstReference(const TRectComplex& z) {
    return CalcSwr(z, LoadCurveReference, 0);
}

// The labelled values of the axis, up to the largest top it can have.
constexpr double swrLabels[] = {1, 1.5, 2, 3, 5, 10, 20, 30, 50, 100, 200, 300, 500, 1000};

} // namespace

double MeasuredSwrChart::axisValue(double swr) {
    return std::log10(std::clamp(swr, 1.0, MaxTopSwr));
}

double MeasuredSwrChart::topSwr(double highest) {
    for (double v : swrLabels)
        if (v >= MinTopSwr && v >= highest)
            return v;
    return MaxTopSwr;
}

MeasuredSwrChart::MeasuredSwrChart(QWidget* parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
    // The view's own chart: one set later would leave this one to the caller.
    QChart* chart = this->chart();
    chart->setMargins({4, 4, 4, 4});
    chart->legend()->setAlignment(Qt::AlignBottom);

    swrSeries = new QLineSeries(chart);
    swrSeries->setName(QStringLiteral("SWR against 50 \u03A9"));
    twoToOneSeries = new QLineSeries(chart);
    twoToOneSeries->setName(QStringLiteral("2:1"));
    QPen dashed(QColor(0xC0, 0x30, 0x30));
    dashed.setStyle(Qt::DashLine);
    dashed.setWidthF(1.0);
    twoToOneSeries->setPen(dashed);
    markSeries = new QScatterSeries(chart);
    markSeries->setName(QStringLiteral("New match points"));
    markSeries->setMarkerSize(9);
    markSeries->setColor(QColor(20, 20, 20));
    markSeries->setBorderColor(Qt::white);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(swrSeries), static_cast<QAbstractSeries*>(twoToOneSeries),
          static_cast<QAbstractSeries*>(markSeries)})
        chart->addSeries(series);

    freqAxis = new QValueAxis(chart);
    freqAxis->setTitleText(QStringLiteral("MHz"));
    freqAxis->setLabelFormat(QStringLiteral("%.4g"));
    swrAxis = new QCategoryAxis(chart);
    swrAxis->setTitleText(QStringLiteral("SWR"));
    swrAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The labels are a few digits each; cut, they all read "…" once the axis's top changed
    // after the first layout.
    swrAxis->setTruncateLabels(false);
    chart->addAxis(freqAxis, Qt::AlignBottom);
    chart->addAxis(swrAxis, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(freqAxis);
        series->attachAxis(swrAxis);
    }
}

void MeasuredSwrChart::setCurve(const LoadCurve& curve) {
    // Nothing was measured inside a gap: a line across it would show an SWR nobody saw.
    std::vector<QList<QPointF>> runs(1);
    double highest = 1;
    for (std::size_t i = 0; i < curve.samples.size(); ++i) {
        const LoadSample& s = curve.samples[i];
        if (i > 0 && IsCurveGap(curve.samples, i))
            runs.emplace_back();
        const double value = swrAgainstReference(s.z);
        runs.back().append({s.freq / 1e6, axisValue(value)});
        highest = std::max(highest, value);
    }
    QChart* chart = this->chart();
    const std::size_t had = moreSwrRuns.size();
    while (moreSwrRuns.size() + 1 < runs.size()) {
        auto* series = new QLineSeries(chart);
        series->setName(swrSeries->name());
        series->setPen(swrSeries->pen());
        chart->addSeries(series);
        series->attachAxis(freqAxis);
        series->attachAxis(swrAxis);
        for (QLegendMarker* marker : chart->legend()->markers(series))
            marker->setVisible(false); // one entry for the whole curve
        moreSwrRuns.push_back(series);
    }
    if (moreSwrRuns.size() > had) {
        // Series draw in the order they were added: the marks go back on top of the line.
        chart->removeSeries(markSeries);
        chart->addSeries(markSeries);
        markSeries->attachAxis(freqAxis);
        markSeries->attachAxis(swrAxis);
    }
    swrSeries->replace(runs[0]);
    for (std::size_t i = 0; i < moreSwrRuns.size(); ++i)
        moreSwrRuns[i]->replace(i + 1 < runs.size() ? runs[i + 1] : QList<QPointF>());
    double fromMHz = curve.empty() ? 0 : curve.minFreq() / 1e6;
    double toMHz = curve.empty() ? 1 : curve.maxFreq() / 1e6;
    if (!previousRuns.empty()) {
        highest = std::max(highest, m_previousHighest);
        fromMHz = curve.empty() ? m_previousFrom : std::min(fromMHz, m_previousFrom);
        toMHz = curve.empty() ? m_previousTo : std::max(toMHz, m_previousTo);
    }
    if (toMHz <= fromMHz)
        toMHz = fromMHz + 0.001; // one sample still gets an axis to sit on
    freqAxis->setRange(fromMHz, toMHz);
    freqAxis->applyNiceNumbers(); // gridlines on round frequencies
    // An SWR axis starts at 1: a perfect match sits on the floor of the plot.
    const double top = topSwr(highest);
    for (const QString& label : swrAxis->categoriesLabels())
        swrAxis->remove(label);
    swrAxis->setStartValue(-1); // the first label, "1", sits on the floor
    for (double v : swrLabels)
        if (v <= top)
            swrAxis->append(QString::number(v), axisValue(v));
    swrAxis->setRange(0, axisValue(top));
    twoToOneSeries->replace({{freqAxis->min(), axisValue(2)}, {freqAxis->max(), axisValue(2)}});
}

void MeasuredSwrChart::setMarkedPoints(std::span<const TMatchPoint> points) {
    QList<QPointF> marks;
    if (points.size() > MaxMarkedPoints)
        points = {};
    marks.reserve(static_cast<qsizetype>(points.size()));
    for (const TMatchPoint& p : points)
        marks.append({p.freq / 1e6, axisValue(swrAgainstReference(p.z))});
    markSeries->replace(marks);
}

void MeasuredSwrChart::setPreviousCurve(const LoadCurve& curve) {
    QChart* chart = this->chart();
    for (QLineSeries* series : previousRuns) {
        chart->removeSeries(series);
        delete series;
    }
    previousRuns.clear();
    m_previousHighest = 1;
    QPen grey(QColor(150, 150, 150));
    grey.setWidthF(1.0);
    for (std::size_t i = 0; i < curve.samples.size(); ++i) {
        if (i == 0 || IsCurveGap(curve.samples, i)) {
            auto* series = new QLineSeries(chart);
            series->setName(QStringLiteral("Before"));
            series->setPen(grey);
            chart->addSeries(series);
            series->attachAxis(freqAxis);
            series->attachAxis(swrAxis);
            if (!previousRuns.empty())
                for (QLegendMarker* marker : chart->legend()->markers(series))
                    marker->setVisible(false);
            previousRuns.push_back(series);
        }
        const LoadSample& s = curve.samples[i];
        const double swr = swrAgainstReference(s.z);
        previousRuns.back()->append(s.freq / 1e6, axisValue(swr));
        m_previousHighest = std::max(m_previousHighest, swr);
    }
    if (!curve.empty()) {
        m_previousFrom = curve.minFreq() / 1e6;
        m_previousTo = curve.maxFreq() / 1e6;
    }
}
