// The SWR of a measured load against 50 ohms over frequency, with the 2:1 line and markers on
// the match points an import would take.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <QChartView>

#include <cstddef>
#include <span>

class QLineSeries;
class QScatterSeries;
class QValueAxis;

class MeasuredSwrChart : public QChartView {
    Q_OBJECT

public:
    // The axis ends at the curve's highest SWR rounded up, within these bounds, so a 2:1 line
    // always shows and one bad sample does not flatten the rest.
    static constexpr double MinTopSwr = 3.0;
    static constexpr double MaxTopSwr = 21.0;
    static constexpr int MaxSwrIntervals = 5;

    explicit MeasuredSwrChart(QWidget* parent = nullptr);

    void setCurve(const LoadCurve& curve);
    // More marks than this would hide the line under them and make every repaint slow; the
    // line shows such dense points well enough.
    static constexpr std::size_t MaxMarkedPoints = 2000;

    // Marks the points at their own frequencies and SWR; an empty span, or one of more than
    // MaxMarkedPoints, removes the marks.
    void setMarkedPoints(std::span<const TMatchPoint> points);

    QLineSeries* swrSeries;
    QLineSeries* twoToOneSeries;
    QScatterSeries* markSeries;
    QValueAxis* freqAxis; // MHz
    QValueAxis* swrAxis;
};
