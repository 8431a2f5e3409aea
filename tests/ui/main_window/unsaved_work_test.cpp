// The unsaved-work guard and the keys: the title names the design's file and marks unsaved
// changes, closing or loading over them asks "Save changes to <name>?" and obeys each answer,
// and nothing is asked when nothing changed.
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/main_window/match_point_view.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/design_file.hpp"
#include "core/files/touchstone.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <string>

namespace {

std::string native(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

class UnsavedWorkTest : public FormFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteDesignFile(native(saved), TLCNetwork{element(ctSeries, xtInductor, 2e-6)},
                        std::vector<TMatchPoint>{TMatchPoint{7000000, {50, 0}}});
        WriteDesignFile(native(other), TLCNetwork{element(ctParallel, xtCapacitor, 1e-10)},
                        std::vector<TMatchPoint>{});
        showForm();
    }

    // "Load", answered with name.
    void load(const QString& name) {
        prompts.chosenFiles.push_back(name);
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    }

    // A change that makes the design unsaved.
    void change() { form.First1->trigger(); }

    QTemporaryDir dir;
    QString saved = dir.filePath("saved.kelt");
    QString other = dir.filePath("other.kelt");
};

TEST_F(UnsavedWorkTest, TitleNamesTheFileAndMarksUnsavedChanges) {
    EXPECT_EQ(form.windowTitle(), "Tessal Complex Korvane");
    change();
    EXPECT_EQ(form.windowTitle(), "Tessal Complex Korvane - Untitled*");
    form.session().undoStack().undo();
    EXPECT_EQ(form.windowTitle(), "Tessal Complex Korvane"); // back as it was: saved
    load(saved);
    EXPECT_EQ(form.windowTitle(), "Tessal Complex Korvane - saved.kelt");
    change();
    EXPECT_EQ(form.windowTitle(), "Tessal Complex Korvane - saved.kelt*");
    prompts.chosenFiles.push_back(other);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.windowTitle(), "Tessal Complex Korvane - other.kelt");
    // A picture or the points as text are no save of the design.
    change();
    prompts.chosenFiles.push_back(dir.filePath("picture.png"));
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(dir.filePath("picture.png")));
    EXPECT_EQ(form.windowTitle(), "Tessal Complex Korvane - other.kelt*");
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(UnsavedWorkTest, NothingIsAskedWhenNothingChanged) {
    load(saved);
    load(other);
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(MatchNetwork.size(), 1u);
    EXPECT_EQ(MatchNetwork[0].xtype, xtCapacitor);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(UnsavedWorkTest, CloseObeysEachAnswer) {
    struct Case {
        const char* name;
        SaveChoice answer;
        QString saveAs; // what the Save dialog answers; empty: no dialog expected
        bool closes;
        bool written;
    };
    const Case cases[] = {
        {"cancel", SaveChoice::Cancel, {}, false, false},
        {"discard", SaveChoice::Discard, {}, true, false},
        {"save to the design's file", SaveChoice::Save, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDesignFile(native(saved), TLCNetwork{element(ctSeries, xtInductor, 2e-6)},
                        std::vector<TMatchPoint>{});
        load(saved);
        showForm();
        change();
        prompts.questions.clear();
        prompts.saveAnswers = {c.answer};
        EXPECT_EQ(form.close(), c.closes);
        EXPECT_EQ(prompts.questions, QStringList{"Save changes to saved.kelt?"});
        EXPECT_EQ(form.isVisible(), !c.closes);
        EXPECT_EQ(ReadDesignFile(native(saved)).network.size(), c.written ? 2u : 1u);
        EXPECT_EQ(form.session().isModified(), !c.written);
        form.session().undoStack().setClean(); // no question left for the next case's load
    }
}

TEST_F(UnsavedWorkTest, ASaveThatIsCancelledOrFailsKeepsTheWindowOpen) {
    change();
    // A new design has no file: Save asks for a name, and a cancel there cancels the close.
    prompts.saveAnswers = {SaveChoice::Save};
    prompts.chosenFiles = {QString()};
    EXPECT_FALSE(form.close());
    EXPECT_EQ(prompts.questions, QStringList{"Save changes to Untitled?"});
    EXPECT_EQ(prompts.fileDialogs.size(), 1u);
    EXPECT_TRUE(form.isVisible());

    prompts.saveAnswers = {SaveChoice::Save};
    prompts.chosenFiles = {dir.filePath("no such folder/design.kelt")};
    EXPECT_FALSE(form.close());
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(form.session().isModified());

    prompts.saveAnswers = {SaveChoice::Save};
    prompts.chosenFiles = {dir.filePath("new.kelt")};
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadDesignFile(native(dir.filePath("new.kelt"))).network.size(), 1u);
}

TEST_F(UnsavedWorkTest, LoadOverUnsavedWorkObeysEachAnswer) {
    load(saved);
    change(); // two elements now
    struct Case {
        const char* name;
        SaveChoice answer;
        std::size_t loadedNetwork; // elements after the load; 2: nothing loaded
        std::size_t savedFile;     // elements in saved.kelt afterwards
    };
    const Case cases[] = {
        {"cancel", SaveChoice::Cancel, 2, 1},
        {"discard", SaveChoice::Discard, 1, 1},
        {"save", SaveChoice::Save, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!form.session().isModified()) {
            load(saved);
            change();
        }
        prompts.questions.clear();
        prompts.saveAnswers = {c.answer};
        load(other);
        EXPECT_EQ(prompts.questions, QStringList{"Save changes to saved.kelt?"});
        EXPECT_EQ(MatchNetwork.size(), c.loadedNetwork);
        EXPECT_EQ(ReadDesignFile(native(saved)).network.size(), c.savedFile);
        EXPECT_EQ(form.session().fileName(), c.loadedNetwork == 1 ? other : saved);
    }
}

// An import only adds a step to the design, so it asks nothing over unsaved work; the work
// is still unsaved afterwards and still asked about when a design would replace it.
TEST_F(UnsavedWorkTest, AnImportOverUnsavedWorkAsksNothing) {
    const QString measured = dir.filePath("dipole.s1p");
    const std::vector<LoadSample> samples{{7.0e6, {40.0, -20.0}}, {7.2e6, {55.0, 15.0}}};
    WriteTouchstone(native(measured), samples, 50, "a test");
    load(saved);
    change();
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        prompts.dialogScripts.push_back(
            [accept](QDialog&) { return int(accept ? QDialog::Accepted : QDialog::Rejected); });
        load(measured);
        EXPECT_EQ(prompts.dialogRuns, accept ? 2 : 1) << "the import dialog ran";
        EXPECT_TRUE(prompts.questions.isEmpty());
        EXPECT_EQ(form.session().fileName(), saved);
        EXPECT_TRUE(form.session().isModified());
    }
    EXPECT_EQ(MatchNetwork.size(), 2u) << "the network stays";

    prompts.saveAnswers = {SaveChoice::Cancel};
    load(other);
    EXPECT_EQ(prompts.questions, QStringList{"Save changes to saved.kelt?"});
}

TEST_F(UnsavedWorkTest, KeysWithoutAMenuBar) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.btnBuild->setFocus();

    prompts.chosenFiles = {saved};
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(form.session().fileName(), saved);
    ASSERT_EQ(form.MatchPoints.size(), 1u);

    prompts.dialogScripts.push_back(TypePointAndEnter("3600", "25", "5"));
    QTest::keyClick(&form, Qt::Key_Insert);
    ASSERT_EQ(form.MatchPoints.size(), 2u);
    EXPECT_EQ(form.MatchPoints[1].freq, 3600000);

    // Ctrl+S saves to the design's file without asking for a name.
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompts.fileDialogs.size() == 1u);
    EXPECT_EQ(ReadDesignFile(native(saved)).points.size(), 2u);
    EXPECT_FALSE(form.session().isModified());

    // Delete: the selected point in the list, the clicked element on the schematic.
    form.tvMatchPoints->setFocus();
    form.tvMatchPoints->selectRow(0);
    QTest::keyClick(form.tvMatchPoints, Qt::Key_Delete);
    ASSERT_EQ(form.MatchPoints.size(), 1u);
    EXPECT_EQ(form.MatchPoints[0].freq, 3600000);
    QTest::mouseClick(form.pbTank, Qt::LeftButton, {}, QPoint(40, 70));
    EXPECT_TRUE(form.pbTank->hasFocus());
    QTest::keyClick(form.pbTank, Qt::Key_Delete);
    EXPECT_TRUE(MatchNetwork.empty());

    prompts.chosenFiles = {other};
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.session().fileName(), other);
    EXPECT_EQ(ReadDesignFile(native(other)).points.size(), 1u);

    prompts.dialogScripts.push_back([](QDialog& d) { return d.windowTitle() == "About"; });
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(prompts.dialogRuns, 2);

    // Nothing is checked: Optimize says so, which shows the key reached it.
    form.pointModel().setChecked(0, false);
    QTest::keyClick(&form, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(prompts.errors, QStringList{"You need check points for run optimization"});

    for (const auto& [button, key] :
         {std::pair{form.BitBtn2, "Ctrl+O"}, std::pair{form.BitBtn1, "Ctrl+S"},
          std::pair{form.BitBtn1, "Ctrl+Shift+S"}, std::pair{form.btnOpt, "Ctrl+Return"},
          std::pair{form.btnOpt, "Esc"}, std::pair{form.btAbout, "F1"}})
        EXPECT_TRUE(button->toolTip().contains(QString::fromLatin1(key)))
            << button->toolTip().toStdString();
}

} // namespace
