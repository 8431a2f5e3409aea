// The tolerance run's histogram of the worst SWR (Qt Charts), with the threshold marked.
#pragma once

#include "core/parts/tolerance.hpp"

#include <QChartView>

class QAreaSeries;
class QLineSeries;
class QValueAxis;

class YieldHistogram : public QChartView {
    Q_OBJECT

public:
    explicit YieldHistogram(QWidget* parent = nullptr);

    void showResult(const TToleranceResult& result, double threshold);
    void clearResult();

    // The bars' outline, one step per bin (for tests).
    const QLineSeries* outline() const { return m_outline; }

private:
    QLineSeries* m_outline;
    QLineSeries* m_base;
    QAreaSeries* m_area;
    QLineSeries* m_threshold;
    QValueAxis* m_x;
    QValueAxis* m_y;
};
