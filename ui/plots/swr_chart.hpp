// The SWR plot of the response window (Qt Charts): the network's SWR against MHz over the
// selected range with the match points as markers, the goal line at 1.1 and the 2:1 line, the
// measured load's own SWR as a faint trace and, on request, return loss and efficiency. The
// same chart draws the window's view, its picture export and korvane-cli plot.
#pragma once

#include "core/response/sweep.hpp"

#include <QChart>
#include <QChartView>

#include <vector>

class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QPainter;

struct SwrMarker {
    double freq = 0;
    double swr = 0;
};

// The best SWR any lossless network holds over a band, drawn as a dashed level across it.
struct SwrBoundLevel {
    double from = 0; // hertz
    double to = 0;
    double swr = 0;
};

// What the plot shows; the chart reads nothing else.
struct SwrChartContent {
    double r0 = 50;
    double swrCap = 5; // the y axis runs from 1 to here
    double from = 0;   // hertz: the x axis
    double to = 0;
    std::vector<SweepPoint> sweep;
    bool measured = false; // the sweep's loads are a measured curve: show their own SWR
    std::vector<SwrMarker> markers;
    std::vector<SwrBoundLevel> boundLevels;
    bool showReturnLoss = false;
    bool showEfficiency = false;
};

class SwrChart : public QChart {
    Q_OBJECT

public:
    SwrChart();

    // Replaces what the chart shows; series and axes are reused, so a live update costs only
    // the new points.
    void setContent(const SwrChartContent& content);
    // The face of every text on the chart; sizes are set here, as the Smith chart sets its own.
    void setFace(const QFont& face);

private:
    // A quantity that the sweep may lack at some frequencies, drawn as one series per run of
    // known values.
    struct BrokenLine {
        QString name;
        QPen pen;
        QValueAxis* axis = nullptr;
        std::vector<QLineSeries*> series;
    };
    template <class Value> void setRuns(BrokenLine& line, const SwrChartContent& c, Value value);
    QLineSeries* addSeries(const QString& name, const QPen& pen, QValueAxis* y);
    void setLevel(QLineSeries* series, double level, double fromMhz, double toMhz);
    // One dashed series per band bound, with one legend entry for all of them.
    void setBoundLevels(const SwrChartContent& c);

    QValueAxis* m_x;
    QValueAxis* m_swrAxis;
    QValueAxis* m_returnLossAxis;
    QValueAxis* m_efficiencyAxis;
    BrokenLine m_loadSwr;
    BrokenLine m_swr;
    BrokenLine m_returnLoss;
    BrokenLine m_efficiency;
    QLineSeries* m_goalLine;
    QLineSeries* m_twoToOneLine;
    std::vector<QLineSeries*> m_boundLevels;
    QScatterSeries* m_markers;
    bool m_markersCovered = false; // a series added after the markers draws over them
};

// Draws the plot of content into area of any painter: the picture export and the command line.
void DrawSwrChart(QPainter& painter, const QRectF& area, const SwrChartContent& content);

class SwrChartView : public QChartView {
    Q_OBJECT

public:
    explicit SwrChartView(QWidget* parent = nullptr);

    void setContent(SwrChartContent content);
    const SwrChartContent& content() const { return m_content; }
    SwrChart& swrChart() const { return *m_chart; }

private:
    SwrChartView(SwrChart* chart, QWidget* parent);

    SwrChart* m_chart;
    SwrChartContent m_content;
};
