/*
 * Draws a tolerance run's bins as a filled step outline over a flat base line, with a dashed
 * vertical line at the threshold. The constructor builds the series and axes once and ends in the
 * empty state. After that, showResult and clearResult only replace points and axis settings, so
 * either can follow the other.
 */
#include "yield_histogram.hpp"

#include <QAreaSeries>
#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>

YieldHistogram::YieldHistogram(QWidget* parent) : QChartView(parent) {
    // The view's own chart: setChart would release this one to nobody.
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The area series draws between these two but does not own them.
    m_outline = new QLineSeries(this);
    m_base = new QLineSeries(this);
    m_area = new QAreaSeries(m_outline, m_base);
    m_area->setColor(QColor(70, 130, 180, 160));
    m_area->setBorderColor(QColor(40, 80, 120));
    m_threshold = new QLineSeries;
    QPen pen(QColor(200, 40, 40));
    pen.setStyle(Qt::DashLine);
    pen.setWidth(2);
    m_threshold->setPen(pen);
    chart->addSeries(m_area);
    chart->addSeries(m_threshold);
    // The chart takes ownership of the axes and of the series added to it, so these have no
    // parent. Both must be in the chart before attachAxis can link them.
    m_x = new QValueAxis;
    m_x->setTitleText(QStringLiteral("Worst SWR"));
    m_x->setLabelFormat(QStringLiteral("%.1f"));
    m_y = new QValueAxis;
    m_y->setTitleText(QStringLiteral("Trials"));
    m_y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(m_x, Qt::AlignBottom);
    chart->addAxis(m_y, Qt::AlignLeft);
    for (QAbstractSeries* s :
         {static_cast<QAbstractSeries*>(m_area), static_cast<QAbstractSeries*>(m_threshold)}) {
        s->attachAxis(m_x);
        s->attachAxis(m_y);
    }
    setRenderHint(QPainter::Antialiasing);
    clearResult();
}

void YieldHistogram::clearResult() {
    m_outline->clear();
    m_base->clear();
    m_threshold->clear();
    m_x->setRange(1, 3);
    m_y->setRange(0, 10);
    m_y->setTickCount(6);
}

void YieldHistogram::showResult(const TToleranceResult& result, double threshold) {
    // The bins split the span from 1 to histogramTop evenly: a top of 3 with 20 bins gives a width
    // of 0.1, and bin 5 runs from 1.5 to 1.6. The max avoids dividing by zero without bins.
    const double width = (result.histogramTop - 1) /
                         static_cast<double>(std::max<std::size_t>(1, result.histogram.size()));
    QList<QPointF> outline;
    // Starting at 1 keeps the vertical range from collapsing when there are no counts.
    std::int64_t most = 1;
    for (std::size_t b = 0; b < result.histogram.size(); ++b) {
        const double from = 1 + width * static_cast<double>(b);
        const auto n = static_cast<double>(result.histogram[b]);
        outline << QPointF(from, n) << QPointF(from + width, n);
        most = std::max(most, result.histogram[b]);
    }
    m_outline->replace(outline);
    m_base->replace({QPointF(1, 0), QPointF(result.histogramTop, 0)});
    const double top = static_cast<double>(most) * 1.1;
    m_threshold->replace({QPointF(threshold, 0), QPointF(threshold, top)});
    m_x->setRange(1, result.histogramTop);
    m_y->setRange(0, top);
    // Round tick values; the x axis may then reach a little past the last bin.
    m_x->applyNiceNumbers();
    m_y->applyNiceNumbers();
}
