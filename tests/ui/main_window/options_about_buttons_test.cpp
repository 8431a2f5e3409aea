// The "Options" and "About" buttons of the main window open their dialogs, and what the
// options dialog changes shows in the window at once.
#include "tests/ui/fake_prompts.hpp"

#include "ui/dialogs/about_dialog.hpp"
#include "ui/dialogs/match_setup_dialog.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/main_window/match_point_view.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {

class OptionsAboutButtons : public ::testing::Test {
protected:
    ~OptionsAboutButtons() override { Settings = TComponentSettings{}; }

    FakePrompts prompts;
    TMatchForm form;
};

TEST_F(OptionsAboutButtons, LossyModelShowsTrackBarLabelsAndEfficiencyColumn) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto setPhysL = [](bool on) {
        return [on](QDialog& d) {
            auto& setup = dynamic_cast<TMatchSetupForm&>(d);
            setup.cbPhysL->setChecked(on);
            QTest::keyClick(&setup, Qt::Key_Return);
            return d.result();
        };
    };
    prompts.dialogScripts.push_back(setPhysL(true));
    QTest::mouseClick(form.btnSetup, Qt::LeftButton);
    EXPECT_TRUE(Settings.InductorPhysicalModel);
    EXPECT_TRUE(form.tbSWRNu->isVisible());
    EXPECT_TRUE(form.StaticText1->isVisible());
    EXPECT_TRUE(form.StaticText2->isVisible());
    EXPECT_FALSE(form.tvMatchPoints->horizontalHeader()->isSectionHidden(5));
    // The slider takes the stretch where "Plots" and "Measure" sit: they make room, clear of
    // the slider, its labels and the list, and stay in reach.
    const QRect list = form.tvMatchPoints->geometry();
    const QWidget* sliderRow[] = {form.tbSWRNu, form.StaticText1, form.StaticText2};
    for (const QPushButton* button : {form.btnPlots, form.btnMeasure}) {
        SCOPED_TRACE(button->text().toStdString());
        for (const QWidget* other : sliderRow)
            EXPECT_FALSE(button->geometry().intersects(other->geometry()));
        EXPECT_FALSE(button->geometry().intersects(list));
        EXPECT_TRUE(form.rect().contains(button->geometry()));
        EXPECT_TRUE(button->isVisible());
    }

    prompts.dialogScripts.push_back(setPhysL(false));
    QTest::mouseClick(form.btnSetup, Qt::LeftButton);
    EXPECT_FALSE(Settings.InductorPhysicalModel);
    EXPECT_FALSE(form.tbSWRNu->isVisible());
    EXPECT_FALSE(form.StaticText1->isVisible());
    EXPECT_TRUE(form.tvMatchPoints->horizontalHeader()->isSectionHidden(5));
    // Back in the button row, and the list as tall as before.
    EXPECT_EQ(form.btnPlots->y(), form.btnBuild->y());
    EXPECT_EQ(form.btnMeasure->y(), form.btnBuild->y());
    EXPECT_GT(form.tvMatchPoints->height(), list.height());
    EXPECT_EQ(prompts.dialogRuns, 2);
}

TEST_F(OptionsAboutButtons, AboutShowsTheProgramName) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QString title;
    prompts.dialogScripts.push_back([&title](QDialog& d) {
        title = dynamic_cast<TfrmAbout&>(d).lbTitle->text();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(form.btAbout->isVisible());
    QTest::mouseClick(form.btAbout, Qt::LeftButton);
    EXPECT_EQ(prompts.dialogRuns, 1);
    EXPECT_EQ(title, "Korvane");
}

} // namespace
