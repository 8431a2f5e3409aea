/*
 * Tests the matching options dialog from both ends: what it shows for given settings, and what it
 * stores after OK, Cancel or refused input. Most tests call run, which queues a script that plays
 * the user, lets ExecuteMatchSetup open the form, and then compare the shared Settings with what
 * the script typed. A few build the form directly, to check its enabling rules, key filters and
 * conversion without storing anything. The last tests take the loss model flags in Settings on to
 * ApplyLossModelVisibility, which shows or hides widgets of a stand-alone window. Settings
 * outlives each test, so the fixture resets it before and after, and runs within one test build on
 * what the earlier ones wrote.
 */
#include "ui/dialogs/match_setup_dialog.hpp"
#include "ui/session/design_session.hpp"

#include "tests/ui/fake_prompts.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace {

// Runs ExecuteMatchSetup with the dialog shown non-modally; `work` plays the user and may
// press OK or Cancel. Messages the dialog would show are collected instead.
class MatchSetupTest : public testing::Test {
protected:
    // Settings lives outside the fixture and is reached by free functions here too, so it is put
    // back to defaults on both sides of a test; otherwise one test's OK would change the starting
    // fields of the next.
    void SetUp() override { Settings = TComponentSettings{}; }
    void TearDown() override { Settings = TComponentSettings{}; }

    // Returns what ExecuteMatchSetup returns: true when the settings were written, false when the
    // dialog ended without an accepted OK. The script captures work by reference, so it has to be
    // played before run returns. A work that presses nothing leaves the form's result at Rejected,
    // which is how tests that only look at fields end.
    bool run(const std::function<void(TMatchSetupForm&)>& work) {
        prompts.dialogScripts.push_back([&work](QDialog& dialog) {
            // Casting to a reference throws std::bad_cast if some other dialog is opened, so a
            // script cannot go on with the wrong form.
            auto& form = dynamic_cast<TMatchSetupForm&>(dialog);
            work(form);
            return form.result();
        });
        return ExecuteMatchSetup(session);
    }
    bool pressOk() {
        return run([](TMatchSetupForm& f) { f.BitBtn1->click(); });
    }

    // Declared before messages, because members are initialised in declaration order and messages
    // is bound to prompts.errors.
    FakePrompts prompts;
    QStringList& messages = prompts.errors;
    // The dialog reads and writes a design's settings; their store is Settings.
    DesignSession session{Settings};
};

// Compares exactly, with no tolerance, because it is used where nothing may have been written.
// EXPECT rather than ASSERT lets one failure list each differing field instead of stopping at the
// first.
void expectSameSettings(const TComponentSettings& a, const TComponentSettings& b) {
    EXPECT_EQ(a.MinCapacitance, b.MinCapacitance);
    EXPECT_EQ(a.MaxCapacitance, b.MaxCapacitance);
    EXPECT_EQ(a.MinInductance, b.MinInductance);
    EXPECT_EQ(a.MaxInductance, b.MaxInductance);
    EXPECT_EQ(a.AllowChangeLC, b.AllowChangeLC);
    EXPECT_EQ(a.AllowChangeSeriesParallel, b.AllowChangeSeriesParallel);
    EXPECT_EQ(a.MaxInductorCount, b.MaxInductorCount);
    EXPECT_EQ(a.InductorPhysicalModel, b.InductorPhysicalModel);
    EXPECT_EQ(a.InductorQ, b.InductorQ);
    EXPECT_EQ(a.InductorQFrequency, b.InductorQFrequency);
    EXPECT_EQ(a.CapacitorPhysicalModel, b.CapacitorPhysicalModel);
    EXPECT_EQ(a.CapacitorQ, b.CapacitorQ);
    EXPECT_EQ(a.CapacitorQFrequency, b.CapacitorQFrequency);
    EXPECT_EQ(a.SwrWeight, b.SwrWeight);
    EXPECT_EQ(a.SearchMethod, b.SearchMethod);
    EXPECT_EQ(a.RunTimeLimit, b.RunTimeLimit);
    EXPECT_EQ(a.UseEstimatedCoilQ, b.UseEstimatedCoilQ);
    EXPECT_EQ(a.RatingMargin, b.RatingMargin);
}

// A key press carrying the text a desktop keyboard delivers with it (Delete comes as 0x7F,
// Return as a carriage return, Esc as 0x1B).
void pressKey(QWidget* w, Qt::Key key, char16_t text) {
    // sendEvent delivers at once instead of queueing, so the effect of the press, even a closed
    // dialog, can be checked as soon as this function returns. The widget has to survive the
    // press, as the release goes to it too.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(text)));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(text)));
    QApplication::sendEvent(w, &release);
}

// Changes something in every group, so that a write would show.
void editEverything(TMatchSetupForm& f) {
    f.edMinC->setText("1");
    f.edMaxL->setText("999");
    f.cbVaryLC->click();
    f.cbVarySP->click();
    // Has to come before the click on cbFreqL: that box is disabled while the inductor model is
    // off, and click() does nothing on a disabled button.
    f.cbPhysL->click();
    f.cbFreqL->click();
    f.edFreqL->setText("7");
    f.cbPhysC->click();
    f.edCapQ->setText("42");
}

} // namespace

TEST_F(MatchSetupTest, OpensWithTheDefaultsShownAndEnabledAsExpected) {
    const bool written = run([](TMatchSetupForm& f) {
        EXPECT_EQ(f.windowTitle(), "Matching options");
        // The size without the limits note; the dialog grows while that note is shown and has to
        // return to exactly this.
        EXPECT_EQ(f.size(), QSize(454, 395));
        // Capacitance limits are shown in pF and inductance limits in nH, while Settings holds
        // farads and henries: 5 here stands for 5e-12 F.
        EXPECT_EQ(f.edMinC->text(), "5");
        EXPECT_EQ(f.edMaxC->text(), "10000");
        EXPECT_EQ(f.edMinL->text(), "200");
        EXPECT_EQ(f.edMaxL->text(), "30000");
        EXPECT_TRUE(f.cbVarySP->isChecked());
        EXPECT_TRUE(f.cbVaryLC->isChecked());
        EXPECT_TRUE(f.edCountL->isEnabled());
        EXPECT_EQ(f.edCountL->text(), "0");
        EXPECT_FALSE(f.cbPhysL->isChecked());
        EXPECT_FALSE(f.cbPhysC->isChecked());
        EXPECT_EQ(f.edIndQ->text(), "200");
        EXPECT_EQ(f.edCapQ->text(), "500");
        // The casts give the braced list one element type; line edits and check boxes mixed would
        // not let the loop deduce one.
        for (QWidget* w : {static_cast<QWidget*>(f.edIndQ), static_cast<QWidget*>(f.edCapQ),
                           static_cast<QWidget*>(f.cbFreqL), static_cast<QWidget*>(f.cbFreqC),
                           static_cast<QWidget*>(f.edFreqL), static_cast<QWidget*>(f.edFreqC)})
            EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        EXPECT_FALSE(f.cbFreqL->isChecked());
        EXPECT_FALSE(f.cbFreqC->isChecked());
        // A stored frequency of 0 means no frequency was given, so the field is left empty rather
        // than showing 0.
        EXPECT_EQ(f.edFreqL->text(), "");
        EXPECT_EQ(f.edFreqC->text(), "");
        for (QLineEdit* e : {f.edMinC, f.edMaxC, f.edMinL, f.edMaxL, f.edCountL, f.edIndQ,
                             f.edFreqL, f.edCapQ, f.edFreqC})
            EXPECT_TRUE(e->alignment() & Qt::AlignRight);
        // Being the default button is what lets Enter in an edit act as OK.
        EXPECT_TRUE(f.BitBtn1->isDefault());
    });
    // Neither button was pressed, so looking at the dialog alone must not count as an accepted
    // run.
    EXPECT_FALSE(written);
}

// The search choice sits in the free room under the inductor count, clear of every other
// control, shows the current method, and OK writes the choice while Cancel keeps the old one.
TEST_F(MatchSetupTest, SearchChoiceIsKeptLikeTheOtherSettings) {
    run([](TMatchSetupForm& f) {
        EXPECT_EQ(f.cbSearch->count(), 2);
        EXPECT_EQ(f.cbSearch->itemText(0), "Classic");
        EXPECT_EQ(f.cbSearch->itemText(1), "Thorough");
        EXPECT_EQ(f.cbSearch->currentIndex(), 0);
        EXPECT_EQ(f.edCountL->geometry(), QRect(138, 180, 44, 21));
        EXPECT_EQ(f.BitBtn1->geometry(), QRect(290, 362, 75, 25));
        const QRect search = f.cbSearch->geometry();
        EXPECT_TRUE(f.rect().contains(search));
        // Only direct children are compared, since their geometry is in the dialog's coordinates,
        // as search is. Widgets inside a panel are placed relative to that panel and would give
        // false overlaps.
        for (QWidget* w : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // isVisibleTo asks whether the widget would be visible if the dialog were, so widgets
            // the dialog hides on purpose may share the room.
            if (w == f.cbSearch || !w->isVisibleTo(&f) || w->geometry().intersects(search) == false)
                continue;
            ADD_FAILURE() << "overlaps " << w->metaObject()->className() << " "
                          << w->objectName().toStdString();
        }
        f.cbSearch->setCurrentIndex(1);
        f.BitBtn2->click();
    });
    // Index 1 was selected before Cancel, so Classic here shows that selecting alone stores
    // nothing.
    EXPECT_EQ(Settings.SearchMethod, TSearchMethod::Classic);
    run([](TMatchSetupForm& f) {
        f.cbSearch->setCurrentIndex(1);
        f.BitBtn1->click();
    });
    EXPECT_EQ(Settings.SearchMethod, TSearchMethod::Thorough);
    // The third run checks the way back from Settings to the box, and that an OK without a change
    // keeps Thorough instead of falling back to the first entry.
    run([](TMatchSetupForm& f) {
        EXPECT_EQ(f.cbSearch->currentIndex(), 1);
        f.BitBtn1->click();
    });
    EXPECT_EQ(Settings.SearchMethod, TSearchMethod::Thorough);
}

// Where a run matches, under the time limit: the points by default, clear of every other
// control; OK writes the choice and Cancel keeps the old one, which the dialog shows again.
TEST_F(MatchSetupTest, MatchAtChoiceIsKeptLikeTheOtherSettings) {
    run([](TMatchSetupForm& f) {
        // ASSERT returns from the lambda only: the script then ends without a button pressed and
        // the rest of the test still runs.
        ASSERT_EQ(f.cbMatchOver->count(), 2);
        EXPECT_EQ(f.cbMatchOver->itemText(0), "the points");
        EXPECT_EQ(f.cbMatchOver->itemText(1), "the whole band");
        EXPECT_EQ(f.cbMatchOver->currentIndex(), 0);
        const QRect at = f.cbMatchOver->geometry();
        EXPECT_TRUE(f.rect().contains(at));
        for (QWidget* w : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != f.cbMatchOver && w->isVisibleTo(&f) && w->geometry().intersects(at))
                ADD_FAILURE() << "overlaps " << w->metaObject()->className();
        f.cbMatchOver->setCurrentIndex(1);
        f.BitBtn2->click();
    });
    EXPECT_FALSE(Settings.MatchOverBand);
    run([](TMatchSetupForm& f) {
        f.cbMatchOver->setCurrentIndex(1);
        f.BitBtn1->click();
    });
    EXPECT_TRUE(Settings.MatchOverBand);
    // Starts from the stored true and goes back to index 0, so both directions of the choice are
    // written, not only the change away from the default.
    run([](TMatchSetupForm& f) {
        EXPECT_EQ(f.cbMatchOver->currentIndex(), 1);
        f.cbMatchOver->setCurrentIndex(0);
        f.BitBtn1->click();
    });
    EXPECT_FALSE(Settings.MatchOverBand);
}

// The time a run may take: off by default, clear of the other controls, seconds typed, and 0
// seconds or an unchecked box are no limit.
TEST_F(MatchSetupTest, TimeLimitIsOffByDefaultAndWrittenInSeconds) {
    run([](TMatchSetupForm& f) {
        EXPECT_FALSE(f.cbTimeLimit->isChecked());
        EXPECT_FALSE(f.edTimeLimit->isEnabled());
        // Each of the two widgets is compared with all its visible siblings, the other one
        // included, so they may not overlap each other either.
        for (QWidget* limit :
             {static_cast<QWidget*>(f.cbTimeLimit), static_cast<QWidget*>(f.edTimeLimit)}) {
            EXPECT_TRUE(f.rect().contains(limit->geometry()));
            for (QWidget* w : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != limit && w->isVisibleTo(&f) && w->geometry().intersects(limit->geometry()))
                    ADD_FAILURE() << "overlaps " << w->metaObject()->className();
        }
        f.cbTimeLimit->click();
        EXPECT_TRUE(f.edTimeLimit->isEnabled());
        // The field already holds 60 although the box was off, and typing goes on at its end: x is
        // dropped by the filter, then .5 makes 60.5.
        QTest::keyClicks(f.edTimeLimit, "x.5");
        EXPECT_EQ(f.edTimeLimit->text(), "60.5") << "digits and a point";
        f.edTimeLimit->setText("90");
        f.BitBtn1->click();
    });
    EXPECT_EQ(Settings.RunTimeLimit, 90);
    run([](TMatchSetupForm& f) {
        EXPECT_TRUE(f.cbTimeLimit->isChecked());
        EXPECT_EQ(f.edTimeLimit->text(), "90");
        // The field still holds 90 when the box is unchecked, so the 0 stored below comes from the
        // box and not from the text.
        f.cbTimeLimit->click();
        f.BitBtn1->click();
    });
    EXPECT_EQ(Settings.RunTimeLimit, 0);
}

// The two settings of the parts beside the loss models: the coils' Q from their windings, with
// the inductor model and kept like its Q while the model is off, and the capacitors' rating
// margin, which holds with or without a loss model. Each sits in its panel's third row.
TEST_F(MatchSetupTest, EstimatedCoilQAndRatingMarginAreKeptLikeTheOtherSettings) {
    run([](TMatchSetupForm& f) {
        EXPECT_FALSE(f.cbEstimatedQ->isChecked());
        EXPECT_FALSE(f.cbEstimatedQ->isEnabled());
        EXPECT_EQ(f.edMargin->text(), "2");
        EXPECT_TRUE(f.edMargin->isEnabled());
        // The two widgets sit in different panels, so the loop takes the parent of each row anew.
        const QList<QWidget*> rows = {f.cbEstimatedQ, f.edMargin};
        for (QWidget* row : rows) {
            QWidget* panel = row->parentWidget();
            EXPECT_TRUE(panel->rect().contains(row->geometry()));
            // Two levels are checked, each in its own coordinates: first the row against its
            // siblings inside the panel, then the panel against the dialog's other direct
            // children.
            for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != row && w->geometry().intersects(row->geometry()))
                    ADD_FAILURE() << "overlaps " << w->metaObject()->className();
            for (QWidget* w : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != panel && w->isVisibleTo(&f) && w->geometry().intersects(panel->geometry()))
                    ADD_FAILURE() << "a panel overlaps " << w->metaObject()->className();
        }
        for (QWidget* w : {static_cast<QWidget*>(f.edMinLine), static_cast<QWidget*>(f.edMaxLine)})
            EXPECT_FALSE(w->geometry().intersects(f.BitBtn1->geometry()));
        f.cbPhysL->click();
        EXPECT_TRUE(f.cbEstimatedQ->isEnabled());
        f.cbEstimatedQ->click();
        // Goes on from the default 2: x is filtered out and .5 gives 2.5.
        QTest::keyClicks(f.edMargin, "x.5");
        EXPECT_EQ(f.edMargin->text(), "2.5") << "digits and a point";
        f.BitBtn1->click();
    });
    EXPECT_TRUE(Settings.InductorPhysicalModel && Settings.UseEstimatedCoilQ);
    EXPECT_EQ(Settings.RatingMargin, 2.5);
    run([](TMatchSetupForm& f) {
        EXPECT_TRUE(f.cbEstimatedQ->isChecked());
        EXPECT_EQ(f.edMargin->text(), "2.5");
        // The box was checked, so this click turns the inductor model off. The estimated Q box is
        // then disabled but stays checked, and its value is still written by OK.
        f.cbPhysL->click();
        EXPECT_FALSE(f.cbEstimatedQ->isEnabled());
        f.BitBtn1->click();
    });
    EXPECT_FALSE(Settings.InductorPhysicalModel);
    EXPECT_TRUE(Settings.UseEstimatedCoilQ) << "kept, as the Q is, for the model's return";
}

TEST_F(MatchSetupTest, OkWithoutChangesWritesBackTheShownWholeNumbers) {
    EXPECT_TRUE(pressOk());
    const TComponentSettings defaults;
    // Compared to within a few last bits rather than exactly, because the value has gone from
    // farads to text in pF and back.
    EXPECT_DOUBLE_EQ(Settings.MinCapacitance, defaults.MinCapacitance);
    EXPECT_DOUBLE_EQ(Settings.MaxCapacitance, defaults.MaxCapacitance);
    EXPECT_DOUBLE_EQ(Settings.MinInductance, defaults.MinInductance);
    EXPECT_DOUBLE_EQ(Settings.MaxInductance, defaults.MaxInductance);
    EXPECT_TRUE(Settings.AllowChangeLC);
    EXPECT_TRUE(Settings.AllowChangeSeriesParallel);
    EXPECT_EQ(Settings.MaxInductorCount, 0);
    EXPECT_FALSE(Settings.AnyPhysicalModel());
    EXPECT_EQ(Settings.SwrWeight, defaults.SwrWeight);

    // A limit typed with a fraction is shown rounded and written back as shown.
    Settings.MinCapacitance = 0.4e-12;
    Settings.MaxInductance = 1234.6e-9;
    // Kept outside the script because the form no longer exists once run has returned.
    QString shownMin, shownMax;
    EXPECT_TRUE(run([&](TMatchSetupForm& f) {
        shownMin = f.edMinC->text();
        shownMax = f.edMaxL->text();
        f.BitBtn1->click();
    }));
    // The limits are shown as whole numbers: 0.4 pF becomes 0 and 1234.6 nH becomes 1235. An OK
    // without any edit therefore changes such a stored limit, unlike the Q, frequency and time
    // fields, which keep their fraction.
    EXPECT_EQ(shownMin, "0");
    EXPECT_EQ(shownMax, "1235");
    EXPECT_EQ(Settings.MinCapacitance, 0.0);
    EXPECT_DOUBLE_EQ(Settings.MaxInductance, 1235e-9);
}

TEST_F(MatchSetupTest, TypedValuesAreWrittenInSiUnits) {
    EXPECT_TRUE(run([](TMatchSetupForm& f) {
        // setText does not pass through the key filter, but OK reads the text all the same. A
        // fraction is accepted on reading, so 2.5 pF is stored as 2.5e-12 even though it would be
        // shown rounded the next time.
        f.edMinC->setText("2.5");
        f.edMaxC->setText("470");
        f.edMinL->setText("50");
        f.edMaxL->setText("12000");
        f.edCountL->setText("3");
        f.cbPhysL->click();
        f.edIndQ->setText("150");
        // Comes after the model box was checked, which enables this one; the other way round the
        // click would be lost and the frequency stored as 0.
        f.cbFreqL->click();
        f.edFreqL->setText("14");
        f.cbPhysC->click();
        f.edCapQ->setText("0");
        f.BitBtn1->click();
    }));
    EXPECT_DOUBLE_EQ(Settings.MinCapacitance, 2.5e-12);
    EXPECT_DOUBLE_EQ(Settings.MaxCapacitance, 470e-12);
    EXPECT_DOUBLE_EQ(Settings.MinInductance, 50e-9);
    // 12000 nH is 12e-6 H.
    EXPECT_DOUBLE_EQ(Settings.MaxInductance, 12e-6);
    EXPECT_EQ(Settings.MaxInductorCount, 3);
    EXPECT_TRUE(Settings.InductorPhysicalModel);
    EXPECT_EQ(Settings.InductorQ, 150);
    // The frequency field is in MHz: 14 is stored as 14e6 Hz.
    EXPECT_EQ(Settings.InductorQFrequency, 14e6);
    EXPECT_TRUE(Settings.CapacitorPhysicalModel);
    EXPECT_EQ(Settings.CapacitorQ, 0); // no range check: a zero Q is written as typed
    // The capacitor's frequency box was never checked, so 0 is stored although its model is on.
    EXPECT_EQ(Settings.CapacitorQFrequency, 0);
}

TEST_F(MatchSetupTest, QFrequencyOfTenMegahertzStaysExactAcrossOks) {
    Settings.InductorPhysicalModel = true;
    Settings.InductorQFrequency = 1e7;
    Settings.CapacitorPhysicalModel = true;
    Settings.CapacitorQFrequency = 1e7;
    // Each pass loads what the previous OK wrote, so an error in the last bit of the conversion
    // between Hz and MHz would show in the exact comparison or grow over the passes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(run([](TMatchSetupForm& f) {
            EXPECT_EQ(f.edFreqL->text(), "10");
            EXPECT_EQ(f.edFreqC->text(), "10");
            // Loading a frequency other than 0 checks the box by itself; there is no separate flag
            // for it in the settings.
            EXPECT_TRUE(f.cbFreqL->isChecked() && f.cbFreqL->isEnabled());
            EXPECT_TRUE(f.edFreqL->isEnabled());
            EXPECT_TRUE(f.edFreqC->isEnabled());
            f.BitBtn1->click();
        }));
        EXPECT_EQ(Settings.InductorQFrequency, 1e7);
        EXPECT_EQ(Settings.CapacitorQFrequency, 1e7);
    }
}

// A number typed with a decimal point into a field read as a real number is the number typed,
// and an OK without a change writes it back as it was, not rounded to a whole number.
TEST_F(MatchSetupTest, NumbersTypedWithAFractionStayWhatWasTyped) {
    // Each row holds the texts to type and the numbers Settings must then hold: 0.475 MHz, for
    // example, has to become exactly 475e3 Hz, while Q and seconds are stored without a scale.
    const struct {
        const char *mhz, *q, *seconds;
        double hz, quality, limit;
    } cases[] = {{"3.6", "85.5", "2.5", 3.6e6, 85.5, 2.5},
                 {"0.475", "1200.25", "0.5", 475e3, 1200.25, 0.5},
                 {"7", "150", "90", 7e6, 150, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        // The clicks below toggle, so each case has to start with the boxes unchecked; with the
        // previous case's settings they would switch the models off.
        Settings = TComponentSettings{};
        EXPECT_TRUE(run([&c](TMatchSetupForm& f) {
            f.cbPhysL->click();
            f.cbFreqL->click();
            f.cbPhysC->click();
            f.cbFreqC->click();
            f.cbTimeLimit->click();
            const std::pair<QLineEdit*, const char*> typed[] = {{f.edFreqL, c.mhz},
                                                                {f.edFreqC, c.mhz},
                                                                {f.edIndQ, c.q},
                                                                {f.edCapQ, c.q},
                                                                {f.edTimeLimit, c.seconds}};
            for (const auto& [edit, text] : typed) {
                TypeInto(edit, QString::fromLatin1(text));
                // The text has to be exactly what was typed, so nothing left over from the field's
                // former content and no character lost to the filter.
                EXPECT_EQ(edit->text(), QString::fromLatin1(text));
            }
            f.BitBtn1->click();
        }));
        // The first pass checks what the typed texts wrote, the second what the untouched OK of
        // the first pass wrote back. Exact comparison is meant: the shown text must be enough to
        // get the same number again.
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(Settings.InductorQFrequency, c.hz);
            EXPECT_EQ(Settings.CapacitorQFrequency, c.hz);
            EXPECT_EQ(Settings.InductorQ, c.quality);
            EXPECT_EQ(Settings.CapacitorQ, c.quality);
            EXPECT_EQ(Settings.RunTimeLimit, c.limit);
            EXPECT_TRUE(run([&c](TMatchSetupForm& f) {
                EXPECT_EQ(f.edFreqL->text(), QString::fromLatin1(c.mhz));
                EXPECT_EQ(f.edFreqC->text(), QString::fromLatin1(c.mhz));
                EXPECT_EQ(f.edIndQ->text(), QString::fromLatin1(c.q));
                EXPECT_EQ(f.edCapQ->text(), QString::fromLatin1(c.q));
                EXPECT_EQ(f.edTimeLimit->text(), QString::fromLatin1(c.seconds));
                f.BitBtn1->click();
            }));
        }
    }
}

TEST_F(MatchSetupTest, PhysicalModelOffKeepsQAndFrequency) {
    Settings.InductorPhysicalModel = true;
    Settings.InductorQ = 150;
    Settings.InductorQFrequency = 1e7;
    EXPECT_TRUE(run([](TMatchSetupForm& f) {
        // The model is on when the dialog opens, so this click turns it off and disables the Q,
        // the frequency box and the frequency field together.
        f.cbPhysL->click();
        EXPECT_FALSE(f.edIndQ->isEnabled());
        EXPECT_FALSE(f.cbFreqL->isEnabled());
        EXPECT_FALSE(f.edFreqL->isEnabled());
        f.edIndQ->setText("");  // not read while the model is off,
        f.edFreqL->setText(""); // so neither can fail
        f.BitBtn1->click();
    }));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(Settings.InductorPhysicalModel);
    // With the model off the previous numbers are carried over from the old settings, not taken
    // from the emptied fields, so switching the model on again brings back Q 150 at 10 MHz.
    EXPECT_EQ(Settings.InductorQ, 150);
    EXPECT_EQ(Settings.InductorQFrequency, 1e7);

    // Opened again with the model off, the dialog shows the kept values in disabled fields, and
    // the frequency box is still checked because the stored frequency is not 0.
    run([](TMatchSetupForm& f) {
        EXPECT_EQ(f.edIndQ->text(), "150");
        EXPECT_FALSE(f.edIndQ->isEnabled());
        EXPECT_TRUE(f.cbFreqL->isChecked());
        EXPECT_FALSE(f.cbFreqL->isEnabled());
        EXPECT_EQ(f.edFreqL->text(), "10");
        EXPECT_FALSE(f.edFreqL->isEnabled());
    });
}

TEST_F(MatchSetupTest, AtFrequencyUncheckedWritesZero) {
    Settings.CapacitorPhysicalModel = true;
    Settings.CapacitorQFrequency = 5e6;
    EXPECT_TRUE(run([](TMatchSetupForm& f) {
        // Loading 5e6 Hz checked this box, so the click unchecks it. Unlike switching a whole
        // model off, this gives up the frequency: 0 is written and the old number is not kept.
        f.cbFreqC->click();
        EXPECT_FALSE(f.edFreqC->isEnabled());
        f.BitBtn1->click();
    }));
    EXPECT_EQ(Settings.CapacitorQFrequency, 0);
    run([](TMatchSetupForm& f) {
        EXPECT_FALSE(f.cbFreqC->isChecked());
        // The box depends on the capacitor model, which is still on; only the field beside it
        // depends on the box.
        EXPECT_TRUE(f.cbFreqC->isEnabled());
        EXPECT_EQ(f.edFreqC->text(), "");
        EXPECT_FALSE(f.edFreqC->isEnabled());
    });
}

// The foot's rows: the power the stress is taken at, the limits at it (0, none, by default)
// and the tolerant preference (on), clear of every other control; OK writes them, and a power
// of 0 or a negative limit writes nothing and names its field.
TEST_F(MatchSetupTest, StressLimitsAndTheTolerantChoiceAreKeptLikeTheOtherSettings) {
    run([](TMatchSetupForm& f) {
        EXPECT_EQ(f.edStressPower->text(), "100");
        EXPECT_EQ(f.edMaxCurrent->text(), "0");
        EXPECT_EQ(f.edMaxVoltage->text(), "0");
        EXPECT_TRUE(f.cbTolerant->isChecked());
        const QList<QWidget*> rows = {f.edStressPower, f.edMaxCurrent, f.edMaxVoltage,
                                      f.cbTolerant};
        for (QWidget* row : rows) {
            EXPECT_TRUE(f.rect().contains(row->geometry()));
            for (QWidget* w : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != row && w->isVisibleTo(&f) && w->geometry().intersects(row->geometry()))
                    ADD_FAILURE() << row->metaObject()->className() << " overlaps "
                                  << w->metaObject()->className();
        }
        // Tried on one field of the foot: x leaves the default 0 as it was.
        QTest::keyClicks(f.edMaxCurrent, "x");
        EXPECT_EQ(f.edMaxCurrent->text(), "0") << "digits and a point only";
        f.edStressPower->setText("400");
        f.edMaxCurrent->setText("10");
        f.edMaxVoltage->setText("3000");
        f.cbTolerant->click();
        f.BitBtn1->click();
    });
    // These three are stored as typed, with no scale factor: 400 stays 400, unlike the limits in
    // pF and nH.
    EXPECT_EQ(Settings.StressPower, 400);
    EXPECT_EQ(Settings.MaxCoilCurrent, 10);
    EXPECT_EQ(Settings.MaxCapacitorVoltage, 3000);
    EXPECT_FALSE(Settings.PreferTolerant);
    const TComponentSettings before = Settings;
    struct Case {
        // A pointer to member, because the table is built before any form exists; the script
        // applies it to the form of its own run.
        QLineEdit* TMatchSetupForm::*edit;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {&TMatchSetupForm::edStressPower, "0", "The stress is taken at a power of more than 0 W"},
        {&TMatchSetupForm::edMaxVoltage, "", "'' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The list belongs to the fixture and collects over all runs, while each case expects
        // exactly one message.
        messages.clear();
        const bool written = run([&](TMatchSetupForm& f) {
            // Each case opens a new dialog, so the second one also shows that the refused power of
            // 0 from the first left the stored 400 alone.
            EXPECT_EQ(f.edStressPower->text(), "400");
            EXPECT_FALSE(f.cbTolerant->isChecked());
            (f.*c.edit)->setText(c.text);
            // A refused OK leaves the dialog open, so the script has to end it with Cancel below;
            // the run then reports that nothing was written.
            f.BitBtn1->click();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
            f.BitBtn2->click();
        });
        EXPECT_FALSE(written);
        expectSameSettings(Settings, before);
    }
}

TEST_F(MatchSetupTest, AFieldThatIsNotANumberWritesNothingAndKeepsTheDialogOpen) {
    const TComponentSettings before = Settings;
    const bool written = run([this](TMatchSetupForm& f) {
        f.edMinC->setText("7");
        f.cbVarySP->click();
        f.cbPhysL->click();
        f.cbFreqL->click(); // MHz left empty
        f.BitBtn1->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "'' is not a valid floating point value");
        EXPECT_TRUE(f.isVisible());
        // The refused OK must not have set a result, since run hands it on as the dialog's answer.
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_EQ(f.edMinC->text(), "7");
        EXPECT_FALSE(f.cbVarySP->isChecked());
        f.BitBtn2->click();
    });
    EXPECT_FALSE(written);
    // Min C held a valid 7, yet it must not be stored either: one bad field holds back all the
    // good ones, so the settings are never half written.
    expectSameSettings(Settings, before);

    // Mended, the same dialog writes everything at once.
    EXPECT_TRUE(run([](TMatchSetupForm& f) {
        f.edMinC->setText("7");
        f.cbPhysL->click();
        f.cbFreqL->click();
        // This first OK fails on the empty frequency and leaves the form open with its edits, so
        // after the 3 is entered the second click succeeds without the other fields being typed
        // again.
        f.BitBtn1->click();
        f.edFreqL->setText("3");
        f.BitBtn1->click();
    }));
    EXPECT_DOUBLE_EQ(Settings.MinCapacitance, 7e-12);
    EXPECT_EQ(Settings.InductorQFrequency, 3e6);
}

TEST_F(MatchSetupTest, EveryReadFieldReportsItsOwnText) {
    struct Case {
        QLineEdit* TMatchSetupForm::*field;
        const char* text;
        const char* message;
    };
    // 303 nines are just under 1e303, which a double holds; times 1e6 for MHz to Hz they come to
    // about 1e309, beyond the largest double of about 1.8e308. The string has to outlive the
    // table, which only keeps its c_str pointer.
    const std::string overflow = std::string(303, '9'); // fine alone, too big once in Hz
    const Case cases[] = {
        {&TMatchSetupForm::edMinC, "", "'' is not a valid floating point value"},
        {&TMatchSetupForm::edMaxC, ".", "'.' is not a valid floating point value"},
        {&TMatchSetupForm::edMinL, "1.2.3", "'1.2.3' is not a valid floating point value"},
        {&TMatchSetupForm::edMaxL, "3,5", "'3,5' is not a valid floating point value"},
        {&TMatchSetupForm::edIndQ, "", "'' is not a valid floating point value"},
        {&TMatchSetupForm::edCapQ, "q", "'q' is not a valid floating point value"},
        {&TMatchSetupForm::edFreqL, "", "'' is not a valid floating point value"},
        {&TMatchSetupForm::edFreqC, overflow.c_str(), "Floating point overflow"},
        {&TMatchSetupForm::edMargin, "", "'' is not a valid floating point value"},
        {&TMatchSetupForm::edMargin, "0.5", "The rating margin must be 1 or more"},
    };
    for (const Case& c : cases) {
        TMatchSetupForm form;
        // Both models are on with a frequency other than 0, so that the Q and frequency fields are
        // read at all; with a model off a bad text in them would be ignored.
        TComponentSettings lossy;
        lossy.InductorPhysicalModel = lossy.CapacitorPhysicalModel = true;
        lossy.InductorQFrequency = lossy.CapacitorQFrequency = 1e6;
        form.LoadFromSettings(lossy);
        (form.*c.field)->setText(QString::fromUtf8(c.text));
        QLineEdit* failed = nullptr;
        try {
            // Called directly first, to see the exception itself and which field it blames: the
            // conversion throws and leaves the failing edit in the second argument.
            form.ConvertedSettings(lossy, &failed);
            // Reached only when the conversion did not throw. A failure recorded here does not
            // stop the case, so the check of the failing field below still runs.
            ADD_FAILURE() << c.message;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(failed, form.*c.field) << c.message;

        messages.clear();
        // The same form then goes through its OK button, which has to turn the exception into one
        // message, stay open and offer no accepted settings.
        form.show();
        form.BitBtn1->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.AcceptedSettings().has_value());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], QString::fromUtf8(c.message));
    }
}

// Crossed limits are written as typed; while the fields cross, a note says what follows.
TEST_F(MatchSetupTest, CrossedLimitsShowANoteWhileTheFieldsCross) {
    const QString tail = ": Optimize cannot tune values and runs until it is stopped.";
    QStringList notes; // the note after each step; empty while hidden
    const bool written = run([&](TMatchSetupForm& f) {
        f.show();
        auto note = [&] {
            // One entry is added per call, so notes.size() in the failure texts below is the
            // number of the step being checked, counted from 1.
            notes << (f.lbLimitsNote->isVisible() ? f.lbLimitsNote->text() : QString());
            // Shown, it has a room of its own in the dialog, grown to hold all its lines;
            // hidden, the dialog is its own size again.
            if (!f.lbLimitsNote->isVisible()) {
                EXPECT_EQ(f.size(), QSize(454, 395)) << notes.size();
                return;
            }
            const QRect room = f.lbLimitsNote->geometry();
            EXPECT_TRUE(f.rect().contains(room)) << notes.size();
            // The note wraps, so the height needed depends on its width; a room that is too low
            // would cut off the last lines.
            EXPECT_GE(room.height(), f.lbLimitsNote->heightForWidth(room.width()));
            for (QWidget* w : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w != f.lbLimitsNote && w->isVisible() && w->geometry().intersects(room))
                    ADD_FAILURE() << "the note covers " << w->metaObject()->className() << " "
                                  << w->objectName().toStdString() << " at step " << notes.size();
        };
        note();                      // the defaults
        // The default max C is 10000, so 20000 crosses it; the later 2000 is below it again.
        TypeInto(f.edMinC, "20000"); // above max C
        note();
        // The default min L is 200, so both pairs are now crossed and the note has to name both.
        TypeInto(f.edMaxL, "100"); // and max L below min L
        note();
        TypeInto(f.edMinC, "2000"); // C mended
        note();
        f.cbPhysC->setChecked(true);
        TypeInto(f.edCapQ, "0"); // a Q of 0 with its model on
        note();
        TypeInto(f.edMaxL, ""); // no number: no note until it is one
        note();
        // Two changes before one look: max L is above min L again and the capacitor model is off,
        // so neither reason for a note is left.
        TypeInto(f.edMaxL, "30000");
        f.cbPhysC->setChecked(false); // the Q of a model that is off is not used
        note();
        TypeInto(f.edMinL, "40000");
        note();
        f.BitBtn1->click();
    });
    // One entry per call of note, in order. In the fifth the usual ending is missing, because a
    // capacitor Q of 0 ends the run early, so it would not go on until it is stopped. The sixth is
    // empty although that Q is still 0: a text that is no number hides the whole note.
    EXPECT_EQ(
        notes,
        QStringList({"", "Min C is above max C" + tail,
                     "Min C is above max C, Min L is above max L" + tail,
                     "Min L is above max L" + tail,
                     "Min L is above max L: Optimize cannot tune values. Capacitor Q is 0: the "
                     "loss model divides by it, so a run ends at the first "
                     "capacitor it evaluates.",
                     "", "", "Min L is above max L" + tail}));
    EXPECT_TRUE(written) << "written as typed";
    // The expected value is written as a product because the comparison is exact, and a literal
    // such as 4e-5 need not be the same double as 40000 * 1e-9.
    EXPECT_EQ(Settings.MinInductance, 40000 * 1e-9);
    EXPECT_EQ(Settings.MaxInductance, 30000 * 1e-9);
    // Opened again on crossed settings, the note is there from the start.
    EXPECT_FALSE(run([&](TMatchSetupForm& f) {
        // A child widget counts as visible only when its window is shown, so without this the note
        // would be taken for hidden.
        f.show();
        notes = {f.lbLimitsNote->isVisible() ? f.lbLimitsNote->text() : QString()};
        f.reject();
    }));
    EXPECT_EQ(notes, QStringList{"Min L is above max L" + tail});
}

TEST_F(MatchSetupTest, InductorCountIsZeroWhenLCMayNotChangeOrTheTextIsNoInteger) {
    Settings.MaxInductorCount = 3;
    EXPECT_TRUE(run([](TMatchSetupForm& f) {
        EXPECT_EQ(f.edCountL->text(), "3");
        // The field still holds 3 when it is disabled; the 0 written below follows from the box
        // and not from the text.
        f.cbVaryLC->click();
        EXPECT_FALSE(f.edCountL->isEnabled());
        f.BitBtn1->click();
    }));
    EXPECT_FALSE(Settings.AllowChangeLC);
    EXPECT_EQ(Settings.MaxInductorCount, 0);
    run([](TMatchSetupForm& f) {
        EXPECT_EQ(f.edCountL->text(), "0");
        EXPECT_FALSE(f.edCountL->isEnabled());
    });

    // With changes allowed, the count never fails.
    const std::pair<const char*, int> counts[] = {
        {"4", 4}, {"", 0}, {"x1", 0}, {"99999999999", 0}, {"2147483647", 2147483647}};
    // The count never gives a message: a text that is no whole number, or one beyond the int range
    // such as 99999999999, becomes 0, while 2147483647, the largest 32-bit int, is still taken.
    for (const auto& [typed, expected] : counts) {
        // Before C++20 a lambda cannot capture a structured binding, so the script gets an
        // ordinary pointer.
        const char* text = typed;
        Settings = TComponentSettings{};
        // Starts at 9 so that an expected 0 shows the count was written and not just left at its
        // default.
        Settings.MaxInductorCount = 9;
        EXPECT_TRUE(run([text](TMatchSetupForm& f) {
            f.edCountL->setText(text);
            f.BitBtn1->click();
        })) << text;
        EXPECT_EQ(Settings.MaxInductorCount, expected) << text;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(MatchSetupTest, CancelEscapeAndCloseBoxWriteNothing) {
    Settings.MaxInductorCount = 2;
    const TComponentSettings before = Settings;
    // The three ways to leave without OK: the Cancel button, Esc pressed while an edit has the
    // input, and closing the window.
    const std::function<void(TMatchSetupForm&)> endings[] = {
        [](TMatchSetupForm& f) { f.BitBtn2->click(); },
        [](TMatchSetupForm& f) { pressKey(f.edMinC, Qt::Key_Escape, 0x1B); },
        [](TMatchSetupForm& f) { f.close(); },
    };
    for (const auto& end : endings) {
        bool closed = false;
        EXPECT_FALSE(run([&](TMatchSetupForm& f) {
            // The edits come before the ending, so there is something to lose. As no ending may
            // write, each pass starts from the same settings and the toggling clicks have the same
            // effect each time.
            editEverything(f);
            end(f);
            // Read inside the script, while the form still exists; outside only the copied flag is
            // left.
            closed = !f.isVisible();
        }));
        EXPECT_TRUE(closed);
        expectSameSettings(Settings, before);
    }
}

TEST_F(MatchSetupTest, EnterInAnEditPressesOk) {
    EXPECT_TRUE(run([](TMatchSetupForm& f) {
        f.edMaxC->setFocus();
        f.edMaxC->clear();
        QTest::keyClicks(f.edMaxC, "220");
        // The key goes to the edit, not to the button, so the press counts only if it is passed on
        // to the dialog's default button.
        pressKey(f.edMaxC, Qt::Key_Return, u'\r');
        EXPECT_FALSE(f.isVisible());
    }));
    EXPECT_DOUBLE_EQ(Settings.MaxCapacitance, 220e-12);
}

TEST_F(MatchSetupTest, ClickRulesFollowTheBoxes) {
    // Built without ExecuteMatchSetup, since only the enabling of the widgets is looked at here
    // and nothing is to be stored. The default settings leave both models off.
    TMatchSetupForm f;
    f.LoadFromSettings(Settings);
    f.show();
    f.cbPhysL->click();
    EXPECT_TRUE(f.edIndQ->isEnabled());
    EXPECT_TRUE(f.cbFreqL->isEnabled());
    EXPECT_FALSE(f.edFreqL->isEnabled());
    f.cbFreqL->click();
    EXPECT_TRUE(f.edFreqL->isEnabled());
    // Switching the model off disables the frequency field as well, though its own box stays
    // checked: the field needs both boxes.
    f.cbPhysL->click();
    EXPECT_FALSE(f.edIndQ->isEnabled());
    EXPECT_FALSE(f.cbFreqL->isEnabled());
    EXPECT_FALSE(f.edFreqL->isEnabled());
    f.cbPhysL->click();
    EXPECT_TRUE(f.edFreqL->isEnabled()); // "At frequency" stayed checked

    f.cbPhysC->click();
    f.cbFreqC->click();
    EXPECT_TRUE(f.edCapQ->isEnabled());
    EXPECT_TRUE(f.edFreqC->isEnabled());
    // Only the frequency field follows this box; the Q beside it depends on the model alone.
    f.cbFreqC->click();
    EXPECT_FALSE(f.edFreqC->isEnabled());
    EXPECT_TRUE(f.edCapQ->isEnabled());

    f.cbVaryLC->click();
    EXPECT_FALSE(f.edCountL->isEnabled());
    f.cbVaryLC->click();
    EXPECT_TRUE(f.edCountL->isEnabled());
}

TEST(MatchSetupKeyFilter, LetsThroughOnlyTheCharactersOfEachKindOfField) {
    struct Case {
        char16_t c;
        bool inLimit; // edMinCKeyPress
        bool inCount; // edCountLKeyPress
    };
    // The characters '/' and ':' stand right before '0' and right after '9', so they catch a digit
    // range that is off by one. The point is the only character the two filters treat differently,
    // and no code above '9' passes either of them.
    const Case cases[] = {
        {u'0', true, true},     {u'5', true, true},     {u'9', true, true},
        {u'.', true, false},    {8, true, true},        {u',', false, false},
        {u'-', false, false},   {u'+', false, false},   {u'e', false, false},
        {u' ', false, false},   {u'/', false, false},   {u':', false, false},
        {1, false, false},      {13, false, false},     {22, false, false},
        {127, false, false},    {0xB2, false, false},   {0x100, false, false},
        {0x0663, false, false}, {0xFF10, false, false}, {0x2024, false, false},
    };
    for (const Case& c : cases) {
        // The filters change their argument in place, so each gets a copy of its own.
        QChar limit(c.c), count(c.c);
        TMatchSetupForm::edMinCKeyPress(limit);
        TMatchSetupForm::edCountLKeyPress(count);
        // A refused character is replaced by QChar(0), and an accepted one comes back unchanged.
        EXPECT_EQ(limit, c.inLimit ? QChar(c.c) : QChar(0)) << int(c.c);
        EXPECT_EQ(count, c.inCount ? QChar(c.c) : QChar(0)) << int(c.c);
    }
}

TEST_F(MatchSetupTest, TypingIntoEachEditGoesThroughItsFilter) {
    TMatchSetupForm f;
    TComponentSettings lossy;
    // Turns on everything the Q and frequency edits depend on, since keys sent to a disabled edit
    // would not be taken.
    lossy.InductorPhysicalModel = lossy.CapacitorPhysicalModel = true;
    lossy.InductorQFrequency = lossy.CapacitorQFrequency = 1e6;
    f.LoadFromSettings(lossy);
    f.show();
    for (QLineEdit* e :
         {f.edMinC, f.edMaxC, f.edMinL, f.edMaxL, f.edFreqL, f.edFreqC, f.edIndQ, f.edCapQ}) {
        e->clear();
        // The comma, minus, e, space and x are dropped one by one and the rest is kept in order,
        // giving 123.5.
        QTest::keyClicks(e, "1,2-3.5e x");
        EXPECT_EQ(e->text(), "123.5") << e->objectName().toStdString();
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), "123.");
    }
    for (QLineEdit* e : {f.edCountL}) {
        e->clear();
        // The count takes no point either, so 4.5,-6e leaves 456.
        QTest::keyClicks(e, "4.5,-6e");
        EXPECT_EQ(e->text(), "456");
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), "45");
        // A character from an input method is filtered as well.
        QInputMethodEvent composed;
        // Text from an input method arrives as a commit string and not as a key press, so a filter
        // on key presses alone would let this letter in.
        composed.setCommitString(QStringLiteral("\u00e9"));
        QApplication::sendEvent(e, &composed);
        EXPECT_EQ(e->text(), "45");
        // Keys that are no characters still edit.
        e->setCursorPosition(0);
        // The key carries the character 0x7F, which the filter refuses, yet it still has to
        // delete: with the cursor at the start the 4 goes and 5 remains.
        pressKey(e, Qt::Key_Delete, 0x7F);
        EXPECT_EQ(e->text(), "5");
    }
}

TEST_F(MatchSetupTest, ClipboardShortcutsWorkAndOkChecksWhatWasPasted) {
    const bool written = run([this](TMatchSetupForm& f) {
        QClipboard& clipboard = *QApplication::clipboard();
        // Select all has to come first, as copy takes only the selected text.
        QTest::keyClick(f.edMaxL, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.edMaxL, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard.text(), f.edMaxL->text());
        QTest::keyClick(f.edMinC, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.edMinC, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(f.edMinC->text(), "");
        // The comma could not be typed into this field, but a paste does not go through the
        // character filter, so the conversion on OK is what stops it.
        clipboard.setText(QStringLiteral("4,7"));
        QTest::keyClick(f.edMinC, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f.edMinC->text(), "4,7");
        f.BitBtn1->click();
        EXPECT_TRUE(f.isVisible()) << "the pasted comma fails OK's conversion";
        // The whole list is compared, so the copy, cut and paste before it must not have caused a
        // message of their own.
        EXPECT_EQ(messages, QStringList({"'4,7' is not a valid floating point value"}));
        clipboard.setText(QStringLiteral("47"));
        // Selects the rejected text so that the paste replaces it; without this 47 would be added
        // to 4,7.
        QTest::keyClick(f.edMinC, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.edMinC, Qt::Key_V, Qt::ControlModifier);
        f.BitBtn1->click();
    });
    EXPECT_TRUE(written);
    EXPECT_DOUBLE_EQ(Settings.MinCapacitance, 47e-12);
}

TEST_F(MatchSetupTest, TheDialogIsGoneAfterEveryRun) {
    // A QPointer turns null when its object is destroyed, so it tells a deleted form from one that
    // is only hidden, which a plain pointer could not.
    QPointer<TMatchSetupForm> seen;
    run([&seen](TMatchSetupForm& f) {
        seen = &f;
        f.BitBtn1->click();
    });
    EXPECT_TRUE(seen.isNull());
}

namespace {

// A list model that counts how often the view asks for cell text.
class CountingModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    // Views ask for many roles per cell, so only requests for the text are counted, and the answer
    // itself is passed on unchanged. The method is const, which is why the counter has to be
    // mutable.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole)
            ++reads;
        return QStandardItemModel::data(index, role);
    }
    mutable int reads = 0;
};

// The widgets ApplyLossModelVisibility changes, started hidden as the main window starts them.
template <typename View> struct LossWidgets {
    // Has to be the first member: it is the parent of the widgets below, which are created with
    // its address and deleted along with it.
    QWidget window;
    QSlider* trackBar = new QSlider(Qt::Horizontal, &window);
    QLabel* swr = new QLabel("SWR", &window);
    QLabel* eta = new QLabel(QString::fromUtf8("η"), &window);
    View* list = new View(&window);
    // Three rows and six columns, so column 5, used for the eta values, is the last one.
    CountingModel model{3, 6};

    LossWidgets() {
        list->setModel(&model);
        list->setGeometry(0, 40, 400, 150);
        // Hidden explicitly before the window is shown, since showing a window also shows the
        // children that were not hidden by hand.
        for (QWidget* w : {static_cast<QWidget*>(trackBar), static_cast<QWidget*>(swr),
                           static_cast<QWidget*>(eta)})
            w->hide();
        list->setColumnHidden(5, true);
        list->setColumnHidden(2, true); // an option that must stay as it is
        window.resize(420, 200);
        // The window has to be really shown, because isVisible is false for each child of a hidden
        // window and a shown state could then never be seen.
        window.show();
    }
    void apply() { ApplyLossModelVisibility(trackBar, swr, eta, list, 5); }
    // Checks that the three widgets and column 5 change together, and that columns 2 and 4 do not:
    // one hidden and one shown column must both keep their state.
    void expectShown(bool shown, const char* what) {
        EXPECT_EQ(trackBar->isVisible(), shown) << what;
        EXPECT_EQ(swr->isVisible(), shown) << what;
        EXPECT_EQ(eta->isVisible(), shown) << what;
        EXPECT_EQ(list->isColumnHidden(5), !shown) << what;
        EXPECT_TRUE(list->isColumnHidden(2)) << what;
        EXPECT_FALSE(list->isColumnHidden(4)) << what;
    }
};

// A template because hiding columns is offered by QTableView and QTreeView separately and not by
// their common base class, so both have to be tried with the same steps.
template <typename View> void checkLossModelVisibility() {
    LossWidgets<View> w;
    struct Case {
        bool inductor, capacitor;
        const char* what;
    };
    // The order matters: the widgets go from shown to hidden and back, and the step from one lossy
    // model to two must change nothing.
    const Case cases[] = {{true, false, "inductor lossy"},
                          {false, false, "both lossless"},
                          {false, true, "capacitor lossy"},
                          {true, true, "both lossy"},
                          {false, false, "both lossless again"}};
    for (const Case& c : cases) {
        // ApplyLossModelVisibility is not handed any settings, so the flags are set in the shared
        // Settings, as an accepted dialog would leave them.
        Settings.InductorPhysicalModel = c.inductor;
        Settings.CapacitorPhysicalModel = c.capacitor;
        w.apply();
        w.expectShown(c.inductor || c.capacitor, c.what);
    }

    // Nothing to show or hide: the list still recomputes its cells.
    QApplication::processEvents();
    // The paints left over from the cases above were worked off just before, so the count from
    // here on belongs to the next apply alone.
    w.model.reads = 0;
    w.apply();
    // A view repaints when its posted events are handled, not inside the call, so the cells are
    // not read again before this.
    QApplication::processEvents();
    EXPECT_GT(w.model.reads, 0);
}

} // namespace

TEST_F(MatchSetupTest, LossModelsDecideTrackBarLabelsAndEtaColumnOfATable) {
    checkLossModelVisibility<QTableView>();
}

TEST_F(MatchSetupTest, LossModelsDecideTrackBarLabelsAndEtaColumnOfATree) {
    checkLossModelVisibility<QTreeView>();
}

TEST_F(MatchSetupTest, AfterOkOrCancelTheWindowFollowsTheSettings) {
    LossWidgets<QTableView> w;
    EXPECT_TRUE(run([](TMatchSetupForm& f) {
        f.cbPhysC->click();
        f.BitBtn1->click();
    }));
    // The dialog run knows nothing of this window; the widgets follow the new settings only when
    // apply is called after it.
    w.apply();
    w.expectShown(true, "capacitor model turned on");
    EXPECT_FALSE(run([](TMatchSetupForm& f) {
        // The capacitor model is on from the run before, so this click turns it off in the form
        // only. Cancel drops that, and apply must still find the model on.
        f.cbPhysC->click();
        f.BitBtn2->click();
    }));
    w.apply();
    w.expectShown(true, "turning it off was cancelled");
}
