// Where the plots and the parts first open: beside the main window, and wholly on its screen.
#include "tests/ui/form_fixture.hpp"

#include "ui/app/window_placement.hpp"
#include "ui/parts/parts_window.hpp"
#include "ui/plots/response_window.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

namespace {

TEST(WindowPlacement, BesideTheOwnerAndWithinTheArea) {
    const QMargins frame(1, 23, 1, 1); // a caption and thin borders
    const QSize plots(1100, 640);
    struct Case {
        const char* name;
        QRect owner, area;
        QSize size;
        QRect client;
    };
    const Case cases[] = {
        {"room on the right",
         {20, 100, 444, 468},
         {0, 0, 1920, 1080},
         plots,
         {465, 123, 1100, 640}},
        {"room on the left only",
         {1400, 100, 444, 468},
         {0, 0, 1920, 1080},
         plots,
         {299, 123, 1100, 640}},
        {"no room beside: at the right edge, as high as fits",
         {479, 400, 444, 468},
         {0, 0, 1400, 900},
         plots,
         {299, 259, 1100, 640}},
        {"a screen smaller than the window: shrunk to it",
         {100, 50, 444, 468},
         {0, 0, 1024, 600},
         plots,
         {1, 23, 1022, 576}},
        {"an area that does not start at 0 (a panel, a second screen)",
         {1950, 30, 444, 468},
         {1920, 28, 1280, 996},
         {760, 640},
         {2395, 53, 760, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect client = CompanionClientGeometry(c.owner, c.size, frame, c.area);
        EXPECT_EQ(client, c.client);
        EXPECT_TRUE(c.area.contains(client.marginsAdded(frame)));
    }
}

using OpenBesideTest = FormFixture;

TEST_F(OpenBesideTest, PlotsAndPartsOpenOnTheMainWindowsScreen) {
    showForm();
    const QRect area = form.screen()->availableGeometry();
    QTest::mouseClick(form.btnPlots, Qt::LeftButton);
    ASSERT_NE(form.plotsWindow(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.plotsWindow()));
    EXPECT_TRUE(area.contains(form.plotsWindow()->frameGeometry()))
        << "plots " << form.plotsWindow()->frameGeometry().width() << " wide on " << area.width();

    QTest::mouseClick(form.btnParts, Qt::LeftButton);
    QWidget* parts = form.partsWindow();
    ASSERT_NE(parts, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parts));
    EXPECT_TRUE(area.contains(parts->frameGeometry()));
    // Neither keeps the program running once the main window is closed.
    EXPECT_FALSE(form.plotsWindow()->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(parts->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(OpenBesideTest, TakesTheSizeTheLayoutWillGive) {
    showForm();
    const QRect area = form.screen()->availableGeometry();
    // A window given less than its layout's minimum grows to it when first shown; placed at
    // the size it was given, it would end beyond the screen's edge.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* wide = new QWidget(&window);
    wide->setMinimumSize(area.width() * 3 / 4, 100);
    layout->addWidget(wide);
    window.resize(area.width() / 2, 200);
    PlaceBeside(window, form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_GE(window.width(), area.width() * 3 / 4);
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << window.frameGeometry().right() << " beyond " << area.right();
}

} // namespace
