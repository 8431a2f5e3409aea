// "Optimize" on the real window: the checks before a run, the worker and its hand-overs, the
// progress window's captions, Stop, the close boxes during a run and the two failures that
// end a run with a message. The runs use fixed seeds, so each one repeats.
#include "tests/ui/fake_prompts.hpp"

#include "ui/app/elided_label.hpp"
#include "ui/main_window/alternatives_box.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/main_window/optimization_run.hpp"
#include "ui/main_window/progress_dialog.hpp"
#include "ui/main_window/run_note.hpp"
#include "ui/plots/response_window.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/design_file.hpp"
#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/search/goal_standing.hpp"
#include "core/search/optimizer.hpp"
#include "core/search/run_end.hpp"
#include "core/search/thorough_search.hpp"
#include "core/synthesis/lsection.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace {

// What the progress window showed during a run, seen from outside like a person would see it:
// each caption with the network and the window state at that moment.
class RunWatcher : public QObject {
public:
    struct Caption {
        QString text;
        TLCNetwork network;
        bool mainEnabled;
        int schematicWidth;
    };

    explicit RunWatcher(TMatchForm& form) : m_form(form) { qApp->installEventFilter(this); }
    ~RunWatcher() override { qApp->removeEventFilter(this); }

    // Runs `act` once, from the event loop, at the first caption for which `when` is true.
    void at(std::function<bool(const QString&)> when, std::function<void()> act) {
        m_when = std::move(when);
        m_act = std::move(act);
    }

    // Clicks the progress window's button like a person.
    static void pressStop() {
        ASSERT_NE(ProgressWindow(), nullptr);
        QTest::mouseClick(ProgressWindow()->btnAbort, Qt::LeftButton);
    }

    QStringList texts() const {
        QStringList t;
        for (const Caption& c : captions)
            t << c.text;
        return t;
    }

    int shows = 0;
    bool mainDisabledWhileShown = false;
    QRect shownFrame;
    QString shownButton;
    std::vector<Caption> captions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_form && event->type() == QEvent::EnabledChange && !m_form.isEnabled() &&
            ProgressWindow())
            mainDisabledWhileShown = true;
        auto* window = qobject_cast<TSmallProgressDlgForm*>(watched);
        if (!window)
            return false;
        if (event->type() == QEvent::Show) {
            ++shows;
            shownFrame = window->frameGeometry();
            shownButton = window->btnAbort->text();
            record(window->windowTitle());
        } else if (event->type() == QEvent::WindowTitleChange && window->isVisible()) {
            record(window->windowTitle());
        }
        return false;
    }

private:
    void record(const QString& text) {
        captions.push_back({text, MatchNetwork, m_form.isEnabled(), m_form.pbTank->width()});
        if (m_act && m_when(text)) {
            // Acted on from the event loop, as a person would, not inside the hand-over.
            QTimer::singleShot(0, m_act);
            m_act = nullptr;
        }
    }

    TMatchForm& m_form;
    std::function<bool(const QString&)> m_when;
    std::function<void()> m_act;
};

int solutionNumber(const QString& caption) {
    static const QRegularExpression re(QStringLiteral(
        R"(^Found solution (\d+)\. Total try (\d+)\. Elapsed time \d\d:\d\d:\d\d$)"));
    const QRegularExpressionMatch m = re.match(caption);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int tryCount(const QString& caption) {
    static const QRegularExpression re(QStringLiteral(R"(Total try (\d+)\.)"));
    const QRegularExpressionMatch m = re.match(caption);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool isReport(const QString& caption) {
    return solutionNumber(caption) >= 0;
}

double worstSwr(const TLCNetwork& network, const std::vector<TMatchPoint>& points, double r0) {
    return MatchCost(network, points, r0).worstSwr;
}

// A series RLC of Q 40 at 3.65 MHz over 3.5–3.8 MHz, at three points: no network holds SWR
// 1.1 over the band (the Bode–Fano limit is about 2.3).
std::vector<TMatchPoint> q40Band() {
    const double r = 20, l = 40 * r / (TwoPi * 3.65e6), c = 1 / (l * std::pow(TwoPi * 3.65e6, 2));
    std::vector<TMatchPoint> band;
    for (const std::int32_t f : {3500000, 3650000, 3800000})
        band.push_back({f, {r, TwoPi * f * l - 1 / (TwoPi * f * c)}});
    return band;
}

class OptimizationRunTest : public ::testing::Test {
protected:
    OptimizationRunTest() {
        MatchNetwork.clear();
        Settings = TComponentSettings();
        SetOptimizationSeed(1);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    ~OptimizationRunTest() override {
        SetOptimizationSeed(std::nullopt);
        Settings = TComponentSettings();
        MatchNetwork.clear();
    }

    void addPoints(const std::vector<TMatchPoint>& points) {
        for (const TMatchPoint& p : points)
            form.AddMatchPoint(p.freq, p.z);
    }

    // Presses "Optimize" and returns when the run is over. A run that a test means to stop but
    // that outlives a generous limit is stopped and reported as a failure.
    void optimize() {
        bool overdue = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            overdue = true;
            StopOptimization();
        });
        watchdog.start(120000);
        QTest::mouseClick(form.btnOpt, Qt::LeftButton);
        EXPECT_FALSE(overdue) << "the run did not end in time";
        EXPECT_FALSE(OptimizationRunning());
        EXPECT_EQ(ProgressWindow(), nullptr) << "the progress window closes in every case";
        EXPECT_TRUE(form.isEnabled()) << "the windows are enabled again in every case";
    }

    FakePrompts prompts;
    TMatchForm form;
    RunWatcher watcher{form};
};

const std::vector<TMatchPoint> threeBands = {
    {3650000, {14.5, -48}}, {7100000, {62, 35}}, {14200000, {118, -95}}};

TEST_F(OptimizationRunTest, TrackBarSetsTheWeightAndUncheckedPointsStartNoRun) {
    addPoints(threeBands);
    for (int row = 0; row < 3; ++row)
        form.pointModel().setChecked(row, false);
    const TLCNetwork start = {{ctSeries, xtInductor, 1e-6, false}};
    MatchNetwork = start;
    const struct {
        int position;
        double weight;
    } cases[] = {{0, 2.0}, {50, 4.5}, {100, 7.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        Settings.SwrWeight = -1;
        form.tbSWRNu->setValue(c.position);
        optimize();
        EXPECT_DOUBLE_EQ(Settings.SwrWeight, c.weight) << "set also when the run cannot start";
    }
    EXPECT_EQ(prompts.errors, QStringList(3, "You need check points for run optimization"));
    EXPECT_EQ(watcher.shows, 0);
    EXPECT_EQ(MatchNetwork, start);
}

// A press that starts no run sets the weight, and nothing else: no step, no unsaved design.
TEST_F(OptimizationRunTest, ARefusedRunRecordsNoStep) {
    const QUndoStack& history = form.session().undoStack();
    optimize(); // no points at all
    EXPECT_DOUBLE_EQ(Settings.SwrWeight, 4.5);
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(form.session().isModified());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tessal Complex Korvane"));

    addPoints({{7100000, {25, 0}}});
    form.pointModel().setChecked(0, false);
    // The weight is saved with the design, so moving the track bar is a step of its own.
    form.tbSWRNu->setValue(100);
    EXPECT_EQ(history.undoText(), QStringLiteral("Change SWR weight"));
    const int steps = history.count();
    optimize();
    EXPECT_DOUBLE_EQ(Settings.SwrWeight, 7.0);
    EXPECT_EQ(history.count(), steps);
    EXPECT_EQ(prompts.errors, QStringList(2, "You need check points for run optimization"));

    // A run that changes the network is one step.
    form.pointModel().setChecked(0, true);
    MatchNetwork = BuildLSection({25, 0}, true, 7100000, 50);
    optimize();
    EXPECT_EQ(history.count(), steps + 1);
    EXPECT_EQ(history.undoText(), QStringLiteral("Optimize"));
}

// Crossed limits start a run as always; a note in the window says why it will not tune, and
// the strip lies where it always does.
TEST_F(OptimizationRunTest, ARunWithCrossedLimitsSaysWhyItDoesNotTune) {
    addPoints(threeBands);
    MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}};
    Settings.MinCapacitance = 2e-8; // above the 10000 pF maximum
    EXPECT_FALSE(form.lbLimitsNote->isVisible());
    QString shownDuringRun;
    watcher.at(isReport, [&] {
        if (form.lbLimitsNote->isVisible())
            shownDuringRun = form.lbLimitsNote->text();
        RunWatcher::pressStop();
    });
    optimize();
    const QString note =
        "Min C is above max C: Optimize cannot tune values and runs until it is stopped.";
    EXPECT_EQ(shownDuringRun, note);
    EXPECT_EQ(watcher.shownFrame.topLeft(), form.mapToGlobal(QPoint(0, 38 + 156 - 2)));
    EXPECT_EQ(watcher.shownFrame.width(), form.width());
    EXPECT_TRUE(form.lbLimitsNote->isVisible()) << "it stays after the run";

    // Mended options take it away.
    TComponentSettings mended = Settings;
    mended.MinCapacitance = 5e-12;
    form.session().setSettings(mended, NoStep);
    EXPECT_FALSE(form.lbLimitsNote->isVisible());
}

TEST_F(OptimizationRunTest, GoalThatIsNotANumberIsShownAndStartsNoWorker) {
    addPoints(threeBands);
    const TLCNetwork start = {{ctSeries, xtInductor, 1e-6, false}};
    MatchNetwork = start;
    for (const char* goal : {"abc", "", "50,5"}) {
        form.edGoal->setText(QString::fromLatin1(goal));
        optimize();
    }
    EXPECT_EQ(prompts.errors, QStringList({"'abc' is not a valid floating point value",
                                           "'' is not a valid floating point value",
                                           "'50,5' is not a valid floating point value"}));
    EXPECT_EQ(watcher.shows, 0);
    EXPECT_EQ(MatchNetwork, start);
}

TEST_F(OptimizationRunTest, FirstTryAtTheGoalShowsTheStripAndReportsNothing) {
    // Only the checked middle point counts: its own L-section matches it exactly, while the
    // other two are far from the goal.
    addPoints({{3650000, {14.5, -48}}, {7100000, {25, 0}}, {14200000, {118, -95}}});
    form.pointModel().setChecked(0, false);
    form.pointModel().setChecked(2, false);
    const std::vector<TMatchPoint> mp = {{7100000, {25, 0}}};
    MatchNetwork = BuildLSection({25, 0}, true, 7100000, 50);
    TLCNetwork tuned = MatchNetwork;
    TuneValues(tuned, mp, 50);
    ASSERT_LE(worstSwr(tuned, mp, 50), 1.1);

    optimize();

    EXPECT_EQ(watcher.shows, 1);
    EXPECT_EQ(watcher.texts(), QStringList({"Optimization"})) << "no report, so snum stays 0";
    EXPECT_EQ(watcher.shownButton, QStringLiteral("Stop"));
    // The strip lies over the row of buttons: from the list's bottom edge less 2 pixels, as
    // wide as the window's client area.
    const QPoint expectedTopLeft = form.mapToGlobal(QPoint(0, 38 + 156 - 2));
    EXPECT_EQ(watcher.shownFrame.topLeft(), expectedTopLeft);
    EXPECT_EQ(watcher.shownFrame.width(), form.width());
    EXPECT_TRUE(watcher.mainDisabledWhileShown);
    EXPECT_EQ(MatchNetwork, tuned) << "the tuned starting network";
    EXPECT_EQ(form.pbTank->width(), 74 * 2 + 40);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(OptimizationRunTest, TheStripLiesOverTheButtonRowOnTheFirstRunAndAfterAWidening) {
    addPoints(threeBands);
    // Every geometry the strip is given from its show to its close.
    struct Geometries : QObject {
        std::vector<QRect> frames;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* strip = qobject_cast<TSmallProgressDlgForm*>(watched);
            if (strip && (event->type() == QEvent::Show || event->type() == QEvent::Move ||
                          event->type() == QEvent::Resize))
                frames.push_back(strip->frameGeometry());
            return false;
        }
    } geometries;
    qApp->installEventFilter(&geometries);
    // Free, since a run on locked elements could change nothing and would not start.
    const TLCItem coil = {ctSeries, xtInductor, 1e-6, false};
    const struct {
        const char* name;
        TLCNetwork network;
        int clientWidth;
    } runs[] = {{"first run, at the minimum width", {coil}, 442},
                {"after a widening", TLCNetwork(7, coil), 8 + 7 * 74 + 40}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        MatchNetwork = run.network;
        form.NetworkChanged();
        ASSERT_EQ(form.width(), run.clientWidth);
        geometries.frames.clear();
        watcher.at(isReport, RunWatcher::pressStop);
        optimize();
        ASSERT_FALSE(geometries.frames.empty());
        for (const QRect& f : geometries.frames) {
            EXPECT_EQ(f.topLeft(), form.mapToGlobal(QPoint(0, 38 + 156 - 2)));
            EXPECT_EQ(f.width(), run.clientWidth);
        }
    }
    qApp->removeEventFilter(&geometries);
}

TEST_F(OptimizationRunTest, StopEndsAHardRunWithTheBestNetworkShown) {
    // One element cannot match three bands: the run goes on until Stop.
    addPoints(threeBands);
    MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}};
    watcher.at(isReport, RunWatcher::pressStop);

    optimize();

    const auto& caps = watcher.captions;
    ASSERT_GE(caps.size(), 2u);
    EXPECT_EQ(caps[0].text, QStringLiteral("Optimization"));
    // The first report, within the first second, carries the tuned starting network.
    EXPECT_EQ(caps[1].text, QStringLiteral("Found solution 1. Total try 0. Elapsed time 00:00:00"));
    int lastSolution = 0;
    int lastTries = 0;
    const TLCNetwork* best = nullptr;
    for (std::size_t i = 1; i < caps.size(); ++i) {
        SCOPED_TRACE(caps[i].text.toStdString());
        const int n = solutionNumber(caps[i].text);
        ASSERT_TRUE(n == lastSolution || n == lastSolution + 1) << "reports arrive in order";
        EXPECT_GE(tryCount(caps[i].text), lastTries);
        EXPECT_FALSE(caps[i].mainEnabled);
        if (n > lastSolution) {
            ASSERT_EQ(caps[i].network.size(), 1u);
            EXPECT_EQ(caps[i].schematicWidth, 74 + 40) << "refreshed before the caption";
            if (best) {
                EXPECT_LT(MatchCost(caps[i].network, threeBands, 50).cost,
                          MatchCost(*best, threeBands, 50).cost);
            }
            best = &caps[i].network;
        }
        lastSolution = n;
        lastTries = tryCount(caps[i].text);
    }
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(MatchNetwork, *best) << "the best network reported is the one shown at the end";
    EXPECT_GT(worstSwr(MatchNetwork, threeBands, 50), 1.1);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(OptimizationRunTest, GoalReachedAfterReportsLeavesTheWinningNetwork) {
    const TDesign design = ReadDesignFile(KORVANE_SOURCE_DIR "/examples/three_band.kelt");
    addPoints(design.points);
    MatchNetwork = design.network;
    // The same search without windows or threads: with seed 1 it reaches the goal.
    TLCNetwork expected = design.network;
    const TOptimizeOutcome outcome =
        OptimizeNetwork(expected, design.points, {}, 50, std::stop_token(), 1);
    ASSERT_TRUE(outcome.goalReached);

    optimize();

    // The final network is applied after the last hand-over: no late report overwrites it.
    EXPECT_EQ(MatchNetwork, expected);
    EXPECT_LE(worstSwr(MatchNetwork, design.points, 50), 1.1);
    EXPECT_EQ(form.pbTank->width(), 74 * static_cast<int>(expected.size()) + 40);
    const QStringList texts = watcher.texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_GE(solutionNumber(texts.back()), 1);
    EXPECT_LT(tryCount(texts.back()), outcome.tries);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// A note of many sentences wraps within the screen instead of being cut at its right edge; a
// short one stays on its own lines, as wide as they are.
TEST_F(OptimizationRunTest, ALongRunNoteWrapsWithinTheScreen) {
    const int screen = form.screen()->availableGeometry().width();
    QString sentence =
        QStringLiteral("Worst SWR 3.00 over 7.00\u20137.20 MHz, at 7.1 MHz (21 samples "
                       "of antenna.s1p); ");
    QString longText = QStringLiteral("Goal reached: worst SWR 1.05\n");
    while (longText.size() * 8 < 3 * screen)
        longText += sentence;
    struct Case {
        QString text;
        bool wraps;
    } cases[] = {{QStringLiteral("Stopped: best worst SWR 1.32"), false}, {longText, true}};
    for (const Case& c : cases) {
        ShowRunNote(form, form.session(), c.text, QPoint(0, 0));
        QLabel* note = RunNoteWindow();
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), c.text);
        EXPECT_EQ(note->wordWrap(), c.wraps);
        EXPECT_LE(note->width(), screen);
        // Every line it needs at its width is there.
        if (c.wraps)
            EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        else
            EXPECT_GE(note->width(), note->fontMetrics().horizontalAdvance(c.text));
    }
    CloseRunNote();
}

// The 80 m dipole's points with coils of Q 50, from a network that reached the goal at η 26 %:
// below the band's bound for a lossless network. The run's end tells the window's note and
// status line that the network buys its match with loss, as korvane-cli optimize tells it.
TEST_F(OptimizationRunTest, ALossyMatchBelowTheBoundIsToldAtTheEnd) {
    const TDesign design =
        ReadDesignFile(KORVANE_SOURCE_DIR "/tests/data/dipole_80m_points_q50.kelt");
    addPoints(design.points);
    MatchNetwork = design.network;
    Settings.InductorPhysicalModel = true;
    Settings.InductorQ = 50;
    optimize();
    const TRunEnd end = JudgeRunEnd(MatchNetwork, design.points, 50, Settings);
    ASSERT_TRUE(end.goalReached);
    ASSERT_EQ(end.notes.size(), 1u);
    const QString note = QString::fromStdString(end.notes[0]);
    EXPECT_TRUE(note.contains(QString::fromUtf8("buys its match with loss, \u03b7 down to ")))
        << end.notes[0];
    ASSERT_NE(RunNoteWindow(), nullptr);
    EXPECT_TRUE(RunNoteWindow()->text().endsWith(
        QStringLiteral("Goal reached: worst SWR ") +
        QString::fromStdString(FormatFloat("#0.00", end.standing.worstSwr)) + '\n' + note))
        << RunNoteWindow()->text().toStdString();
    EXPECT_TRUE(form.session().runStatus().endsWith(QLatin1Char(' ') + note))
        << form.session().runStatus().toStdString();
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// "Thorough" in the options: the same search as without windows, its first network at the goal
// shown during the run, five alternatives offered after it, and a picked one in the schematic.
TEST_F(OptimizationRunTest, ThoroughRunOffersAlternativesThatCanBePicked) {
    const TDesign design = ReadDesignFile(KORVANE_SOURCE_DIR "/examples/three_band.kelt");
    addPoints(design.points);
    MatchNetwork = design.network;
    Settings.SearchMethod = TSearchMethod::Thorough;
    TLCNetwork expected = design.network;
    TThoroughOptions options;
    options.seed = 1;
    options.alternatives = AlternativesBox::MaxOffered;
    SerialPool pool;
    const TThoroughOutcome outcome =
        ThoroughSearch(expected, design.points, {}, 50, Settings, std::stop_token(), options, pool);
    ASSERT_EQ(outcome.alternatives.size(), 5u);
    EXPECT_FALSE(form.cbAlternatives->isVisible());

    optimize();

    EXPECT_EQ(MatchNetwork, expected);
    AlternativesBox& box = *form.cbAlternatives;
    EXPECT_TRUE(box.isVisible());
    ASSERT_EQ(box.count(), 5);
    EXPECT_EQ(box.offered(), outcome.alternatives);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.toolTip(), "Networks of other shapes that reached the goal");
    for (int i = 0; i < box.count(); ++i) {
        const TLCNetwork& n = outcome.alternatives[static_cast<std::size_t>(i)];
        EXPECT_EQ(box.itemText(i).toStdString(),
                  std::to_string(i + 1) + ": " +
                      AlternativeText(SummarizeAlternative(n, design.points, 50, Settings)));
    }
    // The first network at the goal was shown while the run went on.
    bool shownAtGoal = false;
    for (const RunWatcher::Caption& c : watcher.captions)
        shownAtGoal |= !c.network.empty() && worstSwr(c.network, design.points, 50) <= 1.1;
    EXPECT_TRUE(shownAtGoal);

    // Picking the third puts it into MatchNetwork and the schematic follows.
    box.showPopup();
    QTest::keyClick(box.view(), Qt::Key_Down);
    QTest::keyClick(box.view(), Qt::Key_Down);
    QTest::keyClick(box.view(), Qt::Key_Return);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(MatchNetwork, outcome.alternatives[2]);
    EXPECT_EQ(form.pbTank->width(), 74 * static_cast<int>(MatchNetwork.size()) + 40);

    // A classic run takes the offer back.
    Settings.SearchMethod = TSearchMethod::Classic;
    optimize();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.count(), 0);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// "Thorough" with more locked inductors than the limit allows: no shape to search, so the run
// ends at once with the tuned start in the window and a message that says why; without it the
// run went on until Stop, and the watchdog of optimize() would have had to end it.
TEST_F(OptimizationRunTest, ThoroughRunWithoutAShapeEndsAtOnceAndSaysWhy) {
    addPoints(threeBands);
    Settings.SearchMethod = TSearchMethod::Thorough;
    Settings.MaxInductorCount = 1;
    const TLCNetwork start = {{ctParallel, xtInductor, 1e-6, true},
                              {ctSeries, xtInductor, 2e-6, true},
                              {ctParallel, xtCapacitor, 1e-10, false}};
    MatchNetwork = start;
    TLCNetwork expected = start;
    TThoroughOptions options;
    options.seed = 1;
    SerialPool pool;
    ThoroughSearch(expected, threeBands, {}, 50, Settings, std::stop_token(), options, pool);

    optimize();

    EXPECT_EQ(prompts.errors,
              QStringList({"No ladder shape satisfies the settings: the network has 2 locked "
                           "inductors, and at most 1 is allowed"}));
    EXPECT_EQ(MatchNetwork, expected);
    EXPECT_NE(MatchNetwork, start) << "the free capacitor is tuned";
}

// The alternatives were searched for the design's loads: a new point, another design or a
// cleared list takes them back; sorting or a check mark leaves the loads as they were.
TEST_F(OptimizationRunTest, AlternativesGoWhenTheirPointsChange) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString other = dir.filePath("other.kelt");
    WriteDesignFile(QFile::encodeName(other).toStdString(), TLCNetwork{},
                    std::vector<TMatchPoint>(threeBands.begin(), threeBands.end()));
    const TLCNetwork a = {{ctSeries, xtInductor, 1e-6, false}};
    const TLCNetwork b = {{ctParallel, xtCapacitor, 1e-10, false}};
    const struct {
        const char* name;
        std::function<void()> change;
        bool kept;
    } cases[] = {
        {"sort", [&] { form.Sort1Click(); }, true},
        {"mark", [&] { form.pointModel().setChecked(0, false); }, true},
        {"network", [&] { form.First1Click(); }, true},
        {"add",
         [&] {
             form.AddMatchPoint(1800000, {10, 5});
         },
         false},
        {"load the same loads", [&] { form.LoadFromFile(other); }, false},
        {"clear",
         [&] {
             prompts.answers = {true};
             form.miClear1Click();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.session().restore({{},
                                {threeBands.begin(), threeBands.end()},
                                {true, true, true},
                                "50",
                                Settings,
                                {},
                                {},
                                {},
                                {}});
        form.cbAlternatives->offer({a, b}, threeBands, 50, Settings, true);
        form.cbAlternatives->keepFor(form.MatchPoints);
        ASSERT_TRUE(form.cbAlternatives->isVisible());
        c.change();
        EXPECT_EQ(form.cbAlternatives->isVisible(), c.kept);
        EXPECT_EQ(form.cbAlternatives->offered().size(), c.kept ? 2u : 0u);
    }
}

// A network a run could not change starts no run: the classic method has nothing to redraw in
// an empty network, and no method may touch a locked one. The message says so at once, no strip
// shows and the design is as it was, without a step. "Thorough" builds ladders from nothing.
TEST_F(OptimizationRunTest, ANetworkNoRunCanChangeStartsNoRunAndSaysWhy) {
    addPoints(threeBands);
    const QUndoStack& history = form.session().undoStack();
    const struct {
        const char* name;
        TLCNetwork start;
        const char* message;
    } cases[] = {
        {"empty",
         {},
         "The network has no element to tune: add elements or a ladder shape first, or use the "
         "Thorough method"},
        {"all locked",
         {{ctSeries, xtInductor, 1e-6, true}, {ctParallel, xtCapacitor, 1e-10, true}},
         "Every element of the network is locked, so Optimize has nothing to change: unlock an "
         "element or add one first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form.session().setNetwork(c.start, StepName{QStringLiteral("Edit")});
        const int steps = history.count();
        prompts.errors.clear();
        optimize();
        EXPECT_EQ(prompts.errors, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(watcher.shows, 0);
        EXPECT_EQ(MatchNetwork, c.start);
        EXPECT_EQ(history.count(), steps);
    }

    Settings.SearchMethod = TSearchMethod::Thorough;
    form.session().setNetwork({}, NoStep);
    prompts.errors.clear();
    optimize();
    EXPECT_EQ(prompts.errors, QStringList{});
    EXPECT_EQ(watcher.shows, 1);
    EXPECT_FALSE(MatchNetwork.empty());
}

TEST_F(OptimizationRunTest, EvaluationErrorNamesThePointAfterTheProgressWindowClosed) {
    // An inductor is harmless at 0 Hz, a capacitor is not: the first try is reported, and with
    // seed 1 a later redraw to a capacitor ends the run with a division by zero at the 0 Hz
    // point, the second checked point but the third row of the list.
    addPoints({{1000000, {25, 0}}, {3650000, {14.5, -48}}, {0, {50, 0}}});
    form.pointModel().setChecked(1, false);
    MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}};
    try {
        TLCNetwork copy = MatchNetwork;
        OptimizeNetwork(copy, std::vector<TMatchPoint>{{1000000, {25, 0}}, {0, {50, 0}}}, {}, 50,
                        std::stop_token(), 1);
        FAIL() << "the run does not fault";
    } catch (const FloatingPointError& e) {
        ASSERT_STREQ(e.what(), "Floating point division by zero");
    }

    class ErrorTimingPrompts : public FakePrompts {
    public:
        void showError(QWidget* parent, const QString& message) override {
            progressUp.push_back(ProgressWindow() != nullptr);
            FakePrompts::showError(parent, message);
        }
        std::vector<bool> progressUp;
    } errorPrompts;

    optimize();

    EXPECT_EQ(errorPrompts.errors,
              QStringList({"Optimization stopped: Floating point division by zero at match point "
                           "3 (0 kHz)"}));
    EXPECT_EQ(errorPrompts.progressUp, std::vector<bool>({false}));
    // The network of the last report stays.
    ASSERT_GE(watcher.captions.size(), 2u);
    EXPECT_GE(solutionNumber(watcher.captions.back().text), 1);
    EXPECT_EQ(MatchNetwork, watcher.captions.back().network);
}

TEST_F(OptimizationRunTest, TheMainWindowsCloseBoxIsIgnoredAndClosingTheStripStops) {
    addPoints(threeBands);
    MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}};
    bool runningAfterClose = false;
    bool visibleAfterClose = false;
    watcher.at(isReport, [&] {
        // As the frame's close box of the greyed window does: the design must not be lost.
        form.windowHandle()->close();
        QCoreApplication::processEvents();
        runningAfterClose = OptimizationRunning();
        visibleAfterClose = form.isVisible();
        // Closing the progress window is the same as Stop.
        ProgressWindow()->windowHandle()->close();
    });

    optimize();

    EXPECT_TRUE(runningAfterClose);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(MatchNetwork.size(), 1u) << "the run's best network, not lost";
    EXPECT_TRUE(prompts.errors.isEmpty());
    // Without a run the window closes as it always may, once the run's unsaved network is let go.
    prompts.saveAnswers = {SaveChoice::Discard};
    EXPECT_TRUE(form.close());
    EXPECT_EQ(prompts.questions, QStringList{"Save changes to Untitled?"});
}

// A series RLC of Q 40 at 3.65 MHz over 3.5–3.8 MHz: no network holds SWR 1.1 over the band
// (the Bode–Fano limit is about 2.3), and a note says so when the run starts. The time limit
// ends the run, and the note then gives the best worst SWR it reached; so does Stop.
TEST_F(OptimizationRunTest, NotesAnUnreachableBandAndTheBestWorstSwrAtTheEnd) {
    const std::vector<TMatchPoint> band = q40Band();
    addPoints(band);
    const QString unreachable =
        QString::fromUtf8("SWR 1.1 is out of reach over 3.50\u20133.80 MHz: best possible SWR ");
    QString noteDuringRun;
    // Read at the first report: the strip's own show comes before the note's.
    watcher.at(isReport, [&] {
        if (RunNoteWindow() && RunNoteWindow()->isVisible())
            noteDuringRun = RunNoteWindow()->text();
    });
    Settings.RunTimeLimit = 2;
    MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}};
    const auto start = std::chrono::steady_clock::now();
    optimize();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(noteDuringRun.startsWith(unreachable)) << noteDuringRun.toStdString();
    EXPECT_TRUE(noteDuringRun.endsWith(QStringLiteral(" for a lossless network")))
        << noteDuringRun.toStdString();
    EXPECT_EQ(noteDuringRun.count(QLatin1Char('\n')), 0);
    // Owned by the main window, so that it stays above it when the run gives the focus back.
    ASSERT_TRUE(RunNoteWindow() && RunNoteWindow()->windowHandle());
    EXPECT_EQ(RunNoteWindow()->windowHandle()->transientParent(), form.windowHandle());
    const double worst = worstSwr(MatchNetwork, band, 50);
    EXPECT_GT(worst, 2.0);
    ASSERT_NE(RunNoteWindow(), nullptr);
    EXPECT_EQ(RunNoteWindow()->text(),
              noteDuringRun + QStringLiteral("\nThe time limit ended the run: best worst SWR ") +
                  QString::fromStdString(FormatFloat("#0.00", worst)));
    EXPECT_TRUE(prompts.errors.isEmpty());

    // Stop, without a time limit, and with the note closed by the user before the end.
    Settings.RunTimeLimit = 0;
    watcher.at(isReport, [] {
        CloseRunNote();
        RunWatcher::pressStop();
    });
    optimize();
    ASSERT_NE(RunNoteWindow(), nullptr);
    EXPECT_EQ(RunNoteWindow()->text(),
              QStringLiteral("Stopped: best worst SWR ") +
                  QString::fromStdString(FormatFloat("#0.00", worstSwr(MatchNetwork, band, 50))));
}

// The note belongs to the run it speaks of: it moves with the main window, stays while the
// design is as the run left it (an options dialog closed with OK changes nothing) and goes
// with the first change of the design.
TEST_F(OptimizationRunTest, TheNoteFollowsTheWindowAndGoesWithTheDesignItSpeaksOf) {
    const std::vector<TMatchPoint> band = q40Band();
    addPoints(band);
    DesignSession& session = form.session();
    const struct {
        const char* change;
        std::function<void()> act;
        bool closes;
    } cases[] = {
        {"the same settings again", [&] { session.setSettings(session.settings(), NoStep); },
         false},
        {"the same goal again", [&] { session.setGoal(session.goalText()); }, false},
        {"a wheel notch", [&] { ASSERT_TRUE(form.tuneElement(0, 120)); }, true},
        {"undo of the run", [&] { session.undoStack().undo(); }, true},
        {"a point unchecked", [&] { form.pointModel().setChecked(1, false); }, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.change);
        for (std::size_t row = 0; row < band.size(); ++row)
            form.pointModel().setChecked(static_cast<int>(row), true);
        MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}};
        watcher.at(isReport, [] { RunWatcher::pressStop(); });
        optimize();
        QCoreApplication::processEvents();
        QLabel* note = RunNoteWindow();
        ASSERT_TRUE(note && note->isVisible());
        ASSERT_TRUE(note->text().contains(QStringLiteral("Stopped: best worst SWR ")));

        const QPoint noteAt = note->pos();
        const QPoint formAt = form.pos();
        form.move(formAt + QPoint(40, -30));
        QCoreApplication::processEvents();
        ASSERT_EQ(form.pos(), formAt + QPoint(40, -30));
        EXPECT_EQ(note->pos(), noteAt + QPoint(40, -30));

        k.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(RunNoteWindow() != nullptr && RunNoteWindow()->isVisible(), !k.closes);
        form.move(formAt);
        CloseRunNote();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// A window moved while the run lasts takes the note along: the note of a band out of reach,
// up from the start, and the note of a run stopped short, which comes at the end, both sit
// where they would beside a window that stayed.
TEST_F(OptimizationRunTest, TheNoteOfARunSitsByTheWindowMovedDuringIt) {
    const std::vector<TMatchPoint> outOfReach = q40Band();
    const struct {
        const char* what;
        std::vector<TMatchPoint> points;
    } cases[] = {{"out of reach", outOfReach}, {"stopped short", threeBands}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        form.session().setPoints(k.points, {}, NoStep);
        const QPoint home = form.pos();
        std::optional<QPoint> offset;
        for (const QPoint by : {QPoint(0, 0), QPoint(-60, 45)}) {
            MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}};
            watcher.at(isReport, [&] {
                form.move(home + by);
                QCoreApplication::processEvents();
                RunWatcher::pressStop();
            });
            optimize();
            QCoreApplication::processEvents();
            ASSERT_EQ(form.pos(), home + by);
            ASSERT_TRUE(RunNoteWindow() && RunNoteWindow()->isVisible());
            const QPoint now = RunNoteWindow()->pos() - form.pos();
            if (offset) {
                EXPECT_EQ(now, *offset);
            }
            offset = now;
            CloseRunNote();
            QCoreApplication::processEvents();
            form.move(home);
            QCoreApplication::processEvents();
        }
    }
}

// A run out of reach, watched in the plots: their status line and the strip's tooltip give the
// best worst SWR so far and the points above the goal while the run lasts, with the plots
// still in reach, and the plots keep the best reached after Stop until the design changes.
TEST_F(OptimizationRunTest, PlotsAndStripTellTheStandingDuringTheRunAndAfterStop) {
    addPoints(threeBands);
    MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}};
    form.btnPlotsClick();
    ResponseWindow* plots = form.plotsWindow();
    ASSERT_NE(plots, nullptr);
    auto standing = [](const TLCNetwork& network) {
        return QString::fromStdString(
            GoalStandingText(GoalStanding(network, threeBands, 50, Settings), threeBands));
    };
    QString tip, status, expected;
    bool plotsEnabled = false;
    watcher.at(isReport, [&] {
        QCoreApplication::processEvents(); // the plots' refresh of this turn
        tip = ProgressWindow() ? ProgressWindow()->toolTip() : QString();
        status = plots->lbStatus->fullText();
        expected = QStringLiteral("Optimizing, best so far: ") + standing(MatchNetwork);
        plotsEnabled = plots->isEnabled() && plots->cbRange->isEnabled();
        RunWatcher::pressStop();
    });
    optimize();

    EXPECT_TRUE(expected.contains(QStringLiteral("; above 1.1 at 3650 kHz (")))
        << expected.toStdString();
    EXPECT_EQ(tip, expected);
    EXPECT_TRUE(status.startsWith(expected + QStringLiteral(" \u2014 "))) << status.toStdString();
    EXPECT_TRUE(plotsEnabled);
    // The strip keeps its captions: the standing is no caption of it.
    for (const QString& caption : watcher.texts())
        EXPECT_FALSE(caption.contains(QStringLiteral("SWR"))) << caption.toStdString();

    QCoreApplication::processEvents();
    const QString stopped = QStringLiteral("Stopped, best reached: ") + standing(MatchNetwork);
    EXPECT_TRUE(plots->lbStatus->fullText().startsWith(stopped + QStringLiteral(" \u2014 ")))
        << plots->lbStatus->fullText().toStdString();

    // A wheel notch later the standing belongs to another network and goes.
    ASSERT_TRUE(form.tuneElement(0, 120));
    QCoreApplication::processEvents();
    EXPECT_FALSE(plots->lbStatus->fullText().contains(QStringLiteral("best reached")));
    EXPECT_TRUE(form.session().runStatus().isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// Points of 50 ohms at both ends of 40 m, a measured curve that rises to 150 ohms between them,
// and a large series capacitor that matches the points. Over the whole band the run watches
// the curve between the points and ends short of the goal, saying where the band is worst;
// over the points it reaches the goal at once and its note names the rise.
TEST_F(OptimizationRunTest, OverTheWholeBandTheRunTellsWhatLiesBetweenThePoints) {
    addPoints({{7000000, {50, 0}}, {7200000, {50, 0}}});
    form.session().setCurve(
        std::make_shared<const LoadCurve>(
            LoadCurve{{{7000000, {50, 0}}, {7100000, {150, 0}}, {7200000, {50, 0}}}, "dip.s1p"}),
        NoStep);
    const TLCNetwork start = {{ctSeries, xtCapacitor, 1e-8, false}};
    MatchNetwork = start;
    Settings.MatchOverBand = true;
    Settings.RunTimeLimit = 1;
    QString tip;
    watcher.at(isReport, [&] { tip = ProgressWindow() ? ProgressWindow()->toolTip() : QString(); });
    optimize();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Optimizing, best so far: worst SWR ")))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("; between the points SWR "))) << tip.toStdString();
    ASSERT_NE(RunNoteWindow(), nullptr);
    const QString note = RunNoteWindow()->text();
    EXPECT_FALSE(note.contains(QStringLiteral("Goal reached"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("The time limit ended the run: best worst SWR ")))
        << note.toStdString();
    EXPECT_TRUE(note.contains(
        QString::fromUtf8(" over 7.00\u20137.20 MHz, at 7.1 MHz (3 samples of dip.s1p)")))
        << note.toStdString();
    const QString status = form.session().runStatus();
    EXPECT_TRUE(status.startsWith(
        QStringLiteral("The time limit ended the run, best reached at the points: worst SWR ")))
        << status.toStdString();
    EXPECT_TRUE(prompts.errors.isEmpty());

    CloseRunNote();
    MatchNetwork = start;
    Settings.MatchOverBand = false;
    optimize();
    EXPECT_EQ(MatchNetwork, start) << "the start was at the goal over the points";
    EXPECT_TRUE(form.session().runStatus().startsWith(QStringLiteral("Goal reached: ")));
    ASSERT_NE(RunNoteWindow(), nullptr);
    EXPECT_TRUE(RunNoteWindow()->text().contains(
        QString::fromUtf8("Between the points of 7.00\u20137.20 MHz, dip.s1p reaches SWR 3.00, "
                          "at 7.1 MHz")))
        << RunNoteWindow()->text().toStdString();
}

// Two loads at one frequency: no network brings both to the goal. Stopped, a "Thorough" run
// offers the closest network of each shape as a run at the goal offers its alternatives.
TEST_F(OptimizationRunTest, ThoroughRunStoppedShortOfTheGoalOffersItsClosestShapes) {
    const std::vector<TMatchPoint> points = {{7100000, {10, 0}}, {7100000, {250, 0}}};
    addPoints(points);
    MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}, {ctParallel, xtCapacitor, 1e-10, false}};
    Settings.SearchMethod = TSearchMethod::Thorough;
    // Stopped a second into the run, when several shapes have had their fits.
    watcher.at(isReport, [] { QTimer::singleShot(1000, [] { RunWatcher::pressStop(); }); });
    optimize();

    const AlternativesBox& box = *form.cbAlternatives;
    EXPECT_TRUE(box.isVisible());
    ASSERT_GE(box.count(), 2);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(MatchNetwork, box.offered().front()) << "the window shows the first offered";
    EXPECT_EQ(box.toolTip(), "None reached the goal: the closest network of each shape");
    for (int i = 0; i < box.count(); ++i) {
        const TLCNetwork& n = box.offered()[static_cast<std::size_t>(i)];
        EXPECT_GT(worstSwr(n, points, 50), 1.1);
        EXPECT_EQ(box.itemText(i).toStdString(),
                  std::to_string(i + 1) + ": " +
                      AlternativeText(SummarizeAlternative(n, points, 50, Settings)));
    }
    ASSERT_NE(RunNoteWindow(), nullptr);
    EXPECT_TRUE(RunNoteWindow()->text().startsWith(QStringLiteral("Stopped: best worst SWR ")));
    EXPECT_TRUE(prompts.errors.isEmpty());
}

} // namespace
