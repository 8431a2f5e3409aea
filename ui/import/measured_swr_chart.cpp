#include "measured_swr_chart.hpp"

#include "core/model/evaluation.hpp"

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

} // namespace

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
    markSeries->setMarkerSize(7);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(swrSeries), static_cast<QAbstractSeries*>(twoToOneSeries),
          static_cast<QAbstractSeries*>(markSeries)})
        chart->addSeries(series);

    freqAxis = new QValueAxis(chart);
    freqAxis->setTitleText(QStringLiteral("MHz"));
    freqAxis->setLabelFormat(QStringLiteral("%.4g"));
    swrAxis = new QValueAxis(chart);
    swrAxis->setTitleText(QStringLiteral("SWR"));
    swrAxis->setLabelFormat(QStringLiteral("%.0f"));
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
        swr.append({s.freq / 1e6, value});
        highest = std::max(highest, value);
    }
    swrSeries->replace(swr);
    const double fromMHz = curve.empty() ? 0 : curve.minFreq() / 1e6;
    double toMHz = curve.empty() ? 1 : curve.maxFreq() / 1e6;
    if (toMHz <= fromMHz)
        toMHz = fromMHz + 0.001; // one sample still gets an axis to sit on
    freqAxis->setRange(fromMHz, toMHz);
    freqAxis->applyNiceNumbers(); // gridlines on round frequencies
    // An SWR axis starts at 1: a perfect match sits on the floor of the plot. Whole-number
    // gridlines, at most MaxSwrIntervals of them, so the labels stay readable in a short plot.
    const double top = std::clamp(std::ceil(highest), MinTopSwr, MaxTopSwr);
    const int step = static_cast<int>(std::ceil((top - 1) / MaxSwrIntervals));
    const int intervals = static_cast<int>(std::ceil((top - 1) / step));
    swrAxis->setRange(1, 1 + intervals * step);
    swrAxis->setTickCount(intervals + 1);
    twoToOneSeries->replace({{freqAxis->min(), 2}, {freqAxis->max(), 2}});
}

void MeasuredSwrChart::setMarkedPoints(std::span<const TMatchPoint> points) {
    QList<QPointF> marks;
    if (points.size() > MaxMarkedPoints)
        points = {};
    marks.reserve(static_cast<qsizetype>(points.size()));
    for (const TMatchPoint& p : points)
        marks.append({p.freq / 1e6, swrAgainstReference(p.z)});
    markSeries->replace(marks);
}
