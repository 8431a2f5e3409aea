// The main window: its controls, anchors, the refresh after a network change and the host
// interface.
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/antenna/antenna_dialog.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/main_window/match_point_view.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/match_point_model.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

using MatchFormTest = FormFixture;

void expectGeometry(const char* name, QWidget* w, QRect expected) {
    SCOPED_TRACE(name);
    if (expected.width() == 0) {
        EXPECT_EQ(w->pos(), expected.topLeft());
    } else {
        EXPECT_EQ(w->geometry(), expected);
    }
}

TEST_F(MatchFormTest, ControlsSitWhereDesignedAndFollowTheirAnchors) {
    showForm();
    ASSERT_EQ(form.size(), QSize(442, 444));
    // Each row: control, designed rectangle, and its rectangle in a window 100 × 60 larger.
    const struct {
        const char* name;
        QWidget* w;
        QRect design;
        QRect grown;
    } rows[] = {
        {"Label2", form.Label2, {8, 11, 0, 0}, {8, 11, 0, 0}},
        {"edGoal", form.edGoal, {39, 8, 49, 24}, {39, 8, 49, 24}},
        {"Label5", form.Label5, {91, 11, 0, 0}, {91, 11, 0, 0}},
        {"cbAllowMatch", form.cbAllowMatch, {311, 12, 123, 17}, {411, 12, 123, 17}},
        {"btAbout", form.btAbout, {345, 7, 89, 25}, {445, 7, 89, 25}},
        {"btnFeedLine", form.btnFeedLine, {273, 411, 75, 25}, {373, 471, 75, 25}},
        {"tvMatchPoints", form.tvMatchPoints, {8, 38, 427, 156}, {8, 38, 527, 216}},
        // In the top row's free stretch, between "R" and "About".
        {"btnPlots", form.btnPlots, {120, 7, 75, 25}, {120, 7, 75, 25}},
        {"btnMeasure", form.btnMeasure, {201, 7, 75, 25}, {201, 7, 75, 25}},
        {"btnBuild", form.btnBuild, {8, 207, 75, 25}, {8, 267, 75, 25}},
        {"StaticText1", form.StaticText1, {89, 200, 0, 0}, {89, 260, 0, 0}},
        {"tbSWRNu", form.tbSWRNu, {89, 208, 178, 22}, {89, 268, 278, 22}},
        {"StaticText2", form.StaticText2, {257, 200, 0, 0}, {357, 260, 0, 0}},
        {"btnSetup", form.btnSetup, {273, 207, 75, 25}, {373, 267, 75, 25}},
        {"btnOpt", form.btnOpt, {359, 207, 75, 25}, {459, 267, 75, 25}},
        {"pbTank", form.pbTank, {8, 244, 305, 153}, {8, 304, 305, 153}},
        {"BitBtn2", form.BitBtn2, {8, 411, 75, 25}, {8, 471, 75, 25}},
        {"BitBtn1", form.BitBtn1, {96, 411, 75, 25}, {96, 471, 75, 25}},
    };
    for (const auto& row : rows)
        expectGeometry(row.name, row.w, row.design);
    // The feed line's button has a place of its own; it once hid "About".
    for (QWidget* w : std::initializer_list<QWidget*>{form.btAbout, form.btnSetup, form.btnParts,
                                                      form.BitBtn1, form.lbMeasured, form.pbTank})
        EXPECT_FALSE(form.btnFeedLine->geometry().intersects(w->geometry()))
            << w->objectName().toStdString();

    form.resize(542, 504);
    for (const auto& row : rows)
        expectGeometry(row.name, row.w, row.grown);

    form.resize(200, 200);
    EXPECT_EQ(form.size(), QSize(442, 444)) << "the outer size stays at least 458 x 483";
    for (const auto& row : rows)
        expectGeometry(row.name, row.w, row.design);
}

TEST_F(MatchFormTest, StartsWithTheDesignedCaptionsAndHiddenControls) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Match wizard"));
    EXPECT_TRUE(form.btAbout->isHidden());

    showForm();

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tessal Complex Korvane"));
    EXPECT_TRUE(form.btAbout->isVisible());
    // Centred on the screen as a window of the designed outer size 458 x 483.
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    const QPoint outerCentre = QRect(form.pos(), QSize(458, 483)).center();
    EXPECT_LE((outerCentre - screenCentre).manhattanLength(), 1);
    EXPECT_TRUE(form.cbAllowMatch->isHidden());
    EXPECT_TRUE(form.cbAllowMatch->isChecked());
    EXPECT_TRUE(form.StaticText1->isHidden());
    EXPECT_TRUE(form.tbSWRNu->isHidden());
    EXPECT_TRUE(form.StaticText2->isHidden());
    EXPECT_TRUE(form.tvMatchPoints->isColumnHidden(5));
    EXPECT_EQ(form.tbSWRNu->minimum(), 0);
    EXPECT_EQ(form.tbSWRNu->maximum(), 100);
    EXPECT_EQ(form.tbSWRNu->value(), 50);
    EXPECT_EQ(form.tbSWRNu->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(form.edGoal->text(), QStringLiteral("50"));
    EXPECT_EQ(form.edGoal->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(form.cbAllowMatch->text(), QStringLiteral("Auto apply match"));
    EXPECT_EQ(form.cbAllowMatch->layoutDirection(), Qt::RightToLeft);
    const QStringList captions = {form.Label2->text(),      form.Label5->text(),
                                  form.btnBuild->text(),    form.StaticText1->text(),
                                  form.StaticText2->text(), form.btnSetup->text(),
                                  form.btnOpt->text(),      form.BitBtn2->text(),
                                  form.BitBtn1->text(),     form.btAbout->text()};
    EXPECT_EQ(captions, QStringList({"Goal", "R", "Build", "SWR", QString::fromUtf8("\u03B7"),
                                     "Options", "Optimize", "Load", "Save", "About"}));
}

TEST_F(MatchFormTest, EmbeddedWindowKeepsItsOwnCaption) {
    TMatchForm embedded(false);
    embedded.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&embedded));
    EXPECT_EQ(embedded.windowTitle(), QStringLiteral("Match wizard"));
    EXPECT_TRUE(embedded.btAbout->isHidden());
}

TEST_F(MatchFormTest, UsesTahomaAtItsDesignedSizes) {
    const QFontInfo window(form.font());
    EXPECT_EQ(window.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(window.pixelSize(), 11); // 8 pt at 96 dpi
    for (QWidget* w : {static_cast<QWidget*>(form.Label2), static_cast<QWidget*>(form.edGoal),
                       static_cast<QWidget*>(form.Label5)}) {
        const QFontInfo info(w->font());
        EXPECT_EQ(info.family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(info.pixelSize(), 13); // 10 pt at 96 dpi
    }
    EXPECT_EQ(QFontInfo(form.btnBuild->font()).pixelSize(), 11);
}

TEST_F(MatchFormTest, TabOrderFollowsTheDesign) {
    const std::vector<QWidget*> expected = {
        form.edGoal,  form.cbAllowMatch, form.tvMatchPoints, form.btnBuild, form.btnOpt,
        form.BitBtn1, form.BitBtn2,      form.btAbout,       form.btnSetup, form.tbSWRNu};
    std::vector<QWidget*> chain;
    QWidget* w = form.edGoal;
    do {
        if (std::find(expected.begin(), expected.end(), w) != expected.end())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != form.edGoal && chain.size() < 20);
    EXPECT_EQ(chain, expected);
}

TEST_F(MatchFormTest, TabAndShiftTabLeaveThePointList) {
    form.AddMatchPoint(3650000, {14.5, -48});
    form.AddMatchPoint(7100000, {62, 35});
    showForm();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto focusList = [this] {
        form.tvMatchPoints->setFocus(Qt::MouseFocusReason);
        form.tvMatchPoints->setCurrentIndex(form.pointModel().index(0, 1));
        ASSERT_EQ(QApplication::focusWidget(), form.tvMatchPoints);
    };
    focusList();
    QTest::keyClick(form.tvMatchPoints, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.btnBuild);
    focusList();
    QTest::keyClick(form.tvMatchPoints, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.btnAntenna) << "the top row's buttons";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.btnMeasure);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form.edGoal) << "the hidden check box is skipped";

    // Round the window from the list: every command button is reached.
    focusList();
    std::vector<QWidget*> reached;
    for (int i = 0; i < 17; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.push_back(QApplication::focusWidget());
    }
    for (QWidget* button : {form.btnPlots, form.btnMeasure, form.btnAntenna, form.btnBuild,
                            form.btnOpt, form.BitBtn1, form.BitBtn2, form.btAbout, form.btnSetup}) {
        SCOPED_TRACE(qobject_cast<QPushButton*>(button)->text().toStdString());
        EXPECT_NE(std::find(reached.begin(), reached.end(), button), reached.end());
    }
}

TEST_F(MatchFormTest, NetworkChangedSizesSchematicAndWindow) {
    showForm();
    const struct {
        int elements;
        int schematicWidth;
        int outerWidth;
    } cases[] = {{0, 40, 458},  {5, 410, 458}, {6, 484, 508},
                 {2, 188, 458}, {9, 706, 730}, {0, 40, 458}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        MatchNetwork.assign(static_cast<std::size_t>(c.elements),
                            element(ctSeries, xtInductor, 1e-6));
        form.NetworkChanged();
        EXPECT_EQ(form.pbTank->width(), c.schematicWidth);
        EXPECT_EQ(form.pbTank->height(), 153);
        EXPECT_EQ(form.OuterWidth(), c.outerWidth);
        EXPECT_EQ(form.width(), c.outerWidth - 16);
        EXPECT_EQ(form.height(), 444);
        // The list stretches with the window; the schematic keeps the width it was given.
        EXPECT_EQ(form.tvMatchPoints->width(), 427 + form.width() - 442);
    }
}

TEST_F(MatchFormTest, NetworkChangedOverridesAWidthSetByHand) {
    showForm();
    MatchNetwork.assign(6, element(ctSeries, xtInductor, 1e-6));
    form.resize(700, 500);
    form.NetworkChanged();
    EXPECT_EQ(form.OuterWidth(), 508);
    EXPECT_EQ(form.height(), 500);
}

TEST_F(MatchFormTest, HostIsNotifiedAsTheWindowSays) {
    std::vector<bool> calls;
    EXPECT_FALSE(form.EnableMatch());
    form.NetworkChanged(); // no host: nothing to call
    form.SetEnableMatch([&](bool enable) { calls.push_back(enable); });
    EXPECT_FALSE(form.cbAllowMatch->isHidden()) << "an assigned host shows the box";

    form.NetworkChanged();
    EXPECT_EQ(calls, std::vector<bool>({true}));

    form.cbAllowMatch->click(); // the user unticks the box: the new state
    form.NetworkChanged();      // unchecked: no notification
    EXPECT_EQ(calls, std::vector<bool>({true, false}));

    form.AllowMatch(); // unchecked before: the click notification follows
    form.AllowMatch(); // already checked: nothing
    EXPECT_EQ(calls, std::vector<bool>({true, false, true}));

    form.AddMatchPoint(14200000, {25, 10}); // never notifies
    EXPECT_EQ(calls.size(), 3u);

    form.show();
    prompts.saveAnswers = {SaveChoice::Discard}; // the point added is not saved
    form.close();
    EXPECT_EQ(calls, std::vector<bool>({true, false, true, false}));

    form.SetEnableMatch({});
    EXPECT_TRUE(form.cbAllowMatch->isHidden());
    form.NetworkChanged();
    EXPECT_EQ(calls.size(), 4u);
}

// "Antenna…" hands the session to the antenna model dialog (whose flow its own tests cover).
TEST_F(MatchFormTest, TheAntennaButtonOpensTheModelDialogOnTheSession) {
    prompts.dialogScripts.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<TAntennaForm*>(&d), nullptr);
        return static_cast<int>(QDialog::Rejected);
    });
    QTest::mouseClick(form.btnAntenna, Qt::LeftButton);
    EXPECT_EQ(prompts.dialogRuns, 1);
    EXPECT_EQ(form.session().measuredCurve(), nullptr);
}

TEST_F(MatchFormTest, AddMatchPointAppendsACheckedRow) {
    form.AddMatchPoint(7150000, {12.5, -3});
    form.AddMatchPoint(14200000, {25, 10});
    ASSERT_EQ(form.MatchPoints.size(), 2u);
    EXPECT_EQ(form.MatchPoints[1].freq, 14200000);
    EXPECT_EQ(form.MatchPoints[1].z.Re, 25);
    EXPECT_EQ(form.MatchPoints[1].z.Im, 10);
    EXPECT_EQ(form.pointModel().rowCount(), 2);
    EXPECT_TRUE(form.pointModel().isChecked(1));
    EXPECT_TRUE(MatchNetwork.empty());
}

} // namespace
