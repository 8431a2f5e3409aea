// The SWR of a measured load against 50 ohms over frequency, with the 2:1 line and markers on
// the match points an import would take. The SWR axis is logarithmic: the antennas that need
// a tuner most are the ones far above 2:1, and a log axis shows them beside a good match.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <QChartView>

#include <cstddef>
#include <span>
#include <vector>

class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

class MeasuredSwrChart : public QChartView {
    Q_OBJECT

public:
    // The axis ends at the curve's highest SWR rounded up to 1, 2, 3 or 5 times a power of
    // ten, at least MinTopSwr so a 2:1 line always shows; a sample above MaxTopSwr (a pure
    // reactance has an infinite SWR) is drawn at the top.
    static constexpr double MinTopSwr = 3.0;
    static constexpr double MaxTopSwr = 1000.0;

    // Where an SWR sits on the axis: its base-10 logarithm, the series' y values.
    static double axisValue(double swr);
    // The axis's top for a curve whose highest SWR is `highest`.
    static double topSwr(double highest);

    explicit MeasuredSwrChart(QWidget* parent = nullptr);

    void setCurve(const LoadCurve& curve);
    // More marks than this would hide the line under them and make every repaint slow; the
    // line shows such dense points well enough.
    static constexpr std::size_t MaxMarkedPoints = 2000;

    // A curve drawn thin and grey beside the current one, as computed before a change, so
    // that the two can be compared; an empty curve removes it. The next setCurve takes it into
    // the axes, so that it is not cut off by them.
    void setPreviousCurve(const LoadCurve& curve);
    std::vector<QLineSeries*> previousRuns;

    // Marks the points at their own frequencies and SWR; an empty span, or one of more than
    // MaxMarkedPoints, removes the marks.
    void setMarkedPoints(std::span<const TMatchPoint> points);

    // The curve's SWR: its first run of samples, and one more series for each run after a gap
    // in the measurement (IsCurveGap), so that no line crosses a gap.
    QLineSeries* swrSeries;
    std::vector<QLineSeries*> moreSwrRuns;
    QLineSeries* twoToOneSeries;
    QScatterSeries* markSeries;
    QValueAxis* freqAxis;   // MHz
    QCategoryAxis* swrAxis; // log10 SWR, labelled in SWR: 1, 1.5, 2, 3, 5, 10 ...

private:
    // The previous curve's highest SWR and its span in MHz; 1 and none without one.
    double m_previousHighest = 1;
    double m_previousFrom = 0, m_previousTo = 0;
};
