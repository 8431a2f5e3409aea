// The response window's pieces without the window: the range choices and the sweep over the
// bands of the match points, the content of both views, the Smith chart's orientation, hover
// and highlight, and the pictures written as PNG or SVG.
#include "tests/support/test_elements.hpp"

#include "ui/plots/plot_pictures.hpp"
#include "ui/plots/response_content.hpp"
#include "ui/plots/smith_chart.hpp"
#include "ui/plots/smith_chart_view.hpp"
#include "ui/plots/smith_labels.hpp"

#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Two bands: 3.5 to 3.8 MHz (each point at most 15 % above the one before) and 7.1 MHz alone.
const std::vector<TMatchPoint> bandPoints = {
    {3800000, {31, 10}}, {3500000, {22, -35}}, {7100000, {62, 35}}, {3650000, {25, -20}}};
const TLCNetwork network = {element(ctParallel, xtCapacitor, 4.7e-10),
                            element(ctSeries, xtInductor, 1.5e-6),
                            element(ctParallel, xtCapacitor, 1.2e-9)};

ResponseInputs inputs(std::vector<bool> checked = {true, true, true, true}) {
    ResponseInputs in;
    in.network = network;
    in.points = bandPoints;
    in.checked = std::move(checked);
    in.r0 = 50;
    return in;
}

QStringList labels(const std::vector<RangeChoice>& choices) {
    QStringList l;
    for (const RangeChoice& c : choices)
        l << c.label;
    return l;
}

TEST(ResponseRange, ChoicesFollowTheBandsAndTheMeasuredCurve) {
    const std::vector<RangeChoice> choices = RangeChoices(bandPoints, nullptr);
    EXPECT_EQ(
        labels(choices),
        QStringList({QString::fromUtf8("3.50\u20133.80 MHz, 3 points, best possible SWR 1.06 for a "
                                       "lossless network"),
                     "7.10 MHz, 1 point", "All bands", "Custom"}));
    EXPECT_EQ(choices[DefaultRangeChoice(choices)].label, "All bands");
    EXPECT_EQ(choices[0].from, 3.5e6);
    EXPECT_EQ(choices[0].to, 3.8e6);

    const LoadCurve measured{{{1.8e6, {50, 0}}, {30e6, {20, 5}}}, "antenna.s1p"};
    const std::vector<RangeChoice> withCurve = RangeChoices(bandPoints, &measured);
    ASSERT_EQ(withCurve.size(), 5u);
    EXPECT_EQ(withCurve[DefaultRangeChoice(withCurve)].label, "Whole measured curve");
    EXPECT_EQ(withCurve[3].from, 1.8e6);
    EXPECT_EQ(withCurve[3].to, 30e6);

    const std::vector<RangeChoice> nothing = RangeChoices({}, nullptr);
    ASSERT_EQ(nothing.size(), 1u);
    EXPECT_EQ(nothing[0].kind, RangeChoice::Kind::Custom);
    EXPECT_EQ(DefaultRangeChoice(nothing), 0u);
}

// A band whose load an RLC describes names its best possible SWR; the choice keeps the plain
// band as its key, so that it survives a change of the bound. The SWR plot gets the bound as a
// level cut to the range shown.
TEST(ResponseRange, BandsShowTheirBound) {
    const double l = 40 * 20 / (TwoPi * 3.65e6), c = 1 / (l * TwoPi * 3.65e6 * TwoPi * 3.65e6);
    std::vector<TMatchPoint> points;
    for (const std::int32_t f : {3500000, 3650000, 3800000})
        points.push_back({f, {20, TwoPi * f * l - 1 / (TwoPi * f * c)}});
    points.push_back({7100000, {62, 35}});
    const std::vector<BandBound> bounds = BandBounds(points, nullptr);
    ASSERT_TRUE(bounds[0].known());
    ASSERT_FALSE(bounds[1].known());
    const QString swr = QString::fromStdString(FormatFloat("#0.00", bounds[0].swr));
    EXPECT_EQ(swr, "2.25"); // Q 40 over 8.2 %: exp(-pi/(Q*B)) = 0.385
    const std::vector<RangeChoice> choices = RangeChoices(points, nullptr);
    EXPECT_EQ(labels(choices),
              QStringList({QString::fromUtf8("3.50\u20133.80 MHz, 3 points, best possible SWR ") +
                               swr + QStringLiteral(" for a lossless network"),
                           "7.10 MHz, 1 point", "All bands", "Custom"}));
    EXPECT_EQ(choices[0].key, QString::fromUtf8("3.50\u20133.80 MHz, 3 points"));
    EXPECT_EQ(choices[1].key, choices[1].label);
    EXPECT_NEAR(bounds[0].q, 40, 0.2);
    EXPECT_EQ(choices[0].toolTip.toStdString(),
              "No lossless network holds a lower SWR over the whole band (the Bode\u2013Fano "
              "limit of a series RLC of Q " +
                  FormatFloat("#0.0", bounds[0].q) + " fitted to the load)");
    EXPECT_EQ(choices[1].toolTip,
              "No bound known: 1 sample of the load over the band; the fit needs 3");
    EXPECT_TRUE(choices[2].toolTip.isEmpty());

    const std::vector<SwrBoundLevel> levels = BoundLevels(bounds, 3.6e6, 8e6);
    ASSERT_EQ(levels.size(), 1u) << "the band without a bound has no level";
    EXPECT_EQ(levels[0].from, 3.6e6);
    EXPECT_EQ(levels[0].to, 3.8e6);
    EXPECT_EQ(levels[0].swr, bounds[0].swr);
    EXPECT_TRUE(BoundLevels(bounds, 4e6, 8e6).empty());

    ResponseInputs in = inputs();
    in.points = points;
    const ResponseContent content = ComputeResponse(in, 3.5e6, 7.1e6, LinearGrid(3.5e6, 7.1e6, 11));
    ASSERT_EQ(content.swr.boundLevels.size(), 1u);
    EXPECT_EQ(content.swr.boundLevels[0].from, 3.5e6);

    // Behind a feed line the list, its tooltip and the level give the bound the network in
    // front of the line faces.
    const TLCNetwork fed = {{ctSeries, xtLine, 299792458.0 / (4 * 3.65e6), true, {50, 1, 0, 0}}};
    const BandBound through = BandBounds(points, nullptr, fed)[0];
    ASSERT_TRUE(through.known());
    const QString throughSwr = QString::fromStdString(FormatFloat("#0.00", through.swr));
    ASSERT_NE(throughSwr, swr);
    const std::vector<RangeChoice> fedChoices = RangeChoices(points, nullptr, fed);
    EXPECT_TRUE(fedChoices[0].label.endsWith(QStringLiteral("best possible SWR ") + throughSwr +
                                             QStringLiteral(" for a lossless network")))
        << fedChoices[0].label.toStdString();
    EXPECT_TRUE(fedChoices[0].toolTip.endsWith(QStringLiteral(" as the feed line presents it)")));
    in.network = fed;
    EXPECT_EQ(
        ComputeResponse(in, 3.5e6, 7.1e6, LinearGrid(3.5e6, 7.1e6, 11)).swr.boundLevels[0].swr,
        through.swr);
}

// The 80 m dipole's points, whose resistance more than doubles across the band: the label
// gives their bound, the tooltip the model and the resistance it spans.
TEST(ResponseRange, ABandOfChangingResistanceNamesItsModel) {
    const std::vector<TMatchPoint> dipole = {
        {3500000, {40, -120}}, {3650000, {65, 10}}, {3800000, {95, 130}}};
    const BandBound b = BandBounds(dipole, nullptr)[0];
    ASSERT_EQ(b.fit.model, RlcModel::SeriesLinearR) << b.noBound;
    const std::vector<RangeChoice> choices = RangeChoices(dipole, nullptr);
    const std::string swr = FormatFloat("#0.00", b.swr);
    EXPECT_EQ(choices[0].label.toStdString(),
              "3.50\u20133.80 MHz, 3 points, best possible SWR " + swr + " for a lossless network");
    EXPECT_EQ(choices[0].toolTip.toStdString(),
              "No lossless network holds a lower SWR over the whole band (the Bode\u2013Fano "
              "limit of a series RLC of Q " +
                  FormatFloat("#0.0", b.q) +
                  " fitted to the load, with R linear in frequency from 39.2 to 94.2 \u03a9 and Q "
                  "where it is lowest)");
}

TEST(ResponseRange, FrequenciesOfEachChoice) {
    const std::vector<RangeChoice> choices = RangeChoices(bandPoints, nullptr);
    const std::vector<double> band = RangeFrequencies(choices[0], bandPoints, 1001);
    ASSERT_EQ(band.size(), 1001u);
    EXPECT_EQ(band.front(), 3.5e6);
    EXPECT_EQ(band.back(), 3.8e6);
    EXPECT_EQ(RangeFrequencies(choices[1], bandPoints, 1001), std::vector<double>{7.1e6});
    // All bands: each band's own frequencies, one after the other.
    const std::vector<double> all = RangeFrequencies(choices[2], bandPoints, 11);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[10], 3.8e6);
    EXPECT_EQ(all[11], 7.1e6);
}

TEST(ResponseSweep, LoadsComeFromTheBandThatHoldsEachFrequency) {
    const std::vector<double> freqs = {3.4e6, 3.5e6, 3.575e6, 3.8e6, 7.1e6, 7.2e6};
    const std::vector<SweepPoint> sweep = SweepDesign(inputs(), freqs);
    // One more point than frequencies: the empty one between the two bands.
    ASSERT_EQ(sweep.size(), freqs.size() + 1);
    EXPECT_FALSE(sweep[0].load) << "below every band";
    const LoadCurve lowBand = MatchPointBands(bandPoints)[0];
    for (std::size_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(sweep[i].zin);
        const TRectComplex load = *InterpolateLoad(lowBand, freqs[i]);
        const TRectComplex zin = NetworkInputImpedance(load, network, freqs[i]);
        EXPECT_EQ(sweep[i].zin->Re, zin.Re);
        EXPECT_EQ(sweep[i].zin->Im, zin.Im);
    }
    EXPECT_FALSE(sweep[4].load || sweep[4].zin) << "the break between the bands";
    ASSERT_TRUE(sweep[5].load);
    EXPECT_EQ(sweep[5].load->Re, 62);
    EXPECT_FALSE(sweep[6].load) << "a one-point band holds only its own frequency";

    // A measured curve replaces the bands everywhere it reaches.
    const LoadCurve measured{{{3e6, {50, 0}}, {5.5e6, {50, 0}}, {8e6, {50, 0}}}, "flat.s1p"};
    ResponseInputs in = inputs();
    in.measured = &measured;
    const std::vector<SweepPoint> flat = SweepDesign(in, freqs);
    ASSERT_EQ(flat.size(), freqs.size());
    for (const SweepPoint& s : flat) {
        ASSERT_TRUE(s.load);
        EXPECT_EQ(s.load->Re, 50);
    }
}

TEST(ResponseContentTest, PathsOfTheCheckedPointsInsideTheRange) {
    const std::vector<double> freqs = LinearGrid(3.5e6, 3.8e6, 101);
    const ResponseContent c =
        ComputeResponse(inputs({true, false, true, true}), 3.5e6, 3.8e6, freqs);
    // Rows 0 (3.8 MHz) and 3 (3.65 MHz) are checked and inside; row 1 is unchecked and row 2
    // lies outside the range.
    ASSERT_EQ(c.smith.paths.size(), 2u);
    EXPECT_EQ(c.smith.paths[0].row, 0);
    EXPECT_EQ(c.smith.paths[1].row, 3);
    const TRectComplex zin = NetworkInputImpedance(bandPoints[3].z, network, 3650000);
    EXPECT_EQ(c.smith.paths[1].path.input().Re, zin.Re);
    EXPECT_EQ(c.smith.paths[1].path.arcs.size(), network.size());
    // Every point inside the range is a marker, checked or not.
    ASSERT_EQ(c.swr.markers.size(), 3u);
    EXPECT_DOUBLE_EQ(c.swr.markers[2].swr, CalcSwr(zin, 50, 0));
    EXPECT_EQ(c.swr.sweep.size(), 101u);
    EXPECT_EQ(c.smith.sweep.size(), 101u);
    EXPECT_FALSE(c.swr.measured);
}

// The chart as drawn into a 600 × 700 picture.
const QRectF area(0, 0, 600, 700);

TEST(SmithChartTest, ReadsAsATextbookChart) {
    const SmithGeometry g(area);
    const QPointF centre = g.toPixel({0, 0});
    struct Case {
        const char* what;
        TRectComplex load;
        double dx, dy; // where the load's marker is from the centre, in radii
    };
    const Case cases[] = {
        {"the goal", {50, 0}, 0, 0},
        {"a short", {0, 0}, -1, 0},
        {"an inductance", {0, 50}, 0, -1},
        {"a capacitance", {0, -50}, 0, 1},
        {"twice the goal", {100, 0}, 1.0 / 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmithChartContent content;
        content.paths.push_back({0, ElementPath(c.load, {}, 1e6, 50, Settings)});
        const std::vector<SmithHotspot> spots = SmithHotspots(area, content);
        ASSERT_FALSE(spots.empty());
        EXPECT_EQ(spots[0].what, "Ant");
        EXPECT_NEAR(spots[0].pixel.x(), centre.x() + c.dx * g.radius(), 1e-9);
        EXPECT_NEAR(spots[0].pixel.y(), centre.y() + c.dy * g.radius(), 1e-9);
    }
    // The chart and its legend stay inside the picture.
    EXPECT_GE(centre.y() - g.radius(), 0);
    EXPECT_LE(g.legendRect().bottom(), area.bottom());
    EXPECT_GT(g.legendRect().top(), centre.y() + g.radius());
}

TEST(SmithChartTest, PointLabelsCoverNoMarkerAndNoOtherLabel) {
    // Four points of nearly one load, as a measured band gives near resonance: their markers
    // and labels crowd one spot. Row 3 is selected, so its labels come first.
    SmithChartContent content;
    for (int row = 0; row < 4; ++row)
        content.paths.push_back(
            {row, ElementPath({60 + 0.2 * row, 10}, {}, 3.5e6 + 1e4 * row, 50, Settings)});
    content.selectedRow = 3;
    const QFont font;
    const std::vector<SmithPointLabel> labels = SmithPointLabels(area, content, font);
    ASSERT_FALSE(labels.empty());
    std::vector<QRectF> markers;
    for (const SmithHotspot& s : SmithHotspots(area, content))
        markers.push_back(QRectF(s.pixel - QPointF(4, 4), QSizeF(8, 8)));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i].text.toStdString());
        for (const QRectF& m : markers)
            EXPECT_FALSE(labels[i].box.intersects(m));
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(labels[i].box.intersects(labels[j].box)) << labels[j].text.toStdString();
    }
    // The selected row's labels are placed; the others are faded, and some left out.
    EXPECT_EQ(labels[0].text, "Ant 3.53 MHz") << "the selected box names its frequency";
    EXPECT_FALSE(labels[0].faded);
    EXPECT_EQ(labels[1].text, "3.53 MHz");
    EXPECT_LT(labels.size(), 8u);
    EXPECT_TRUE(labels.back().faded);
}

// Ten points of a good match: every input marker, and every load with an empty network, lies
// at the centre, on the grid's "1", the piled-up case.
SmithChartContent goodMatchAtTheCentre() {
    SmithChartContent content;
    for (int row = 0; row < 10; ++row)
        content.paths.push_back(
            {row, ElementPath({46.0 + row, -5.0 + row}, {}, 3.5e6 + 4e4 * row, 50, Settings)});
    return content;
}

TEST(SmithChartTest, PointLabelsKeepOffEachOtherAndTheGridLabels) {
    const QFont font;
    struct Case {
        const char* what;
        SmithView view;
    };
    const Case cases[] = {
        {"the whole chart", {}},
        {"zoomed on the centre", {8, {0, 0}}},
        {"zoomed off the centre", {30, {0.02, -0.03}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SmithChartContent content = goodMatchAtTheCentre();
        const SmithGeometry g(area, c.view);
        const std::vector<SmithGridLabel> grid = SmithGridLabels(g, font);
        const std::vector<SmithPointLabel> labels = SmithPointLabels(area, content, font, c.view);
        ASSERT_FALSE(labels.empty());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(labels[i].text.toStdString());
            EXPECT_TRUE(g.chartRect().contains(labels[i].box));
            for (const SmithGridLabel& l : grid)
                EXPECT_FALSE(labels[i].box.intersects(l.box)) << l.text.toStdString();
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(labels[i].box.intersects(labels[j].box))
                    << labels[j].text.toStdString();
        }
        // The grid label the pile covers on the whole chart is among those checked.
        if (c.view.zoom == 1) {
            EXPECT_TRUE(std::any_of(grid.begin(), grid.end(), [&](const SmithGridLabel& l) {
                return l.text == "1" && l.box.contains(g.centre() + QPointF(4, -6));
            }));
        }
        // A frequency left out is still told by hovering its point, where the view shows it.
        for (const SmithPointPath& p : content.paths) {
            if (!g.chartRect().contains(g.toPixel(*Reflection(p.path.input(), 50))))
                continue;
            const QString freq = QString::number(p.path.freq / 1e6, 'f', 2) + " MHz";
            const bool labelled =
                std::any_of(labels.begin(), labels.end(),
                            [&](const SmithPointLabel& l) { return l.text == freq; });
            if (labelled)
                continue;
            const auto spots = SmithHotspots(area, content, c.view);
            EXPECT_TRUE(std::any_of(spots.begin(), spots.end(), [&](const SmithHotspot& s) {
                return s.what == "Tx" && s.freq == p.path.freq;
            })) << freq.toStdString();
        }
    }
}

// How far apart two boxes are: 0 when they touch or overlap.
double gapBetween(const QRectF& a, const QRectF& b) {
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::max(dx, dy);
}

// The three bands of the example design through its five elements, drawn at the sizes a
// window gives the chart: each point's label keeps a few pixels from every grid label and
// every other label, so that "3.65 MHz" never runs into "j5" or "0".
TEST(SmithChartTest, PointLabelsKeepClearOfTheGridLabels) {
    const TLCNetwork ladder = {
        element(ctParallel, xtCapacitor, 1e-10), element(ctSeries, xtInductor, 1e-6),
        element(ctParallel, xtCapacitor, 1e-10), element(ctSeries, xtInductor, 1e-6),
        element(ctParallel, xtCapacitor, 1e-10)};
    const TMatchPoint bands[] = {
        {3650000, {14.5, -48}}, {7100000, {62, 35}}, {14200000, {118, -95}}};
    SmithChartContent content;
    content.network = ladder;
    for (int row = 0; row < 3; ++row)
        content.paths.push_back(
            {row, ElementPath(bands[row].z, ladder, bands[row].freq, 50, Settings)});
    const QFont font;
    int checked = 0;
    for (int width = 240; width <= 900; width += 7) {
        for (const int height : {width + 40, width + 90, 2 * width}) {
            const QRectF chart(0, 0, width, height);
            const SmithGeometry g(chart);
            const std::vector<SmithGridLabel> grid = SmithGridLabels(g, font);
            const std::vector<SmithPointLabel> labels = SmithPointLabels(chart, content, font);
            for (std::size_t i = 0; i < labels.size(); ++i) {
                for (const SmithGridLabel& l : grid) {
                    ++checked;
                    EXPECT_GE(gapBetween(labels[i].box, l.box), 3)
                        << width << " x " << height << ": " << labels[i].text.toStdString()
                        << " by " << l.text.toStdString();
                }
                for (std::size_t j = 0; j < i; ++j)
                    EXPECT_GE(gapBetween(labels[i].box, labels[j].box), 2)
                        << width << " x " << height << ": " << labels[i].text.toStdString()
                        << " by " << labels[j].text.toStdString();
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

SmithChartContent twoPaths() {
    SmithChartContent content;
    content.network = network;
    content.paths.push_back({0, ElementPath(bandPoints[0].z, network, 3.8e6, 50, Settings)});
    content.paths.push_back({1, ElementPath(bandPoints[1].z, network, 3.5e6, 50, Settings)});
    return content;
}

// The legend names the trace of Zin only where the chart draws a line of it: not for a sweep
// between bands where no load is known, nor for the lone samples at the points of bands of one
// (dots under the points' own markers), as the example design shows over all its bands.
TEST(SmithChartTest, TheLegendNamesTheTraceOnlyWhereALineIsDrawn) {
    SweepPoint known;
    known.freq = 3.6e6;
    known.zin = TRectComplex{40, 5};
    SweepPoint further = known;
    further.zin = TRectComplex{70, 30};
    SweepPoint unknown;
    unknown.freq = 5e6;
    const struct {
        const char* what;
        std::vector<SweepPoint> sweep;
        bool traced;
    } cases[] = {
        {"no sweep", {}, false},
        {"no load anywhere in the range", {unknown, unknown, unknown}, false},
        {"lone samples with a load", {known, unknown, further, unknown}, false},
        {"a run of samples", {unknown, known, further}, true},
    };
    SmithChartContent bare = twoPaths();
    QImage plain(600, 700, QImage::Format_RGB32);
    {
        QPainter painter(&plain);
        DrawSmithChart(painter, area, bare);
    }
    const QRect legend = SmithGeometry(area).legendRect().toAlignedRect();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SmithChartContent content = bare;
        content.sweep = k.sweep;
        QStringList texts;
        QStringList lineStarts;
        for (const SmithLegendEntry& e : SmithLegend(content)) {
            texts << e.text;
            if (e.startsLine)
                lineStarts << e.text;
        }
        QStringList expected = {"Tx", "Cp 1200pF", "Ls 1.5uH", "Cp 470pF", "Ant"};
        if (k.traced)
            expected << "Zin over the range";
        expected << "SWR 1.1 and 2.0" << QString::fromUtf8("Normalised to 50 \u03A9");
        EXPECT_EQ(texts.join(" | ").toStdString(), expected.join(" | ").toStdString());
        EXPECT_EQ(lineStarts, QStringList{k.traced ? "Zin over the range" : "SWR 1.1 and 2.0"});
        // The picture's legend is that list.
        QImage image(600, 700, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            DrawSmithChart(painter, area, content);
        }
        EXPECT_EQ(image.copy(legend) != plain.copy(legend), k.traced);
    }
}

TEST(SmithChartTest, HoverNamesFrequencyImpedanceAndSwr) {
    SmithChartView view;
    view.resize(600, 700);
    view.setContent(twoPaths());
    const SmithGeometry g(view.rect());
    const TRectComplex zin = view.content().paths[1].path.input();
    const QPointF at = g.toPixel(*Reflection(zin, 50));
    view.hoverAt(at + QPointF(3, -2)); // a few pixels off still counts
    ASSERT_TRUE(view.hovered());
    EXPECT_EQ(view.hovered()->what, "Tx");
    EXPECT_EQ(view.hovered()->freq, 3.5e6);
    EXPECT_EQ(SmithHoverText(*view.hovered(), 50),
              QString("3.500 MHz, Tx\nZ = ") + QString::fromStdString(CplxToStr(zin)) +
                  QString::fromUtf8(" \u03A9\nSWR ") +
                  QString::number(CalcSwr(zin, 50, 0), 'f', 2));
    view.hoverAt(QPointF(2, 2)); // the corner, far from anything
    EXPECT_FALSE(view.hovered());
}

TEST(SmithChartTest, HoverOrAClickOnAnAntBoxNamesItsPoint) {
    // Twelve loads spread over the chart, each with its own frequency.
    SmithChartContent content;
    content.network = network;
    for (int row = 0; row < 12; ++row) {
        const double angle = row * 0.5;
        const TRectComplex z{30 + 20 * std::cos(angle), 60 * std::sin(angle)};
        content.paths.push_back({row, ElementPath(z, network, 3.5e6 + 25e3 * row, 50, Settings)});
    }
    // A sweep sample of another frequency beside each box, nearer to the pointer than the
    // box's middle: the box is still what the pointer is on.
    const SmithGeometry whole(QRectF(0, 0, 600, 700));
    for (const SmithPointPath& p : content.paths) {
        const TRectComplex g =
            whole.toGamma(whole.toPixel(*Reflection(p.path.load, 50)) + QPointF(3, 3));
        const double d = (1 - g.Re) * (1 - g.Re) + g.Im * g.Im; // z = r0 (1 + Γ) / (1 − Γ)
        SweepPoint s;
        s.freq = p.path.freq + 1e3;
        s.zin = TRectComplex{50 * (1 - g.Re * g.Re - g.Im * g.Im) / d, 50 * 2 * g.Im / d};
        content.sweep.push_back(s);
    }
    SmithChartView view;
    view.resize(600, 700);
    view.setContent(content);
    std::vector<int> clicked;
    QObject::connect(&view, &SmithChartView::rowClicked, [&](int row) { clicked.push_back(row); });
    for (const SmithPointPath& p : content.paths) {
        SCOPED_TRACE(p.row);
        const QPointF box = view.chartGeometry().toPixel(*Reflection(p.path.load, 50));
        view.hoverAt(box + QPointF(2.5, 2.5));
        ASSERT_TRUE(view.hovered());
        EXPECT_EQ(view.hovered()->what, "Ant");
        EXPECT_EQ(view.hovered()->freq, p.path.freq);
        EXPECT_TRUE(SmithHoverText(*view.hovered(), 50)
                        .startsWith(QString::number(p.path.freq / 1e6, 'f', 3) + " MHz, Ant\n"));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, box.toPoint());
        ASSERT_FALSE(clicked.empty());
        EXPECT_EQ(clicked.back(), p.row);
    }
    // The selected row's box says its frequency on the chart as well.
    content.selectedRow = 5;
    const std::vector<SmithPointLabel> labels = SmithPointLabels(area, content, QFont());
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0].text, "Ant 3.63 MHz");
}

QImage draw(const SmithChartContent& content, const SmithView& view = {}) {
    QImage image(area.size().toSize(), QImage::Format_RGB32);
    QPainter painter(&image);
    DrawSmithChart(painter, area, content, view);
    return image;
}

// Sends one wheel turn of `notches` notches at pos, as a mouse does.
void turnWheel(QWidget& widget, QPointF pos, double notches) {
    QWheelEvent event(pos, widget.mapToGlobal(pos), QPoint(),
                      QPoint(0, static_cast<int>(std::lround(notches * 120))), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

TEST(SmithChartTest, WheelZoomKeepsTheChartUnderThePointerAndFitShowsItWhole) {
    SmithChartView view;
    view.resize(600, 700);
    view.setContent(goodMatchAtTheCentre());
    int changes = 0;
    QObject::connect(&view, &SmithChartView::viewChanged, [&] { ++changes; });
    // Notches in at a point off the centre, then more at another; out, and in by a touchpad's
    // fraction of a notch.
    const struct {
        TRectComplex at; // where the pointer rests, in Γ before the turn
        double notches;
    } turns[] = {{{0.3, -0.2}, 3}, {{0.32, -0.18}, 5}, {{0.31, -0.2}, -2}, {{0.3, -0.21}, 0.4}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.notches);
        const SmithGeometry before = view.chartGeometry();
        const QPointF pos = before.toPixel(t.at);
        turnWheel(view, pos, t.notches);
        const SmithGeometry after = view.chartGeometry();
        EXPECT_NEAR(after.view().zoom, before.view().zoom * std::pow(1.25, t.notches), 1e-9);
        const TRectComplex now = after.toGamma(pos);
        EXPECT_NEAR(now.Re, t.at.Re, 1e-9);
        EXPECT_NEAR(now.Im, t.at.Im, 1e-9);
    }
    EXPECT_EQ(changes, 4);
    // Hover follows the zoomed chart: a load's box where the zoom put it.
    const SmithPointPath& p = view.content().paths[7];
    view.hoverAt(view.chartGeometry().toPixel(*Reflection(p.path.load, 50)));
    ASSERT_TRUE(view.hovered());
    EXPECT_EQ(view.hovered()->freq, p.path.freq);

    view.fit();
    EXPECT_TRUE(view.view().whole());
    EXPECT_EQ(view.chartGeometry().centre(), SmithGeometry(view.rect()).centre());
    EXPECT_EQ(view.chartGeometry().radius(), SmithGeometry(view.rect()).radius());
    // Zooming out never goes past the whole chart, wherever the pointer is.
    turnWheel(view, QPointF(590, 10), 4);
    turnWheel(view, QPointF(20, 400), -40);
    EXPECT_TRUE(view.view().whole());
    turnWheel(view, QPointF(300, 300), 400);
    EXPECT_EQ(view.view().zoom, SmithView::MaxZoom);
}

TEST(SmithChartTest, ZoomedChartKeepsToTheRimAndOffTheLegend) {
    SmithChartContent content = twoPaths();
    content.admittanceGrid = true;
    const QImage whole = draw(content);
    // Near the rim at 45°, where an arc drawn in a few Bézier pieces strays furthest.
    const double c45 = std::sqrt(0.5);
    for (const double zoom : {4.0, 40.0, 200.0}) {
        SCOPED_TRACE(zoom);
        const SmithView v{zoom, {c45 * 0.995, c45 * 0.995}};
        const SmithGeometry g(area, v);
        const QImage image = draw(content, v);
        // The rim passes through its own pixel, and nothing is drawn a few pixels outside it
        // but the grid's labels.
        const QPointF rim = g.toPixel({c45, c45});
        EXPECT_LT(qGray(image.pixel(rim.toPoint())), 200);
        const std::vector<SmithGridLabel> labels = SmithGridLabels(g, QFont());
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QPointF px(x, y);
                const TRectComplex gamma = g.toGamma(px);
                if (!g.chartRect().contains(px) ||
                    std::hypot(gamma.Re, gamma.Im) * g.radius() < g.radius() + 3)
                    continue;
                if (std::any_of(labels.begin(), labels.end(), [&](const SmithGridLabel& l) {
                        return l.box.adjusted(-2, -2, 2, 2).contains(px);
                    }))
                    continue;
                if (qGray(image.pixel(x, y)) < 230)
                    ++outside;
            }
        EXPECT_EQ(outside, 0);
        // The legend is the whole chart's, untouched by the zoomed paths.
        const QRect legend = g.legendRect().toAlignedRect();
        EXPECT_EQ(image.copy(legend), whole.copy(legend));
    }
}

// How strongly the pixels around p are coloured at most: 0 for white or grey, up to 255.
int saturationAt(const QImage& image, QPointF p) {
    int most = 0;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            most =
                std::max(most, QColor(image.pixel(p.toPoint() + QPoint(dx, dy))).hsvSaturation());
    return most;
}

TEST(SmithChartTest, SelectedRowKeepsItsColoursWhileTheOthersFade) {
    SmithChartContent content = twoPaths();
    const SmithGeometry g(area);
    // Mid-way along each path's middle arc.
    auto midArc = [&](int row) {
        const std::vector<TRectComplex>& pts = content.paths[row].path.arcs[1].points;
        return g.toPixel(*Reflection(pts[pts.size() / 2], 50));
    };
    const QImage plain = draw(content);
    content.selectedRow = 1;
    const QImage selected = draw(content);
    EXPECT_GT(saturationAt(plain, midArc(0)), 150);
    EXPECT_GT(saturationAt(plain, midArc(1)), 150);
    EXPECT_LT(saturationAt(selected, midArc(0)), 100) << "faded";
    EXPECT_GT(saturationAt(selected, midArc(1)), 150);
    // Each element's arc in its own colour.
    EXPECT_NEAR(QColor(selected.pixel(midArc(1).toPoint())).hue(), SmithElementColour(1).hue(), 3);
}

TEST(SmithChartTest, ElementColoursAreAllDifferent) {
    std::vector<QColor> seen;
    for (std::size_t i = 0; i < 16; ++i) {
        const QColor c = SmithElementColour(i);
        EXPECT_GT(c.hsvSaturation(), 100) << i << ": not a grey of the grid";
        for (const QColor& s : seen)
            EXPECT_NE(c.rgb(), s.rgb()) << i;
        seen.push_back(c);
    }
}

TEST(PlotPictures, PngAndSvgBySuffix) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SmithChartContent content = twoPaths();
    auto drawing = [&](QPainter& painter, const QRectF& r) { DrawSmithChart(painter, r, content); };
    const QString png = dir.filePath("chart.png");
    SavePlotPicture(png, QSize(320, 360), QFont(), drawing);
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(320, 360));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));

    const QString svg = dir.filePath("chart.SVG");
    SavePlotPicture(svg, QSize(320, 360), QFont(), drawing);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<svg")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("viewBox=\"0 0 320 360\""));
    EXPECT_TRUE(text.contains("<polyline")) << "the arcs are drawn as vectors";

    EXPECT_THROW(
        SavePlotPicture(dir.filePath("no/such/folder.png"), QSize(10, 10), QFont(), drawing),
        FileError);
}

TEST(PlotPictures, SvgSmithChartLooksLikeThePng) {
    // The SVG keeps no clip: a grid line that relied on one would run across the legend and
    // the margins, where the PNG is white.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SmithChartContent content = twoPaths();
    content.admittanceGrid = true;
    auto drawing = [&](QPainter& painter, const QRectF& r) { DrawSmithChart(painter, r, content); };
    const QSize size(420, 520);
    SavePlotPicture(dir.filePath("chart.png"), size, QFont(), drawing);
    SavePlotPicture(dir.filePath("chart.svg"), size, QFont(), drawing);
    const QImage png = QImage(dir.filePath("chart.png")).convertToFormat(QImage::Format_RGB32);
    QSvgRenderer renderer(dir.filePath("chart.svg"));
    ASSERT_TRUE(renderer.isValid());
    QImage svg(size, QImage::Format_RGB32);
    svg.fill(Qt::white);
    {
        QPainter painter(&svg);
        renderer.render(&painter, QRectF(QPointF(0, 0), size));
    }
    // Ink in the SVG where the PNG has none near it, outside the chart's circle: text may land
    // a pixel apart between the two renderers, a grid line that lost its clip lies far off.
    auto pngInkNear = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint p(x + dx, y + dy);
                if (png.rect().contains(p) && qGray(png.pixel(p)) < 240)
                    return true;
            }
        return false;
    };
    const SmithGeometry g(QRectF(QPointF(0, 0), size));
    int strayInk = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QPointF d = QPointF(x, y) - g.centre();
            if (std::hypot(d.x(), d.y()) > g.radius() + 3 && qGray(svg.pixel(x, y)) < 200 &&
                !pngInkNear(x, y))
                ++strayInk;
        }
    EXPECT_EQ(strayInk, 0);
    // Inside, the same grid: the rim's reactance arcs meet it where the PNG shows them.
    int differ = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (std::abs(qGray(png.pixel(x, y)) - qGray(svg.pixel(x, y))) > 96)
                ++differ;
    EXPECT_LT(differ, size.width() * size.height() / 100) << differ;
}

} // namespace
