// The import of a measured load: "Load" with a Touchstone file, the ranges and their presets,
// adding or replacing points, refusals that keep the dialog open as typed, the reader's
// errors, and a curve handed over directly.
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/import/import_dialog.hpp"
#include "ui/import/measured_swr_chart.hpp"
#include "ui/import/sample_ranges_table.hpp"
#include "ui/main_window/design_file_commands.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/touchstone.hpp"
#include "core/lines/cables.hpp"
#include "core/model/evaluation.hpp"
#include "core/response/amateur_bands.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCategoryAxis>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QValueAxis>
#include <QWidget>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A wire antenna resonant near 7.1 MHz, sampled every 100 kHz from 3 to 15 MHz.
std::vector<LoadSample> antennaSamples() {
    // A series circuit: c is chosen so that both reactances cancel at 7.1 MHz. Far from there the
    // load is badly matched, about 43 - j867 ohms at 3 MHz. The loop includes both ends, which
    // makes 121 samples, and sample k lies at 3000 + 100 k kHz, so index 40 is 7000 kHz.
    std::vector<LoadSample> samples;
    const double l = 10e-6;
    const double w0 = 2 * std::numbers::pi * 7.1e6;
    const double c = 1 / (w0 * w0 * l);
    for (int k = 0; k <= 120; ++k) {
        const double f = 3e6 + k * 1e5;
        const double w = 2 * std::numbers::pi * f;
        samples.push_back({f, {40 + f / 1e6, w * l - 1 / (w * c)}});
    }
    return samples;
}

// The cast to a reference throws std::bad_cast if another dialog was opened, so a script cannot go
// on with the wrong form.
TImportForm& importForm(QDialog& d) {
    return dynamic_cast<TImportForm&>(d);
}

// Chooses a band from the preset list as a person does: open the list, go to it, Enter.
void pickBand(SampleRangesTable& table, const char* name) {
    // Entry 0 is the list's own name and not a band, so it is refused along with -1 for an unknown
    // text. A failed assertion leaves this helper but not the test that called it.
    const int i = table.cbBand->findText(QString::fromLatin1(name));
    ASSERT_GT(i, 0) << name;
    table.cbBand->showPopup();
    QAbstractItemView* view = table.cbBand->view();
    // The key goes to the popup's view and not to the combo box, since the view holds the entry
    // that Enter picks.
    view->setCurrentIndex(view->model()->index(i, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// Selecting the old content first lets the digits replace it. Where the box allows it, 0 is its
// minimum and stands for every sample in the range.
void typePoints(QSpinBox* box, int points) {
    box->selectAll();
    QTest::keyClicks(box, QString::number(points));
}

// The texts of every row as shown: from, to and points.
QStringList rowTexts(const SampleRangesTable& table) {
    QStringList rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        // While it is being typed, a spin box shows the digits of its special value.
        const QSpinBox* points = table.pointsBox(r);
        // A row reads like "7000|7300|2". At the minimum the special text is used, if there is
        // one, so 0 points give "7000|7300|every sample in the range" even while the box still
        // shows the typed digit.
        rows << table.fromEdit(r)->text() + "|" + table.toEdit(r)->text() + "|" +
                    (points->value() == points->minimum() && !points->specialValueText().isEmpty()
                         ? points->specialValueText()
                         : QString::number(points->value()));
    }
    return rows;
}

class ImportDialogTest : public FormFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteTouchstone(native(file), antennaSamples(), 50, "a test antenna");
        measured = ReadTouchstone(native(file));
        MatchNetwork = {element(ctSeries, xtInductor, 1e-6)};
        form.session().setPoints(OldPoints, form.session().marks(), NoStep);
        form.pointModel().setChecked(1, false);
        form.NetworkChanged();
        showForm();
        spy.clear();
    }

    static std::string native(const QString& name) { return QFile::encodeName(name).toStdString(); }

    // "Load", answered with name; the import dialog, if one opens, runs script.
    void load(const QString& name, FakePrompts::DialogScript script = {}) {
        // The file name has to be queued before the click, because the click returns after the
        // whole import has run. Without a script, a dialog that opens nevertheless finds an empty
        // queue and fails the test.
        prompts.chosenFiles.push_back(name);
        if (script)
            prompts.dialogScripts.push_back(std::move(script));
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    }

    // The signal count runs from SetUp() on, so calling this after each case of a loop also proves
    // that none of the earlier cases sent a change.
    void expectNothingChanged() {
        EXPECT_EQ(form.MatchPoints, OldPoints);
        EXPECT_EQ(form.pointModel().rowCount(), 2);
        EXPECT_FALSE(form.pointModel().isChecked(1));
        EXPECT_EQ(MatchNetwork.size(), 1u);
        EXPECT_EQ(form.session().measuredCurve(), nullptr);
        EXPECT_FALSE(form.lbMeasured->isVisible());
        EXPECT_EQ(spy.count(), 0);
    }

    // The order of these members matters: file is built from dir, and the spy needs the session of
    // form, which exists already because the base class is constructed first.
    const std::vector<TMatchPoint> OldPoints = {point(1000000, 50, 0), point(2000000, 25, 5)};
    QTemporaryDir dir;
    QString file = dir.filePath("dipole.s1p");
    LoadCurve measured;
    QSignalSpy spy{&form.session(), &DesignSession::changed};
};

TEST_F(ImportDialogTest, ThreeBandsFromLoadBecomeCheckedPointsAddedToTheDesign) {
    QStringList shown;
    load(file, [&](QDialog& d) {
        TImportForm& f = importForm(d);
        SampleRangesTable& t = *f.ranges;
        EXPECT_EQ(f.lbSummary->text(), "dipole.s1p: 121 samples, 3000 to 15000 kHz");
        EXPECT_TRUE(f.rbAdd->isChecked());
        // The whole curve, every sample, to begin with.
        EXPECT_EQ(rowTexts(t), QStringList({"3000|15000|every sample in the range"}));
        EXPECT_EQ(f.chart->markSeries->count(), 121);

        // A preset fills the current row. The row added by the button becomes the current one, so
        // each band lands in its own range: 80 m in row 0, 40 m in row 1 and 20 m in row 2.
        pickBand(t, "80 m");
        typePoints(t.pointsBox(0), 3);
        QTest::mouseClick(t.btAddRange, Qt::LeftButton);
        pickBand(t, "40 m");
        typePoints(t.pointsBox(1), 2);
        QTest::mouseClick(t.btAddRange, Qt::LeftButton);
        pickBand(t, "20 m");
        typePoints(t.pointsBox(2), 1);
        // The texts are collected before OK, while the form still exists, and compared after the
        // import is over. The six points are 3 + 2 + 1, and the chart must mark the same number.
        shown = rowTexts(t);
        shown << f.lbNewPoints->text() << QString::number(f.chart->markSeries->count());
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        return f.result();
    });
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    EXPECT_EQ(prompts.dialogRuns, 1);
    EXPECT_EQ(shown, QStringList({"3500|4000|3", "7000|7300|2", "14000|14350|1",
                                  "6 new match points", "6"}));

    // Evenly spaced with both ends, a single point in the middle, loads from the curve.
    const std::int32_t freqs[] = {3500000, 3750000, 4000000, 7000000, 7300000, 14175000};
    ASSERT_EQ(form.MatchPoints.size(), 8u);
    EXPECT_EQ(form.MatchPoints[0], OldPoints[0]);
    EXPECT_EQ(form.MatchPoints[1], OldPoints[1]);
    for (std::size_t i = 0; i < 6; ++i) {
        const TMatchPoint& p = form.MatchPoints[i + 2];
        EXPECT_EQ(p.freq, freqs[i]) << i;
        // The expected load comes from the same interpolation on the same curve, so exact equality
        // is right here. Index i + 2 skips the two old points, which stay in front.
        const std::optional<TRectComplex> z = InterpolateLoad(measured, freqs[i]);
        ASSERT_TRUE(z) << i;
        EXPECT_EQ(p.z.Re, z->Re) << i;
        EXPECT_EQ(p.z.Im, z->Im) << i;
        EXPECT_TRUE(form.pointModel().isChecked(static_cast<int>(i) + 2)) << i;
    }
    EXPECT_FALSE(form.pointModel().isChecked(1)) << "the old rows keep their marks";
    EXPECT_EQ(form.pointModel().rowCount(), 8);
    EXPECT_EQ(MatchNetwork.size(), 1u) << "an import keeps the network";

    const LoadCurve* curve = form.session().measuredCurve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->samples, measured.samples);
    EXPECT_EQ(form.lbMeasured->fullText(), "Measured: dipole.s1p");
    EXPECT_TRUE(form.lbMeasured->isVisible());
    // Three ranges and six points make one change of the session, not one per point.
    EXPECT_EQ(spy.count(), 1);
    // The folder of the chosen file is kept for the next file dialog, with a slash at its end.
    EXPECT_EQ(form.FileOpenDialog1.defaultFolder, dir.path() + "/");
}

TEST_F(ImportDialogTest, ReplaceTakesEverySampleOfARangeAllChecked) {
    load(file, [](QDialog& d) {
        TImportForm& f = importForm(d);
        // The upper end need not fall on a sample: 7000 to 7250.5 kHz holds the samples at 7000,
        // 7100 and 7200 kHz, while 7300 lies beyond it. Their indexes start at (7000 - 3000) / 100
        // = 40.
        TypeInto(f.ranges->fromEdit(0), "7000");
        TypeInto(f.ranges->toEdit(0), "7250.5");
        QTest::mouseClick(f.rbReplace, Qt::LeftButton);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        return f.result();
    });
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    // Three points and not five: replacing removes the two old ones, and the unchecked mark of old
    // row 1 must not pass to the new row 1.
    ASSERT_EQ(form.MatchPoints.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const LoadSample& s = measured.samples[40 + i];
        EXPECT_EQ(form.MatchPoints[i], point(static_cast<std::int32_t>(s.freq), s.z.Re, s.z.Im));
        EXPECT_TRUE(form.pointModel().isChecked(static_cast<int>(i))) << i;
    }
    EXPECT_EQ(form.pointModel().rowCount(), 3);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ImportDialogTest, RefusedRangesKeepTheDialogOpenAsTyped) {
    // The limit is that of a signed 32-bit frequency in Hz. 2147483.648 kHz is 2147483648 Hz, one
    // more than fits, so the second case tests the edge itself. Zero points there ask for every
    // sample, which shows that the limit also holds when no spacing is calculated. The first case
    // has a valid start, so its message must name the "to kHz" field.
    const struct {
        const char* name;
        const char* from;
        const char* to;
        int points;
        const char* error; // contained in the message
    } cases[] = {
        {"beyond a match point", "14000", "3000000", 3,
         "Range 1, \"to kHz\": 3000000 kHz is beyond the highest frequency a match point holds "
         "(2147483647 Hz)"},
        {"every sample from beyond", "2147483.648", "3000000", 0,
         "Range 1, \"from kHz\": 2147483.648 kHz is beyond the highest frequency"},
        {"no number", "", "7300", 2, "Range 1, \"from kHz\": '' is not a valid floating point"},
        {"ends below its start", "7300", "7000", 2, "ends below its start"},
        // Frequencies in the unit they were typed in.
        {"outside the curve", "50000", "54000", 3,
         "No load is known at 50000 kHz: the curve covers 3000 to 15000 kHz"},
    };
    // The cases share one window, so each has to leave the design as it was for the next one to
    // start from the same state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.errors.clear();
        QStringList before, after;
        bool openAfterOk = false;
        load(file, [&](QDialog& d) {
            TImportForm& f = importForm(d);
            SampleRangesTable& t = *f.ranges;
            TypeInto(t.fromEdit(0), QString::fromLatin1(c.from));
            TypeInto(t.toEdit(0), QString::fromLatin1(c.to));
            typePoints(t.pointsBox(0), c.points);
            QTest::mouseClick(f.rbReplace, Qt::LeftButton);
            // The rows are read before and after OK: a refusal must not round, clear or reformat
            // what was typed, so that the user can correct it in place.
            before = rowTexts(t);
            QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
            // Both conditions are needed, since a dialog can still be visible with an accepted
            // result, or be hidden without one. The script then leaves through BitBtn2 so that the
            // import ends without a change.
            openAfterOk = f.isVisible() && f.result() != QDialog::Accepted;
            after = rowTexts(t);
            EXPECT_TRUE(f.rbReplace->isChecked());
            QTest::mouseClick(f.BitBtn2, Qt::LeftButton);
            return f.result();
        });
        ASSERT_EQ(prompts.errors.size(), 1);
        EXPECT_TRUE(prompts.errors[0].contains(QString::fromLatin1(c.error)))
            << prompts.errors[0].toStdString();
        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ(after, before);
        expectNothingChanged();
    }
}

// Measured at the shack end of a long lossy feed line, some samples are more than the line can
// give back from any passive antenna: those points are left out and named where the count is,
// a sample beyond |S11| 1 is named over the chart, and OK takes the points that are left.
TEST(ImportDialogShackEnd, LoadsNoPassiveAntennaGivesAreLeftOutAndNamed) {
    FakePrompts prompts; // a refused OK shows its error here, not in a box that waits
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shack = dir.filePath("shack.s1p");
    {
        QFile f(shack);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# MHz S MA R 50\n14.0 0.10 20\n21.0 0.30 40\n28.0 0.60 -30\n29.0 1.05 10\n");
    }
    TLCItem feed{ctSeries, xtLine, 90, true};
    feed.line = FindCable("RG-58")->cable;
    TImportForm f(ReadTouchstone(QFile::encodeName(shack).toStdString()), nullptr, feed,
                  MeasuredAt::ShackEnd);
    EXPECT_TRUE(f.lbSummary->text().contains(
        QStringLiteral("The sample at 29000 kHz (-149.0+530.0j ohms, |S11| 1.050)")))
        << f.lbSummary->text().toStdString();
    const QString shown = f.lbNewPoints->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("1 new match point. The point at 21000 kHz is "
                                                "left out. No passive load")))
        << shown.toStdString();
    // The curve saved with the design loses the same samples, and says so as the CLI does.
    EXPECT_TRUE(shown.contains(QStringLiteral(
        "3 of the 4 samples are left out of the curve saved with the design. The first: ")))
        << shown.toStdString();
    for (const char* more : {"The point at 28000 kHz is left out.",
                             "The point at 29000 kHz is left out.", "3 of the 4 samples"})
        EXPECT_TRUE(f.lbNewPoints->toolTip().contains(QString::fromLatin1(more)))
            << more << "\n"
            << f.lbNewPoints->toolTip().toStdString();
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(f.acceptedPoints().size(), 1u);
    EXPECT_EQ(f.acceptedPoints()[0].freq, 14000000);
    EXPECT_GT(f.acceptedPoints()[0].z.Re, 0);

    // Measured at the feed point the same samples are loads as they stand: nothing is left out.
    QTest::mouseClick(f.rbFeedPoint, Qt::LeftButton);
    EXPECT_EQ(f.lbNewPoints->text(), QStringLiteral("4 new match points"));
}

TEST_F(ImportDialogTest, NoRangeIsRefusedAndCancelChangesNothing) {
    load(file, [](QDialog& d) {
        TImportForm& f = importForm(d);
        // The dialog opens with one range, so a single click empties the table and the chart loses
        // its markers at once, before OK is pressed.
        QTest::mouseClick(f.ranges->btRemoveRange, Qt::LeftButton);
        EXPECT_EQ(f.ranges->rowCount(), 0);
        EXPECT_EQ(f.chart->markSeries->count(), 0);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        // The refused OK has left the dialog open, so Esc is what ends it here, and the import has
        // to treat that as a cancel.
        QTest::keyClick(&f, Qt::Key_Escape);
        return f.result();
    });
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(prompts.errors[0], "Add a range to take match points from");
    expectNothingChanged();
}

TEST_F(ImportDialogTest, ReaderErrorsAppearInTheMessageBoxAndOpenNoDialog) {
    const QString broken = dir.filePath("broken.s1p");
    {
        // The block closes the file, which writes out its buffer before the reader opens it. Its
        // third line has a frequency and one number where a one-port sample needs two.
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("# Hz S RI R 50\n1000 0.5 0\n2000 0.5\n");
    }
    // The content is a copy of a valid one-port file, so the refusal can come from the name alone.
    // The upper-case suffix shows that the number of ports is found whatever the case.
    const QString fourPorts = dir.filePath("upper.S4P");
    QFile::copy(file, fourPorts);
    const struct {
        QString name;
        const char* error; // the message contains it
    } cases[] = {
        {broken, "Line 3: expected 3 numbers, found 2"},
        {dir.filePath("missing.s2p"), "Cannot open file"},
        {fourPorts, "ile with 4 ports is not a load"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        prompts.errors.clear();
        // No script is passed, so an import dialog that opened by mistake would fail the test,
        // besides raising the count checked below.
        load(c.name);
        ASSERT_EQ(prompts.errors.size(), 1);
        EXPECT_TRUE(prompts.errors[0].contains(QString::fromLatin1(c.error)))
            << prompts.errors[0].toStdString();
        EXPECT_EQ(prompts.dialogRuns, 0);
        expectNothingChanged();
    }
}

TEST_F(ImportDialogTest, ACurveFromElsewhereGoesStraightToTheRanges) {
    LoadCurve curve{antennaSamples(), "/dev/ttyACM0"};
    prompts.dialogScripts.push_back([](QDialog& d) {
        TImportForm& f = importForm(d);
        EXPECT_EQ(f.lbSummary->text(), "/dev/ttyACM0: 121 samples, 3000 to 15000 kHz");
        pickBand(*f.ranges, "30 m");
        typePoints(f.ranges->pointsBox(0), 2);
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        return f.result();
    });
    EXPECT_TRUE(ImportLoadCurve(form.session(), &form, curve));
    ASSERT_EQ(form.MatchPoints.size(), 4u);
    EXPECT_EQ(form.MatchPoints[2].freq, 10100000);
    EXPECT_EQ(form.MatchPoints[3].freq, 10150000);
    EXPECT_EQ(form.lbMeasured->fullText(), "Measured: /dev/ttyACM0");
    EXPECT_EQ(spy.count(), 1);

    prompts.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(ImportLoadCurve(form.session(), &form, LoadCurve{antennaSamples(), "second"}));
    EXPECT_EQ(form.session().measuredCurve()->source, "/dev/ttyACM0");
    EXPECT_EQ(form.MatchPoints.size(), 4u);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ImportDialogTest, UndoingAnImportTakesItsCurveAlong) {
    const auto importWithOk = [&](const char* source) {
        prompts.dialogScripts.push_back([](QDialog& d) {
            QTest::mouseClick(importForm(d).BitBtn1, Qt::LeftButton);
            return d.result();
        });
        ASSERT_TRUE(ImportLoadCurve(form.session(), &form, LoadCurve{antennaSamples(), source}));
    };
    form.session().recordStep({QStringLiteral("Start")});
    QUndoStack& history = form.session().undoStack();
    const std::size_t before = form.MatchPoints.size();
    importWithOk("first.s1p");
    prompts.choices = {1}; // the same frequencies again: keep both
    importWithOk("second.s1p");
    ASSERT_EQ(form.session().measuredCurve()->source, "second.s1p");

    history.undo(); // the second import: the first one's curve is back
    ASSERT_NE(form.session().measuredCurve(), nullptr);
    EXPECT_EQ(form.session().measuredCurve()->source, "first.s1p");
    EXPECT_EQ(form.lbMeasured->fullText(), "Measured: first.s1p");
    history.undo(); // the first one: no curve is left, nor its label
    EXPECT_EQ(form.session().measuredCurve(), nullptr);
    EXPECT_TRUE(form.lbMeasured->isHidden());
    EXPECT_EQ(form.MatchPoints.size(), before);

    history.redo();
    history.redo();
    ASSERT_NE(form.session().measuredCurve(), nullptr);
    EXPECT_EQ(form.session().measuredCurve()->source, "second.s1p");
    EXPECT_FALSE(form.lbMeasured->isHidden());
}

// The import takes the session, not the main window: a dialog of its own over any parent.
TEST(ImportDialogAsBuilt, ACurveMeasuredAtTheInputIsTheAsBuiltCurveAndLeavesTheLoad) {
    FakePrompts prompts;
    DesignSession session;
    QWidget parent;
    const auto importAt = [&](const char* source, MeasuredAt start, bool clickInput) {
        prompts.dialogScripts.push_back([clickInput](QDialog& d) {
            TImportForm& f = importForm(d);
            if (clickInput)
                f.rbInput->click();
            EXPECT_TRUE(f.rbInput->isChecked());
            // No points come of it: the ranges and add/replace are off, and the label says why.
            EXPECT_FALSE(f.ranges->isEnabled());
            EXPECT_FALSE(f.rbAdd->isEnabled());
            EXPECT_FALSE(f.rbReplace->isEnabled());
            EXPECT_TRUE(f.lbNewPoints->text().startsWith(QStringLiteral("No match points")))
                << f.lbNewPoints->text().toStdString();
            QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
            return f.result();
        });
        ASSERT_TRUE(ImportLoadCurve(session, &parent, LoadCurve{antennaSamples(), source}, start));
    };
    // The load first, as a measurement at the feed point.
    prompts.dialogScripts.push_back([](QDialog& d) {
        QTest::mouseClick(importForm(d).BitBtn1, Qt::LeftButton);
        return d.result();
    });
    ASSERT_TRUE(ImportLoadCurve(session, &parent, LoadCurve{antennaSamples(), "ant.s1p"}));
    const std::vector<TMatchPoint> points = session.points();
    QUndoStack& history = session.undoStack();
    const int steps = history.count();

    importAt("input1.s1p", MeasuredAt::FeedPoint, true);
    importAt("input2.s1p", MeasuredAt::Input, false);
    ASSERT_NE(session.asBuiltCurve(), nullptr);
    EXPECT_EQ(session.asBuiltCurve()->source, "input2.s1p");
    EXPECT_EQ(session.asBuiltCurve()->samples.size(), antennaSamples().size());
    ASSERT_NE(session.measuredCurve(), nullptr);
    EXPECT_EQ(session.measuredCurve()->source, "ant.s1p");
    EXPECT_EQ(session.points(), points);
    EXPECT_EQ(history.count(), steps + 2);
    EXPECT_EQ(history.undoText(), "Import as-built curve");

    history.undo();
    ASSERT_NE(session.asBuiltCurve(), nullptr);
    EXPECT_EQ(session.asBuiltCurve()->source, "input1.s1p");
    history.undo();
    EXPECT_EQ(session.asBuiltCurve(), nullptr);
    EXPECT_EQ(session.measuredCurve()->source, "ant.s1p");
    history.redo();
    ASSERT_NE(session.asBuiltCurve(), nullptr);
    EXPECT_EQ(session.asBuiltCurve()->source, "input1.s1p");
}

TEST_F(ImportDialogTest, PresetsKeepToTheMeasuredCurveAndSaySo) {
    // A dipole measured from 3400 to 3900 kHz.
    LoadCurve dipole{{}, "dipole.s1p"};
    // The loop counts in kHz, and a sample holds Hz: 3400 to 3900 in steps of 50 gives 11 samples.
    for (int k = 3400; k <= 3900; k += 50)
        dipole.samples.push_back({k * 1e3, {30 + k / 100.0, -20}});
    TImportForm f(dipole);
    SampleRangesTable& t = *f.ranges;
    // The form is never shown in this test, so isVisible() would be false for all its labels.
    // isHidden() tells whether the label itself was hidden.
    EXPECT_TRUE(t.lbPresetNote->isHidden());
    // The preset reaches from 3500 to 4000 kHz, and the curve ends at 3900, so the upper end is
    // cut while the lower one stays.
    pickBand(t, "80 m");
    EXPECT_EQ(rowTexts(t), QStringList({"3500|3900|every sample in the range"}));
    EXPECT_EQ(t.lbPresetNote->text(), "80 m is cut to the measured curve: 3500 to 3900 kHz");
    EXPECT_FALSE(t.lbPresetNote->isHidden());
    typePoints(t.pointsBox(0), 3);
    EXPECT_EQ(f.lbNewPoints->text(), "3 new match points");

    // A band the curve does not reach stays as it is, and the refusal speaks kHz.
    pickBand(t, "40 m");
    // Cutting this band to the curve would leave no range at all, so it is entered whole. The 3
    // points typed before stay, because a preset sets the ends of a row and not its count.
    EXPECT_EQ(rowTexts(t), QStringList({"7000|7300|3"}));
    EXPECT_EQ(t.lbPresetNote->text(), "40 m lies outside the measured curve (3400 to 3900 kHz)");
    EXPECT_EQ(f.lbNewPoints->text(),
              "No load is known at 7000 kHz: the curve covers 3400 to 3900 kHz");

    // A gap in the measurement is named in kHz too.
    LoadCurve twoSweeps = dipole;
    for (int k = 7000; k <= 7300; k += 50)
        twoSweeps.samples.push_back({k * 1e3, {60, 10}});
    TImportForm g(twoSweeps);
    // Both ends are measured, but the middle one of the three points is (3500 + 7300) / 2 = 5400
    // kHz. It falls between the two sweeps, where no load may be made up by interpolation.
    TypeInto(g.ranges->fromEdit(0), "3500");
    TypeInto(g.ranges->toEdit(0), "7300");
    typePoints(g.ranges->pointsBox(0), 3);
    EXPECT_EQ(g.lbNewPoints->text(),
              "No load is known at 5400 kHz: the measurement has a gap from 3900 to 7000 kHz");

    // A band inside the curve needs no word.
    pickBand(*g.ranges, "40 m");
    EXPECT_TRUE(g.ranges->lbPresetNote->isHidden());
}

TEST_F(ImportDialogTest, PointsAtAFrequencyTheDesignHoldsAskWhichLoadHolds) {
    // Samples at 1900, 2000 and 2100 kHz; the design holds 1000 and 2000 kHz (row 2 unchecked).
    const LoadCurve curve{{{1.9e6, {40, -5}}, {2e6, {70, -20}}, {2.1e6, {80, -25}}}, "dup.s1p"};
    const TMatchPoint imported{2000000, {70, -20}};
    const auto importWith = [&](int answer) {
        form.session().setPoints(OldPoints, {}, NoStep);
        form.pointModel().setChecked(1, false);
        prompts.choices.push_back(answer);
        prompts.dialogScripts.push_back([](QDialog& d) {
            QTest::mouseClick(importForm(d).BitBtn1, Qt::LeftButton);
            return d.result();
        });
        return ImportLoadCurve(form.session(), &form, curve);
    };

    // Replace: the old row takes the measured load and keeps its place and mark.
    EXPECT_TRUE(importWith(0));
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0], "The design already has a point at 2000 kHz. Replace the old "
                                    "point with the imported one, or keep both?");
    EXPECT_EQ(prompts.choiceButtons.back(), QStringList({"Replace", "Keep both"}));
    EXPECT_EQ(form.MatchPoints,
              (std::vector<TMatchPoint>{OldPoints[0], imported, point(1900000, 40, -5),
                                        point(2100000, 80, -25)}));
    EXPECT_FALSE(form.pointModel().isChecked(1));
    EXPECT_TRUE(form.pointModel().isChecked(3));

    // Keep both: the new point is added like the others.
    EXPECT_TRUE(importWith(1));
    EXPECT_EQ(form.MatchPoints,
              (std::vector<TMatchPoint>{OldPoints[0], OldPoints[1], point(1900000, 40, -5),
                                        imported, point(2100000, 80, -25)}));

    // The box closed: nothing is imported, the curve included.
    {
        const QSignalBlocker quiet(&form.session());
        form.session().setCurve(nullptr, NoStep);
    }
    EXPECT_FALSE(importWith(-1));
    EXPECT_EQ(form.MatchPoints, OldPoints);
    EXPECT_EQ(form.session().measuredCurve(), nullptr);

    // Without a shared frequency nothing is asked.
    prompts.questions.clear();
    prompts.dialogScripts.push_back([](QDialog& d) {
        QTest::mouseClick(importForm(d).BitBtn1, Qt::LeftButton);
        return d.result();
    });
    EXPECT_TRUE(ImportLoadCurve(form.session(), &form, LoadCurve{antennaSamples(), "ant.s1p"}));
    EXPECT_TRUE(prompts.questions.isEmpty());
    prompts.choices.clear();
}

TEST_F(ImportDialogTest, ChartShowsTheSwrAgainst50OhmsFromOne) {
    TImportForm f(measured);
    const MeasuredSwrChart& chart = *f.chart;
    ASSERT_EQ(chart.swrSeries->count(), 121);
    double highest = 0;
    for (int i = 0; i < 121; ++i) {
        const LoadSample& s = measured.samples[static_cast<std::size_t>(i)];
        // The height of a point is the logarithm of its SWR: 1 is drawn at 0, 10 at 1. Tests of
        // the axis therefore compare with log10 values, while x is in MHz.
        const double swr = CalcSwr(s.z, 50, 0);
        EXPECT_DOUBLE_EQ(chart.swrSeries->at(i).x(), s.freq / 1e6);
        EXPECT_DOUBLE_EQ(chart.swrSeries->at(i).y(), std::log10(swr));
        highest = std::max(highest, swr);
    }
    ASSERT_GT(highest, 20) << "the model is far off at the ends";
    // A log axis from 1 up to the highest sample: the bad ends and the good middle both show.
    EXPECT_EQ(chart.swrAxis->min(), 0);
    EXPECT_GE(chart.swrAxis->max(), std::log10(highest));
    // The top comes from topSwr() and not from the highest value itself. The labels are still
    // plain SWR numbers, so a reader does not see the logarithms.
    EXPECT_EQ(chart.swrAxis->max(), std::log10(MeasuredSwrChart::topSwr(highest)));
    EXPECT_EQ(chart.swrAxis->categoriesLabels().mid(0, 6),
              QStringList({"1", "1.5", "2", "3", "5", "10"}));
    EXPECT_LE(chart.freqAxis->min(), 3);
    EXPECT_GE(chart.freqAxis->max(), 15);
    ASSERT_EQ(chart.twoToOneSeries->count(), 2);
    // The line needs two points, at the ends of the frequency axis and not of the curve, so it
    // crosses the whole plot even where the axis reaches further.
    EXPECT_EQ(chart.twoToOneSeries->at(0), QPointF(chart.freqAxis->min(), std::log10(2)));
    EXPECT_EQ(chart.twoToOneSeries->at(1), QPointF(chart.freqAxis->max(), std::log10(2)));

    // A well matched curve still shows its 2:1 line.
    TImportForm flat(LoadCurve{{{1e6, {50, 0}}, {2e6, {60, 5}}}, ""});
    EXPECT_EQ(flat.chart->swrAxis->max(), std::log10(3));
    EXPECT_EQ(flat.chart->swrAxis->categoriesLabels(), QStringList({"1", "1.5", "2", "3"}));
    EXPECT_EQ(flat.lbSummary->text(), "Measured curve: 2 samples, 1000 to 2000 kHz");

    // An antenna that needs a tuner everywhere: every sample, and every new point's marker,
    // lies inside the plot; a pure reactance (infinite SWR) sits at the top.
    LoadCurve bad;
    // 21 samples from 3500 to 3800 kHz, all far from 50 ohms; the best is 12 - j200 with an SWR
    // near 71. The one added after the loop has no resistance, so its SWR is infinite and has to
    // be capped at MaxTopSwr to be drawn.
    for (int k = 0; k <= 20; ++k)
        bad.samples.push_back({3.5e6 + k * 15e3, {2.0 + 0.5 * k, -400.0 + 10 * k}});
    bad.samples.push_back({3.81e6, {0, 80}});
    TImportForm badly(bad);
    const MeasuredSwrChart& b = *badly.chart;
    ASSERT_EQ(b.swrSeries->count(), 22);
    for (int i = 0; i < b.swrSeries->count(); ++i) {
        EXPECT_GT(b.swrSeries->at(i).y(), std::log10(21.0)) << i;
        EXPECT_LE(b.swrSeries->at(i).y(), b.swrAxis->max()) << i;
    }
    EXPECT_EQ(b.swrAxis->max(), std::log10(MeasuredSwrChart::MaxTopSwr));
    typePoints(badly.ranges->pointsBox(0), 5);
    ASSERT_EQ(b.markSeries->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_LE(b.markSeries->at(i).y(), b.swrAxis->max()) << i;

    // A dense curve is its line alone; the count still tells what OK would take.
    LoadCurve dense;
    // 2001 samples are one too many for markers, and 2000 points are still marked. The two checks
    // hold the limit from both sides, while the label gives the full count in the first case too.
    for (int k = 0; k <= 2000; ++k)
        dense.samples.push_back({1e6 + k * 1e3, {50, 0.01 * k}});
    TImportForm many(dense);
    EXPECT_EQ(many.chart->swrSeries->count(), 2001);
    EXPECT_EQ(many.chart->markSeries->count(), 0);
    EXPECT_EQ(many.lbNewPoints->text(), "2001 new match points");
    typePoints(many.ranges->pointsBox(0), 2000);
    EXPECT_EQ(many.chart->markSeries->count(), 2000);
}

// 160 m and 30 m in one sweep: the line stops at 2.0 MHz and starts again at 10.1 MHz, and a
// second file without the gap takes the line back to one piece.
TEST_F(ImportDialogTest, ChartDrawsNoLineAcrossAGapInTheMeasurement) {
    LoadCurve twoBands;
    for (int k = 0; k <= 4; ++k)
        twoBands.samples.push_back({1.8e6 + k * 50e3, {20.0 + k, -30.0 + 5 * k}});
    for (int k = 0; k <= 5; ++k)
        twoBands.samples.push_back({10.1e6 + k * 10e3, {300.0 - 10 * k, 200.0 - 5 * k}});
    MeasuredSwrChart chart;
    chart.show(); // a legend marker counts as visible only in a shown and laid out chart
    chart.setCurve(twoBands);
    QCoreApplication::processEvents();
    ASSERT_EQ(chart.moreSwrRuns.size(), 1u);
    EXPECT_EQ(chart.swrSeries->count(), 5);
    EXPECT_EQ(chart.swrSeries->at(4).x(), 2.0);
    EXPECT_EQ(chart.moreSwrRuns[0]->count(), 6);
    EXPECT_EQ(chart.moreSwrRuns[0]->at(0).x(), 10.1);
    EXPECT_EQ(chart.moreSwrRuns[0]->pen().color(), chart.swrSeries->pen().color());
    int entries = 0;
    for (QLegendMarker* m : chart.chart()->legend()->markers())
        entries += m->isVisible() && m->label() == chart.swrSeries->name();
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(chart.chart()->series().last(), chart.markSeries) << "the marks draw over the line";
    EXPECT_EQ(chart.markSeries->color(), QColor(20, 20, 20));

    chart.setCurve(measured);
    EXPECT_EQ(chart.swrSeries->count(), 121);
    EXPECT_EQ(chart.moreSwrRuns[0]->count(), 0);
}

// The curve before a change, drawn beside the new one: grey, a run per band, one legend entry,
// and inside the axes even where it reaches higher or further than the new curve.
TEST(MeasuredSwrChartTest, ThePreviousCurveStaysWithinTheAxesBesideTheNewOne) {
    const auto curveOf = [](std::initializer_list<std::pair<double, double>> mhzAndR) {
        LoadCurve c;
        for (const auto& [mhz, r] : mhzAndR)
            c.samples.push_back({mhz * 1e6, {r, 0}});
        return c;
    };
    // SWR 1 to 8 against SWR up to 40 (2000 ohms), on a band the new curve does not have.
    const LoadCurve now = curveOf({{7.0, 50}, {7.1, 100}, {7.2, 400}});
    const LoadCurve before =
        curveOf({{7.0, 60}, {7.1, 120}, {7.2, 200}, {14.0, 2000}, {14.1, 1500}, {14.2, 900}});
    MeasuredSwrChart chart;
    chart.show();
    chart.setCurve(now);
    EXPECT_EQ(chart.swrAxis->max(), MeasuredSwrChart::axisValue(10));
    chart.setPreviousCurve(before);
    chart.setCurve(now);
    QCoreApplication::processEvents();
    ASSERT_EQ(chart.previousRuns.size(), 2u) << "no line across the gap between the bands";
    EXPECT_EQ(chart.previousRuns[0]->count() + chart.previousRuns[1]->count(), 6);
    EXPECT_NE(chart.previousRuns[0]->pen().color(), chart.swrSeries->pen().color());
    EXPECT_EQ(chart.swrAxis->max(), MeasuredSwrChart::axisValue(50));
    EXPECT_LE(chart.freqAxis->min(), 7.0);
    EXPECT_GE(chart.freqAxis->max(), 14.2);
    int entries = 0;
    for (QLegendMarker* m : chart.chart()->legend()->markers())
        entries += m->isVisible() && m->label() == chart.previousRuns[0]->name();
    EXPECT_EQ(entries, 1);
    // The SWR labels are short: none is cut to "…", however high the axis goes.
    chart.resize(420, 240);
    chart.setCurve(curveOf({{7.0, 50}, {7.1, 5000}, {7.2, 40000}}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(chart.swrAxis->labelsTruncated());
    // Taken away, the axes are the new curve's again.
    chart.setPreviousCurve({});
    chart.setCurve(now);
    EXPECT_TRUE(chart.previousRuns.empty());
    EXPECT_EQ(chart.swrAxis->max(), MeasuredSwrChart::axisValue(10));
}

TEST(ImportDialogLayout, ChartAndRangesNeverOverlapAtTheSmallestSize) {
    TImportForm f(LoadCurve{antennaSamples(), "a test antenna"});
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The smallest size the dialog allows fits a 1024 × 768 screen with a title bar and a
    // panel; Qt opens a dialog there when its wish is over two thirds of the screen.
    const QSize least = f.minimumSize();
    ASSERT_LE(least.width(), 1024);
    ASSERT_LE(least.height(), 768 - 60);
    // Takes the first group box found in the dialog, which must be the one around the ranges for
    // the comparisons below to mean anything.
    const auto* rangeBox = f.findChild<QGroupBox*>();
    ASSERT_NE(rangeBox, nullptr);
    const struct {
        const char* what;
        const char* from; // typed into the first range's "from kHz"
    } cases[] = {
        {"the count of new points", "3000"},
        {"a reason of two lines", "99999999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypeInto(f.ranges->fromEdit(0), QString::fromLatin1(c.from));
        // The size is set again after typing, since a longer message could have asked for more
        // room. The events are then processed so that the layout has placed the widgets before
        // their geometry is read.
        f.resize(least);
        QApplication::processEvents();
        ASSERT_EQ(f.size(), least);
        EXPECT_FALSE(f.chart->geometry().intersects(rangeBox->geometry()))
            << "chart " << f.chart->geometry().bottom() << ", \"Ranges\" from "
            << rangeBox->geometry().top();
        EXPECT_GE(f.chart->height(), f.chart->minimumHeight());
        // Every row of the dialog has its own band, and the label its two lines in the group.
        QList<QRect> rows;
        for (int i = 0; i < f.layout()->count(); ++i)
            rows << f.layout()->itemAt(i)->geometry();
        // QRect::bottom() is the last row of pixels inside: a row at 20 with a height of 10 ends
        // at 29. Rows that touch, with the next one at 30, therefore pass, and an overlap of one
        // pixel fails.
        for (int i = 1; i < rows.size(); ++i)
            EXPECT_GT(rows[i].top(), rows[i - 1].bottom()) << i;
        // The label's geometry is relative to the group box, so it is compared with a rectangle at
        // 0, 0. Two lines of height are required for the short text too, so the layout does not
        // depend on which message is shown.
        EXPECT_TRUE(QRect(QPoint(0, 0), rangeBox->size()).contains(f.lbNewPoints->geometry()));
        EXPECT_GE(f.lbNewPoints->height(), 2 * f.lbNewPoints->fontMetrics().lineSpacing());
        EXPECT_EQ(f.lbNewPoints->toolTip(), f.lbNewPoints->text());
    }
    // Makes sure that the last case really produced the long refusal; otherwise the layout would
    // have been tested with short texts alone.
    EXPECT_TRUE(f.lbNewPoints->text().startsWith("Range 1, \"from kHz\""))
        << f.lbNewPoints->text().toStdString();
}

TEST(SampleRangesTable, PresetsFillTheCurrentRowAndRowsComeAndGo) {
    SampleRangesTable t;
    QStringList names;
    for (const AmateurBand& b : AmateurBands())
        names << QString::fromLatin1(b.name);
    EXPECT_EQ(names, QStringList({"160 m", "80 m", "60 m", "40 m", "30 m", "20 m", "17 m", "15 m",
                                  "12 m", "10 m", "6 m"}));

    // Without rows a preset adds one; with a current row it fills only that row's ends.
    pickBand(t, "6 m");
    EXPECT_EQ(rowTexts(t), QStringList({"50000|54000|3"}));
    QTest::mouseClick(t.btAddRange, Qt::LeftButton);
    typePoints(t.pointsBox(1), 0);
    t.setCurrentRow(0);
    pickBand(t, "60 m");
    EXPECT_EQ(rowTexts(t),
              QStringList({"5351.5|5366.5|3", "50000|54000|every sample in the range"}));
    const std::vector<SampleRange> ranges = t.ranges();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].from, 5351500);
    EXPECT_EQ(ranges[0].to, 5366500);
    EXPECT_EQ(ranges[1].points, 0);
    EXPECT_EQ(t.cbBand->currentIndex(), 0) << "the list returns to its name";

    // Clicking into a row makes it the one a preset fills.
    t.show();
    t.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
    QTest::mouseClick(t.toEdit(1), Qt::LeftButton);
    EXPECT_EQ(t.currentRow(), 1);
    pickBand(t, "10 m");
    EXPECT_EQ(rowTexts(t),
              QStringList({"5351.5|5366.5|3", "28000|29700|every sample in the range"}));

    // The kHz fields take digits and the point only.
    TypeInto(t.fromEdit(1), "5x0-0.5");
    EXPECT_EQ(t.fromEdit(1)->text(), "500.5");

    // Without "every sample" (a sweep still to be measured) points start at 1.
    t.setEverySampleAllowed(false);
    EXPECT_EQ(t.pointsBox(1)->value(), 1);

    // "Remove range" takes the row being typed in.
    QTest::mouseClick(t.btRemoveRange, Qt::LeftButton);
    EXPECT_EQ(rowTexts(t), QStringList({"5351.5|5366.5|3"}));
    QTest::mouseClick(t.btRemoveRange, Qt::LeftButton);
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_FALSE(t.btRemoveRange->isEnabled());
}

} // namespace
