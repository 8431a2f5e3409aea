// The "Parts" window driven as a user would: opened from the main window, following every
// change of the design, snapping into MatchNetwork and exporting its table through the seams.
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/app/elided_label.hpp"

#include "ui/dialogs/match_setup_dialog.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/parts/as_built_section.hpp"
#include "ui/parts/parts_window.hpp"
#include "ui/parts/yield_histogram.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/e_series.hpp"
#include "core/parts/element_names.hpp"
#include "core/search/optimizer.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUndoStack>

#include <cstdio>
#include <memory>

namespace {

constexpr double TwoPiMHz = 6.283185307179586e6;

class PartsWindowTest : public FormFixture {
protected:
    // The yield computes on its own thread with a copy of the settings: the global may change.
    ~PartsWindowTest() override { Settings = TComponentSettings{}; }

    void SetUp() override {
        showForm();
        // The L network from 25 Ω to 50 Ω at 1 MHz worked by hand in the core's tests, and a
        // second point at 2 MHz.
        MatchNetwork = {element(ctSeries, xtInductor, 25 / TwoPiMHz),
                        element(ctParallel, xtCapacitor, 1 / (TwoPiMHz * 50))};
        form.session().setPoints({{1000000, {25, 0}}, {2000000, {25, 0}}}, {}, NoStep);
        form.pointModel().setChecked(1, false);
        form.edGoal->setText("50");
        form.NetworkChanged();
        QTest::mouseClick(form.btnParts, Qt::LeftButton);
        ASSERT_NE(form.partsWindow(), nullptr);
        parts = form.partsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parts));
    }

    QString cell(std::size_t element, int column) {
        QCoreApplication::processEvents(); // the window recomputes once per event-loop turn
        const QTableWidgetItem* item = parts->tblParts->item(parts->rowOfElement(element), column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    // Lets the event loop run until the yield's latest result has been shown.
    bool waitForYield() {
        return QTest::qWaitFor([this] { return !parts->yieldPending(); }, 60000);
    }

    PartsWindow* parts = nullptr;
};

// An 80 m antenna as a series RLC (60 ohms at resonance near 3.65 MHz), every 10 kHz from 3.4
// to 3.9 MHz, and what the box `built` measures at its input every 20 kHz from 3.45 to 3.85 MHz.
LoadCurve antenna80() {
    LoadCurve curve{{}, "antenna.s1p"};
    for (int i = 0; i <= 50; ++i) {
        const double f = 3.4e6 + 1e4 * i;
        curve.samples.push_back({f, {60, 600 * (f / 3.65e6 - 3.65e6 / f)}});
    }
    return curve;
}

LoadCurve measuredInput(const TLCNetwork& built) {
    const LoadCurve load = antenna80();
    LoadCurve input{{}, "input.s1p"};
    for (int i = 0; i <= 20; ++i) {
        const double f = 3.45e6 + 2e4 * i;
        const TRectComplex zl = load.samples[static_cast<std::size_t>(5 + 2 * i)].z;
        input.samples.push_back({f, NetworkInputImpedance(zl, built, f)});
    }
    return input;
}

// The row of the as-built table named `name`, or -1.
int fitRow(const AsBuiltSection& s, const QString& name) {
    for (int r = 0; r < s.tblFit->rowCount(); ++r)
        if (s.tblFit->item(r, AsBuiltSection::ColElement)->text() == name)
            return r;
    return -1;
}

TEST_F(PartsWindowTest, AsBuiltFitsTheBuiltBoxAndTakesItsValuesOrTunesForIt) {
    AsBuiltSection& section = *parts->asBuilt;
    // A T from the load: C3 in series, L2 across, C1 in series at the Tx end.
    const TLCNetwork design = {element(ctSeries, xtCapacitor, 300e-12),
                               element(ctParallel, xtInductor, 3e-6),
                               element(ctSeries, xtCapacitor, 250e-12)};
    form.session().setNetwork(design, {QStringLiteral("Set up")});
    QCoreApplication::processEvents();
    EXPECT_EQ(section.tblFit->rowCount(), 0);
    EXPECT_TRUE(section.lbResidual->text().startsWith("No as-built curve"))
        << section.lbResidual->text().toStdString();
    EXPECT_FALSE(section.btnUseFitted->isEnabled());
    EXPECT_FALSE(section.isVisible()) << "nothing to say without an as-built curve";

    TLCNetwork built = design;
    built[1].value *= 1.08;
    built[2].value *= 0.95;
    form.session().setAsBuiltCurve(std::make_shared<const LoadCurve>(measuredInput(built)),
                                   {QStringLiteral("Import as-built curve")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(section.isVisible());
    EXPECT_TRUE(section.lbResidual->text().startsWith("No antenna curve"));
    form.session().setCurve(std::make_shared<const LoadCurve>(antenna80()),
                            {QStringLiteral("Import points")});
    QCoreApplication::processEvents();

    ASSERT_EQ(section.tblFit->rowCount(), 3);
    struct Expected {
        const char* name;
        const char* change;
    };
    for (const Expected& e :
         {Expected{"C1", "-5.0 %"}, Expected{"L2", "8.0 %"}, Expected{"C3", "0.0 %"}}) {
        SCOPED_TRACE(e.name);
        const int row = fitRow(section, e.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(section.tblFit->item(row, AsBuiltSection::ColChange)->text(), e.change);
        EXPECT_FALSE(section.tblFit->item(row, AsBuiltSection::ColAction)->text().isEmpty());
    }
    EXPECT_EQ(section.tblFit->item(fitRow(section, "L2"), AsBuiltSection::ColFitted)->text(),
              QString::fromStdString(PartValueText(xtInductor, built[1].value)));
    EXPECT_TRUE(section.lbResidual->text().startsWith("Worst SWR difference left: 0.000"))
        << section.lbResidual->text().toStdString();
    EXPECT_FALSE(section.btnTune->isEnabled()); // nothing ticked as adjustable yet

    // "Use fitted values": the design becomes the box as built, in one step.
    QUndoStack& history = form.session().undoStack();
    const int steps = history.count();
    QTest::mouseClick(section.btnUseFitted, Qt::LeftButton);
    ASSERT_EQ(MatchNetwork.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(MatchNetwork[k].value, built[k].value, 1e-6 * built[k].value) << k;
    EXPECT_EQ(history.count(), steps + 1);
    EXPECT_EQ(history.undoText(), "Use fitted values");
    QCoreApplication::processEvents();
    EXPECT_FALSE(section.btnUseFitted->isEnabled()); // the design is what was fitted
    history.undo();
    EXPECT_EQ(MatchNetwork, design);
    QCoreApplication::processEvents();

    // "Tune for the built box": only the part ticked as adjustable moves from its built value.
    section.tblFit->item(fitRow(section, "C1"), AsBuiltSection::ColAdjustable)
        ->setCheckState(Qt::Checked);
    EXPECT_EQ(section.adjustable(), std::vector<std::size_t>{2});
    ASSERT_TRUE(section.btnTune->isEnabled());
    QTest::mouseClick(section.btnTune, Qt::LeftButton);
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.join("; ").toStdString();
    EXPECT_EQ(history.undoText(), "Tune for the built box");
    EXPECT_EQ(history.count(), steps + 1);
    EXPECT_NEAR(MatchNetwork[0].value, built[0].value, 1e-6 * built[0].value);
    EXPECT_NEAR(MatchNetwork[1].value, built[1].value, 1e-6 * built[1].value);
    EXPECT_NE(MatchNetwork[2].value, built[2].value);
    QCoreApplication::processEvents();
    // The tick stays with its part while the design changes.
    EXPECT_EQ(
        section.tblFit->item(fitRow(section, "C1"), AsBuiltSection::ColAdjustable)->checkState(),
        Qt::Checked);
}

// Two coils in series make one inductance: the table says so instead of giving numbers.
TEST_F(PartsWindowTest, AsBuiltShowsWhatTheMeasurementCannotTellApart) {
    const TLCNetwork design = {element(ctParallel, xtCapacitor, 400e-12),
                               element(ctSeries, xtInductor, 1.5e-6),
                               element(ctSeries, xtInductor, 1e-6)};
    TLCNetwork built = design;
    built[0].value *= 0.95;
    built[1].value *= 1.1;
    form.session().setNetwork(design, NoStep);
    form.session().setCurve(std::make_shared<const LoadCurve>(antenna80()), NoStep);
    form.session().setAsBuiltCurve(std::make_shared<const LoadCurve>(measuredInput(built)), NoStep);
    QCoreApplication::processEvents();
    const AsBuiltSection& section = *parts->asBuilt;
    for (const char* name : {"L1", "L2"}) {
        SCOPED_TRACE(name);
        const int row = fitRow(section, name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(section.tblFit->item(row, AsBuiltSection::ColFitted)->text(), "not determined");
        EXPECT_TRUE(section.tblFit->item(row, AsBuiltSection::ColStderr)->text().isEmpty());
        EXPECT_TRUE(section.tblFit->item(row, AsBuiltSection::ColAction)
                        ->text()
                        .startsWith("not determined"));
    }
    const int c3 = fitRow(section, "C3");
    ASSERT_GE(c3, 0);
    EXPECT_EQ(section.tblFit->item(c3, AsBuiltSection::ColChange)->text(), "-5.0 %");
}

TEST_F(PartsWindowTest, OpensOnceAndShowsTheWorstCaseStress) {
    EXPECT_EQ(parts->windowTitle(), "Parts");
    EXPECT_EQ(form.btnParts->text(), "Parts");
    QTest::mouseClick(form.btnParts, Qt::LeftButton);
    EXPECT_EQ(form.partsWindow(), parts) << "one instance";
    EXPECT_EQ(parts->edPower->value(), 100);

    // Schematic order: the capacitor next to "Tx" first.
    ASSERT_EQ(parts->tblParts->rowCount(), 2);
    EXPECT_EQ(parts->rowOfElement(1), 0);
    EXPECT_EQ(cell(1, PartsWindow::ColElement), "parallel capacitor");
    EXPECT_EQ(cell(1, PartsWindow::ColValue), "3.18 nF");
    EXPECT_EQ(cell(1, PartsWindow::ColStandard), "3.30 nF"); // E12 by default
    EXPECT_EQ(cell(0, PartsWindow::ColStandard), "—");       // inductors: continuous by default
    // Choosing a series shows its nearest values at once.
    parts->cbInductorSeries->setCurrentIndex(
        parts->cbInductorSeries->findData(static_cast<int>(ESeries::E12)));
    EXPECT_EQ(cell(0, PartsWindow::ColStandard), "3.90 µH"); // 3.98 µH in E12
    parts->cbInductorSeries->setCurrentIndex(
        parts->cbInductorSeries->findData(static_cast<int>(ESeries::Continuous)));
    EXPECT_EQ(cell(0, PartsWindow::ColStandard), "—");
    // Only the checked 1 MHz point: the hand-worked figures.
    EXPECT_EQ(cell(0, PartsWindow::ColCurrent), "2.00");
    EXPECT_EQ(cell(1, PartsWindow::ColCurrent), "1.41");
    EXPECT_EQ(cell(1, PartsWindow::ColVoltage), "100");
    EXPECT_EQ(cell(0, PartsWindow::ColVoltage), "71");
    EXPECT_EQ(cell(0, PartsWindow::ColDissipated), "0.00");
    // The largest current stands out.
    EXPECT_TRUE(
        parts->tblParts->item(parts->rowOfElement(0), PartsWindow::ColCurrent)->font().bold());
    EXPECT_FALSE(
        parts->tblParts->item(parts->rowOfElement(1), PartsWindow::ColCurrent)->font().bold());

    parts->edPower->setValue(400);
    EXPECT_EQ(cell(0, PartsWindow::ColCurrent), "4.00");
    EXPECT_EQ(cell(1, PartsWindow::ColVoltage), "200");
    // Checking the 2 MHz point, which the network does not match, raises the worst case:
    // Zin = 12.5 - j37.5 there, so 400 W put 316 V peak across the capacitor. All of the power
    // still reaches the 25-ohm load through the inductor, whose current stays 4 A.
    form.pointModel().setChecked(1, true);
    EXPECT_EQ(cell(1, PartsWindow::ColVoltage), "316");
    EXPECT_EQ(cell(0, PartsWindow::ColCurrent), "4.00");
    EXPECT_EQ(parts->tblParts->item(parts->rowOfElement(1), PartsWindow::ColVoltage)->toolTip(),
              "Worst at 2000.0 kHz");
    EXPECT_NE(parts->lbStress->fullText().indexOf("2 checked point"), -1)
        << parts->lbStress->fullText().toStdString();
}

// The power field is the design's power, the one the search's stress limits hold at: it shows
// the saved power, and a power entered there is one step of the design that undo takes back.
TEST_F(PartsWindowTest, ThePowerIsTheDesignsAndUndoTakesItBack) {
    TComponentSettings s = form.session().settings();
    s.StressPower = 25;
    form.session().setSettings(s, {QStringLiteral("Change options")});
    EXPECT_EQ(cell(0, PartsWindow::ColCurrent), "1.00"); // 2 A at 100 W, half the current at 25 W
    EXPECT_EQ(parts->edPower->value(), 25);
    const int steps = form.session().undoStack().count();
    parts->edPower->setValue(400);
    EXPECT_EQ(cell(0, PartsWindow::ColCurrent), "4.00");
    EXPECT_EQ(form.session().settings().StressPower, 400);
    EXPECT_EQ(form.session().undoStack().count(), steps + 1);
    EXPECT_EQ(form.session().undoStack().undoText(), "Change power");
    form.session().undoStack().undo();
    EXPECT_EQ(cell(0, PartsWindow::ColCurrent), "1.00");
    EXPECT_EQ(parts->edPower->value(), 25);
    EXPECT_EQ(form.session().settings().StressPower, 25);
}

TEST_F(PartsWindowTest, AGrowingStatusNeverWidensTheWindow) {
    QCoreApplication::processEvents();
    const int width = parts->width();
    const QString longText = QStringLiteral("Worst case over 12 checked point(s); 3 take no "
                                            "power; at least 1234.5 W reach the load; ")
                                 .repeated(4);
    parts->lbStress->setFullText(longText);
    QCoreApplication::processEvents();
    EXPECT_EQ(parts->width(), width);
    EXPECT_LE(parts->minimumSizeHint().width(), width);
    EXPECT_TRUE(parts->lbStress->text().endsWith(QString::fromUtf8("\u2026")))
        << parts->lbStress->text().toStdString();
    EXPECT_EQ(parts->lbStress->toolTip(), longText) << "the whole text on hover";
    parts->lbStress->setFullText("short");
    EXPECT_EQ(parts->lbStress->text(), "short");
    EXPECT_EQ(parts->lbStress->toolTip(), "");
}

// A ladder of eight at the window's own size, as it first opens: every row in sight, no empty
// histogram taking their room before a yield is run, and a Winding cell that its column cuts
// told whole on hover (with its notes after it), while one it shows whole has only its notes.
TEST_F(PartsWindowTest, ItsOwnSizeShowsEightPartsAndACutWindingWholeOnHover) {
    TLCNetwork ladder;
    for (int i = 0; i < 4; ++i) {
        ladder.push_back(element(ctSeries, xtInductor, 1e-6));
        ladder.push_back(element(ctParallel, xtCapacitor, 1e-10));
    }
    form.session().setNetwork(ladder, NoStep);
    PartsWindow window(form.session());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    QTableWidget& table = *window.tblParts;
    ASSERT_EQ(table.rowCount(), 8);
    EXPECT_EQ(table.verticalScrollBar()->maximum(), 0);
    const QRect last = table.visualRect(table.model()->index(7, 0));
    EXPECT_LE(last.bottom(), table.viewport()->height()) << "the eighth row is cut";
    EXPECT_FALSE(window.chYield->isVisible());
    EXPECT_FALSE(window.lbYield->isVisible()) << "no empty line for a yield not asked for";

    // A capacitor's kind and a coil's winding with a warning for it.
    const int capacitor = window.rowOfElement(1);
    const int coil = window.rowOfElement(0);
    window.setWinding(0, "T-130-2");
    QCoreApplication::processEvents();
    const QTableWidgetItem* kind = table.item(capacitor, PartsWindow::ColWinding);
    const QTableWidgetItem* winding = table.item(coil, PartsWindow::ColWinding);
    ASSERT_TRUE(kind && winding);
    ASSERT_FALSE(winding->toolTip().isEmpty()) << "a warning of the core at 1 MHz";
    const struct {
        int width;
        bool cut;
    } widths[] = {{700, true}, {2400, false}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.width);
        window.resize(w.width, window.height());
        QCoreApplication::processEvents();
        EXPECT_EQ(window.cellToolTip(capacitor, PartsWindow::ColWinding),
                  w.cut ? kind->text() : QString());
        EXPECT_EQ(window.cellToolTip(coil, PartsWindow::ColWinding),
                  w.cut ? winding->text() + '\n' + winding->toolTip() : winding->toolTip());
        // What the pointer resting on the cell shows.
        const QRect cell = table.visualItemRect(kind);
        QHelpEvent rest(QEvent::ToolTip, cell.center(),
                        table.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(table.viewport(), &rest);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(),
                  w.cut ? kind->text() : QString());
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    }
    EXPECT_EQ(window.cellToolTip(capacitor, PartsWindow::ColVoltage),
              table.item(capacitor, PartsWindow::ColVoltage)->toolTip());

    // A result brings the histogram, and the rows stay in sight.
    window.resize(1000, window.height());
    QTest::mouseClick(window.btnYield, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.yieldPending(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.chYield->isVisible());
    EXPECT_TRUE(window.lbYield->isVisible());
    EXPECT_EQ(table.verticalScrollBar()->maximum(), 0);
    // Without checked points there is no result, and no histogram.
    for (int row = 0; row < 2; ++row)
        form.pointModel().setChecked(row, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.lbYield->text(), "No checked match points");
    EXPECT_FALSE(window.chYield->isVisible());
}

TEST_F(PartsWindowTest, FollowsNetworkChanges) {
    MatchNetwork.push_back(element(ctSeries, xtCapacitor, 1e-9));
    form.NetworkChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(parts->tblParts->rowCount(), 3);
    EXPECT_EQ(cell(2, PartsWindow::ColValue), "1.00 nF");
    TComponentSettings lossy = Settings;
    lossy.InductorPhysicalModel = true;
    form.session().setSettings(lossy, NoStep);
    EXPECT_NE(cell(0, PartsWindow::ColDissipated), "0.00");
    MatchNetwork.clear();
    form.NetworkChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(parts->tblParts->rowCount(), 0);
}

TEST_F(PartsWindowTest, SnapGoesIntoTheNetworkThroughNetworkChanged) {
    form.pointModel().setChecked(1, true);
    parts->cbCapacitorSeries->setCurrentText("E6");
    parts->cbInductorSeries->setCurrentText("E24");
    const TLCNetwork before = MatchNetwork;
    form.session().recordStep({QStringLiteral("Set up")}); // the fixture set the design directly
    QTest::mouseClick(parts->btnSnap, Qt::LeftButton);
    ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    const TSnapOutcome expected =
        SnapAndRetune(before, form.MatchPoints, 50, Settings, {ESeries::E6, ESeries::E24});
    EXPECT_EQ(MatchNetwork, expected.network);
    // A snap is one step of the history.
    QUndoStack& history = form.session().undoStack();
    EXPECT_EQ(history.undoText(), "Snap");
    history.undo();
    EXPECT_EQ(MatchNetwork, before);
    history.redo();
    EXPECT_EQ(MatchNetwork, expected.network);
    EXPECT_EQ(cell(1, PartsWindow::ColValue),
              QString::fromStdString(PartValueText(MatchNetwork[1].xtype, MatchNetwork[1].value)));
    EXPECT_NE(parts->lbSnap->text().indexOf("snap and retune"), -1)
        << parts->lbSnap->text().toStdString();
    // The list shows the snapped network too.
    EXPECT_EQ(form.pointModel().index(0, 4).data().toString().toStdString(),
              CplxToStr(NetworkInputImpedance({25, 0}, MatchNetwork, 1000000)));

    parts->cbRetune->setChecked(false);
    EXPECT_EQ(parts->btnSnap->text(), "Snap");

    // Without a checked point there is nothing to snap for.
    form.pointModel().setChecked(0, false);
    form.pointModel().setChecked(1, false);
    QTest::mouseClick(parts->btnSnap, Qt::LeftButton);
    EXPECT_EQ(prompts.errors, QStringList{"Check the match points to snap for"});
}

// A snap that leaves the design worse shows its figures first: "Keep the design", the default,
// and closing the question change nothing; "Apply" makes it one step of the history. A snap no
// worse than the design goes in at once.
TEST_F(PartsWindowTest, AWorseSnapReplacesTheDesignOnlyWhenAskedFor) {
    // Only the 1 MHz point, which the network matches exactly: a snap can only be worse.
    parts->cbCapacitorSeries->setCurrentText("E6");
    const TLCNetwork before = MatchNetwork;
    const std::vector<TMatchPoint> checked = {form.MatchPoints[0]};
    const TSnapOutcome expected =
        SnapAndRetune(before, checked, 50, Settings, {ESeries::E6, ESeries::Continuous});
    ASSERT_GT(expected.swrRetuned, expected.swrBefore + 0.01);
    const QString figures =
        QStringLiteral("Worst SWR: before %1, plain snap %2, snap and retune %3")
            .arg(QString::fromStdString(FormatFloat("#0.000", expected.swrBefore)),
                 QString::fromStdString(FormatFloat("#0.000", expected.swrPlainSnap)),
                 QString::fromStdString(FormatFloat("#0.000", expected.swrRetuned)));
    form.session().recordStep({QStringLiteral("Set up")}); // the fixture set the design directly
    QUndoStack& history = form.session().undoStack();
    const int steps = history.count();

    for (const int answer : {0, -1}) { // Keep the design; the close box or Esc
        SCOPED_TRACE(answer);
        prompts.choices = {answer};
        prompts.questions.clear();
        prompts.choiceButtons.clear();
        QTest::mouseClick(parts->btnSnap, Qt::LeftButton);
        EXPECT_EQ(prompts.questions,
                  QStringList({figures + ".\nThe snapped network is worse than the design. "
                                         "Apply it, or keep the design?"}));
        ASSERT_EQ(prompts.choiceButtons.size(), 1u);
        EXPECT_EQ(prompts.choiceButtons[0], QStringList({"Keep the design", "Apply"}));
        QCoreApplication::processEvents();
        EXPECT_EQ(MatchNetwork, before);
        EXPECT_EQ(history.count(), steps) << "no step";
        EXPECT_EQ(parts->lbSnap->text(), figures + "; not applied");
    }
    // The figures of a snap not applied go when the network changes, as any snap's do.
    MatchNetwork[0].value *= 1.1;
    form.NetworkChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(parts->lbSnap->text(), "");
    MatchNetwork = before;
    form.NetworkChanged();

    prompts.choices = {1};
    QTest::mouseClick(parts->btnSnap, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(MatchNetwork, expected.network);
    EXPECT_EQ(history.undoText(), "Snap");
    EXPECT_EQ(parts->lbSnap->text(), figures);
    history.undo();
    EXPECT_EQ(MatchNetwork, before) << "one step";
    history.redo();

    // Snapped again, the network stays as good as it is: no question.
    prompts.questions.clear();
    QTest::mouseClick(parts->btnSnap, Qt::LeftButton);
    EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.join('\n').toStdString();
    EXPECT_EQ(history.undoText(), "Snap");
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(PartsWindowTest, RowsAreNamedAsTheSchematicReadsAndMarkTheirElement) {
    auto header = [&](int column) { return parts->tblParts->horizontalHeaderItem(column)->text(); };
    EXPECT_EQ(header(PartsWindow::ColIndex), "Part");
    EXPECT_EQ(header(PartsWindow::ColCurrent), "Current, A rms");
    // Left to right from "Tx": the capacitor is C1, the inductor next to "Ant" L2.
    EXPECT_EQ(cell(1, PartsWindow::ColIndex), "C1 3.18 nF");
    EXPECT_EQ(cell(0, PartsWindow::ColIndex), "L2 3.98 µH");
    EXPECT_EQ(cell(0, PartsWindow::ColValue), "3.98 µH") << "1.58 µH was shown as 1.6uH";

    // A selected row marks its element on the main window's schematic, on the screen only.
    const QImage exported = form.pbTank->grab().toImage();
    parts->tblParts->selectRow(parts->rowOfElement(0));
    EXPECT_EQ(form.session().highlightedElement(), 0);
    EXPECT_EQ(form.pbTank->highlighted(), 0);
    EXPECT_NE(form.pbTank->grab().toImage(), exported);
    parts->tblParts->selectRow(parts->rowOfElement(1));
    EXPECT_EQ(form.pbTank->highlighted(), 1);
    // A change of the design keeps the row and its mark.
    form.NetworkChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.pbTank->highlighted(), 1);
    parts->tblParts->clearSelection();
    EXPECT_EQ(form.pbTank->highlighted(), -1);
    EXPECT_EQ(form.pbTank->grab().toImage(), exported);
    parts->tblParts->selectRow(0);
    parts->hide();
    EXPECT_EQ(form.pbTank->highlighted(), -1) << "no mark without the window";
}

TEST_F(PartsWindowTest, SnapResultGoesWhenTheDesignChanges) {
    form.pointModel().setChecked(1, true);
    QTest::mouseClick(parts->btnSnap, Qt::LeftButton);
    ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(parts->lbSnap->text().startsWith("Worst SWR")) << "the snap's own change";
    MatchNetwork[0].value *= 1.1;
    form.NetworkChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(parts->lbSnap->text(), "");
}

TEST_F(PartsWindowTest, ToleranceYieldAndItsHistogram) {
    QTest::mouseClick(parts->btnYield, Qt::LeftButton);
    ASSERT_TRUE(waitForYield());
    EXPECT_TRUE(parts->lbYield->text().startsWith("Yield "))
        << parts->lbYield->text().toStdString();
    EXPECT_EQ(parts->chYield->outline()->count(), 2 * 40);
    const QString first = parts->lbYield->text();
    // Once shown, the yield follows the design.
    parts->edSwr->setValue(1.01);
    MatchNetwork[0].value *= 1.3;
    form.NetworkChanged();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitForYield());
    EXPECT_NE(parts->lbYield->text(), first);
    EXPECT_TRUE(parts->lbYield->text().startsWith("Yield 0.0 %"))
        << parts->lbYield->text().toStdString();
}

TEST_F(PartsWindowTest, YieldRunsOffTheWindowsThreadAndTheLatestRequestWins) {
    parts->edTrials->setValue(1000000);
    QTest::mouseClick(parts->btnYield, Qt::LeftButton);
    // The click has returned with the trials still to come: the result arrives through the
    // event loop, which has not run since.
    EXPECT_TRUE(parts->yieldPending());
    EXPECT_EQ(parts->lbYield->text(), QString::fromUtf8("Computing the yield…"));
    // Newer requests stop the running one; only the last one's result shows.
    parts->edTrials->setValue(2000);
    for (double scale : {1.1, 1.2, 1.3}) {
        MatchNetwork[0].value *= scale;
        form.NetworkChanged();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitForYield());
    EXPECT_TRUE(parts->lbYield->text().contains("over 2000 trials"))
        << parts->lbYield->text().toStdString();
    const QString last = parts->lbYield->text();
    parts->refresh(); // the same design once more gives the same figures
    ASSERT_TRUE(waitForYield());
    EXPECT_EQ(parts->lbYield->text(), last);
    // A change of the options stops a run, which reads them, and runs it again after.
    parts->edTrials->setValue(1000000);
    QTest::mouseClick(parts->btnYield, Qt::LeftButton);
    ASSERT_TRUE(parts->yieldPending());
    parts->edTrials->setValue(2000);
    prompts.dialogScripts.push_back([](QDialog& d) {
        auto& setup = dynamic_cast<TMatchSetupForm&>(d);
        setup.cbPhysL->setChecked(true);
        QTest::keyClick(&setup, Qt::Key_Return);
        return d.result();
    });
    QTest::mouseClick(form.btnSetup, Qt::LeftButton);
    ASSERT_TRUE(Settings.InductorPhysicalModel);
    ASSERT_TRUE(waitForYield());
    EXPECT_TRUE(parts->lbYield->text().contains("over 2000 trials"))
        << parts->lbYield->text().toStdString();
    // A long run still going when the window ends is stopped and joined with it.
    parts->edTrials->setValue(1000000);
    QTest::mouseClick(parts->btnYield, Qt::LeftButton);
    EXPECT_TRUE(parts->yieldPending());
}

TEST_F(PartsWindowTest, ExportsTheTableThroughTheFileChooser) {
    QTemporaryDir dir;
    const QString name = dir.filePath("parts.csv");
    prompts.chosenFiles = {name};
    QTest::mouseClick(parts->btnExport, Qt::LeftButton);
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(prompts.fileDialogs[0].fileTypes.at(0).mask, "*.csv");
    EXPECT_TRUE(prompts.fileDialogs[0].overwritePrompt);
    const std::vector<std::string> lines = ReadTextFileLines(QFile::encodeName(name).toStdString());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "element;kind;value;unit;standard;current_rms_a;voltage_peak_v;"
                        "reactive_var;dissipated_w;core;rating_v;winding");
    // Plain numbers at full precision, not the table's rounded texts ("3183pF", "71").
    EXPECT_EQ(lines[1], "C1;parallel capacitor;3.18309886183791E-9;F;3.3E-9;1.4142135623731;100;"
                        "100;0;;200;C0G/NP0 ceramic or silver mica up to 500 V");
    EXPECT_EQ(lines[2], "L2;series inductor;3.97887357729738E-6;H;;2;70.7106781186548;100;0;;;");

    prompts.chosenFiles = {QString()}; // cancelled
    QFile::remove(name);
    QTest::mouseClick(parts->btnExport, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(name));
}

// The inductor's winding is chosen in its row, as a user picks it from the box; the capacitor's
// kind and rating follow the checked point (1 MHz: 100 V peak) and the margin.
TEST_F(PartsWindowTest, WindingsAndRatingsFollowTheChoices) {
    const int inductorRow = parts->rowOfElement(0);
    const int capacitorRow = parts->rowOfElement(1);
    EXPECT_EQ(parts->tblParts->cellWidget(capacitorRow, PartsWindow::ColCore), nullptr);
    EXPECT_EQ(cell(1, PartsWindow::ColRating), "200");
    EXPECT_EQ(cell(1, PartsWindow::ColWinding), "C0G/NP0 ceramic or silver mica up to 500 V");
    // The margin is an option: 600 V for 3.18 nF, beyond the micas, more than one doorknob.
    prompts.dialogScripts.push_back([](QDialog& d) {
        auto& setup = dynamic_cast<TMatchSetupForm&>(d);
        EXPECT_EQ(setup.edMargin->text(), "2");
        TypeInto(setup.edMargin, "6");
        QTest::keyClick(&setup, Qt::Key_Return);
        return d.result();
    });
    QTest::mouseClick(form.btnSetup, Qt::LeftButton);
    EXPECT_EQ(Settings.RatingMargin, 6);
    EXPECT_EQ(cell(1, PartsWindow::ColRating), "630");
    EXPECT_EQ(cell(1, PartsWindow::ColWinding),
              "doorknobs or transmitting mica in parallel above 500 V");

    auto* box =
        qobject_cast<QComboBox*>(parts->tblParts->cellWidget(inductorRow, PartsWindow::ColCore));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(cell(0, PartsWindow::ColWinding), "");
    box->setCurrentIndex(box->findText("T-130-2"));
    // 3.979 µH: 100·√(3.979/110) = 19.02 turns; 1 MHz is below mix 2's range.
    EXPECT_EQ(cell(0, PartsWindow::ColWinding), "19 t on T-130-2, 0.782 m of 1.00 mm wire");
    const QTableWidgetItem* item = parts->tblParts->item(inductorRow, PartsWindow::ColWinding);
    EXPECT_EQ(item->toolTip(), "Mix 2 is meant for 2.00 to 30.0 MHz, not 1.00 MHz");
    EXPECT_EQ(parts->winding(0), "T-130-2");
    // The choice stays with the element when the design changes.
    form.pointModel().setChecked(1, true);
    form.NetworkChanged();
    EXPECT_EQ(cell(0, PartsWindow::ColCore), "T-130-2");

    // An air coil of the window's diameter and wire: 3.979 µH on 50.8 mm spaced 2 × 2.54 mm is
    // 11.17 turns, so 12 (11 fall short, and stretching only lowers a coil): 4.36 µH over 61.0
    // mm, 3.98 µH stretched to (4·144/3.979 − 36)/40 = 2.719 in.
    parts->edAirDiameter->setValue(50.8);
    parts->edWire->setValue(2.54);
    parts->setWinding(0, "air");
    EXPECT_TRUE(cell(0, PartsWindow::ColWinding)
                    .startsWith("12 t over 61.0 mm: 4.36 µH, stretched to 69.1 mm: 3.98 µH"))
        << cell(0, PartsWindow::ColWinding).toStdString();
    // A wire as thick as the coil spoils the winding, not the stress.
    parts->edAirDiameter->setValue(2);
    parts->edWire->setValue(2);
    EXPECT_EQ(cell(0, PartsWindow::ColWinding), "The wire must be thinner than the coil");
    EXPECT_EQ(cell(0, PartsWindow::ColCurrent), "2.00");
}

// A winding chosen in the window is a change of the design: one undo step, saved with the
// design and reopened with it, and the coil keeps it when an element is put in before it.
TEST_F(PartsWindowTest, AWindingIsAnUndoableDesignEditSavedWithTheDesign) {
    form.session().recordStep(
        {QStringLiteral("Set up")}); // the fixture's design, for the undo to return to
    const int inductorRow = parts->rowOfElement(0);
    auto* box =
        qobject_cast<QComboBox*>(parts->tblParts->cellWidget(inductorRow, PartsWindow::ColCore));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(box->findText("T-130-2"));
    EXPECT_EQ(cell(0, PartsWindow::ColWinding), "19 t on T-130-2, 0.782 m of 1.00 mm wire");
    EXPECT_EQ(form.session().undoStack().undoText(), "Change winding");
    EXPECT_TRUE(form.session().isModified());
    form.session().undoStack().undo();
    EXPECT_EQ(parts->winding(0), "");
    EXPECT_EQ(cell(0, PartsWindow::ColWinding), "");
    form.session().undoStack().redo();
    EXPECT_EQ(cell(0, PartsWindow::ColCore), "T-130-2");

    // An air coil takes the window's diameters; a change of them rewinds it, as one more step.
    parts->setWinding(0, "air");
    parts->edAirDiameter->setValue(50.8);
    EXPECT_EQ(MatchNetwork[0].winding.diameterM, 0.0508);
    EXPECT_EQ(form.session().undoStack().undoText(), "Change winding");

    QTemporaryDir dir;
    const QString name = dir.filePath("wound.kelt");
    form.SaveToFile(name, false);
    const TDesign saved = ReadDesignFile(QFile::encodeName(name).toStdString());
    EXPECT_EQ(saved.network[0].winding, MatchNetwork[0].winding);
    const QString shown = cell(0, PartsWindow::ColWinding);
    parts->setWinding(0, "");
    parts->edAirDiameter->setValue(20);
    form.LoadFromFile(name);
    EXPECT_EQ(cell(0, PartsWindow::ColWinding), shown);
    EXPECT_EQ(parts->winding(0), "air");
    EXPECT_EQ(parts->edAirDiameter->value(), 50.8);
    EXPECT_FALSE(form.session().isModified());
    EXPECT_TRUE(prompts.errors.isEmpty());

    // A winding the reader cannot take: the design opens, the coil unwound, and a message
    // names the line.
    std::vector<std::string> lines = DesignFileLines(saved);
    ASSERT_EQ(lines.back(), "windings=0 air 50.8 1");
    lines.back() = "windings=0 air 50.8 60";
    WriteTextFileAtomically(QFile::encodeName(name).toStdString(), JoinCrLf(lines));
    form.LoadFromFile(name);
    EXPECT_EQ(cell(0, PartsWindow::ColWinding), "");
    EXPECT_EQ(parts->winding(0), "");
    EXPECT_EQ(form.MatchPoints.size(), 2u);
    EXPECT_TRUE(prompts.errors.isEmpty());
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings[0], "wound.kelt:8: the winding \"0 air 50.8 60\" is not used: the "
                                   "wire must be thinner than the coil");
}

// "Use estimated coil Q" in the options: the air coil's Q at 1 MHz by Medhurst (50 mm: 250)
// takes the place of the Q setting (200), and the losses in the table follow. The coil's
// 25 Ω reactance before the 25 Ω load: 0.125 Ω of loss with Q 200, 0.1 Ω with Q 250; of the
// 100 W the coil dissipates 100·R/(25 + R).
TEST_F(PartsWindowTest, TheEstimatedCoilQDecidesTheLosses) {
    parts->edAirDiameter->setValue(50);
    parts->setWinding(0, "air");
    const auto setOptions = [this](bool estimated) {
        prompts.dialogScripts.push_back([estimated](QDialog& d) {
            auto& setup = dynamic_cast<TMatchSetupForm&>(d);
            setup.cbPhysL->setChecked(true);
            EXPECT_TRUE(setup.cbEstimatedQ->isEnabled());
            setup.cbEstimatedQ->setChecked(estimated);
            QTest::keyClick(&setup, Qt::Key_Return);
            return d.result();
        });
        QTest::mouseClick(form.btnSetup, Qt::LeftButton);
    };
    setOptions(false);
    EXPECT_EQ(cell(0, PartsWindow::ColDissipated), "0.50"); // 100·0.125/25.125 = 0.4975
    setOptions(true);
    EXPECT_TRUE(Settings.UseEstimatedCoilQ);
    EXPECT_EQ(cell(0, PartsWindow::ColDissipated), "0.40"); // 100·0.1/25.1 = 0.3984
    EXPECT_EQ(form.session().undoStack().undoText(), "Change options");
    form.session().undoStack().undo();
    EXPECT_FALSE(Settings.UseEstimatedCoilQ);
    EXPECT_EQ(cell(0, PartsWindow::ColDissipated), "0.50");
}

TEST_F(PartsWindowTest, WritesTheBuildSheetThroughTheFileChooser) {
    QTemporaryDir dir;
    const QString name = dir.filePath("sheet.pdf");
    parts->setWinding(0, "T-130-2");
    prompts.chosenFiles = {name};
    QTest::mouseClick(parts->btnBuildSheet, Qt::LeftButton);
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(prompts.fileDialogs[0].fileTypes.at(0).mask, "*.pdf");
    const std::string bytes = ReadTextFile(QFile::encodeName(name).toStdString());
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // The sheet's text: the winding of the window's choice and the capacitor's rating.
    const std::string command = "pdftotext '" + QFile::encodeName(name).toStdString() + "' -";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
    }
    EXPECT_NE(text.find("19 t on T-130-2"), std::string::npos) << text;
    EXPECT_NE(text.find("200 V"), std::string::npos) << text;
    EXPECT_NE(text.find("L2"), std::string::npos) << text;
}

} // namespace
