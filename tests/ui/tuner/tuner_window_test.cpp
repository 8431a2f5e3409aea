// The "Tuner" window as a ham works it, offscreen: opened from the main window beside it, the
// tuner typed or loaded and saved through the file chooser, its chart from the design's points,
// a row shown on the Plots window's Smith chart, "Use this setting" as one undo step, and the
// shack against the feed point with a feed line.
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/app/elided_label.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/plots/response_window.hpp"
#include "ui/plots/smith_chart_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/tuner/tuner_picture.hpp"
#include "ui/tuner/tuner_text.hpp"
#include "ui/tuner/tuner_window.hpp"

#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/model/number_text.hpp"
#include "core/tuner/tuner_file.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

const std::string example = KORVANE_EXAMPLES "/dipole_40m_12m_10m_rg8x.kelt";

TTuner shackT() {
    return ParseTunerLines({"name=Shack T", "topology=t", "c1=10p:250p", "l=0.3u:28u",
                            "c2=10p:250p", "l_turns=40", "c1_rating_v=1000"},
                           "shack.ktuner");
}

class TunerWindowTest : public FormFixture {
protected:
    ~TunerWindowTest() override { Settings = TComponentSettings{}; }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form.resize(1024 - 500, form.height());
        showForm();
    }

    void loadExample() {
        form.session().load(ReadDesignFile(example), TMatchForm::DefaultDesignOptions(),
                            QString::fromStdString(example));
    }

    TunerWindow& open() {
        QTest::mouseClick(form.btnTuner, Qt::LeftButton);
        TunerWindow* w = form.tunerWindow();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    TTunerJob job(const TunerWindow& w) const {
        TTunerJob j;
        j.powerW = form.session().settings().StressPower;
        j.place = w.cbPlace->currentIndex() == 1 ? TTunerPlace::Antenna : TTunerPlace::Shack;
        return j;
    }

    QTemporaryDir dir;
};

TEST_F(TunerWindowTest, OpensBesideTheMainWindowFromAButtonThatCoversNoOther) {
    // The button has its own place among the main window's at its smallest width.
    for (const QPushButton* other : form.findChildren<QPushButton*>()) {
        if (other != form.btnTuner && other->isVisibleTo(&form)) {
            EXPECT_FALSE(other->geometry().intersects(form.btnTuner->geometry()))
                << other->text().toStdString();
        }
    }
    EXPECT_TRUE(form.btnTuner->isVisibleTo(&form));
    // Nor the SWR–η track bar, which a loss model shows.
    form.session().setNetwork({element(ctSeries, xtInductor, 1e-6)}, {QStringLiteral("Coil")});
    TComponentSettings lossy = form.session().settings();
    lossy.InductorPhysicalModel = true;
    form.session().setSettings(lossy, {QStringLiteral("Change options")});
    ASSERT_TRUE(form.tbSWRNu->isVisibleTo(&form));
    const std::vector<const QWidget*> beside = {form.tbSWRNu, form.StaticText1, form.StaticText2,
                                                form.btnMeasure, form.btAbout};
    for (const QWidget* shown : beside)
        EXPECT_FALSE(shown->geometry().intersects(form.btnTuner->geometry()));
    EXPECT_EQ(form.tunerWindow(), nullptr);
    TunerWindow& w = open();
    // Placed as the other companions are: on the main window's screen, to its right.
    EXPECT_TRUE(form.screen()->availableGeometry().contains(w.geometry()));
    EXPECT_GT(w.x(), form.x());
    // A second click brings the same window forward.
    QTest::mouseClick(form.btnTuner, Qt::LeftButton);
    EXPECT_EQ(form.tunerWindow(), &w);
    EXPECT_FALSE(w.btUse->isEnabled());
    EXPECT_FALSE(w.btSave->isEnabled());
}

// The tuner typed key by key: a part the topology needs is asked for until it is there, a key
// that cannot be read is said under the fields and changes nothing, and each change of tuner is
// one step.
TEST_F(TunerWindowTest, ATypedTunerChartsTheCheckedPoints) {
    loadExample();
    TunerWindow& w = open();
    DesignSession& session = form.session();
    const int steps = session.undoStack().count();
    TypeInto(w.edC1, QStringLiteral("10p:250p"));
    QTest::keyClick(w.edC1, Qt::Key_Return);
    EXPECT_FALSE(session.tuner());
    EXPECT_TRUE(w.lbDescription->text().contains("needs c1=, l= and c2="))
        << w.lbDescription->text().toStdString();
    TypeInto(w.edL, QStringLiteral("0.3u:28u"));
    QTest::keyClick(w.edL, Qt::Key_Return);
    TypeInto(w.edC2, QStringLiteral("10p:250p"));
    QTest::keyClick(w.edC2, Qt::Key_Return);
    ASSERT_TRUE(session.tuner());
    EXPECT_EQ(session.undoStack().count(), steps + 1);
    EXPECT_EQ(session.undoStack().undoText(), "Edit tuner");
    EXPECT_TRUE(w.lbDescription->text().startsWith("T (series C1"))
        << w.lbDescription->text().toStdString();

    const struct {
        QLineEdit* field;
        QString text;
        const char* message;
    } bad[] = {
        {w.edC2, QStringLiteral("250p:10p"),
         "C2: the range's minimum 2.5E-10 is above its maximum"},
        {w.edQL, QStringLiteral("0"), "Coil Q: a Q of 0 or less"},
        {w.edL, QStringLiteral("2u,1u"), "L: switch positions must increase"},
        {w.edTurns, QStringLiteral("forty"), "Roller turns: 'forty' is no number"},
    };
    const TTuner typed = *session.tuner();
    for (const auto& c : bad) {
        const QString good = c.field->text();
        TypeInto(c.field, c.text);
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_TRUE(w.lbDescription->text().startsWith(c.message))
            << w.lbDescription->text().toStdString();
        EXPECT_EQ(session.tuner(), typed);
        TypeInto(c.field, good);
        QTest::keyClick(c.field, Qt::Key_Return);
    }
    EXPECT_EQ(session.undoStack().count(), steps + 1);

    // The chart: one row per step and point of the checked points' bands, each the best setting.
    session.setMark(0, false);
    const std::vector<TMatchPoint> loads =
        TunerChartLoads(session.checkedPoints(), {}, DefaultTunerStepHz);
    ASSERT_EQ(w.tblChart->rowCount(), static_cast<int>(loads.size()));
    ASSERT_EQ(w.results().size(), loads.size());
    for (std::size_t i : {std::size_t{0}, loads.size() / 2, loads.size() - 1}) {
        const TTunerResult best = BestTunerSetting(typed, job(w), loads[i]);
        EXPECT_EQ(w.results()[i].setting, best.setting) << i;
        const int row = static_cast<int>(i);
        EXPECT_EQ(w.tblChart->item(row, 2)->text(),
                  CapacitorCell(typed, best, 1).replace('\n', "  "));
        EXPECT_EQ(w.tblChart->item(row, 6)->text().toStdString(),
                  FormatFloat("#0.00", best.lossDb));
    }
    // The power is the design's: twice the power, twice the watts lost, and undo puts it back.
    const double watts = w.results()[0].lossW;
    w.edPower->setValue(2 * session.settings().StressPower);
    EXPECT_NEAR(w.results()[0].lossW, 2 * watts, 1e-9 * watts);
    session.undoStack().undo();
    EXPECT_NEAR(w.results()[0].lossW, watts, 1e-9 * watts);
    // A coarser step, fewer rows; undo of the tuner, no chart.
    w.edStepKhz->setValue(200);
    EXPECT_LT(w.tblChart->rowCount(), static_cast<int>(loads.size()));
    session.undoStack().undo();
    EXPECT_FALSE(session.tuner());
    EXPECT_EQ(w.tblChart->rowCount(), 0);
    EXPECT_TRUE(w.edC1->text().isEmpty());
}

// A relay tuner has no fields of its own here: it is charted, and its banks stay as its file
// gave them, since the knob fields would make a manual tuner of it.
TEST_F(TunerWindowTest, ARelayTunerIsChartedAndItsFieldsAreLeftAlone) {
    loadExample();
    const TTuner relay =
        ParseTunerLines({"topology=relay-l", "relay_l=0.1u,0.2u,0.4u,0.8u,1.6u,3.2u,6.4u",
                         "relay_c=10p,20p,40p,80p,160p,320p,640p"},
                        "relay.ktuner");
    form.session().setTuner(relay, {QStringLiteral("Load tuner")});
    TunerWindow& w = open();
    EXPECT_GT(w.tblChart->rowCount(), 0);
    for (QWidget* field : std::initializer_list<QWidget*>{w.cbTopology, w.edC1, w.edL, w.edC2})
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    EXPECT_TRUE(w.lbDescription->text().contains("relay_l="))
        << w.lbDescription->text().toStdString();
    EXPECT_EQ(form.session().tuner(), relay);
}

TEST_F(TunerWindowTest, LoadsAndSavesTheTunerThroughTheFileChooser) {
    loadExample();
    TunerWindow& w = open();
    const QString file = dir.filePath("shack.ktuner");
    WriteTunerFile(QFile::encodeName(file).toStdString(), shackT());
    prompts.chosenFiles = {QString()};
    QTest::mouseClick(w.btLoad, Qt::LeftButton);
    EXPECT_FALSE(form.session().tuner());
    prompts.chosenFiles = {file};
    QTest::mouseClick(w.btLoad, Qt::LeftButton);
    ASSERT_EQ(prompts.fileDialogs.size(), 2u);
    EXPECT_EQ(prompts.fileDialogs[1].defaultExtension, "*.ktuner");
    EXPECT_EQ(form.session().tuner(), shackT());
    EXPECT_EQ(form.session().undoStack().undoText(), "Load tuner");
    EXPECT_EQ(w.edTurns->text(), "40");
    EXPECT_EQ(w.edC1Rating->text(), "1k");
    // The picture has a knob per part at the first row's dials.
    const TunerPictureContent& picture = w.picture->content();
    ASSERT_EQ(picture.knobs.size(), 3u);
    ASSERT_TRUE(picture.knobs[1].dial);
    EXPECT_EQ(*picture.knobs[1].dial, w.results()[0].lDial);
    EXPECT_EQ(picture.knobs[1].full, 40);

    TTuner edited = shackT();
    edited.name = "Edited";
    form.session().setTuner(edited, {QStringLiteral("Edit tuner")});
    const QString saved = dir.filePath("saved.ktuner");
    prompts.chosenFiles = {saved};
    QTest::mouseClick(w.btSave, Qt::LeftButton);
    EXPECT_TRUE(prompts.fileDialogs.back().overwritePrompt);
    EXPECT_EQ(ReadTunerFile(QFile::encodeName(saved).toStdString()), edited);
    // A broken file is refused with its line, and the tuner stays.
    const QString broken = dir.filePath("broken.ktuner");
    WriteTextFileAtomically(QFile::encodeName(broken).toStdString(),
                            "topology=t\nc1=10p:250p\nl=28u:0.3u\nc2=10p:250p\n");
    prompts.chosenFiles = {broken};
    QTest::mouseClick(w.btLoad, Qt::LeftButton);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains("broken.ktuner:3: l: the range's minimum"))
        << prompts.errors[0].toStdString();
    EXPECT_EQ(form.session().tuner(), edited);
}

// A row chosen by keyboard is shown on the Plots window's Smith chart in place of the design's
// network until the window goes; Enter on it, as "Use this setting", makes it the design's
// network, one step that undo takes back.
TEST_F(TunerWindowTest, ARowShowsOnTheSmithChartAndBecomesTheNetwork) {
    loadExample();
    form.session().setTuner(shackT(), {QStringLiteral("Load tuner")});
    form.btnPlotsClick();
    ResponseWindow* plots = form.plotsWindow();
    ASSERT_TRUE(plots);
    TunerWindow& w = open();
    w.tblChart->setFocus();
    QTest::keyClick(w.tblChart, Qt::Key_Down);
    QTest::keyClick(w.tblChart, Qt::Key_Down);
    ASSERT_EQ(w.tblChart->currentRow(), 2);
    const TTunerResult chosen = w.results()[2];
    const TLCNetwork expected = PlacedTunerNetwork(shackT(), job(w), chosen.setting);
    ASSERT_TRUE(form.session().preview());
    EXPECT_EQ(form.session().preview()->network, expected);
    plots->refresh();
    EXPECT_EQ(plots->smithView->content().network, expected);
    EXPECT_TRUE(plots->lbStatus->fullText().startsWith("The tuner's setting for 7.1 MHz"))
        << plots->lbStatus->fullText().toStdString();

    const TLCNetwork before = MatchNetwork;
    const int steps = form.session().undoStack().count();
    QTest::keyClick(w.tblChart, Qt::Key_Return);
    EXPECT_EQ(MatchNetwork, expected);
    EXPECT_TRUE(form.session().settings().InductorPhysicalModel);
    EXPECT_EQ(form.session().settings().InductorQ, TunerCoilQ(shackT(), chosen.setting.l));
    EXPECT_EQ(form.session().undoStack().count(), steps + 1);
    EXPECT_EQ(form.session().undoStack().undoText(), "Use tuner setting");
    // The design now loses what the chart says the tuner loses.
    EXPECT_EQ(w.tblChart->currentRow(), 2);
    form.session().undoStack().undo();
    EXPECT_EQ(MatchNetwork, before);
    EXPECT_FALSE(form.session().settings().InductorPhysicalModel);

    w.hide();
    EXPECT_FALSE(form.session().preview());
    plots->refresh();
    EXPECT_EQ(plots->smithView->content().network, before);
}

// With a feed line: the shack against the feed point for each row, the place chosen, and the
// chart written as CSV and as PDF.
TEST_F(TunerWindowTest, ComparesThePlacesAndSavesTheChart) {
    const TLCItem line = [] {
        TDesign d = ParseDesignLines(
            {"1", "0\t2\t30\t1\t50\t0.78\t0.3481\t0.00178\t0", "1", "14000000\t8\t-60"});
        return d.network[0];
    }();
    MatchNetwork = {line};
    form.session().setPoints({{14000000, {8, -60}}, {14100000, {9, -55}}}, {}, NoStep);
    form.session().setTuner(shackT(), {QStringLiteral("Load tuner")});
    TunerWindow& w = open();
    EXPECT_TRUE(w.cbPlace->isEnabled());
    ASSERT_EQ(w.tblPlaces->rowCount(), w.tblChart->rowCount());
    TTunerJob j = job(w);
    j.feedLine = std::span<const TLCItem>(&line, 1);
    const std::vector<TTunerPlacementRow> rows =
        CompareTunerPlacements(shackT(), j, TunerChartLoads(form.session().points(), {}, 50e3));
    ASSERT_EQ(static_cast<int>(rows.size()), w.tblPlaces->rowCount());
    for (int r = 0; r < w.tblPlaces->rowCount(); ++r) {
        const TTunerPlacementRow& row = rows[static_cast<std::size_t>(r)];
        EXPECT_EQ(w.tblPlaces->item(r, 3)->text().toStdString(),
                  FormatFloat("#0.00", row.shack.totalLossDb));
        EXPECT_EQ(w.tblPlaces->item(r, 7)->text().toStdString(),
                  FormatFloat("#0.00", row.antenna.totalLossDb));
        EXPECT_EQ(w.tblPlaces->item(r, 9)->text(),
                  BetterTunerPlace(row) == TTunerPlace::Shack ? "shack" : "feed point");
    }
    // At the feed point the chart is that place's.
    w.cbPlace->setCurrentIndex(1);
    EXPECT_EQ(w.results()[0].setting, rows[0].antenna.setting);
    EXPECT_EQ(w.results()[0].lineLossDb, rows[0].antenna.lineLossDb);

    const QString csv = dir.filePath("chart.csv");
    prompts.chosenFiles = {csv};
    QTest::mouseClick(w.btSaveChart, Qt::LeftButton);
    std::string expected = TunerChartHeader() + '\n';
    for (const TTunerResult& r : w.results())
        expected += TunerChartRow(shackT(), r) + '\n';
    QFile read(csv);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll().toStdString(), expected);
    const QString pdf = dir.filePath("chart.pdf");
    prompts.chosenFiles = {pdf};
    QTest::mouseClick(w.btSaveChart, Qt::LeftButton);
    QFile page(pdf);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.read(5) == "%PDF-");
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

} // namespace
