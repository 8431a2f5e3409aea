// The SWR plot of the response window (Qt Charts): the network's SWR against MHz over the
// selected range with the match points as markers, the goal line at 1.1 and the 2:1 line, the
// measured load's own SWR as a faint trace and, on request, return loss and efficiency. The
// same chart draws the window's view, its picture export and korvane-cli plot. Nothing is
// hidden: a point above the cap is an arrow at the top edge with its value, the axes leave a
// little room around the data so no marker is cut by the frame, and a quantity that draws no
// line has no legend entry and no axis.
#pragma once

#include "core/response/sweep.hpp"

#include <QChart>
#include <QChartView>
#include <QFont>
#include <QStringList>

#include <optional>
#include <vector>

class QGraphicsSimpleTextItem;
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
    // The SWR measured at the built network's input within the range ("As built"); points
    // without swr break it.
    std::vector<SweepPoint> asBuilt;
    std::vector<SwrMarker> markers;
    std::vector<SwrBoundLevel> boundLevels;
    bool showReturnLoss = false;
    bool showEfficiency = false;
};

// True when the sweep draws a line of value somewhere: two neighbouring samples that both have
// it. With one known load per band there is none, and the plot says so instead of a curve.
bool SweepDrawsLine(const std::vector<SweepPoint>& sweep, std::optional<double> SweepPoint::*value);

// "6.8" above a cap of 5: the text of an arrow at the edge.
QString CappedSwrText(double swr);

// What hovering a sample or a marker tells: "3.650 MHz, SWR 1.23".
QString SwrHoverText(double freq, double swr);

// An entry of the plot's legend as drawn: its text and the box of its swatch and text, in the
// chart's coordinates.
struct SwrLegendEntry {
    QString text;
    QRectF box;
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

    // The markers above the cap, drawn as arrows at the top edge, and their value texts: one
    // per arrow, or one per run of arrows too close for a text each ("18–21").
    const QScatterSeries& cappedMarkers() const { return *m_capped; }
    QStringList cappedTexts() const;
    // Where each of those texts sits, in chart coordinates.
    std::vector<QRectF> cappedTextBoxes() const;
    // Whether a quantity's line and legend entry are shown: "SWR", "As built", "Load alone",
    // "Return loss", "η".
    bool lineShown(const QString& name) const;
    // The legend under the plot: the entries of the shown quantities in rows as wide as the
    // chart, each whole and clear of the others; a narrow chart takes more rows.
    std::vector<SwrLegendEntry> legendEntries() const;
    const QValueAxis& returnLossAxis() const { return *m_returnLossAxis; }
    const QValueAxis& efficiencyAxis() const { return *m_efficiencyAxis; }
    const QValueAxis& swrAxis() const { return *m_swrAxis; }
    const QValueAxis& frequencyAxis() const { return *m_x; }

private:
    class Legend;

    // A quantity that the sweep may lack at some frequencies, drawn as one series per run of
    // known values.
    struct BrokenLine {
        QString name;
        QPen pen;
        QValueAxis* axis = nullptr;
        std::vector<QLineSeries*> series;
        bool drawn = false; // some run has two samples or more
    };
    template <class Value>
    void setRuns(BrokenLine& line, const std::vector<SweepPoint>& sweep, Value value);
    QLineSeries* addSeries(const QString& name, const QPen& pen, QValueAxis* y);
    void setLevel(QLineSeries* series, double level, double fromMhz, double toMhz);
    // One dashed series per band bound, with one legend entry for all of them.
    void setBoundLevels(const SwrChartContent& c);
    // Keeps each capped marker's value beside its arrow as the plot area moves.
    void placeCappedTexts();
    // Wraps the legend's shown entries to the chart's width and keeps the room for it under
    // the plot.
    void layOutLegend();

    QValueAxis* m_x;
    QValueAxis* m_swrAxis;
    QValueAxis* m_returnLossAxis;
    QValueAxis* m_efficiencyAxis;
    BrokenLine m_loadSwr;
    BrokenLine m_swr;
    BrokenLine m_asBuilt;
    BrokenLine m_returnLoss;
    BrokenLine m_efficiency;
    QLineSeries* m_goalLine;
    QLineSeries* m_twoToOneLine;
    std::vector<QLineSeries*> m_boundLevels;
    QScatterSeries* m_markers;
    QScatterSeries* m_capped; // the markers above the cap, as arrows at the top edge
    std::vector<QGraphicsSimpleTextItem*> m_cappedTexts; // the first m_cappedShown show
    std::size_t m_cappedShown = 0;
    std::vector<SwrMarker> m_cappedValues;
    QFont m_cappedFont;
    bool m_markersCovered = false; // a series added after the markers draws over them
    // In place of Qt's legend, which puts its entries in one row and, on a narrow chart, cuts
    // their texts to nothing or prints them over each other.
    Legend* m_legend;
    QFont m_legendFont;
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

    // The hover text for the marker or sweep sample nearest to pos (view coordinates) within a
    // few pixels, or an empty text; what a mouse move shows.
    QString hoverTextAt(QPointF pos) const;
    void hoverAt(QPointF pos);
    const QString& hoverText() const { return m_hoverText; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    SwrChartView(SwrChart* chart, QWidget* parent);

    SwrChart* m_chart;
    SwrChartContent m_content;
    QString m_hoverText;
    QPointF m_hoverPixel;
};
