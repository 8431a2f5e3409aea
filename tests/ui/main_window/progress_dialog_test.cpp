// The progress window and its four functions: its look and place, the windows it disables
// while it is up, nested shows, and the abort flag.
#include "ui/main_window/progress_dialog.hpp"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class ProgressDialogTest : public ::testing::Test {
protected:
    ProgressDialogTest() {
        main.setWindowTitle(QStringLiteral("main"));
        main.resize(300, 200);
        main.show();
        other.setWindowTitle(QStringLiteral("other"));
        other.show();
        alreadyDisabled.setEnabled(false);
        alreadyDisabled.show();
        main.activateWindow();
    }
    ~ProgressDialogTest() override {
        while (ProgressWindow())
            ProgressClose();
    }

    QWidget main, other, alreadyDisabled, hidden;
};

TEST_F(ProgressDialogTest, ShowsTheStripWhereAskedAndDisablesTheOtherWindows) {
    ASSERT_EQ(ProgressWindow(), nullptr);
    ProgressShow(QStringLiteral("Optimization"), 120, 340, QStringLiteral("Stop"), 442);

    TSmallProgressDlgForm* form = ProgressWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Optimization"));
    EXPECT_EQ(form->windowType(), Qt::Tool);
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(120, 340));
    EXPECT_EQ(form->frameGeometry().width(), 442);
    EXPECT_EQ(form->height(), 27);
    EXPECT_EQ(form->btnAbort->text(), QStringLiteral("Stop"));
    // Anchored to the right edge: 5 pixels from it, while the bar stretches to 8 pixels short
    // of the button.
    const int client = form->width();
    EXPECT_EQ(form->btnAbort->geometry(), QRect(client - 80, 2, 75, 22));
    EXPECT_EQ(form->ProgressBar1->geometry(), QRect(8, 7, 404 - (498 - client), 14));
    // A bar without a range shows activity, not a percentage.
    EXPECT_EQ(form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 0);

    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(other.isEnabled());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(hidden.isEnabled()) << "hidden windows are not touched";

    ProgressSetText(QStringLiteral("Found solution 1. Total try 0. Elapsed time 00:00:00"));
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Found solution 1. Total try 0. Elapsed time 00:00:00"));

    ProgressClose();
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(other.isEnabled());
    EXPECT_FALSE(alreadyDisabled.isEnabled()) << "only what the show disabled is enabled again";
}

TEST(ProgressClientGeometryTest, TakesOnlyMarginsThatCanBeAFrames) {
    const QRect frame(120, 340, 442, 0);
    const QMargins openbox(1, 20, 1, 5), other(4, 30, 4, 4), none;
    const struct {
        const char* name;
        QMargins own, standIn;
        QRect client;
    } cases[] = {
        {"its own frame", openbox, other, {121, 360, 440, 27}},
        {"not framed yet: the stand-in's", none, openbox, {121, 360, 440, 27}},
        // Measured against the screen while the window manager has not reparented it yet.
        {"a screen taken for the frame", {411, 482, 427, 515}, openbox, {121, 360, 440, 27}},
        // Measured against a frame the window manager has not sized yet.
        {"a frame half built", {1, 20, -441, -46}, openbox, {121, 360, 440, 27}},
        {"nothing known: no frame", none, none, {120, 340, 442, 27}},
        {"nothing to trust: no frame", {1, 20, -441, -46}, {-1, 0, 0, 0}, {120, 340, 442, 27}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgressClientGeometry(frame, 27, c.own, c.standIn), c.client);
    }
}

TEST_F(ProgressDialogTest, ShowsNestAndOnlyTheLastCloseRemovesTheWindow) {
    ProgressShow(QStringLiteral("first"), 0, 0, QString(), 498);
    ASSERT_NE(ProgressWindow(), nullptr);
    EXPECT_EQ(ProgressWindow()->btnAbort->text(), QStringLiteral("Abort"));
    QPointer<TSmallProgressDlgForm> first = ProgressWindow();

    ProgressShow(QStringLiteral("second"), 0, 0, QStringLiteral("Stop"), 498);
    EXPECT_EQ(ProgressWindow(), first.data()) << "one window for both shows";
    EXPECT_EQ(first->windowTitle(), QStringLiteral("second"));

    ProgressClose();
    EXPECT_NE(ProgressWindow(), nullptr);
    EXPECT_FALSE(main.isEnabled()) << "still up: the windows stay disabled";

    ProgressClose();
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(first.isNull()) << "the last close destroys the window";
    EXPECT_TRUE(main.isEnabled());

    // Without a window both do nothing.
    ProgressClose();
    ProgressSetText(QStringLiteral("nobody"));
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(ProgressDialogTest, TheButtonOrClosingTheWindowSetsTheAbortFlag) {
    ProgressShow(QStringLiteral("Optimization"), 0, 0, QStringLiteral("Stop"), 442);
    TSmallProgressDlgForm* form = ProgressWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(ProgressAborted());

    QTest::mouseClick(form->btnAbort, Qt::LeftButton);
    EXPECT_TRUE(ProgressAborted());

    // A new show starts with the flag clear.
    ProgressShow(QStringLiteral("again"), 0, 0, QStringLiteral("Stop"), 442);
    EXPECT_FALSE(ProgressAborted());

    // Closing it by its frame, as a window manager does, counts as the button: the windows stay
    // disabled until the task has stopped and closes it.
    ASSERT_TRUE(form->windowHandle()->close());
    EXPECT_TRUE(ProgressAborted());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ProgressWindow(), form);
    EXPECT_FALSE(main.isEnabled());

    ProgressClose();
    ProgressClose();
    EXPECT_EQ(ProgressWindow(), nullptr);
}

} // namespace

namespace {

// The windows under the strip are disabled; Esc still reaches it from the one that was active.
TEST_F(ProgressDialogTest, EscapeStopsLikeTheButton) {
    ProgressShow(QStringLiteral("Optimization"), 120, 340, QStringLiteral("Stop"), 442);
    EXPECT_EQ(ProgressWindow()->btnAbort->toolTip(), QStringLiteral("Stop (Esc)"));
    EXPECT_FALSE(ProgressAborted());
    ProgressWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ProgressWindow()));
    QTest::keyClick(ProgressWindow(), Qt::Key_Escape);
    EXPECT_TRUE(ProgressAborted());
}

} // namespace
