// The design's history: every kind of change is one step with its name, undo and redo put
// back exactly the network, the points with their marks, the goal and the options, wheel
// notches and goal typing merge, and the saved state follows the history.
#include "tests/support/test_elements.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/dialogs/match_setup_dialog.hpp"
#include "ui/main_window/match_point_view.hpp"
#include "ui/main_window/optimization_run.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/design_file.hpp"
#include "core/model/setting_table.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

std::string bits(double v) {
    return std::to_string(std::bit_cast<std::uint64_t>(v));
}

// Everything undo restores, read from the window itself and written down bit for bit, so that
// a difference shows where it is.
std::string designBits(const TMatchForm& form) {
    std::string s = "network:";
    for (const TLCItem& e : MatchNetwork)
        s += " " + std::to_string(e.conn) + "/" + std::to_string(e.xtype) + "/" + bits(e.value) +
             (e.locked ? "/locked" : "");
    s += "\npoints:";
    for (std::size_t i = 0; i < form.MatchPoints.size(); ++i) {
        const TMatchPoint& p = form.MatchPoints[i];
        s += " " + std::to_string(p.freq) + "/" + bits(p.z.Re) + "/" + bits(p.z.Im);
    }
    s += "\nmarks:";
    for (int row = 0; row < form.pointModel().rowCount(); ++row)
        s += form.pointModel().isChecked(row) ? " x" : " -";
    s += "\ngoal: " + form.edGoal->text().toStdString();
    const TComponentSettings& o = Settings;
    s += "\noptions: " + bits(o.MinCapacitance) + " " + bits(o.MaxCapacitance) + " " +
         bits(o.MinInductance) + " " + bits(o.MaxInductance) + " " +
         std::to_string(o.AllowChangeLC) + std::to_string(o.AllowChangeSeriesParallel) + " " +
         std::to_string(o.MaxInductorCount) + " " + std::to_string(o.InductorPhysicalModel) +
         bits(o.InductorQ) + bits(o.InductorQFrequency) + " " +
         std::to_string(o.CapacitorPhysicalModel) + bits(o.CapacitorQ) +
         bits(o.CapacitorQFrequency);
    return s;
}

// The value dialog of "Edit value": types the text and confirms.
FakePrompts::DialogScript typeValue(const char* typed) {
    return [typed](QDialog& dialog) {
        auto& input = dynamic_cast<QInputDialog&>(dialog);
        auto* edit = input.findChild<QLineEdit*>();
        if (!edit) {
            ADD_FAILURE() << "no text field";
            return int(QDialog::Rejected);
        }
        TypeInto(edit, QString::fromLatin1(typed));
        QTest::keyClick(edit, Qt::Key_Return);
        return input.result();
    };
}

class UndoTest : public FormFixture {
protected:
    UndoTest() { Settings = TComponentSettings(); }
    ~UndoTest() override { Settings = TComponentSettings(); }

    void SetUp() override { showForm(); }

    QUndoStack& history() { return form.session().undoStack(); }

    // The menu of the schematic opened on element i, then one of its commands.
    void onElement(int i, QAction* item) {
        const int n = static_cast<int>(MatchNetwork.size());
        const QPoint pos(schematic::ColumnLeft(i, n) + 37, 70);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, form.pbTank->mapToGlobal(pos));
        QApplication::sendEvent(form.pbTank, &event);
        form.PopupMenu1->hide();
        item->trigger();
    }

    void wheelOn(int i, int delta) {
        const int n = static_cast<int>(MatchNetwork.size());
        const QPoint global =
            form.pbTank->mapToGlobal(QPoint(schematic::ColumnLeft(i, n) + 37, 70));
        QWheelEvent event(form.mapFromGlobal(global), global, QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&form, &event);
    }

    // The list's menu opened on row r (or below the rows), then one of its commands.
    void onRow(int r, QAction* item) {
        const int y = r < 0 ? form.tvMatchPoints->viewport()->height() - 2
                            : form.tvMatchPoints->rowViewportPosition(r) + 2;
        form.PopupMenu2Popup(QPoint(30, y));
        item->trigger();
    }

    // Records the design after a change, with the step's expected name.
    void expectStep(const char* name) {
        states.push_back(designBits(form));
        names.push_back(QString::fromLatin1(name));
        EXPECT_EQ(history().count(), static_cast<int>(names.size())) << name;
        EXPECT_EQ(history().undoText(), names.back());
    }

    std::vector<std::string> states; // states[k]: after k steps
    QStringList names;
};

TEST_F(UndoTest, EveryKindOfChangeIsOneStepThatUndoAndRedoRestoreExactly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString loaded = dir.filePath("loaded.kelt");
    WriteDesignFile(QFile::encodeName(loaded).toStdString(),
                    TLCNetwork{element(ctSeries, xtCapacitor, 1.0 / 3 * 1e-10),
                               element(ctParallel, xtInductor, 0.1 + 0.2, true)},
                    std::vector<TMatchPoint>{TMatchPoint{3500000, {12.5, -7.25}},
                                             TMatchPoint{1800000, {80, 33}}});

    states.push_back(designBits(form));

    // The match points.
    prompts.dialogScripts.push_back(TypePointAndEnter("14200", "35", "-12.5"));
    onRow(-1, form.miAdd2);
    expectStep("Add point");
    prompts.dialogScripts.push_back(TypePointAndEnter("7100", "22.2", "3"));
    onRow(-1, form.miAdd2);
    expectStep("Add point");
    form.AddMatchPoint(3600000, {1.0 / 3, -0.1});
    expectStep("Add point");
    // A mark is no step: the steps on either side of it take it.
    form.pointModel().setChecked(1, false);
    EXPECT_EQ(history().count(), 3);
    states.back() = designBits(form);
    prompts.dialogScripts.push_back(TypePointAndEnter("21200", "50", "0.5"));
    onRow(0, form.miEdit1);
    expectStep("Edit point");
    onRow(0, form.Sort1);
    expectStep("Sort points");

    // The goal: typing is one step.
    TypeInto(form.edGoal, "75");
    expectStep("Edit goal");

    // The network: a topology and every gesture of the schematic.
    form.btnBuildMatchClick(form.PopupMenu3->actions().at(2)); // Classic Pi
    expectStep("Build Classic Pi");
    ASSERT_EQ(MatchNetwork.size(), 3u);
    form.First1->trigger();
    expectStep("Add element");
    onElement(1, form.Insert1);
    expectStep("Insert element");
    onElement(1, form.miTypC);
    expectStep("Make capacitor");
    onElement(1, form.miParallel);
    expectStep("Make parallel");
    onElement(2, form.miLocked);
    expectStep("Lock element");
    prompts.dialogScripts.push_back(typeValue("47.3"));
    onElement(0, form.Editvalue1);
    expectStep("Edit value");
    form.pbTankDblClick(QPoint(schematic::ColumnLeft(3, 5) + 37, 70));
    expectStep("Switch connection");
    for (int notch = 0; notch < 5; ++notch)
        wheelOn(1, notch == 2 ? -120 : 120);
    expectStep("Tune value");
    wheelOn(0, 120);
    expectStep("Tune value"); // another element: another step
    onElement(4, form.miDelete);
    expectStep("Delete element");

    // The options.
    prompts.dialogScripts.push_back([](QDialog& d) {
        auto& setup = dynamic_cast<TMatchSetupForm&>(d);
        setup.cbPhysL->setChecked(true);
        TypeInto(setup.edIndQ, "150");
        QTest::keyClick(&setup, Qt::Key_Return);
        return d.result();
    });
    form.btnSetupClick();
    ASSERT_TRUE(Settings.InductorPhysicalModel);
    expectStep("Change options");

    // Deleting and clearing points, erasing the network, loading a design.
    onRow(1, form.miDelete2);
    expectStep("Delete point");
    prompts.answers = {true, true};
    onRow(0, form.miClear1);
    expectStep("Clear points");
    onElement(0, form.Erase1);
    expectStep("Erase");
    form.LoadFromFile(loaded);
    expectStep("Load");

    const int n = static_cast<int>(names.size());
    // All the way back, step by step, and forward again.
    for (int k = n; k > 0; --k) {
        EXPECT_EQ(form.miUndo->text(), "Undo " + names[k - 1]);
        history().undo();
        EXPECT_EQ(designBits(form), states[static_cast<std::size_t>(k - 1)])
            << "undo of step " << k << ", " << names[k - 1].toStdString();
    }
    EXPECT_FALSE(form.miUndo->isEnabled());
    for (int k = 1; k <= n; ++k) {
        EXPECT_EQ(form.miRedo->text(), "Redo " + names[k - 1]);
        history().redo();
        EXPECT_EQ(designBits(form), states[static_cast<std::size_t>(k)])
            << "redo of step " << k << ", " << names[k - 1].toStdString();
    }
    // Jumps across many steps and back, then an undo and redo around each single step.
    for (int target : {3, 17, 0, n, 9, 20})
        if (target <= n) {
            history().setIndex(target);
            EXPECT_EQ(designBits(form), states[static_cast<std::size_t>(target)]) << target;
        }
    for (int k = 1; k <= n; ++k) {
        history().setIndex(k);
        history().undo();
        history().redo();
        EXPECT_EQ(designBits(form), states[static_cast<std::size_t>(k)])
            << names[k - 1].toStdString();
    }
    // No step recorded itself while being undone or redone.
    EXPECT_EQ(history().count(), n);
}

TEST_F(UndoTest, WheelNotchesMergeIntoOneStepUntilAPause) {
    MatchNetwork = {element(ctSeries, xtInductor, 1e-6), element(ctSeries, xtCapacitor, 1e-10)};
    form.NetworkChanged();
    form.session().recordStep({QStringLiteral("Start")});
    const std::string start = designBits(form);
    for (int notch = 0; notch < 4; ++notch)
        wheelOn(0, 120);
    const std::string afterBurst = designBits(form);
    EXPECT_EQ(history().count(), 2);
    QTest::qWait(static_cast<int>(DesignStep::BurstGap.count()) + 200);
    wheelOn(0, 120);
    EXPECT_EQ(history().count(), 3); // the pause ended the burst
    history().undo();
    EXPECT_EQ(designBits(form), afterBurst);
    history().undo();
    EXPECT_EQ(designBits(form), start);

    // Up and down again leaves no step behind.
    wheelOn(1, 120);
    wheelOn(1, -120);
    EXPECT_EQ(history().count(), 1);
    EXPECT_EQ(designBits(form), start);
}

TEST_F(UndoTest, BothMenusOfferUndoAndRedoWithTheStepsName) {
    form.First1->trigger();
    onElement(0, form.miDelete);
    for (QMenu* menu : {form.PopupMenu1, form.PopupMenu2}) {
        const QList<QAction*> items = menu->actions();
        ASSERT_GE(items.size(), 2);
        EXPECT_EQ(items[items.size() - 2]->text(), "Undo Delete element");
        EXPECT_TRUE(items[items.size() - 2]->isEnabled());
        EXPECT_EQ(items.back()->text(), "Redo");
        EXPECT_FALSE(items.back()->isEnabled());
    }
    form.miUndo->trigger();
    EXPECT_EQ(MatchNetwork.size(), 1u);
    EXPECT_EQ(form.PopupMenu2->actions().back()->text(), "Redo Delete element");
}

TEST_F(UndoTest, KeysUndoAndRedo) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.First1->trigger();
    form.First1->trigger();
    form.btnBuild->setFocus();
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(MatchNetwork.size(), 1u);
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(MatchNetwork.size(), 0u);
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(MatchNetwork.size(), 1u);
    QTest::keyClick(&form, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(MatchNetwork.size(), 2u);
}

} // namespace

namespace {

// A change of any one part of the design is a change: a step recorded only when the snapshot
// differs must see each of them, or an options change or a winding would leave no step.
TEST(SameDesign, EveryPartOfTheSnapshotCounts) {
    DesignValue base;
    base.network = {TLCItem(ctSeries, xtInductor, 1e-6)};
    const std::vector<std::function<void(DesignValue&)>> changes = {
        [](DesignValue& d) { d.network[0].winding.kind = TCoilWinding::Air; },
        [](DesignValue& d) { d.network[0].value = 2e-6; },
        [](DesignValue& d) { d.goal = "25"; },
        [](DesignValue& d) { d.settings.UseEstimatedCoilQ = true; },
        [](DesignValue& d) { d.settings.RatingMargin = 3; },
        [](DesignValue& d) { d.settings.RunTimeLimit = 60; },
        [](DesignValue& d) { d.settings.MinLineLength = 0.5; },
        [](DesignValue& d) { d.settings.MaxLineLength = 50; },
        [](DesignValue& d) { d.settings.InductorQ = 100; },
    };
    EXPECT_TRUE(SameDesign(base, base));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        DesignValue changed = base;
        changes[i](changed);
        EXPECT_FALSE(SameDesign(base, changed)) << "change " << i;
    }
}

// Every setting of the table, changed in the session, is one undo step; saved and opened again it
// comes back when the design file keeps it and is the new design's when it does not; undone it is
// as it was. A setting added to the table is checked here without another line.
TEST_F(UndoTest, EverySettingGoesThroughASaveAReopenAndAnUndo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("setting.kelt");
    const TComponentSettings start = form.session().settings();
    ASSERT_FALSE(SettingTable().empty());
    for (const TSettingEntry& entry : SettingTable()) {
        SCOPED_TRACE(entry.key);
        // A value no entry starts with: its default moved by a step its kind can take.
        TComponentSettings changed = form.session().settings();
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(changed.*member)>;
                if constexpr (std::is_same_v<T, double>)
                    changed.*member = changed.*member > 0 ? changed.*member * 1.5 + 1 : 30;
                else if constexpr (std::is_same_v<T, bool>)
                    changed.*member = !(changed.*member);
                else if constexpr (std::is_same_v<T, std::int32_t>)
                    changed.*member = changed.*member + 3;
                else
                    changed.*member = changed.*member == TSearchMethod::Classic
                                          ? TSearchMethod::Thorough
                                          : TSearchMethod::Classic;
            },
            entry.field);
        // The weight is the track bar's, which a load rounds to: one of its places.
        if (entry.field == TSettingField(&TComponentSettings::SwrWeight))
            changed.SwrWeight =
                SwrWeightFromTrackBar(TrackBarFromSwrWeight(start.SwrWeight) < 90 ? 90 : 10);
        ASSERT_FALSE(SameSetting(entry, start, changed));
        history().clear();
        form.session().setSettings(changed, {QStringLiteral("Change options")});
        ASSERT_EQ(history().count(), entry.undone ? 1 : 0);
        if (entry.undone) {
            history().undo();
            EXPECT_TRUE(SameSetting(entry, form.session().settings(), start)) << "undone";
            history().redo();
            EXPECT_TRUE(SameSetting(entry, form.session().settings(), changed)) << "redone";
        }

        prompts.chosenFiles.push_back(file);
        ASSERT_TRUE(form.saveDesign(true));
        form.session().restore({}); // another design between, so that the reopen shows something
        form.LoadFromFile(file);
        EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
        const TComponentSettings reopened = form.session().settings();
        if (entry.saving == TSettingSaving::Never)
            EXPECT_TRUE(SameSetting(entry, reopened, TMatchForm::DefaultDesignOptions().settings))
                << "not kept with the design";
        else
            EXPECT_TRUE(SameSetting(entry, reopened, changed)) << "kept with the design";
        form.session().restore({{}, {}, {}, "50", start, {}, {}, {}, {}});
    }
}

} // namespace
