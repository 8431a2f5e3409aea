/*
 * Exercises the about box in two ways: built directly to inspect its labels, picture and buttons,
 * or opened through ShowAbout with a script that acts as the user. A script is queued in
 * prompts.dialogScripts before ShowAbout runs, receives the open dialog, clicks in it until it
 * closes and returns its result. Opened addresses and error messages collect in the fake prompts
 * and can still be checked after the box is gone. The picture tests read single pixels, and two
 * helpers turn those under a label into a brightness or a contrast ratio to judge whether its text
 * is readable.
 */
#include "ui/dialogs/about_dialog.hpp"

#include "tests/ui/fake_prompts.hpp"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class AboutTest : public testing::Test {
protected:
    FakePrompts prompts;
};

std::string projectVersionText() {
    return std::to_string(KORVANE_VERSION_MAJOR) + "." + std::to_string(KORVANE_VERSION_MINOR) +
           "." + std::to_string(KORVANE_VERSION_RELEASE);
}

// Relative luminance of a colour as the web's accessibility guidelines define it.
double luminance(QColor c) {
    // Undoes the sRGB curve, which is linear near black and a power above it. A blue of 139
    // becomes about 0.259, and its weight 0.0722 makes the luminance of (0, 0, 139) about 0.019.
    auto channel = [](double v) {
        v /= 255;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The lowest contrast ratio between a label's text colour and the picture anywhere under its
// text: 1 for the same colour, 21 for black on white.
double lowestContrastUnder(const QLabel* label, const QImage& picture) {
    const double text = luminance(label->palette().color(QPalette::WindowText));
    // The picture sits at 0,0 in the box, so the label's geometry serves as pixel coordinates; the
    // intersection keeps pixelColor within the image.
    const QRect r = label->geometry() & picture.rect();
    double lowest = 21;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            // The lighter of the two goes on top, whichever it is, so the ratio is never below 1.
            // Text of luminance 0.019 needs a background of at least about 0.43 to reach 7.
            const double back = luminance(picture.pixelColor(x, y));
            lowest =
                std::min(lowest, (std::max(text, back) + 0.05) / (std::min(text, back) + 0.05));
        }
    return lowest;
}

// Mean brightness (0-255) of the background picture under a label.
double brightnessUnder(const QLabel* label, const QImage& picture) {
    const QRect r = label->geometry() & picture.rect();
    double sum = 0;
    // bottom() and right() are the last row and column inside a QRect, hence <= in the loops and
    // width times height as the pixel count.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += qGray(picture.pixel(x, y));
    return sum / (r.width() * r.height());
}

} // namespace

TEST_F(AboutTest, PictureIsTheSameEveryTimeAndSkyDownToTheHills) {
    const QImage first = AboutBackground().toImage();
    const QImage second = AboutBackground().toImage();
    ASSERT_EQ(first.size(), QSize(400, 267));
    EXPECT_EQ(first, second) << "no pixel is left to what the memory held";
    // Along the horizon (row 232) the hills stay below it at these columns: the evening
    // glow shows there, not a band of unpainted pixels.
    for (int x : {0, 50, 100, 150, 190})
        for (int y : {232, 233}) {
            const QColor c = first.pixelColor(x, y);
            EXPECT_GT(qGray(c.rgb()), 200) << x << "," << y << " is " << c.name().toStdString();
        }
}

TEST_F(AboutTest, TitleIsTheCallersUnlessItIsEmpty) {
    const std::pair<QString, QString> cases[] = {
        {"", "Tarsel"},
        {"Korvane", "Korvane"},
        {"A much longer caller title", "A much longer caller title"}};
    for (const auto& [given, expected] : cases) {
        QString shown;
        // A QPointer turns null when its object is destroyed, so it can be tested after ShowAbout
        // returns, where a plain pointer would dangle.
        QPointer<TfrmAbout> seen;
        prompts.dialogScripts.push_back([&](QDialog& dialog) {
            // The cast to a reference throws on any other kind of dialog, rather than going on
            // with a null pointer.
            auto& about = dynamic_cast<TfrmAbout&>(dialog);
            seen = &about;
            shown = about.lbTitle->text();
            // The label grows with its text instead of cutting it off.
            EXPECT_GE(about.lbTitle->width(),
                      about.lbTitle->fontMetrics().horizontalAdvance(shown));
            // Closing the dialog sets its result, so the script reads the result after this click.
            about.BitBtn1->click();
            return about.result();
        });
        ShowAbout(given);
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(seen.isNull()) << "the box is destroyed when it closes";
    }
}

TEST_F(AboutTest, VersionLabelShowsMajorMinorReleaseOfTheProgram) {
    TfrmAbout about;
    EXPECT_EQ(about.lbVersion->text().toStdString(), projectVersionText());
#if KORVANE_VERSION_MAJOR == 1 && KORVANE_VERSION_MINOR == 1 && KORVANE_VERSION_RELEASE == 0 &&    \
    KORVANE_VERSION_BUILD == 0
    EXPECT_EQ(about.lbVersion->text(), "1.1.0");
#endif
    // Top right: its text ends at the right-hand side of the box.
    EXPECT_TRUE(about.lbVersion->alignment() & Qt::AlignRight);
    EXPECT_GT(about.lbVersion->geometry().right(), about.width() - 20);
    EXPECT_LT(about.lbVersion->geometry().top(), 20);
}

TEST_F(AboutTest, LinkOpensTheMakersPageAndLeavesTheBoxOpen) {
    // Refers to the fake's own list, so it can be read in the script and again once the box has
    // closed.
    std::vector<QUrl>& opened = prompts.openedUrls;
    prompts.dialogScripts.push_back([&opened](QDialog& dialog) {
        auto& about = dynamic_cast<TfrmAbout&>(dialog);
        EXPECT_EQ(about.Label3->text(), KORVANE_HOMEPAGE_URL);
        QTest::mouseClick(about.Label1, Qt::LeftButton);
        EXPECT_TRUE(opened.empty()) << "only the link opens the page";
        QTest::mouseClick(about.Label3, Qt::LeftButton);
        EXPECT_EQ(opened.size(), 1u);
        EXPECT_TRUE(about.isVisible());
        QTest::mouseClick(about.Label3, Qt::LeftButton);
        EXPECT_EQ(opened.size(), 2u);
        QTest::keyClick(&about, Qt::Key_Return); // OK is the default button
        EXPECT_FALSE(about.isVisible());
        return about.result();
    });
    ShowAbout("Korvane");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral(KORVANE_HOMEPAGE_URL)));
}

TEST_F(AboutTest, LinkSaysSoWhenNoBrowserStarts) {
    prompts.browserStarts = false;
    prompts.dialogScripts.push_back([this](QDialog& dialog) {
        auto& about = dynamic_cast<TfrmAbout&>(dialog);
        QTest::mouseClick(about.Label3, Qt::LeftButton);
        // The fake records the attempt even when it reports failure, so one address and one error
        // belong to the same click.
        EXPECT_EQ(prompts.openedUrls.size(), 1u);
        EXPECT_EQ(prompts.errors, QStringList({"Cannot open " KORVANE_HOMEPAGE_URL
                                               ": no web browser could be started"}));
        EXPECT_TRUE(about.isVisible()) << "the box stays open";
        about.BitBtn1->click();
        return about.result();
    });
    ShowAbout("Korvane");
    // Still one: closing the box adds no further message.
    EXPECT_EQ(prompts.errors.size(), 1);
}

TEST_F(AboutTest, OkAndTheCloseBoxCloseIt) {
    for (bool useCloseBox : {false, true}) {
        TfrmAbout about;
        about.show();
        if (useCloseBox)
            about.close();
        else
            about.BitBtn1->click();
        EXPECT_FALSE(about.isVisible());
    }
}

TEST_F(AboutTest, LabelsAreSizedAndColouredOverTheirPartOfThePicture) {
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), "About");
    // The picture is one pixel larger than the box each way, so it covers the box without a gap at
    // the right and bottom edges.
    EXPECT_EQ(about.size(), QSize(399, 266));
    EXPECT_EQ(about.Image1->geometry(), QRect(0, 0, 400, 267));
    const QImage picture = about.Image1->pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(400, 267));

    struct Case {
        QLabel* label;
        int pixels;
        QColor colour;
    };
    const QColor yellow(255, 255, 0), blue(0, 0, 139);
    const Case cases[] = {{about.lbTitle, 27, yellow},
                          {about.Label1, 21, yellow},
                          {about.Label2, 21, yellow},
                          {about.Label3, 21, blue},
                          {about.lbVersion, 15, yellow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label->text().toStdString());
        EXPECT_EQ(c.label->font().pixelSize(), c.pixels);
        EXPECT_EQ(c.label->palette().color(QPalette::WindowText), c.colour);
        EXPECT_FALSE(c.label->autoFillBackground()); // the picture shows through
        EXPECT_TRUE(about.rect().contains(c.label->geometry()));
        // Yellow needs a dark sky behind it, the blue link a light one.
        const double light = brightnessUnder(c.label, picture);
        if (c.colour == yellow)
            EXPECT_LT(light, 100);
        else
            EXPECT_GT(light, 160);
    }
    // The link is read against the glow over the horizon and the chart's lines: its colour
    // keeps the contrast of the accessibility guidelines' enhanced level everywhere.
    EXPECT_GE(lowestContrastUnder(about.Label3, picture), 7.0);
    EXPECT_TRUE(about.Label3->font().underline());
    EXPECT_EQ(about.Label3->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(about.BitBtn1->isDefault());
    // The box is 399 by 266, so the button has to start right of 199 and below 133, in the lower
    // right quarter.
    EXPECT_GT(about.BitBtn1->geometry().left(), about.width() / 2);
    EXPECT_GT(about.BitBtn1->geometry().top(), about.height() / 2);
}
