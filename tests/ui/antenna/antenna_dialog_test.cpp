// "Antenna…" and its dialog over a stand-in engine that writes a report as nec2c does, with a
// load that follows the wire's length: Compute runs off the user-interface thread with
// progress, a second Compute shows the new curve beside the old one, Stop and closing end the
// engine, every failure is one sentence with the engine's words and changes nothing, and "Use
// curve" goes through the import dialog into the design as one step.
#include "tests/ui/fake_prompts.hpp"

#include "ui/antenna/antenna_dialog.hpp"
#include "ui/antenna/antenna_drawing.hpp"
#include "ui/import/import_dialog.hpp"
#include "ui/import/measured_swr_chart.hpp"
#include "ui/import/sample_ranges_table.hpp"
#include "ui/session/design_session.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>
#include <QWidget>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The frequencies of the deck's FR cards, in MHz, and the length of its wires in metres.
struct DeckSeen {
    std::vector<double> mhz;
    double wireLength = 0;
};

DeckSeen readDeck(const std::string& deck) {
    DeckSeen seen;
    std::istringstream lines(deck);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string card;
        in >> card;
        if (card == "FR") {
            int type = 0, count = 0, a = 0, b = 0;
            double start = 0, step = 0;
            in >> type >> count >> a >> b >> start >> step;
            for (int i = 0; i < count; ++i)
                seen.mhz.push_back(start + i * step);
        } else if (card == "GW") {
            int tag = 0, segments = 0;
            double x1, y1, z1, x2, y2, z2;
            in >> tag >> segments >> x1 >> y1 >> z1 >> x2 >> y2 >> z2;
            seen.wireLength += std::hypot(x2 - x1, y2 - y1, z2 - z1);
        }
    }
    return seen;
}

// A report in nec2c's layout: one frequency heading and input-parameter table per frequency,
// the load of a wire of that length resonating a little below its half wave.
std::string reportFor(const DeckSeen& deck) {
    std::string report = "                 NUMERICAL ELECTROMAGNETICS CODE (nec2c)\n\n";
    const double resonance = 0.95 * 299.792458 / (2 * deck.wireLength);
    char line[256];
    for (double f : deck.mhz) {
        const double u = f / resonance;
        const double r = 70 * u * u, x = 600 * (u - 1 / u);
        std::snprintf(line, sizeof line,
                      "\n                               --------- FREQUENCY --------\n"
                      "                                FREQUENCY : %.4E MHz\n\n",
                      f);
        report += line;
        report += "                        --------- ANTENNA INPUT PARAMETERS ---------\n"
                  "  TAG   SEG       VOLTAGE (VOLTS)         CURRENT (AMPS)         "
                  "IMPEDANCE (OHMS)        ADMITTANCE (MHOS)     POWER\n"
                  "  No:   No:     REAL      IMAGINARY     REAL      IMAGINARY     REAL      "
                  "IMAGINARY    REAL       IMAGINARY   (WATTS)\n";
        std::snprintf(line, sizeof line,
                      "    1    11  1.0000E+00  0.0000E+00  1.0000E-02  0.0000E+00 %11.4E %11.4E"
                      "  1.0000E-02  0.0000E+00  5.0000E-03\n\n",
                      r, x);
        report += line;
    }
    return report;
}

// The stand-in engine: the report of the deck, handed over frequency by frequency. `hold`
// keeps it running until it is stopped, as a long sweep does.
struct FakeEngine {
    std::atomic<int> runs = 0;
    std::atomic<bool> hold = false;
    std::string lastDeck; // read after the run has ended
    NecEngine engine() {
        return [this](const std::string& deck, std::stop_token stop, const NecReportWatch& watch) {
            ++runs;
            lastDeck = deck;
            while (hold && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (stop.stop_requested())
                throw NecStopped();
            const std::string report = reportFor(readDeck(deck));
            watch(std::string_view(report).substr(0, report.size() / 2));
            watch(report);
            return NecEngineRun{0, report, ""};
        };
    }
};

// 40, 20 and 15 m, as a ham planning a multiband dipole asks for.
const AntennaModel threeBands{AntennaTemplate{DipoleTemplate{20.3, 10, 0, 0}},
                              {{7.0e6, 7.3e6, 7}, {14.0e6, 14.35e6, 8}, {21.0e6, 21.45e6, 10}}};

// Presses Compute and waits for the end.
void computeAndWait(TAntennaForm& f) {
    QSignalSpy ended(&f, &TAntennaForm::computeEnded);
    QTest::mouseClick(f.btCompute, Qt::LeftButton);
    if (ended.isEmpty()) {
        ASSERT_TRUE(ended.wait(10000)) << "the computation did not end";
    }
}

double maxSwrValue(const QLineSeries& s) {
    double top = 0;
    for (const QPointF& p : s.points())
        top = std::max(top, p.y());
    return top;
}

std::size_t pointCount(const std::vector<QLineSeries*>& runs) {
    std::size_t n = 0;
    for (const QLineSeries* s : runs)
        n += static_cast<std::size_t>(s->count());
    return n;
}

} // namespace

TEST(AntennaDialogTest, ComputeShowsTheCurveAndASecondComputeShowsItBesideTheOld) {
    FakeEngine fake;
    TAntennaForm f(&threeBands, fake.engine());
    EXPECT_EQ(f.sbDipoleLength->value(), 20.3);
    EXPECT_EQ(f.bands->rowCount(), 3);
    ASSERT_TRUE(f.drawing->model().has_value()) << f.drawing->problem().toStdString();
    EXPECT_FALSE(f.btUse->isEnabled()) << "nothing to use before a computation";

    computeAndWait(f);
    ASSERT_TRUE(f.curve());
    EXPECT_EQ(f.curve()->source, "model");
    EXPECT_EQ(f.curve()->samples.size(), 25u);
    EXPECT_EQ(f.progress->value(), f.progress->maximum());
    EXPECT_EQ(f.progress->maximum(), 25);
    // Three bands are three runs of the line: none crosses from one band to the next.
    EXPECT_EQ(f.chart->swrSeries->count() + static_cast<int>(pointCount(f.chart->moreSwrRuns)), 25);
    EXPECT_EQ(f.chart->moreSwrRuns.size(), 2u);
    EXPECT_TRUE(f.chart->previousRuns.empty());
    EXPECT_TRUE(f.btUse->isEnabled());
    EXPECT_TRUE(f.lbStatus->text().startsWith("dipole 20.3 m")) << f.lbStatus->text().toStdString();
    EXPECT_NEAR(readDeck(fake.lastDeck).wireLength, 20.3, 1e-9) << fake.lastDeck;
    const LoadCurve first = *f.curve();
    const double firstTop = maxSwrValue(*f.chart->swrSeries);

    // Shorter by a metre: the engine gets the new wire, and the old curve stays beside the new.
    f.sbDipoleLength->setValue(19.3);
    computeAndWait(f);
    EXPECT_NEAR(readDeck(fake.lastDeck).wireLength, 19.3, 1e-9);
    ASSERT_TRUE(f.curve());
    EXPECT_FALSE(f.curve()->samples == first.samples);
    ASSERT_EQ(f.chart->previousRuns.size(), 3u);
    EXPECT_EQ(pointCount(f.chart->previousRuns), 25u);
    EXPECT_EQ(maxSwrValue(*f.chart->previousRuns[0]), firstTop);
    ASSERT_TRUE(f.curveModel());
    EXPECT_EQ(std::get<DipoleTemplate>(f.curveModel()->antenna.shape).length, 19.3);
    EXPECT_EQ(fake.runs, 2);
}

TEST(AntennaDialogTest, EveryFailureIsOneSentenceAndKeepsTheLastCurve) {
    const struct {
        const char* what;
        NecEngine engine;
        AntennaModel model;
        const char* said; // the start of the status
        bool engineRuns;
    } cases[] = {
        {"nec2c missing",
         [](const std::string&, std::stop_token, const NecReportWatch&) -> NecEngineRun {
             throw AppError("nec2c is not installed (install the nec2c package)");
         },
         threeBands, "nec2c is not installed (install the nec2c package).", true},
        {"the engine's error",
         [](const std::string&, std::stop_token, const NecReportWatch&) {
             return NecEngineRun{255, "", "CARD'S MNEMONIC CODE NOT RECOGNISED"};
         },
         threeBands, "nec2c ended with status 255: CARD'S MNEMONIC CODE NOT RECOGNISED", true},
        {"a wire too low over real ground", nullptr,
         AntennaModel{AntennaTemplate{DipoleTemplate{20.3, 1, 0, 0}}, threeBands.bands}, "Wire",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEngine fake;
        std::atomic<bool> failNow = false, ran = false;
        const NecEngine failing = c.engine;
        TAntennaForm f(&threeBands, [&](const std::string& deck, std::stop_token stop,
                                        const NecReportWatch& watch) {
            if (!failNow)
                return fake.engine()(deck, stop, watch);
            ran = true;
            return failing(deck, stop, watch);
        });
        computeAndWait(f); // a good curve first
        ASSERT_TRUE(f.curve());
        const LoadCurve good = *f.curve();
        f.setModel(c.model);
        failNow = true;
        QSignalSpy ended(&f, &TAntennaForm::computeEnded);
        QTest::mouseClick(f.btCompute, Qt::LeftButton);
        if (c.engineRuns) {
            ASSERT_TRUE(ended.wait(10000));
        }
        EXPECT_EQ(ran, c.engineRuns);
        EXPECT_TRUE(f.lbStatus->text().startsWith(c.said)) << f.lbStatus->text().toStdString();
        EXPECT_EQ(f.lbStatus->text().count(QStringLiteral(". ")), 0) << "one sentence";
        EXPECT_TRUE(f.curve()->samples == good.samples);
        EXPECT_TRUE(f.chart->previousRuns.empty());
        EXPECT_EQ(f.btCompute->text(), "Compute");
        EXPECT_TRUE(f.btUse->isEnabled()) << "the last curve can still be used";
    }
}

TEST(AntennaDialogTest, StopAndCloseEndTheEngineAndLeaveTheDesign) {
    FakePrompts prompts;
    DesignSession session;
    FakeEngine fake;
    fake.hold = true;
    {
        TAntennaForm f(&threeBands, fake.engine());
        QTest::mouseClick(f.btCompute, Qt::LeftButton);
        ASSERT_TRUE(f.computing());
        EXPECT_EQ(f.btCompute->text(), "Stop");
        EXPECT_EQ(f.progress->value(), 0);
        QSignalSpy ended(&f, &TAntennaForm::computeEnded);
        QTest::mouseClick(f.btCompute, Qt::LeftButton);
        ASSERT_TRUE(ended.wait(10000));
        EXPECT_FALSE(f.computing());
        EXPECT_EQ(f.lbStatus->text(), "Stopped; the last curve stays.");
        EXPECT_FALSE(f.curve());
        EXPECT_FALSE(f.btUse->isEnabled());
    }
    // Cancel while the engine runs: it is stopped before the dialog closes, and the design
    // has no curve.
    prompts.dialogScripts.push_back([](QDialog& d) {
        auto& f = dynamic_cast<TAntennaForm&>(d);
        QTest::mouseClick(f.btCompute, Qt::LeftButton);
        EXPECT_TRUE(f.computing());
        QTest::mouseClick(f.btCancel, Qt::LeftButton);
        EXPECT_FALSE(f.computing());
        return d.result();
    });
    EXPECT_FALSE(AntennaModelLoadCurve(session, nullptr, fake.engine()));
    EXPECT_EQ(session.measuredCurve(), nullptr);
    EXPECT_EQ(session.undoStack().count(), 0);
    EXPECT_EQ(fake.runs, 2);
}

// The dialog works on the session, as the main window's "Antenna…" hands it over.
TEST(AntennaModelLoad, AComputedCurveBecomesTheDesignsLoadInOneStepAndReopensItsModel) {
    FakePrompts prompts;
    DesignSession session;
    QWidget parent;
    FakeEngine fake;
    prompts.dialogScripts.push_back([](QDialog& d) {
        auto& f = dynamic_cast<TAntennaForm&>(d);
        f.setModel(threeBands);
        computeAndWait(f);
        QTest::mouseClick(f.btUse, Qt::LeftButton);
        return d.result();
    });
    // The import dialog takes the points from the curve, as from a measurement.
    prompts.dialogScripts.push_back([](QDialog& d) {
        auto& f = dynamic_cast<TImportForm&>(d);
        EXPECT_EQ(f.curve().source, "model");
        EXPECT_FALSE(f.rbShackEnd->isChecked());
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        return d.result();
    });
    ASSERT_TRUE(AntennaModelLoadCurve(session, &parent, fake.engine()));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    EXPECT_EQ(prompts.dialogRuns, 2);
    ASSERT_NE(session.antennaModel(), nullptr);
    EXPECT_EQ(AntennaModelKeys(*session.antennaModel()), AntennaModelKeys(threeBands));
    ASSERT_NE(session.measuredCurve(), nullptr);
    EXPECT_EQ(session.measuredCurve()->samples.size(), 25u);
    EXPECT_EQ(session.points().size(), 25u);
    EXPECT_EQ(session.undoStack().count(), 1);

    // Opened again, the dialog starts from the design's model, and "Recompute" runs the same
    // deck to the same curve; a Cancel changes nothing.
    const std::string firstDeck = fake.lastDeck;
    const LoadCurve held = *session.measuredCurve();
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& f = dynamic_cast<TAntennaForm&>(d);
        EXPECT_EQ(f.sbDipoleLength->value(), 20.3);
        EXPECT_EQ(f.bands->rowCount(), 3);
        EXPECT_EQ(f.cbGround->currentText(), "average");
        EXPECT_EQ(f.btCompute->text(), "Recompute");
        computeAndWait(f);
        EXPECT_EQ(fake.lastDeck, firstDeck);
        EXPECT_TRUE(f.curve() && f.curve()->samples == held.samples);
        EXPECT_EQ(f.btCompute->text(), "Compute");
        QTest::mouseClick(f.btCancel, Qt::LeftButton);
        return d.result();
    });
    EXPECT_FALSE(AntennaModelLoadCurve(session, &parent, fake.engine()));
    EXPECT_EQ(session.undoStack().count(), 1);
    session.undoStack().undo();
    EXPECT_EQ(session.antennaModel(), nullptr);
    EXPECT_EQ(session.measuredCurve(), nullptr);
    EXPECT_TRUE(session.points().empty());
}
