// The real prompts' boxes, built without running them.
#include "ui/app/ui_seams.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {

TEST(ConfirmationBox, IsWideEnoughForItsCaptionWhateverTheQuestion) {
    // The caption's need: the title in the desktop's bold title font next to an icon and three
    // buttons, each somewhat wider than the caption is high.
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    const QFontMetrics metrics(title);
    const int captionNeed =
        metrics.horizontalAdvance(QStringLiteral("Confirmation")) + 4 * (metrics.height() + 8);
    for (const QString& question :
         {QStringLiteral("Delete all points?"), QStringLiteral("Delete all nodes?"),
          QStringLiteral("Delete all points? This question is long enough to set the width.")}) {
        SCOPED_TRACE(question.toStdString());
        const std::unique_ptr<QMessageBox> box = ConfirmationBox(nullptr, question);
        box->show();
        EXPECT_EQ(box->windowTitle(), "Confirmation");
        EXPECT_EQ(box->text(), question);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
        EXPECT_GE(box->width(), captionNeed);
        // Never narrower than the box Qt makes for the question alone.
        QMessageBox plain(QMessageBox::Question, QStringLiteral("Confirmation"), question,
                          QMessageBox::Yes | QMessageBox::No);
        plain.show();
        EXPECT_GE(box->width(), plain.width());
    }
}

} // namespace
