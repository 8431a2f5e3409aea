// The SWR plot hides nothing: points above the cap are arrows with their value, no marker is
// cut by the frame, a quantity without a line has no legend entry or axis, and hovering tells
// frequency and SWR.
#include "ui/plots/plot_pictures.hpp"
#include "ui/plots/swr_chart.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// 3.5 to 3.8 MHz with SWR rising from 1.2 to 8, and three match points: one at each end of
// the range (the last far above the cap) and one inside it, also above.
SwrChartContent bandContent() {
    SwrChartContent c;
    c.from = 3.5e6;
    c.to = 3.8e6;
    c.swrCap = 5;
    for (int i = 0; i <= 30; ++i) {
        SweepPoint& s = c.sweep.emplace_back();
        s.freq = 3.5e6 + i * 1e4;
        s.swr = 1.2 + i * (8 - 1.2) / 30;
        s.returnLossDb = 20 - i * 0.5;
    }
    c.markers = {{3.5e6, 1.0}, {3.7e6, 6.8}, {3.8e6, 8.0}};
    return c;
}

// A chart laid out in a scene of its own, as the picture export does it.
struct LaidOutChart {
    QGraphicsScene scene;
    SwrChart* chart = new SwrChart; // the scene owns it

    explicit LaidOutChart(const SwrChartContent& c, QSizeF size = {640, 420}) {
        scene.addItem(chart);
        chart->setGeometry(QRectF(QPointF(0, 0), size));
        chart->setContent(c);
        chart->layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
};

bool legendShows(const SwrChart& chart, const QString& name) {
    for (const SwrLegendEntry& e : chart.legendEntries())
        if (e.text == name)
            return true;
    return false;
}

TEST(SwrChartTest, PointsAboveTheCapAreArrowsWithTheirValue) {
    LaidOutChart laid(bandContent());
    SwrChart& chart = *laid.chart;
    const QScatterSeries& capped = chart.cappedMarkers();
    ASSERT_EQ(capped.count(), 2);
    EXPECT_EQ(chart.cappedTexts(), QStringList({"6.8", "8.0"}));
    const QRectF area = chart.plotArea();
    const std::vector<QRectF> boxes = chart.cappedTextBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(capped.at(i).y(), 5) << "at the cap";
        // The arrow is whole inside the plot and its value beside it, also inside.
        const QPointF arrow =
            chart.mapToPosition(capped.at(i), const_cast<QScatterSeries*>(&capped));
        EXPECT_GT(arrow.y() - capped.markerSize() / 2, area.top());
        EXPECT_TRUE(area.contains(boxes[static_cast<std::size_t>(i)]))
            << "the value stays inside the plot";
        EXPECT_LT(std::abs(boxes[static_cast<std::size_t>(i)].center().y() - arrow.y()), 10);
    }
    EXPECT_LT(boxes[1].right(),
              chart.mapToPosition(capped.at(1), const_cast<QScatterSeries*>(&capped)).x())
        << "at the right end the value goes left of its arrow";
    EXPECT_TRUE(legendShows(chart, "Above the axis"));

    // Drawn, the arrows are there: dark pixels at each arrow's place.
    QImage image(640, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        laid.scene.render(&painter, QRectF(0, 0, 640, 420), QRectF(0, 0, 640, 420));
    }
    for (int i = 0; i < 2; ++i) {
        const QPoint at =
            chart.mapToPosition(capped.at(i), const_cast<QScatterSeries*>(&capped)).toPoint();
        EXPECT_LT(qGray(image.pixel(at)), 80) << i;
    }

    // Lower the points under the cap and the arrows and texts go.
    SwrChartContent under = bandContent();
    under.markers = {{3.6e6, 2.0}};
    chart.setContent(under);
    EXPECT_EQ(capped.count(), 0);
    EXPECT_TRUE(chart.cappedTexts().isEmpty());
    EXPECT_FALSE(legendShows(chart, "Above the axis"));
}

TEST(SwrChartTest, ArrowsTooCloseForATextEachShareOneWithTheirRange) {
    // A dipole on 40, 12 and 10 m through coax, unmatched: on a 7–30 MHz axis each band's
    // three arrows lie a few pixels apart.
    SwrChartContent c;
    c.from = 7e6;
    c.to = 29.7e6;
    c.swrCap = 5;
    c.markers = {{7.0e6, 79},     {7.1e6, 77},    {7.2e6, 75},   {24.89e6, 18.1}, {24.94e6, 17.6},
                 {24.99e6, 17.0}, {28.0e6, 53.7}, {28.85e6, 76}, {29.7e6, 56}};
    LaidOutChart laid(c);
    SwrChart& chart = *laid.chart;
    const QScatterSeries& capped = chart.cappedMarkers();
    ASSERT_EQ(capped.count(), 9) << "every point keeps its arrow";
    EXPECT_EQ(chart.cappedTexts(), QStringList({"75\u201379", "17\u201318", "54\u201376"}));
    const std::vector<QRectF> boxes = chart.cappedTextBoxes();
    const QRectF area = chart.plotArea();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(area.contains(boxes[i]));
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << j;
        for (int a = 0; a < capped.count(); ++a) {
            const QPointF arrow =
                chart.mapToPosition(capped.at(a), const_cast<QScatterSeries*>(&capped));
            const double half = capped.markerSize() / 2;
            EXPECT_FALSE(
                boxes[i].intersects(QRectF(arrow.x() - half, arrow.y() - half, 2 * half, 2 * half)))
                << "arrow " << a;
        }
    }

    // Zoomed to 40 m alone, the same three arrows stand apart and each shows its own value.
    c.to = 7.2e6;
    c.markers.resize(3);
    chart.setContent(c);
    EXPECT_EQ(chart.cappedTexts(), QStringList({"79", "77", "75"}));
}

TEST(SwrChartTest, MarkersAtTheEndsOfTheRangeAreNotCut) {
    LaidOutChart laid(bandContent());
    SwrChart& chart = *laid.chart;
    const QRectF area = chart.plotArea();
    const double radius = 9 / 2.0;
    // The perfect match at the range's start, SWR 1: the corner of the data.
    const QPointF corner = chart.mapToPosition(QPointF(3.5, 1.0));
    EXPECT_GT(corner.x() - radius, area.left());
    EXPECT_LT(corner.y() + radius, area.bottom());
    const QPointF far = chart.mapToPosition(QPointF(3.8, 5.0));
    EXPECT_LT(far.x() + radius, area.right());
    EXPECT_GT(far.y() - radius, area.top());
    // The ticks still start at round values: the SWR axis's first label is 1.
    EXPECT_EQ(chart.swrAxis().tickAnchor(), 1.0);
    EXPECT_LT(chart.swrAxis().min(), 1.0);
}

// Every quantity at once: the legend's nine entries, each whole and clear of the others and
// of the plot and its axes, in as many rows as the chart's width needs.
TEST(SwrChartTest, TheLegendWrapsItsEntriesOnANarrowChart) {
    SwrChartContent c = bandContent();
    c.measured = true;
    for (SweepPoint& s : c.sweep) {
        s.load = TRectComplex{30, 10};
        s.efficiency = 0.9;
    }
    c.showReturnLoss = true;
    c.showEfficiency = true;
    c.boundLevels = {{3.5e6, 3.8e6, 2.2}};
    const QStringList names = {"SWR 1.1",
                               "SWR 2.0",
                               "SWR",
                               "Load alone",
                               "Return loss",
                               QString::fromUtf8("\u03B7"),
                               "Best possible SWR for a lossless network",
                               "Match points",
                               "Above the axis"};
    const LaidOutChart wide(c, {2000, 420});
    const std::vector<SwrLegendEntry> whole = wide.chart->legendEntries();
    ASSERT_EQ(whole.size(), 9u);
    for (const double width : {2000.0, 640.0, 420.0, 300.0}) {
        SCOPED_TRACE(width);
        const LaidOutChart laid(c, {width, 420});
        const SwrChart& chart = *laid.chart;
        const std::vector<SwrLegendEntry> entries = chart.legendEntries();
        ASSERT_EQ(entries.size(), whole.size());
        const double legendTop = chart.rect().bottom() - chart.margins().bottom();
        EXPECT_GT(legendTop, chart.plotArea().bottom() + 20) << "the axis labels between";
        QList<double> tops;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const SwrLegendEntry& e = entries[i];
            SCOPED_TRACE(e.text.toStdString());
            EXPECT_EQ(e.text, names[static_cast<int>(i)]);
            EXPECT_EQ(e.box.width(), whole[i].box.width()) << "the text whole";
            EXPECT_TRUE(chart.rect().contains(e.box));
            EXPECT_GE(e.box.top(), legendTop);
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(e.box.intersects(entries[j].box)) << entries[j].text.toStdString();
            if (!tops.contains(e.box.top()))
                tops << e.box.top();
        }
        if (width == 2000) {
            EXPECT_EQ(tops.size(), 1);
        } else if (width == 300) {
            EXPECT_GT(tops.size(), 2);
        }
    }

    // The picture of the narrowest chart writes every entry's text whole.
    QTemporaryDir dir;
    const QString file = dir.filePath("narrow.svg");
    SavePlotPicture(file, {300, 420}, QFont(),
                    [&](QPainter& painter, const QRectF& area) { DrawSwrChart(painter, area, c); });
    QFile svg(file);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(svg.readAll());
    for (const QString& name : names)
        EXPECT_TRUE(text.contains(QLatin1Char('>') + name + QLatin1Char('<')))
            << name.toStdString();
}

TEST(SwrChartTest, WhatDrawsNoLineHasNoLegendEntryOrAxis) {
    SwrChartContent c = bandContent();
    c.showReturnLoss = true;
    c.showEfficiency = true; // no lossy model: no efficiency anywhere
    {
        LaidOutChart laid(c);
        EXPECT_TRUE(laid.chart->lineShown("SWR"));
        EXPECT_TRUE(legendShows(*laid.chart, "SWR"));
        EXPECT_TRUE(laid.chart->lineShown("Return loss"));
        EXPECT_TRUE(laid.chart->returnLossAxis().isVisible());
        EXPECT_FALSE(laid.chart->lineShown(QString::fromUtf8("\u03B7")));
        EXPECT_FALSE(laid.chart->efficiencyAxis().isVisible());
        EXPECT_FALSE(legendShows(*laid.chart, QString::fromUtf8("\u03B7")));
    }
    // One known load per band: samples with nothing between them.
    SwrChartContent lone = c;
    lone.sweep.clear();
    for (double f : {3.5e6, 3.65e6, 3.8e6}) {
        lone.sweep.emplace_back().freq = f - 1e3;
        SweepPoint& s = lone.sweep.emplace_back();
        s.freq = f;
        s.swr = 1.5;
        s.returnLossDb = 14;
    }
    EXPECT_FALSE(SweepDrawsLine(lone.sweep, &SweepPoint::swr));
    EXPECT_TRUE(SweepDrawsLine(c.sweep, &SweepPoint::swr));
    LaidOutChart laid(lone);
    EXPECT_FALSE(laid.chart->lineShown("SWR"));
    EXPECT_FALSE(legendShows(*laid.chart, "SWR"));
    EXPECT_FALSE(laid.chart->returnLossAxis().isVisible());
    EXPECT_FALSE(legendShows(*laid.chart, "Return loss"));
    EXPECT_TRUE(legendShows(*laid.chart, "Match points")) << "the points themselves stay";
}

TEST(SwrChartTest, HoverTellsFrequencyAndSwr) {
    SwrChartView view;
    view.resize(640, 420);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setContent(bandContent());
    QApplication::processEvents();
    SwrChart& chart = view.swrChart();
    auto pixelOf = [&](double mhz, double swr) {
        return view.mapFromScene(chart.mapToPosition(QPointF(mhz, swr)));
    };
    // A marker inside the plot, and one above the cap at its arrow: the true value.
    EXPECT_EQ(view.hoverTextAt(pixelOf(3.5, 1.0)), "3.500 MHz, SWR 1.00");
    EXPECT_EQ(view.hoverTextAt(pixelOf(3.7, 5.0) + QPoint(2, 1)), "3.700 MHz, SWR 6.80");
    // The trace between the points.
    const double swr = 1.2 + 5 * (8 - 1.2) / 30;
    EXPECT_EQ(view.hoverTextAt(pixelOf(3.55, swr)),
              "3.550 MHz, SWR " + QString::number(swr, 'f', 2));
    EXPECT_EQ(view.hoverTextAt(pixelOf(3.55, 4.5)), "") << "far from everything";

    QTest::mouseMove(view.viewport(), pixelOf(3.5, 1.0));
    EXPECT_EQ(view.hoverText(), "3.500 MHz, SWR 1.00");
}

TEST(SwrChartTest, CappedTexts) {
    EXPECT_EQ(CappedSwrText(6.84), "6.8");
    EXPECT_EQ(CappedSwrText(23.4), "23");
    EXPECT_EQ(CappedSwrText(INFINITY), QString::fromUtf8("\u221E"));
}

} // namespace
