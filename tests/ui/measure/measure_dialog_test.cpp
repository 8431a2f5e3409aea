// The "Measure" button and its dialog, driven like a person through the prompts seam against
// the emulated analyzer: a sweep into the design through the import dialog, saving it, and
// stopping, failing and closing, which change nothing.
#include "tests/ui/form_fixture.hpp"

#include "analyzer_emulator.hpp"

#include "ui/import/import_dialog.hpp"
#include "ui/import/sample_ranges_table.hpp"
#include "ui/measure/measure_dialog.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/touchstone.hpp"
#include "core/model/number_text.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <cmath>
#include <complex>
#include <filesystem>

namespace {

using MeasureDialogTest = FormFixture;

// Converts an impedance to its reflection coefficient against 50 ohms, the form in which the
// emulated load states its values. 50 ohms gives 0, and 50 - j12.5 gives about 0.015 - j0.123. An
// impedance of exactly -50 would divide by zero.
std::complex<double> reflection(const TRectComplex& z) {
    const std::complex<double> zc(z.Re, z.Im);
    return (zc - 50.0) / (zc + 50.0);
}

// Fills in the port and a single range. The range is handed over as a view of one element on the
// caller's object, which in several calls is a temporary that dies when the statement ends.
void setUp(TMeasureForm& m, const AnalyzerEmulator& device, const SampleRange& band) {
    m.cbPort->setEditText(QString::fromStdString(device.portName()));
    m.ranges->setRanges({&band, 1});
}

// Two scripts are queued and run nested: the import dialog opens from inside the measure dialog's
// click on Import, so its script runs while the first is still on the stack. The scripts capture
// locals by reference, which holds because the click on the main window's button runs them before
// the test goes on.
TEST_F(MeasureDialogTest, SweepsSavesAndImportsTheCurveIntoTheDesign) {
    AnalyzerEmulator device;
    // A point outside the swept band, so that the replacement shows: it must be gone once the 150
    // samples are in.
    form.session().setPoints({{14200000, {50, -12.5}}}, form.session().marks(), NoStep);
    const std::string saved = ::testing::TempDir() + "korvane-measure-dialog.s1p";
    // A file left by an earlier run would otherwise satisfy the read below even if nothing was
    // saved.
    std::filesystem::remove(saved);
    prompts.chosenFiles.push_back(QString::fromStdString(saved));
    std::vector<int> progress;

    prompts.dialogScripts.push_back([&](QDialog& d) {
        // The cast to a reference throws if a different dialog turns up, so scripts taken out of
        // order fail here instead of driving the wrong window.
        auto& m = dynamic_cast<TMeasureForm&>(d);
        EXPECT_FALSE(m.btImport->isEnabled());
        EXPECT_FALSE(m.btSave->isEnabled());
        setUp(m, device, {3.5e6, 3.8e6, 150});
        // Connected before the start, so the first values of the sweep are recorded too.
        QObject::connect(m.pbSweep, &QProgressBar::valueChanged,
                         [&](int value) { progress.push_back(value); });
        // The click returns only when the sweep is over, so the checks after it need no waiting.
        m.btStart->click();
        EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.join("; ").toStdString();
        EXPECT_FALSE(m.measuring());
        EXPECT_EQ(m.pbSweep->value(), 150);
        EXPECT_EQ(m.pbSweep->maximum(), 150);
        EXPECT_EQ(m.lbStatus->text(),
                  QStringLiteral("Measured 150 samples from 3500 to 3800 kHz on %1")
                      .arg(QString::fromStdString(device.portName())));
        EXPECT_TRUE(m.btImport->isEnabled());

        m.btSave->click();
        m.btImport->click(); // the import dialog's script below answers
        return m.result();
    });
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& import = dynamic_cast<TImportForm&>(d);
        EXPECT_EQ(import.curve().samples.size(), 150u);
        import.rbReplace->setChecked(true);
        import.BitBtn1->click();
        return import.result();
    });
    form.btnMeasure->click();
    EXPECT_EQ(prompts.dialogRuns, 2);
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.join("; ").toStdString();
    // An empty list counts as sorted, so the order check below would pass without any progress at
    // all.
    ASSERT_FALSE(progress.empty());
    // Equal neighbours are allowed; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // The curve is the session's, and its samples replaced the points.
    const LoadCurve* curve = form.session().measuredCurve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->source, device.portName());
    ASSERT_EQ(curve->samples.size(), 150u);
    ASSERT_EQ(form.MatchPoints.size(), 150u);
    // Both ends of the range are sampled: 150 samples make 149 steps of about 2013 Hz from 3500 to
    // 3800 kHz.
    EXPECT_EQ(form.MatchPoints.front().freq, 3500000);
    EXPECT_EQ(form.MatchPoints.back().freq, 3800000);
    for (const LoadSample& s : curve->samples) {
        const std::complex<double> want = EmulatedLoad{}.reflection(s.freq);
        // 0.5e-6 is the largest error of rounding at the sixth decimal; the 1e-12 on top leaves
        // room for the floating-point work of going to an impedance and back.
        EXPECT_NEAR(reflection(s.z).real(), want.real(), 0.5e-6 + 1e-12) << s.freq;
        EXPECT_NEAR(reflection(s.z).imag(), want.imag(), 0.5e-6 + 1e-12) << s.freq;
    }

    // "Save measurement…" wrote the same curve as a Touchstone file.
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(prompts.fileDialogs[0].purpose, FileDialogOptions::Purpose::Save);
    const LoadCurve read = ReadTouchstone(saved);
    ASSERT_EQ(read.samples.size(), 150u);
    for (std::size_t i = 0; i < read.samples.size(); ++i) {
        // Frequencies must survive the file exactly, while the impedances may differ by 1e-9 ohm
        // from the conversion to text and back.
        EXPECT_EQ(read.samples[i].freq, curve->samples[i].freq);
        EXPECT_NEAR(read.samples[i].z.Re, curve->samples[i].z.Re, 1e-9);
        EXPECT_NEAR(read.samples[i].z.Im, curve->samples[i].z.Im, 1e-9);
    }

    // The next run of the dialog offers the same port and ranges.
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& m = dynamic_cast<TMeasureForm&>(d);
        EXPECT_EQ(m.cbPort->currentText().toStdString(), device.portName());
        const std::vector<SampleRange> shown = m.ranges->ranges();
        EXPECT_EQ(shown.size(), 1u);
        // A fatal assertion returns without a value, which a lambda returning the dialog's result
        // cannot do. An expectation followed by a condition guards the element access instead.
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].from, 3.5e6);
            EXPECT_EQ(shown[0].to, 3.8e6);
            EXPECT_EQ(shown[0].points, 150);
        }
        m.btClose->click();
        return m.result();
    });
    form.btnMeasure->click();
    EXPECT_EQ(prompts.dialogRuns, 3);
}

// Same path as the sweep above, but with the input chosen as the place of measurement: the curve
// must land in the as-built slot and leave the antenna curve and the match points alone.
TEST_F(MeasureDialogTest, ASweepAtTheNetworksInputBecomesTheAsBuiltCurve) {
    AnalyzerEmulator device;
    form.session().setPoints({{14200000, {50, -12.5}}}, form.session().marks(), NoStep);
    // A copy taken before the dialog runs, to compare with the session's points afterwards.
    const std::vector<TMatchPoint> points = form.session().points();
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& m = dynamic_cast<TMeasureForm&>(d);
        setUp(m, device, {3.5e6, 3.8e6, 31});
        // Chosen before the sweep, and carried over to the import dialog, whose script finds the
        // same choice already made.
        m.rbInput->setChecked(true);
        m.btStart->click();
        m.btImport->click();
        return m.result();
    });
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& import = dynamic_cast<TImportForm&>(d);
        EXPECT_TRUE(import.rbInput->isChecked()); // where the sweep said it was measured
        import.BitBtn1->click();
        return import.result();
    });
    form.btnMeasure->click();
    EXPECT_EQ(prompts.dialogRuns, 2);
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.join("; ").toStdString();
    const LoadCurve* built = form.session().asBuiltCurve();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->source, device.portName());
    EXPECT_EQ(built->samples.size(), 31u);
    // The curve belongs to one slot only; filling both would make the box's input pass for the
    // antenna.
    EXPECT_EQ(form.session().measuredCurve(), nullptr);
    EXPECT_EQ(form.session().points(), points);
}

// The remembered port wins even when it is not in the list, as with /dev/pts/4. Without one, the
// first ttyUSB or ttyACM entry in list order is taken, ahead of any ttyS before it; failing that
// the first entry, and an empty list gives an empty name.
TEST(MeasurePort, StartsOnTheLastPortElseTheFirstUsbSerialDevice) {
    struct Case {
        QStringList available;
        QString last, expected;
    };
    const Case cases[] = {
        {{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyACM0"}, "", "/dev/ttyUSB0"},
        {{"/dev/ttyS0", "/dev/ttyACM1"}, "", "/dev/ttyACM1"},
        {{"/dev/ttyS0", "/dev/ttyACM1"}, "/dev/pts/4", "/dev/pts/4"},
        {{"/dev/ttyS0", "/dev/ttyS1"}, "", "/dev/ttyS0"},
        {{}, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferredPort(c.available, c.last), c.expected)
            << c.available.join(",").toStdString();
}

TEST_F(MeasureDialogTest, RemembersThePortChosenEvenWithoutASweep) {
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& m = dynamic_cast<TMeasureForm&>(d);
        // The port is free text, so no such device has to exist for the choice to be remembered.
        m.cbPort->setEditText("/dev/ttyACM7");
        m.btClose->click();
        return m.result();
    });
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& m = dynamic_cast<TMeasureForm&>(d);
        EXPECT_EQ(m.cbPort->currentText(), "/dev/ttyACM7");
        m.btClose->click();
        return m.result();
    });
    // Called directly instead of through the button, so the result can be checked: false, as
    // nothing was imported.
    EXPECT_FALSE(MeasureLoadCurve(form.session(), &form));
    EXPECT_FALSE(MeasureLoadCurve(form.session(), &form));
    EXPECT_EQ(prompts.dialogRuns, 2);
}

// One run of the dialog goes through three endings in turn: a stop after the first sample, a sweep
// the analyzer spoils, and closing in mid-sweep. The design must come out of all of them as it
// went in.
TEST_F(MeasureDialogTest, StoppingFailingAndClosingChangeNothing) {
    AnalyzerEmulator device;
    EmulatorConfig faulty;
    faulty.fault = EmulatorFault::DropLine;
    faulty.faultOccurrence = 2;
    AnalyzerEmulator broken(faulty);
    form.session().setPoints({{14200000, {50, -12.5}}}, form.session().marks(), NoStep);
    const SampleRange band{3.5e6, 3.8e6, 300}; // three segments
    prompts.answers.push_back(false);          // discard

    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& m = dynamic_cast<TMeasureForm&>(d);
        setUp(m, device, band);
        // Stop as soon as the first sample arrives; the sweep ends right there.
        QMetaObject::Connection stopper =
            QObject::connect(m.pbSweep, &QProgressBar::valueChanged, [&](int value) {
                // Zero means no sample yet, and the check on the button keeps later values from
                // pressing Stop again.
                if (value > 0 && m.btStop->isEnabled())
                    m.btStop->click();
            });
        // The buttons stay where they were when the status lines fill: a click on Stop, aimed
        // before the sweep started, lands on it.
        m.show();
        // Lets the layout settle, so the position read next is the one a user would aim at.
        QApplication::processEvents();
        const QRect stopAt = m.btStop->geometry();
        std::vector<QRect> during;
        QMetaObject::Connection watcher =
            QObject::connect(m.pbSweep, &QProgressBar::valueChanged, [&](int) {
                // A changed status text moves widgets only once the pending layout events are
                // handled, so they are handled before the position is read. Slots run in the order
                // they were connected, so at each value the stop comes before this reading.
                QApplication::processEvents();
                during.push_back(m.btStop->geometry());
            });
        m.btStart->click();
        // The next sweep uses the same bar; left connected, this would stop it at its first
        // sample, before the fault could show.
        QObject::disconnect(stopper);
        QObject::disconnect(watcher);
        // Without a recorded position the loop below would check nothing.
        EXPECT_FALSE(during.empty());
        for (const QRect& r : during)
            EXPECT_EQ(r, stopAt);
        QApplication::processEvents();
        EXPECT_EQ(m.btStop->geometry(), stopAt);
        // The one sample that came is offered, and discarded as answered.
        EXPECT_EQ(prompts.questions,
                  QStringList{"The sweep stopped after 1 of 300 samples. Keep the 1 sample "
                              "measured?"});
        EXPECT_FALSE(m.curve());
        EXPECT_EQ(m.lbStatus->text(),
                  QStringLiteral("Stopped after 1 of 300 samples; they were discarded."));
        // The bar tells where the sweep stopped.
        EXPECT_EQ(m.pbSweep->value(), 1);
        EXPECT_EQ(m.pbSweep->text(), QStringLiteral("Stopped at 1 of 300"));
        EXPECT_FALSE(m.btImport->isEnabled());
        EXPECT_TRUE(m.btStart->isEnabled());
        int scans = 0;
        for (const std::string& c : device.commands())
            scans += c.rfind("scan ", 0) == 0;
        // 300 samples take three scans of 100; a stop within the first must keep the other two
        // from being sent.
        EXPECT_EQ(scans, 1);

        setUp(m, broken, band);
        m.btStart->click();
        // The dropped line leaves one segment of 100 a line short, which ends the sweep with an
        // error instead of a curve with a gap.
        EXPECT_EQ(prompts.errors, QStringList{"The analyzer sent 99 points instead of 100"});
        EXPECT_FALSE(m.curve());
        EXPECT_TRUE(m.btStart->isEnabled());

        // The close box during a sweep stops it, and the dialog closes once it has.
        setUp(m, device, band);
        QObject::connect(m.pbSweep, &QProgressBar::valueChanged, [&](int value) {
            if (value > 0 && m.isVisible())
                m.close();
        });
        m.btStart->click();
        EXPECT_FALSE(m.isVisible());
        EXPECT_FALSE(m.curve());
        return m.result();
    });
    EXPECT_FALSE(MeasureLoadCurve(form.session(), &form));
    EXPECT_EQ(form.session().measuredCurve(), nullptr);
    ASSERT_EQ(form.MatchPoints.size(), 1u);
    EXPECT_EQ(form.MatchPoints[0].freq, 14200000);
}

// Three sweeps in one dialog: a whole one, one stopped and discarded, which must leave the first
// in place, and one stopped and kept, which must replace it.
TEST_F(MeasureDialogTest, StopOffersTheSamplesMeasuredSoFar) {
    AnalyzerEmulator device;
    const SampleRange band{3.5e6, 3.8e6, 300};
    const QString port = QString::fromStdString(device.portName());
    prompts.answers = {false, true}; // discard, then keep

    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& m = dynamic_cast<TMeasureForm&>(d);
        setUp(m, device, {3.5e6, 3.8e6, 150});
        m.btStart->click();
        EXPECT_TRUE(m.curve());
        if (!m.curve())
            return m.result();
        EXPECT_EQ(m.curve()->samples.size(), 150u);

        setUp(m, device, band);
        // Captured by reference, so the one handler serves both stopped sweeps, each with its own
        // limit.
        int stopAt = 0;
        QObject::connect(m.pbSweep, &QProgressBar::valueChanged, [&](int value) {
            if (value >= stopAt && m.btStop->isEnabled())
                m.btStop->click();
        });
        // Discarded: the whole sweep before stays.
        stopAt = 37;
        m.btStart->click();
        EXPECT_EQ(prompts.questions.back(),
                  "The sweep stopped after 37 of 300 samples. Keep the 37 samples measured in "
                  "place of the last measurement?");
        EXPECT_EQ(m.curve()->samples.size(), 150u);
        EXPECT_EQ(m.lbStatus->text(),
                  "Stopped after 37 of 300 samples; the last measurement is kept.");

        // Kept: the samples up to the stop, in the second segment, are the measurement now.
        stopAt = 137;
        // 137 lies past the first segment of 100, so what is kept must join that whole segment to
        // 37 samples of the second.
        m.btStart->click();
        EXPECT_EQ(prompts.questions.size(), 2u);
        const std::vector<LoadSample>& kept = m.curve()->samples;
        EXPECT_EQ(kept.size(), 137u);
        if (kept.size() != 137u)
            return m.result();
        EXPECT_EQ(kept.front().freq, 3.5e6);
        // The 137th sample has index 136, and 300 samples make 299 steps: 3500000 + 136 · 300000 /
        // 299 is about 3636455 Hz. The 1 Hz of tolerance covers rounding to whole hertz.
        EXPECT_NEAR(kept.back().freq, 3.5e6 + 136 * 3e5 / 299, 1.0);
        for (const LoadSample& s : kept) {
            const std::complex<double> want = EmulatedLoad{}.reflection(s.freq);
            // This is the length of the complex error: 0.5e-6 in each part makes about 0.71e-6,
            // which stays under the limit.
            EXPECT_NEAR(std::abs(reflection(s.z) - want), 0, 1e-6) << s.freq;
        }
        EXPECT_EQ(m.lbStatus->text(),
                  QStringLiteral("Kept 137 of 300 samples, from 3500 to %1 kHz on %2")
                      .arg(QString::fromStdString(FloatToStr(kept.back().freq / 1000)), port));
        EXPECT_TRUE(m.btImport->isEnabled());
        EXPECT_TRUE(m.btSave->isEnabled());
        m.btClose->click();
        return m.result();
    });
    EXPECT_FALSE(MeasureLoadCurve(form.session(), &form));
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.join("; ").toStdString();
    // Both answers are used up, so each stop asked exactly once.
    EXPECT_TRUE(prompts.answers.empty());
}

TEST_F(MeasureDialogTest, EnterInTheRangesTakesTheTypingAndStartsNoSweep) {
    AnalyzerEmulator device;
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& m = dynamic_cast<TMeasureForm&>(d);
        setUp(m, device, {3.5e6, 3.8e6, 11});
        int starts = 0;
        // Counts presses of Start however they come about, so one caused by the default button on
        // Enter is caught as well.
        QObject::connect(m.btStart, &QPushButton::clicked, [&] { ++starts; });
        m.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m));
        QLineEdit* to = m.ranges->toEdit(0);
        QSpinBox* points = m.ranges->pointsBox(0);
        TypeInto(to, "3600");
        // Selects the old 11 so that the typing replaces it instead of adding digits to it.
        points->selectAll();
        QTest::keyClicks(points, "21");
        for (QWidget* w : std::initializer_list<QWidget*>{to, points, m.ranges->fromEdit(0),
                                                          m.ranges->table, m.ranges->cbBand})
            for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                // Focus is set again before each key, as the key before may have moved it.
                w->setFocus();
                QTest::keyClick(w, key);
            }
        EXPECT_EQ(starts, 0);
        // Not a single command may reach the analyzer, which also rules out a sweep started by
        // some other way than the button.
        EXPECT_TRUE(device.commands().empty());
        EXPECT_TRUE(m.isVisible());
        const std::vector<SampleRange> typed = m.ranges->ranges();
        EXPECT_EQ(typed.size(), 1u);
        if (!typed.empty()) {
            // The field takes kHz, so the typed 3600 reads back as 3.6e6 Hz.
            EXPECT_EQ(typed[0].to, 3.6e6);
            EXPECT_EQ(typed[0].points, 21);
        }
        // Enter outside the ranges is still the dialog's default button, Start.
        m.cbPort->setFocus();
        QTest::keyClick(m.cbPort, Qt::Key_Return);
        EXPECT_EQ(starts, 1);
        m.btClose->click();
        return m.result();
    });
    EXPECT_FALSE(MeasureLoadCurve(form.session(), &form));
    EXPECT_TRUE(prompts.errors.empty()) << prompts.errors.join("; ").toStdString();
}

} // namespace
