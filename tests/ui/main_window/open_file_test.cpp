/*
 * Checks the two ways a file reaches the program: named among the start arguments, or dropped on
 * the main window. The arguments are parsed without a window into a request holding a kind, a file
 * and an error. For drops, real files are written to a temporary folder and synthetic enter, move
 * and drop events are sent to the shown form. The results are then read from its points, the
 * global network and the recorded prompts.
 */
#include "tests/ui/form_fixture.hpp"

#include "ui/app/start_arguments.hpp"

#include "ui/import/import_dialog.hpp"

#include "core/files/design_file.hpp"
#include "core/files/touchstone.hpp"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <vector>

namespace {

// The kind follows from the file's extension in either case, so "ANT.S1P" is a measurement, while
// "kelt" without a dot is no design. After "--" a leading dash belongs to the name. No arguments
// at all is a valid start with nothing to open.
TEST(StartArguments, AcceptsOneFileOfAKnownKindAndRefusesTheRest) {
    struct Case {
        QStringList args;
        OpenFileKind kind;
        QString file;
        QString error; // a part of the refusal, empty when accepted
    };
    const Case cases[] = {
        {{}, OpenFileKind::None, {}, {}},
        {{"/tmp/dipole.kelt"}, OpenFileKind::Design, "/tmp/dipole.kelt", {}},
        {{"ANT.S1P"}, OpenFileKind::Measured, "ANT.S1P", {}},
        {{"amp.s2p"}, OpenFileKind::Measured, "amp.s2p", {}},
        {{"--", "-odd.kelt"}, OpenFileKind::Design, "-odd.kelt", {}},
        {{"notes.txt"}, OpenFileKind::None, {}, "'notes.txt' is neither a design"},
        {{"kelt"}, OpenFileKind::None, {}, "'kelt' is neither a design"},
        {{"a.kelt", "b.kelt"}, OpenFileKind::None, {}, "one file at a time, not 2"},
        {{"--verbose"}, OpenFileKind::None, {}, "unknown option '--verbose'"},
        {{"a.kelt", "-x"}, OpenFileKind::None, {}, "unknown option '-x'"},
    };
    for (const Case& c : cases) {
        const StartRequest r = ParseStartArguments(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_FALSE(r.help);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.file, c.file);
        } else {
            // A refusal is a complete message: program name in front, the reason, then the hint
            // with its line end. The file stays empty even when a good name came first, as in
            // "a.kelt" followed by "-x".
            EXPECT_TRUE(r.error.startsWith("korvane: ")) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(c.error)) << r.error.toStdString();
            EXPECT_TRUE(r.error.endsWith("Try 'korvane --help'.\n"));
            EXPECT_TRUE(r.file.isEmpty());
        }
    }
    // A request for help is honoured after a file name as well, and is not an error.
    EXPECT_TRUE(ParseStartArguments({"x.kelt", "--help"}).help);
    EXPECT_TRUE(ParseStartArguments({"-h"}).error.isEmpty());
}

class OpenFileTest : public FormFixture {
protected:
    // A drag of the given local files onto the window, offering `offered` with the keys
    // `keys` held; true when the window accepts it. The actions the window chose for the
    // enter, the move and the drop land in `chosen`.
    bool dragEnter(const QStringList& files, Qt::DropActions offered = Qt::CopyAction,
                   Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // The events only point to this data, so it must live until the drop has been handled.
        // That holds here because sendEvent returns after the handler is done.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls.append(QUrl::fromLocalFile(f));
        data.setUrls(urls);
        // Cleared before the enter, so a refused drag leaves the list empty instead of holding the
        // actions of an earlier one.
        chosen.clear();
        QDragEnterEvent enter(QPoint(10, 10), offered, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(&form, &enter);
        if (!enter.isAccepted())
            return false;
        chosen.push_back(enter.dropAction());
        QDragMoveEvent move(QPoint(12, 12), offered, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(&form, &move);
        // A refused move or drop is recorded as IgnoreAction and does not change the return value,
        // which tells of the enter alone. Tests that care about the later steps must look at
        // `chosen`.
        chosen.push_back(move.isAccepted() ? move.dropAction() : Qt::IgnoreAction);
        QDropEvent drop(QPointF(12, 12), offered, &data, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(&form, &drop);
        chosen.push_back(drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction);
        return true;
    }

    // Writes a small valid design, one unlocked series inductor and two points, and returns its
    // path for a drag.
    QString writeDesign(const QString& name) {
        const QString path = dir.filePath(name);
        TLCNetwork network{{ctSeries, xtInductor, 1e-6, false}};
        const std::vector<TMatchPoint> points{{7100000, {12.5, -30.0}}, {7200000, {13.0, -25.0}}};
        WriteDesignFile(QFile::encodeName(path).toStdString(), network, points);
        return path;
    }

    // The folder and the files in it are removed when the test ends.
    QTemporaryDir dir;
    std::vector<Qt::DropAction> chosen;
};

TEST_F(OpenFileTest, ADroppedDesignIsLoaded) {
    showForm();
    ASSERT_TRUE(dragEnter({writeDesign("dropped.kelt")}));
    ASSERT_EQ(form.MatchPoints.size(), 2u);
    EXPECT_EQ(form.MatchPoints[1].freq, 7200000);
    ASSERT_EQ(MatchNetwork.size(), 1u);
    EXPECT_EQ(MatchNetwork[0].value, 1e-6);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// The window only reads the file: whatever the drag proposes, the drop is a copy, so that no
// file manager deletes the source; a drag that can only move is refused.
TEST_F(OpenFileTest, ADropIsTakenAsACopy) {
    showForm();
    const QString design = writeDesign("dropped.kelt");
    // One entry each for the enter, the move and the drop.
    const std::vector<Qt::DropAction> copies(3, Qt::CopyAction);
    const struct {
        const char* name;
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys;
    } proposals[] = {
        {"copy or move", Qt::CopyAction | Qt::MoveAction, Qt::NoModifier},
        {"shift asks for a move", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier},
        {"copy, move or link", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::AltModifier},
    };
    for (const auto& p : proposals) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(dragEnter({design}, p.offered, p.keys));
        EXPECT_EQ(chosen, copies);
    }
    EXPECT_FALSE(dragEnter({design}, Qt::MoveAction));
    EXPECT_TRUE(QFile::exists(design));
    // Still two points after three drops: loading replaces the design and does not add to it.
    EXPECT_EQ(form.MatchPoints.size(), 2u);
}

TEST_F(OpenFileTest, ADragOfAnythingElseIsRefused) {
    showForm();
    const QString design = writeDesign("one.kelt");
    EXPECT_FALSE(dragEnter({dir.filePath("notes.txt")}));
    // Each of these designs would be accepted alone; it is their number that is refused.
    EXPECT_FALSE(dragEnter({design, writeDesign("two.kelt")}));
    EXPECT_TRUE(form.MatchPoints.empty());
}

TEST_F(OpenFileTest, AFailedOpenShowsTheErrorAndLeavesTheDesignEmpty) {
    showForm();
    const QString broken = dir.filePath("broken.kelt");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1\r\nnot an element\r\n");
    f.close();
    // The drag is accepted although the content is broken. The failure appears only when the drop
    // reads the file, as exactly one message.
    ASSERT_TRUE(dragEnter({broken}));
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(form.MatchPoints.empty());
    EXPECT_TRUE(MatchNetwork.empty());
}

TEST_F(OpenFileTest, ADroppedMeasurementOpensTheImportDialog) {
    showForm();
    const QString measured = dir.filePath("dipole.S1P");
    const std::vector<LoadSample> samples{{7.0e6, {40.0, -20.0}}, {7.2e6, {55.0, 15.0}}};
    WriteTouchstone(QFile::encodeName(measured).toStdString(), samples, 50, "a test");
    bool importDialog = false;
    // The script notes which dialog came up and then cancels it, so no point is imported.
    prompts.dialogScripts.push_back([&](QDialog& d) {
        importDialog = dynamic_cast<TImportForm*>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    form.First1Click(); // unsaved work, which an import keeps
    ASSERT_TRUE(dragEnter({measured}));
    EXPECT_EQ(prompts.dialogRuns, 1);
    EXPECT_TRUE(importDialog);
    // No question about saving appears, unlike when a design would be replaced.
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_TRUE(form.MatchPoints.empty());
}

} // namespace
