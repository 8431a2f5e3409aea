// The response window opened from the real main window: one instance, live with the design
// (network, points and their marks, goal, selection), the range controls and the pictures.
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/app/elided_label.hpp"

#include "ui/main_window/match_point_view.hpp"
#include "ui/plots/response_content.hpp"
#include "ui/plots/response_window.hpp"
#include "ui/plots/smith_chart.hpp"
#include "ui/plots/smith_chart_view.hpp"
#include "ui/plots/swr_chart.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/design_file.hpp"
#include "core/model/evaluation.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const std::vector<TMatchPoint> band80 = {
    {3500000, {22, -35}}, {3600000, {25, -20}}, {3700000, {28, -5}}, {3800000, {31, 10}}};

class ResponseWindowTest : public FormFixture {
protected:
    void SetUp() override {
        showForm();
        for (const TMatchPoint& p : band80)
            form.AddMatchPoint(p.freq, p.z);
        MatchNetwork = {element(ctParallel, xtCapacitor, 4.7e-10),
                        element(ctSeries, xtInductor, 1.5e-6),
                        element(ctParallel, xtCapacitor, 1.2e-9)};
        form.NetworkChanged();
        QTest::mouseClick(form.btnPlots, Qt::LeftButton);
        ASSERT_NE(form.plotsWindow(), nullptr);
        window = form.plotsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        settle();
    }

    // Lets the event loop take every pending request.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Each path's input impedance is the network's at its point.
    void expectPathsShowTheNetwork() {
        const SmithChartContent& smith = window->smithView->content();
        for (const SmithPointPath& p : smith.paths) {
            SCOPED_TRACE(p.row);
            const TMatchPoint& point = form.MatchPoints[static_cast<std::size_t>(p.row)];
            const TRectComplex zin = NetworkInputImpedance(point.z, MatchNetwork, point.freq);
            EXPECT_EQ(p.path.input().Re, zin.Re);
            EXPECT_EQ(p.path.input().Im, zin.Im);
            EXPECT_EQ(p.path.arcs.size(), MatchNetwork.size());
        }
    }

    ResponseWindow* window = nullptr;
};

TEST_F(ResponseWindowTest, OneInstanceShowsTheBandAtOnce) {
    QTest::mouseClick(form.btnPlots, Qt::LeftButton);
    EXPECT_EQ(form.plotsWindow(), window) << "one instance";
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->cbRange->currentText(),
              QString::fromUtf8("3.50\u20133.80 MHz, 4 points, best possible SWR 1.06 for a "
                                "lossless network"));
    EXPECT_EQ(window->edPoints->value(), 1001);
    EXPECT_FALSE(window->edFromKhz->isEnabled()) << "only a custom range is typed";
    EXPECT_EQ(window->edFromKhz->value(), 3500);
    const SwrChartContent& swr = window->swrView->content();
    ASSERT_EQ(swr.sweep.size(), 1001u);
    EXPECT_EQ(swr.swrCap, 5);
    EXPECT_EQ(swr.markers.size(), 4u);
    // The sweep passes through the points: at a band's end it is the point itself.
    const TRectComplex zin = NetworkInputImpedance(band80[0].z, MatchNetwork, 3500000);
    EXPECT_DOUBLE_EQ(*swr.sweep.front().swr, CalcSwr(zin, 50, 0));
    EXPECT_EQ(window->smithView->content().paths.size(), 4u);
    expectPathsShowTheNetwork();
    // The button sits in the top row above the list, clear of it.
    EXPECT_EQ(form.btnPlots->text(), "Plots");
    EXPECT_LT(form.btnPlots->geometry().bottom(), form.tvMatchPoints->y());
}

// A feed line put in front of the antenna changes what the bound rests on, though its SWR may
// read the same to two decimals: the range list's tooltip follows.
TEST_F(ResponseWindowTest, TheBandsTooltipFollowsTheFeedLine) {
    EXPECT_TRUE(window->cbRange->toolTip().endsWith(QStringLiteral("fitted to the load)")))
        << window->cbRange->toolTip().toStdString();
    MatchNetwork.insert(MatchNetwork.begin(), TLCItem(ctSeries, xtLine, 0.05, true, {50, 1, 0, 0}));
    form.NetworkChanged();
    settle();
    const std::vector<RangeChoice> fresh = RangeChoices(form.MatchPoints, nullptr, MatchNetwork);
    const QString tip = window->cbRange->toolTip();
    EXPECT_EQ(tip, fresh[static_cast<std::size_t>(window->cbRange->currentIndex())].toolTip);
    EXPECT_FALSE(tip.endsWith(QStringLiteral("fitted to the load)"))) << tip.toStdString();
    EXPECT_EQ(window->cbRange->itemData(window->cbRange->currentIndex(), Qt::ToolTipRole), tip);
}

TEST_F(ResponseWindowTest, FollowsNetworkChangedOncePerTurn) {
    const int before = window->refreshCount();
    // A wheel notch on the inductor, as a person turns it.
    const QPoint global = form.pbTank->mapToGlobal(QPoint(schematic::ColumnLeft(1, 3) + 37, 70));
    QWheelEvent wheel(form.mapFromGlobal(global), global, QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&form, &wheel);
    ASSERT_TRUE(wheel.isAccepted());
    ASSERT_NE(MatchNetwork[1].value, 1.5e-6);
    // Several changes in one turn of the event loop are one recomputation.
    form.NetworkChanged();
    form.NetworkChanged();
    EXPECT_EQ(window->refreshCount(), before) << "nothing is computed inside the change";
    settle();
    EXPECT_EQ(window->refreshCount(), before + 1);
    expectPathsShowTheNetwork();

    MatchNetwork.pop_back();
    form.NetworkChanged();
    settle();
    EXPECT_EQ(window->refreshCount(), before + 2);
    expectPathsShowTheNetwork();
}

TEST_F(ResponseWindowTest, FollowsMarksGoalAndSelection) {
    form.pointModel().setData(form.pointModel().index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    settle();
    std::vector<int> rows;
    for (const SmithPointPath& p : window->smithView->content().paths)
        rows.push_back(p.row);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 3}));

    TypeInto(form.edGoal, "25");
    settle();
    EXPECT_EQ(window->smithView->content().r0, 25);
    EXPECT_EQ(window->swrView->content().r0, 25);
    TypeInto(form.edGoal, "x");
    settle();
    EXPECT_EQ(window->lbStatus->fullText(), "'x' is not a valid floating point value");
    EXPECT_TRUE(window->swrView->content().sweep.empty());
    TypeInto(form.edGoal, "50");

    form.tvMatchPoints->selectRow(3);
    settle();
    EXPECT_EQ(window->smithView->content().selectedRow, 3);
    form.tvMatchPoints->clearSelection();
    settle();
    EXPECT_EQ(window->smithView->content().selectedRow, -1);
}

TEST_F(ResponseWindowTest, WheelZoomsTheSmithChartFitShowsItWholeAndAClickPicksARow) {
    SmithChartView& view = *window->smithView;
    EXPECT_FALSE(window->btFit->isEnabled()) << "the whole chart already";
    const QPointF centre = view.chartGeometry().centre();
    QWheelEvent wheel(centre, view.mapToGlobal(centre), QPoint(), QPoint(0, 3 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_GT(view.view().zoom, 1.9);
    EXPECT_TRUE(window->btFit->isEnabled());
    // A drag moves the zoomed chart and picks nothing.
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QMouseEvent move(QEvent::MouseMove, centre + QPointF(40, 30), view.mapToGlobal(centre),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier,
                        (centre + QPointF(40, 30)).toPoint());
    EXPECT_NEAR(view.chartGeometry().toGamma(centre + QPointF(40, 30)).Re, 0, 1e-9);
    EXPECT_TRUE(form.tvMatchPoints->selectionModel()->selectedRows().isEmpty());

    QTest::mouseClick(window->btFit, Qt::LeftButton);
    EXPECT_TRUE(view.view().whole());
    EXPECT_FALSE(window->btFit->isEnabled());

    // A click on a point's load box selects its row in the list, which highlights its path.
    const SmithPointPath path = view.content().paths[2];
    const QPointF box = view.chartGeometry().toPixel(*Reflection(path.path.load, 50));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, box.toPoint());
    settle();
    const QModelIndexList selected = form.tvMatchPoints->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), path.row);
    EXPECT_EQ(view.content().selectedRow, path.row);
}

TEST_F(ResponseWindowTest, RangeAndViewControls) {
    window->cbRange->setCurrentText("Custom");
    EXPECT_TRUE(window->edFromKhz->isEnabled());
    EXPECT_EQ(window->edToKhz->value(), 3800) << "starts from the range shown before";
    window->edFromKhz->setValue(3400);
    window->edToKhz->setValue(3600);
    window->edPoints->setValue(201);
    settle();
    const SwrChartContent& swr = window->swrView->content();
    ASSERT_EQ(swr.sweep.size(), 201u);
    EXPECT_EQ(swr.from, 3.4e6);
    EXPECT_EQ(swr.to, 3.6e6);
    EXPECT_FALSE(swr.sweep.front().zin) << "below the band no load is known";
    EXPECT_TRUE(swr.sweep.back().zin);
    EXPECT_EQ(swr.markers.size(), 2u);

    window->edSwrCap->setValue(2.5);
    window->cbReturnLoss->setChecked(true);
    window->cbAdmittance->setChecked(true);
    settle();
    EXPECT_EQ(window->swrView->content().swrCap, 2.5);
    EXPECT_TRUE(window->swrView->content().showReturnLoss);
    EXPECT_TRUE(window->smithView->content().admittanceGrid);
    EXPECT_FALSE(window->cbEfficiency->isEnabled()) << "no lossy model, no efficiency";

    // A new point keeps the custom range as typed.
    form.AddMatchPoint(7100000, {62, 35});
    settle();
    EXPECT_EQ(window->cbRange->currentText(), "Custom");
    EXPECT_EQ(window->cbRange->count(), 4) << "two bands, all bands, custom";
    EXPECT_EQ(window->swrView->content().from, 3.4e6);
}

// Another design loaded, into a window open or closed at the time: the Smith chart whole again
// and the range as a window opened on that design shows it, and a custom range chosen after
// starts from that design's range, not from the frequencies typed for the one before.
TEST_F(ResponseWindowTest, ALoadedDesignStartsFromTheWholeChartAndItsOwnRange) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("forty.kelt"));
    const TLCNetwork network = {element(ctSeries, xtInductor, 1e-6),
                                element(ctParallel, xtCapacitor, 2e-10)};
    const std::vector<TMatchPoint> points = {
        {7000000, {40, 12}}, {7100000, {45, 20}}, {7200000, {50, 28}}};
    WriteDesignFile(QFile::encodeName(file).toStdString(), network, points);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        SmithChartView& view = *window->smithView;
        const QPointF centre = view.chartGeometry().centre();
        QWheelEvent wheel(centre, view.mapToGlobal(centre), QPoint(), QPoint(0, 3 * 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        window->cbRange->setCurrentText("Custom");
        window->edFromKhz->setValue(3400);
        window->edToKhz->setValue(3600);
        settle();
        ASSERT_FALSE(view.view().whole());
        if (!shown)
            window->hide();

        form.LoadFromFile(file);
        window->show();
        settle();
        ResponseWindow fresh(form.session());
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        settle();
        EXPECT_TRUE(view.view().whole());
        EXPECT_FALSE(window->btFit->isEnabled());
        EXPECT_EQ(window->cbRange->currentText(), fresh.cbRange->currentText());
        EXPECT_NE(window->cbRange->currentText(), "Custom");
        EXPECT_FALSE(window->edFromKhz->isEnabled());
        EXPECT_EQ(window->edFromKhz->value(), fresh.edFromKhz->value());
        EXPECT_EQ(window->edToKhz->value(), fresh.edToKhz->value());
        EXPECT_EQ(window->swrView->content().from, 7e6);
        EXPECT_EQ(window->swrView->content().to, 7.2e6);
        window->cbRange->setCurrentText("Custom");
        fresh.cbRange->setCurrentText("Custom");
        EXPECT_EQ(window->edFromKhz->value(), 7000);
        EXPECT_EQ(window->edFromKhz->value(), fresh.edFromKhz->value());
        EXPECT_EQ(window->edToKhz->value(), fresh.edToKhz->value());
        window->cbRange->setCurrentIndex(0);
        settle();
    }
}

// A load over 3.5 to 3.8 MHz, every 10 kHz, and the box built with its coil 8 % high measured
// at its input over the same samples, except for a gap from 3.62 to 3.68 MHz.
TEST_F(ResponseWindowTest, DrawsTheAsBuiltCurveBesideThePredictionAndSaysWhereTheyPartMost) {
    LoadCurve load{{}, "ant.s1p"};
    for (int k = 3500; k <= 3800; k += 10)
        load.samples.push_back({k * 1e3, {22 + (k - 3500) * 0.03, -35 + (k - 3500) * 0.15}});
    TLCNetwork built = MatchNetwork;
    built[1].value *= 1.08;
    LoadCurve input{{}, "input.s1p"};
    for (const LoadSample& s : load.samples)
        if (s.freq <= 3.62e6 || s.freq >= 3.68e6)
            input.samples.push_back({s.freq, NetworkInputImpedance(s.z, built, s.freq)});
    double worst = -1, at = 0;
    for (const LoadSample& s : input.samples) {
        const TRectComplex predicted = NetworkInputImpedance(
            load.samples[static_cast<std::size_t>(std::lround((s.freq - 3.5e6) / 1e4))].z,
            MatchNetwork, s.freq);
        const double d = std::fabs(CalcSwr(predicted, 50, 0) - CalcSwr(s.z, 50, 0));
        if (d > worst) {
            worst = d;
            at = s.freq;
        }
    }
    ASSERT_GT(worst, 0.05); // the coil's change shows
    form.session().setCurve(std::make_shared<const LoadCurve>(load), {QStringLiteral("Import")});
    settle();

    auto legendHasAsBuilt = [&] {
        const std::vector<SmithLegendEntry> legend = SmithLegend(window->smithView->content());
        return std::any_of(legend.begin(), legend.end(),
                           [](const SmithLegendEntry& e) { return e.text == "As built"; });
    };
    auto status = [&] { return window->lbStatus->fullText(); };
    EXPECT_FALSE(legendHasAsBuilt());
    EXPECT_FALSE(window->swrView->swrChart().lineShown("As built"));
    EXPECT_FALSE(status().contains("as built")) << status().toStdString();

    form.session().setAsBuiltCurve(std::make_shared<const LoadCurve>(input),
                                   {QStringLiteral("Import as-built curve")});
    window->cbRange->setCurrentText("Whole measured curve");
    settle();
    EXPECT_TRUE(legendHasAsBuilt());
    EXPECT_TRUE(window->swrView->swrChart().lineShown("As built"));
    EXPECT_TRUE(status().endsWith(QStringLiteral("as built: largest SWR difference %1 at %2 kHz")
                                      .arg(QString::number(worst, 'f', 2))
                                      .arg(at / 1e3)))
        << status().toStdString();
    // Both charts draw the measured samples, broken where nothing was measured.
    const std::vector<SweepPoint>& trace = window->smithView->content().asBuilt;
    ASSERT_EQ(trace.size(), input.samples.size() + 1);
    const auto gap = std::find_if(trace.begin(), trace.end(),
                                  [](const SweepPoint& p) { return !p.zin && !p.swr; });
    ASSERT_NE(gap, trace.end());
    EXPECT_GT(gap->freq, 3.62e6);
    EXPECT_LT(gap->freq, 3.68e6);
    EXPECT_EQ(window->swrView->content().asBuilt.size(), trace.size());
    EXPECT_EQ(trace.front().zin->Re, input.samples.front().z.Re);
    EXPECT_EQ(*trace.front().swr, CalcSwr(input.samples.front().z, 50, 0));

    // A range narrower than the measurement shows only its own samples.
    window->cbRange->setCurrentText("Custom");
    window->edFromKhz->setValue(3500);
    window->edToKhz->setValue(3550);
    settle();
    EXPECT_EQ(window->smithView->content().asBuilt.size(), 6u);

    // Without a load there is no prediction to hold it against; undo takes the curve away.
    form.session().setCurve(nullptr, {QStringLiteral("Drop the load")});
    settle();
    EXPECT_TRUE(status().endsWith("as built: no measured load to predict it with"))
        << status().toStdString();
    form.session().undoStack().undo();
    form.session().undoStack().undo();
    settle();
    EXPECT_EQ(form.session().asBuiltCurve(), nullptr);
    EXPECT_TRUE(window->smithView->content().asBuilt.empty());
    EXPECT_FALSE(window->swrView->swrChart().lineShown("As built"));
    EXPECT_FALSE(status().contains("as built")) << status().toStdString();
}

TEST_F(ResponseWindowTest, SaysSoWhereNoLoadIsKnown) {
    EXPECT_TRUE(window->lbStatus->fullText().startsWith("1001 frequencies, load from"))
        << window->lbStatus->fullText().toStdString();
    EXPECT_TRUE(window->cbReturnLoss->isEnabled());
    // A range between the bands: no load anywhere, so no curve, no return loss to offer.
    window->cbRange->setCurrentText("Custom");
    window->edFromKhz->setValue(5000);
    window->edToKhz->setValue(6000);
    settle();
    EXPECT_EQ(window->lbStatus->fullText(),
              QString::fromUtf8("no load known between the points, R0 = 50 \u03A9"));
    EXPECT_FALSE(window->cbReturnLoss->isEnabled());
    EXPECT_FALSE(window->swrView->swrChart().lineShown("SWR"));
}

TEST_F(ResponseWindowTest, SavesEachViewAsPngOrSvg) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The size the window opens with where the screen has room for it: the test's screen is
    // narrower, and a narrow chart shortens its legend.
    window->resize(1100, 640);
    settle();
    prompts.chosenFiles = {dir.filePath("smith.png"), dir.filePath("swr.svg"), QString()};
    QTest::mouseClick(window->btSaveSmith, Qt::LeftButton);
    QTest::mouseClick(window->btSaveSwr, Qt::LeftButton);
    QTest::mouseClick(window->btSaveSwr, Qt::LeftButton); // cancelled
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("\n").toStdString();
    ASSERT_EQ(prompts.fileDialogs.size(), 3u);
    const FileDialogOptions& offered = prompts.fileDialogs[0];
    EXPECT_EQ(offered.purpose, FileDialogOptions::Purpose::Save);
    ASSERT_EQ(offered.fileTypes.size(), 2);
    EXPECT_EQ(offered.fileTypes[0].mask, "*.png");
    EXPECT_EQ(offered.fileTypes[1].mask, "*.svg");
    EXPECT_TRUE(offered.overwritePrompt);
    EXPECT_EQ(prompts.fileDialogs[1].defaultFolder, dir.path()) << "the folder is remembered";

    const QImage smith(dir.filePath("smith.png"));
    EXPECT_EQ(smith.size(), window->smithView->size());
    // The picture is the view's own drawing.
    QImage shown(window->smithView->size(), QImage::Format_RGB32);
    {
        QPainter painter(&shown);
        painter.setFont(window->smithView->font());
        DrawSmithChart(painter, QRectF(QPointF(0, 0), shown.size()), window->smithView->content());
    }
    EXPECT_EQ(smith.convertToFormat(QImage::Format_RGB32), shown);

    QFile svg(dir.filePath("swr.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("SWR 2.0")) << "the legend is text";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

} // namespace
