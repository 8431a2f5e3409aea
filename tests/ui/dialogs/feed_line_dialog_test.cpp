// "Feed line…": adds, changes and removes the locked line at the antenna end, through the
// dialog as a person fills it in; and the import that moves shack-end loads to the feed point.
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/dialogs/feed_line_dialog.hpp"
#include "ui/import/import_dialog.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/main_window/match_point_view.hpp"
#include "ui/session/design_session.hpp"

#include "core/files/touchstone.hpp"
#include "core/lines/cables.hpp"
#include "core/lines/transmission_line.hpp"
#include "core/model/point_cells.hpp"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

using FeedLineTest = FormFixture;

// The cast throws std::bad_cast when a click opened some other dialog, so a script cannot go on
// with the wrong form.
TFeedLineForm& feedForm(QDialog& d) {
    return dynamic_cast<TFeedLineForm&>(d);
}

// The list is searched by the cable's label, which comes from FindCable, so the id must be one
// that FindCable knows. A failed ASSERT_GE leaves just this helper, and the calling script goes
// on.
void pickCable(QComboBox* box, const char* id) {
    const int i = box->findText(QString::fromUtf8(FindCable(id)->label));
    ASSERT_GE(i, 0) << id;
    box->setCurrentIndex(i);
}

// Three dialogs run in turn on one network: add, change, remove. Each step starts from what the
// one before left, so their order matters.
TEST_F(FeedLineTest, AddsChangesAndRemovesTheFeedLine) {
    MatchNetwork = {element(ctSeries, xtInductor, 1e-6), element(ctParallel, xtCapacitor, 1e-10)};
    form.AddMatchPoint(3650000, {14.5, -48});
    form.NetworkChanged();
    showForm();
    const int eta = static_cast<int>(PointColumn::Efficiency);
    EXPECT_TRUE(form.tvMatchPoints->isColumnHidden(eta));

    // Added: RG-213 is offered first, the fields follow the cable and only a length is typed.
    QString caution;
    // The click below opens the dialog and comes back when it is over, so the script has to be
    // queued first.
    prompts.dialogScripts.push_back([&](QDialog& d) {
        TFeedLineForm& f = feedForm(d);
        EXPECT_FALSE(f.btnRemove->isEnabled());
        EXPECT_EQ(f.cbCable->currentText(), "RG-213 (solid PE)");
        pickCable(f.cbCable, "RG-8X");
        caution = f.lbCaution->text();
        EXPECT_TRUE(f.edVF->isReadOnly());
        EXPECT_EQ(f.edVF->text(), "0.78");
        TypeInto(f.edLength, "25");
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
        return f.result();
    });
    QTest::mouseClick(form.btnFeedLine, Qt::LeftButton);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    EXPECT_NE(caution.indexOf("0.78 to 0.82"), -1) << caution.toStdString();
    ASSERT_EQ(MatchNetwork.size(), 3u);
    // The line is expected at index 0, ahead of the inductor and the capacitor, with the typed
    // length of 25 and the full cable data of RG-8X.
    TLCItem expected{ctSeries, xtLine, 25, true};
    expected.line = FindCable("RG-8X")->cable;
    EXPECT_EQ(MatchNetwork[0], expected);
    EXPECT_FALSE(form.tvMatchPoints->isColumnHidden(eta)) << "a lossy line shows the efficiency";
    const QString undo = form.session().undoStack().undoText();
    EXPECT_EQ(undo, "Feed line");

    // Changed to a line of one's own; a bad value keeps the dialog open with its reason.
    prompts.dialogScripts.push_back([&](QDialog& d) {
        TFeedLineForm& f = feedForm(d);
        EXPECT_TRUE(f.btnRemove->isEnabled());
        EXPECT_EQ(f.edLength->text(), "25");
        // The user-defined entry is the last in the list. Choosing it unlocks the velocity factor,
        // which was read-only for a listed cable.
        f.cbCable->setCurrentIndex(f.cbCable->count() - 1);
        EXPECT_EQ(f.cbCable->currentText(), "user-defined");
        EXPECT_FALSE(f.edVF->isReadOnly());
        TypeInto(f.edVF, "1.2");
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
        // 1.2 is above the maximum of 1, so OK reports it and leaves the dialog open; the script
        // can then correct the same field and press OK again.
        EXPECT_EQ(prompts.errors.size(), 1);
        TypeInto(f.edVF, "0.8");
        TypeInto(f.edZ0, "75");
        TypeInto(f.edLength, "12.5");
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
        return f.result();
    });
    QTest::mouseClick(form.btnFeedLine, Qt::LeftButton);
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(prompts.errors[0],
              "A line's velocity factor must be more than 0 and at most 1, not 1.2");
    // Still three elements: the line was changed in place and no second one was added.
    ASSERT_EQ(MatchNetwork.size(), 3u);
    EXPECT_EQ(MatchNetwork[0].value, 12.5);
    EXPECT_EQ(MatchNetwork[0].line.r0, 75);
    EXPECT_EQ(MatchNetwork[0].line.vf, 0.8);
    // k1 was not typed, so it must still be that of the cable chosen before user-defined.
    EXPECT_EQ(MatchNetwork[0].line.k1, FindCable("RG-8X")->cable.k1);

    // Removed: the ladder is as it was before the line.
    prompts.dialogScripts.push_back([&](QDialog& d) {
        TFeedLineForm& f = feedForm(d);
        QTest::mouseClick(f.btnRemove, Qt::LeftButton);
        return f.result();
    });
    QTest::mouseClick(form.btnFeedLine, Qt::LeftButton);
    ASSERT_EQ(MatchNetwork.size(), 2u);
    EXPECT_EQ(MatchNetwork[0].xtype, xtInductor);
    EXPECT_TRUE(form.tvMatchPoints->isColumnHidden(eta));
    // Undo brings back the line as it was when removed, with the length 12.5 from the change and
    // not the first 25.
    form.session().undoStack().undo();
    ASSERT_EQ(MatchNetwork.size(), 3u);
    EXPECT_EQ(MatchNetwork[0].value, 12.5);
}

// Measured at the shack end: each imported load is moved back through the feed line, so the
// design's feed line puts the measurement back at the network's input.
TEST_F(FeedLineTest, ImportAtTheShackEndDeembedsThroughTheFeedLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("shack.s1p");
    const std::vector<LoadSample> samples = {
        {3.5e6, {40, -30}}, {3.6e6, {55, -10}}, {3.7e6, {70, 15}}, {3.8e6, {90, 40}}};
    WriteTouchstone(QFile::encodeName(file).toStdString(), samples, 50, "shack end");
    const LoadCurve measured = ReadTouchstone(QFile::encodeName(file).toStdString());
    TLCItem feed{ctSeries, xtLine, 30, true};
    feed.line = FindCable("RG-213")->cable;
    MatchNetwork = {feed};
    form.NetworkChanged();
    showForm();
    bool offered = false;
    prompts.chosenFiles.push_back(file);
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& f = dynamic_cast<TImportForm&>(d);
        EXPECT_TRUE(f.rbFeedPoint->isChecked());
        offered = f.rbShackEnd->isEnabled();
        QTest::mouseClick(f.rbShackEnd, Qt::LeftButton);
        EXPECT_TRUE(f.rbAdd->isChecked()) << "the two choices are apart";
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        return f.result();
    });
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    EXPECT_TRUE(offered);
    ASSERT_EQ(form.MatchPoints.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const TMatchPoint& p = form.MatchPoints[i];
        EXPECT_GT(std::abs(p.z.Re - measured.samples[i].z.Re), 1) << "moved to the feed point";
        const TRectComplex back = LineInputImpedance(LinePropagation(feed.line, 30, p.freq), p.z);
        EXPECT_NEAR(back.Re, measured.samples[i].z.Re, 1e-9);
        EXPECT_NEAR(back.Im, measured.samples[i].z.Im, 1e-9);
    }
    // The curve the plots sweep through the whole network, feed line included, is kept at the
    // feed point as well.
    const LoadCurve* kept = form.session().measuredCurve();
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->samples.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const LoadSample& s = kept->samples[i];
        const TRectComplex back = LineInputImpedance(LinePropagation(feed.line, 30, s.freq), s.z);
        EXPECT_NEAR(back.Re, measured.samples[i].z.Re, 1e-9);
        EXPECT_NEAR(back.Im, measured.samples[i].z.Im, 1e-9);
    }

    // Without a feed line there is no shack end to choose.
    MatchNetwork.clear();
    form.NetworkChanged();
    prompts.saveAnswers.push_back(SaveChoice::Discard); // the points just imported
    prompts.chosenFiles.push_back(file);
    prompts.dialogScripts.push_back([&](QDialog& d) {
        auto& f = dynamic_cast<TImportForm&>(d);
        offered = f.rbShackEnd->isEnabled();
        return static_cast<int>(QDialog::Rejected);
    });
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(offered);
}

} // namespace
