// The Plots window's tuner coverage layer: offered only with a tuner, computed off the
// user-interface thread, following the tuner and the selected point, and naming the points
// that fall outside.
#include "tests/fixtures/tuners.hpp"
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/app/elided_label.hpp"
#include "ui/main_window/match_point_view.hpp"
#include "ui/plots/coverage_run.hpp"
#include "ui/plots/response_window.hpp"
#include "ui/plots/smith_chart.hpp"
#include "ui/plots/smith_chart_view.hpp"
#include "ui/session/design_session.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <thread>

namespace {

// Three loads a T matches on 80 m, and at 3.6 MHz one so near a short that nothing does.
const std::vector<TMatchPoint> band80 = {{3500000, {22, -35}},
                                         {3600000, {25, -20}},
                                         {3700000, {28, -5}},
                                         {3600000, {0.1, 0}},
                                         {3800000, {31, 10}}};

class CoverageLayerWindowTest : public FormFixture {
protected:
    void SetUp() override {
        showForm();
        for (const TMatchPoint& p : band80)
            form.AddMatchPoint(p.freq, p.z);
        MatchNetwork = {element(ctParallel, xtCapacitor, 4.7e-10),
                        element(ctSeries, xtInductor, 1.5e-6)};
        form.NetworkChanged();
        QTest::mouseClick(form.btnPlots, Qt::LeftButton);
        window = form.plotsWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->coverageGrid = 16;
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Waits for the map the window asked for last and the refresh that shows it.
    void waitForMap() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->coverageRun->map() != nullptr; }, 20000));
        settle();
    }

    void setTuner(const TTuner& tuner) {
        form.session().setTuner(tuner, {QStringLiteral("Load tuner")});
        settle();
    }

    static int matchedCells(const TCoverageMap& map) {
        return static_cast<int>(std::count_if(map.cells.begin(), map.cells.end(),
                                              [](const TCoverageCell& c) { return c.matched; }));
    }

    QString status() const { return window->lbStatus->fullText(); }

    ResponseWindow* window = nullptr;
};

TEST_F(CoverageLayerWindowTest, OfferedOnlyWithATuner) {
    EXPECT_FALSE(window->cbCoverage->isEnabled());
    EXPECT_FALSE(window->cbCoveragePlace->isEnabled());
    // Checked behind the user's back, it still draws nothing without a tuner.
    window->cbCoverage->setChecked(true);
    settle();
    EXPECT_FALSE(window->smithView->content().underlay);
    EXPECT_EQ(window->coverageRun->map(), nullptr);
    EXPECT_FALSE(window->coverageRun->computing());

    setTuner(ManualTTuner());
    EXPECT_TRUE(window->cbCoverage->isEnabled());
    EXPECT_TRUE(window->cbCoveragePlace->isEnabled());
    waitForMap();
    EXPECT_TRUE(window->smithView->content().underlay);

    form.session().setTuner(std::nullopt, {QStringLiteral("Remove tuner")});
    settle();
    EXPECT_FALSE(window->cbCoverage->isEnabled());
    EXPECT_FALSE(window->smithView->content().underlay);
    EXPECT_EQ(window->coverageRun->map(), nullptr);
}

TEST_F(CoverageLayerWindowTest, ComputedOffTheEventLoopAndNamedInTheStatus) {
    TTuner tuner = ManualTTuner();
    tuner.name = "Shack T";
    setTuner(tuner);
    EXPECT_FALSE(window->smithView->content().underlay) << "off until switched on";
    window->cbCoverage->setChecked(true);
    // The refresh asks for the map and returns: the map comes only through the event loop.
    window->refresh();
    EXPECT_TRUE(window->coverageRun->computing());
    EXPECT_EQ(window->coverageRun->map(), nullptr);
    EXPECT_FALSE(window->smithView->content().underlay);
    EXPECT_TRUE(status().contains(QStringLiteral("computing the coverage of Shack T")))
        << status().toStdString();
    waitForMap();
    EXPECT_NE(window->coverageRun->lastThread(), std::this_thread::get_id());
    const TCoverageMap& map = *window->coverageRun->map();
    // No row selected: the middle of the 3.5–3.8 MHz range, at the goal and the design's power.
    EXPECT_DOUBLE_EQ(map.request.freq, 3.65e6);
    EXPECT_EQ(map.request.grid, 16);
    EXPECT_EQ(map.request.r0, 50);
    EXPECT_EQ(map.request.powerW, form.session().settings().StressPower);
    EXPECT_GT(matchedCells(map), 0);
    EXPECT_LT(matchedCells(map), 16 * 16);
    EXPECT_TRUE(window->smithView->content().underlay);
    // Within 2 % of 3.65 MHz: the three points at 3.6 and 3.7 MHz, the one near a short outside.
    EXPECT_TRUE(status().startsWith(QStringLiteral(
        "coverage of Shack T at 3.650 MHz, loads at the shack end: 1 of 3 points there outside")))
        << status().toStdString();
}

TEST_F(CoverageLayerWindowTest, FollowsTheTunerAndTheSelectedPoint) {
    setTuner(ManualTTuner());
    window->cbCoverage->setChecked(true);
    settle();
    waitForMap();
    const int computed = window->coverageRun->computed();
    const int wide = matchedCells(*window->coverageRun->map());

    // What leaves the tuner, frequency, goal and power alone computes no new map.
    window->cbAdmittance->setChecked(true);
    window->cbCoveragePlace->setCurrentIndex(0);
    settle();
    EXPECT_NE(window->coverageRun->map(), nullptr);
    EXPECT_EQ(window->coverageRun->computed(), computed);
    EXPECT_TRUE(status().contains(QStringLiteral("loads at the antenna")))
        << status().toStdString();

    // Smaller capacitors match fewer loads.
    TTuner small = ManualTTuner();
    small.c1.max = small.c2.max = 40e-12;
    setTuner(small);
    waitForMap();
    EXPECT_EQ(window->coverageRun->computed(), computed + 1);
    EXPECT_LT(matchedCells(*window->coverageRun->map()), wide);

    // A selected point's frequency is the map's.
    form.tvMatchPoints->selectRow(4);
    settle();
    waitForMap();
    EXPECT_DOUBLE_EQ(window->coverageRun->map()->request.freq, 3.8e6);
    EXPECT_TRUE(status().contains(QStringLiteral("at 3.800 MHz"))) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral(" of 1 points there"))) << status().toStdString();
}

// A request that comes while a map is being computed stops it: the map that shows is the
// latest request's, whole.
TEST(CoverageRunTest, ALaterRequestReplacesTheOneComputing) {
    CoverageRun run;
    QSignalSpy finished(&run, &CoverageRun::finished);
    TCoverageRequest slow;
    slow.freq = 3.6e6;
    slow.grid = 400;
    run.request(ManualTTuner(), slow);
    TCoverageRequest quick = slow;
    quick.grid = 8;
    quick.freq = 28.5e6;
    run.request(RelayTuner(), quick);
    ASSERT_TRUE(finished.wait(20000));
    QApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
    ASSERT_NE(run.map(), nullptr);
    EXPECT_EQ(run.map()->request, quick);
    EXPECT_FALSE(run.map()->stopped);
    EXPECT_EQ(run.map()->cells.size(), 64u);

    // A request that cannot be met tells why instead of drawing.
    TCoverageRequest bad = quick;
    bad.r0 = 0;
    run.request(RelayTuner(), bad);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(run.map(), nullptr);
    EXPECT_FALSE(run.error().isEmpty());
}

// Through a lossy feed line the load near a short reaches the shack well inside the chart,
// where the tuner matches it; at the antenna it stays outside.
TEST_F(CoverageLayerWindowTest, MarksTheLoadsWhereTheUserChose) {
    MatchNetwork.insert(MatchNetwork.begin(),
                        TLCItem(ctSeries, xtLine, 30, true, {50, 0.66, 2, 0}));
    form.NetworkChanged();
    setTuner(ManualTTuner());
    window->cbCoverage->setChecked(true);
    settle();
    waitForMap();
    EXPECT_TRUE(status().contains(QStringLiteral("loads at the shack end: 0 of 3 points")))
        << status().toStdString();
    const int computed = window->coverageRun->computed();
    window->cbCoveragePlace->setCurrentIndex(0);
    settle();
    EXPECT_TRUE(status().contains(QStringLiteral("loads at the antenna: 1 of 3 points")))
        << status().toStdString();
    EXPECT_EQ(window->coverageRun->computed(), computed) << "the same map, the loads moved";
}

} // namespace
