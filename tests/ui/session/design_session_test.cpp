// The design session: what it reads from the main window, the measured curve it keeps, and one
// changed() for every kind of change a user makes to the design.
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/dialogs/match_setup_dialog.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/main_window/match_point_view.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/design_file.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

namespace {

LoadCurve curve(std::string source) {
    return {{{1e6, {50, 0}}, {2e6, {25, 10}}}, std::move(source)};
}

class DesignSessionTest : public FormFixture {
protected:
    ~DesignSessionTest() override { Settings = TComponentSettings{}; }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        showForm();
    }

    // Two points, one element, no curve; the count of changed() starts at zero.
    void setDesign() {
        MatchNetwork = {element(ctSeries, xtInductor, 1e-6)};
        form.session().setPoints({point(7000000, 20, 5), point(3500000, 60, -30)}, {}, NoStep);
        form.edGoal->setText("50");
        form.NetworkChanged();
        {
            const QSignalBlocker quiet(&form.session());
            form.session().setCurve(nullptr, NoStep);
        }
        spy.clear();
    }

    std::string designFile() {
        const QString name = dir.filePath("design.kelt");
        const std::vector<TMatchPoint> points = {point(1000000, 50, 0)};
        WriteDesignFile(QFile::encodeName(name).toStdString(), {}, points);
        return name.toStdString();
    }

    QTemporaryDir dir;
    QSignalSpy spy{&form.session(), &DesignSession::changed};
};

TEST_F(DesignSessionTest, ReadsTheDesignTheWindowShows) {
    setDesign();
    DesignSession& session = form.session();
    EXPECT_EQ(&session.network(), &MatchNetwork);
    EXPECT_EQ(&session.points(), &form.MatchPoints);
    form.pointModel().setChecked(1, false);
    EXPECT_TRUE(session.isChecked(0));
    EXPECT_FALSE(session.isChecked(1));
    EXPECT_FALSE(session.isChecked(2)) << "no such point";
    TypeInto(form.edGoal, "75");
    EXPECT_EQ(session.goalText(), "75");
    EXPECT_EQ(session.measuredCurve(), nullptr);
}

TEST_F(DesignSessionTest, EveryKindOfChangeEmitsChangedOnce) {
    auto typedPoint = [this] {
        prompts.dialogScripts.push_back(TypePointAndEnter("14200", "50", "0"));
    };
    auto options = [this](bool ok) {
        prompts.dialogScripts.push_back([ok](QDialog& d) {
            auto& setup = dynamic_cast<TMatchSetupForm&>(d);
            setup.cbPhysL->setChecked(!setup.cbPhysL->isChecked());
            QTest::keyClick(&setup, ok ? Qt::Key_Return : Qt::Key_Escape);
            return d.result();
        });
        QTest::mouseClick(form.btnSetup, Qt::LeftButton);
    };
    const struct {
        const char* name;
        std::function<void()> change;
        int emits;
    } cases[] = {
        {"a point added",
         [&] {
             typedPoint();
             form.miAdd2Click();
         },
         1},
        {"adding cancelled",
         [&] {
             prompts.dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
             form.miAdd2Click();
         },
         0},
        {"a point edited",
         [&] {
             typedPoint();
             form.tvMatchPointsDblClick(
                 form.tvMatchPoints->visualRect(form.pointModel().index(0, 1)).center());
         },
         1},
        {"a point deleted",
         [&] {
             form.vtpp = form.tvMatchPoints->visualRect(form.pointModel().index(1, 1)).center();
             form.miDelete2Click();
         },
         1},
        {"the points cleared",
         [&] {
             prompts.answers.push_back(true);
             form.miClear1Click();
         },
         1},
        {"clearing declined",
         [&] {
             prompts.answers.push_back(false);
             form.miClear1Click();
         },
         0},
        {"the points sorted", [&] { form.Sort1Click(); }, 1},
        {"a point from the host",
         [&] {
             form.AddMatchPoint(1000000, {50, 0});
         },
         1},
        {"a mark cleared by a click",
         [&] {
             const QRect cell = form.tvMatchPoints->visualRect(form.pointModel().index(0, 0));
             QTest::mouseClick(form.tvMatchPoints->viewport(), Qt::LeftButton, {},
                               {cell.left() + 10, cell.center().y()});
         },
         1},
        {"the goal typed", [&] { QTest::keyClick(form.edGoal, '0'); }, 1},
        {"the options written", [&] { options(true); }, 1},
        {"the options cancelled", [&] { options(false); }, 0},
        {"the network refreshed", [&] { form.NetworkChanged(); }, 1},
        {"an element's value on the wheel",
         [&] {
             const QPoint global =
                 form.pbTank->mapToGlobal(QPoint(schematic::ColumnLeft(0, 1) + 37, 70));
             QWheelEvent event(form.mapFromGlobal(global), global, QPoint(), QPoint(0, 120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(&form, &event);
             ASSERT_TRUE(event.isAccepted());
         },
         1},
        {"a design file loaded", [&] { form.LoadFromFile(QString::fromStdString(designFile())); },
         1},
        {"a measured curve imported",
         [&] { form.session().setCurve(MakeCurve(curve("a.s1p")), NoStep); }, 1},
        {"no curve to clear", [&] { form.session().setCurve(nullptr, NoStep); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setDesign();
        c.change();
        EXPECT_EQ(spy.count(), c.emits);
        EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
        EXPECT_TRUE(prompts.dialogScripts.empty());
        EXPECT_TRUE(prompts.answers.empty());
    }
}

TEST_F(DesignSessionTest, KeepsTheLastImportUntilADesignFileIsLoaded) {
    setDesign();
    DesignSession& session = form.session();
    EXPECT_FALSE(form.lbMeasured->isVisible());
    session.setCurve(MakeCurve(curve("first.s1p")), NoStep);
    session.setCurve(MakeCurve(curve("second.s1p")), NoStep);
    ASSERT_NE(session.measuredCurve(), nullptr);
    EXPECT_EQ(session.measuredCurve()->source, "second.s1p");
    EXPECT_EQ(session.measuredCurve()->samples, curve("").samples);
    // The window names the file quietly, under the schematic right of "Save", and the label
    // follows the bottom edge and takes the width the window gains.
    EXPECT_TRUE(form.lbMeasured->isVisible());
    EXPECT_EQ(form.lbMeasured->fullText(), "Measured: second.s1p");
    EXPECT_EQ(form.lbMeasured->geometry(), QRect(180, 397, 254, 14));
    form.resize(form.size() + QSize(100, 60));
    EXPECT_EQ(form.lbMeasured->geometry(), QRect(180, 457, 354, 14));
    form.resize(TMatchForm::DesignClientWidth, TMatchForm::DesignClientHeight);

    // Editing the design keeps the curve; loading another design drops it.
    form.AddMatchPoint(1000000, {50, 0});
    form.NetworkChanged();
    EXPECT_NE(session.measuredCurve(), nullptr);
    form.LoadFromFile(QString::fromStdString(designFile()));
    EXPECT_EQ(session.measuredCurve(), nullptr);
    EXPECT_FALSE(form.lbMeasured->isVisible());

    // A file that fails to load leaves the curve.
    session.setCurve(MakeCurve(curve("third.s1p")), NoStep);
    spy.clear();
    EXPECT_ANY_THROW(form.LoadFromFile(dir.filePath("missing.kelt")));
    ASSERT_NE(session.measuredCurve(), nullptr);
    EXPECT_EQ(session.measuredCurve()->source, "third.s1p");
    EXPECT_EQ(spy.count(), 0);
}

} // namespace
