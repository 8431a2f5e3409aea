#include "measured_swr_chart.hpp"

#include "core/model/evaluation.hpp"

#include <QCategoryAxis>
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
    chart->addAxis(freqAxis, Qt::AlignBottom);
    chart->addAxis(swrAxis, Qt::AlignLeft);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(freqAxis);
        series->attachAxis(swrAxis);
    }
}

void MeasuredSwrChart::setCurve(const LoadCurve& curve) {
    QList<QPointF> swr;
    swr.reserve(static_cast<qsizetype>(curve.samples.size()));
    double highest = 1;
    for (const LoadSample& s : curve.samples) {
        const double value = swrAgainstReference(s.z);
        swr.append({s.freq / 1e6, axisValue(value)});
        highest = std::max(highest, value);
    }
    swrSeries->replace(swr);
    const double fromMHz = curve.empty() ? 0 : curve.minFreq() / 1e6;
    double toMHz = curve.empty() ? 1 : curve.maxFreq() / 1e6;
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
