// "Save" and "Load" on the main window: the file dialogs, the extension rule, the network
// file and delimited text written through the buttons, the schematic picture, and failures
// that leave everything as it was.
#include "tests/support/test_elements.hpp"
#include "tests/ui/element_printers.hpp"
#include "tests/ui/form_fixture.hpp"

#include "ui/import/import_dialog.hpp"
#include "ui/main_window/design_file_commands.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/main_window/optimization_run.hpp"
#include "ui/parts/parts_window.hpp"
#include "ui/plots/response_window.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/tuner/design_tuner.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened. Tests that must
// tell the two apart ask QFileInfo::exists instead.
QByteArray readAll(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The third value, a third of 1e-6, has no finite decimal form, so it comes back from a file
// slightly rounded and shows whether a comparison allows for the 15 digits.
const std::vector<TLCItem> Network = {element(ctSeries, xtInductor, 1e-6),
                                      element(ctParallel, xtCapacitor, 4.7e-12, true),
                                      element(ctParallel, xtInductor, 1.0 / 3 * 1e-6)};
// The numbers sit at the edges of what the file must carry: 2147483647 is the largest signed
// 32-bit integer, and 1e20 and 3e-5 are far from the size of ordinary impedances. The order is not
// by frequency, so a load that sorted the points would show.
const std::vector<TMatchPoint> Points = {point(14200000, 50, -12.5), point(7100000, 12.5, 3e-5),
                                         point(2147483647, 1e20, -0.3)};

// The design read back: everything exact but the real numbers, which the file keeps to 15
// significant digits.
void expectSameDesign(const TMatchForm& form, const std::vector<TLCItem>& network,
                      const std::vector<TMatchPoint>& points) {
    // The network is read from the global MatchNetwork, not from the form. A failed ASSERT returns
    // only from this helper, so the calling test goes on, but the loop below cannot run past the
    // shorter list.
    ASSERT_EQ(MatchNetwork.size(), network.size());
    for (std::size_t i = 0; i < network.size(); ++i) {
        // The value read back is copied into the expected element first, so the comparison on the
        // whole element covers every field but the value. The value is then checked on its own
        // with a tolerance.
        TLCItem expected = network[i];
        expected.value = MatchNetwork[i].value;
        EXPECT_EQ(MatchNetwork[i], expected) << i;
        // Rounding to 15 significant digits shifts a number by at most 5e-15 of itself, and 1e-14
        // leaves twice that. A third of 1e-6 is off by about 3.3e-22 against an allowed 3.3e-21.
        // The tolerance takes no absolute value here, so element values must not be negative.
        EXPECT_NEAR(MatchNetwork[i].value, network[i].value, network[i].value * 1e-14) << i;
    }
    ASSERT_EQ(form.MatchPoints.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TMatchPoint& p = form.MatchPoints[i];
        EXPECT_EQ(p.freq, points[i].freq) << i;
        // The tolerance needs the absolute value because a reactance such as -12.5 would otherwise
        // give a negative one, which no difference can meet. A part that is exactly 0 must come
        // back as exactly 0.
        EXPECT_NEAR(p.z.Re, points[i].z.Re, std::abs(points[i].z.Re) * 1e-14) << i;
        EXPECT_NEAR(p.z.Im, points[i].z.Im, std::abs(points[i].z.Im) * 1e-14) << i;
    }
}

// Drives the form through its real Save and Load buttons, with file names answered by the scripted
// prompts and all files kept in a temporary folder of the test's own. The design lives partly in
// the globals MatchNetwork and Settings, which outlast the form.
class DesignFileCommandsTest : public FormFixture {
protected:
    // Settings is a global that loads and setSettings change. Without this reset the next test in
    // the same process would start with the settings this one left.
    ~DesignFileCommandsTest() override { Settings = TComponentSettings{}; }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The callback ignores its argument and only counts calls, so a test can tell whether an
        // action refreshed the form, and how often.
        form.SetEnableMatch([this](bool) { ++refreshes; });
        showForm();
    }

    // The network goes straight into the global, so NetworkChanged must follow to make the form
    // take it up. The session's present marks are handed back unchanged: a row unchecked earlier
    // is not checked again by this call.
    void setDesign(std::vector<TLCItem> network, std::vector<TMatchPoint> points) {
        MatchNetwork = std::move(network);
        form.session().setPoints(std::move(points), form.session().marks(), NoStep);
        form.NetworkChanged();
        // Cleared last, so that the refreshes caused by setting the design are not counted and a
        // test sees only those of its own actions.
        refreshes = 0;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // The answer has to be queued before the click, because the click runs the whole command, file
    // dialog included, before it returns. An empty name stands for a cancelled dialog.
    void save(const QString& name) {
        prompts.chosenFiles.push_back(name);
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    }
    // If the design has unsaved changes that the form asks about, the test must also queue an
    // answer in saveAnswers before calling this.
    void load(const QString& name) {
        prompts.chosenFiles.push_back(name);
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    }

    QTemporaryDir dir;
    int refreshes = 0;
};

// Both dialogs are cancelled with an empty name, so the recorded options can be examined and the
// design, the refresh count and the folder can then be checked for side effects. The save comes
// first, so its options are at index 0 and those of the load at index 1.
TEST_F(DesignFileCommandsTest, DialogsOfferTheirTypesAndStartInTheUsersFolder) {
    setDesign(Network, Points);
    save(QString());
    load(QString());
    ASSERT_EQ(prompts.fileDialogs.size(), 2u);
    // A new design has no folder: the user's documents, never the program's own.
    const QString start = StartFolder() + QLatin1Char('/');
    // Guards the folder checks below: if the start folder were the program's own, they would pass
    // while the rule was broken.
    ASSERT_NE(start, QCoreApplication::applicationDirPath() + QLatin1Char('/'));

    const FileDialogOptions& saving = prompts.fileDialogs[0];
    EXPECT_EQ(saving.purpose, FileDialogOptions::Purpose::Save);
    QStringList types;
    for (const auto& t : saving.fileTypes)
        types << t.name + QLatin1Char('|') + t.mask;
    EXPECT_EQ(types, QStringList({"VNA match network|*.kelt", "Matching schematic|*.png",
                                  "Text with delimiters|*.csv"}));
    EXPECT_EQ(saving.defaultExtension, QStringLiteral("*.kelt"));
    EXPECT_TRUE(saving.overwritePrompt);
    EXPECT_EQ(saving.defaultFolder, start);

    const FileDialogOptions& opening = prompts.fileDialogs[1];
    EXPECT_EQ(opening.purpose, FileDialogOptions::Purpose::Open);
    types.clear();
    for (const auto& t : opening.fileTypes)
        types << t.name + QLatin1Char('|') + t.mask;
    EXPECT_EQ(types, QStringList({"VNA match network|*.kelt", "Touchstone|*.s1p *.s2p"}));
    EXPECT_EQ(opening.defaultExtension, QStringLiteral("*.kelt"));
    EXPECT_FALSE(opening.overwritePrompt);
    EXPECT_EQ(opening.defaultFolder, start);

    // Cancelling either changes nothing.
    EXPECT_EQ(MatchNetwork, Network);
    EXPECT_EQ(form.MatchPoints, Points);
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Saves a design, replaces it with a quite different one and loads the first back, so nothing can
// pass merely because it was never changed. Then the same is done with an empty design.
TEST_F(DesignFileCommandsTest, SaveAndLoadRoundTripThroughTheButtons) {
    setDesign(Network, Points);
    const QString name = path(QStringLiteral("design.kelt"));
    save(name);
    // The expected bytes come from the core's own line writer, so this checks that the button adds
    // nothing to a design with default settings and that lines end in CR LF.
    const std::string expected = JoinCrLf(DesignFileLines(Network, Points));
    EXPECT_EQ(readAll(name).toStdString(), expected);

    setDesign({element(ctSeries, xtCapacitor, 1e-10)}, {point(1000, 1, 1)});
    // The one row of the replaced design is unchecked here, to see what becomes of a mark when the
    // load brings three rows.
    form.pointModel().setChecked(0, false);
    load(name);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    expectSameDesign(form, Network, Points);
    EXPECT_EQ(form.pointModel().rowCount(), 3);
    // The marks belong to the list's rows: the row unchecked before stays so, new rows are checked.
    EXPECT_FALSE(form.pointModel().isChecked(0));
    EXPECT_TRUE(form.pointModel().isChecked(1));
    EXPECT_TRUE(form.pointModel().isChecked(2));
    // Network and points both change in a load, yet the form is refreshed once for the two
    // together, not once for each.
    EXPECT_EQ(refreshes, 1);
    // The drawing is 74 pixels wide for each element plus 40 for the rest: 262 for three elements,
    // and 40 for the empty network below.
    EXPECT_EQ(form.pbTank->width(), 3 * 74 + 40);
    const QString folder = dir.path() + QLatin1Char('/');
    EXPECT_EQ(form.FileSaveDialog1.defaultFolder, folder);
    EXPECT_EQ(form.FileOpenDialog1.defaultFolder, folder);

    // Both dialogs now start there.
    save(QString());
    load(QString());
    // The save was cancelled before the load, so the last recorded dialog is the open dialog and
    // the one before it the save dialog.
    EXPECT_EQ(prompts.fileDialogs.back().defaultFolder, folder);
    EXPECT_EQ(prompts.fileDialogs[prompts.fileDialogs.size() - 2].defaultFolder, folder);

    // An empty design is two lines and loads back empty.
    setDesign({}, {});
    save(path("empty.kelt"));
    EXPECT_EQ(readAll(path("empty.kelt")), QByteArray("0\r\n0\r\n"));
    // A design that is not empty is put back first; otherwise the load of the empty file would
    // have nothing to clear and would prove nothing.
    setDesign(Network, Points);
    load(path("empty.kelt"));
    EXPECT_TRUE(MatchNetwork.empty());
    EXPECT_TRUE(form.MatchPoints.empty());
    EXPECT_EQ(form.pointModel().rowCount(), 0);
    EXPECT_EQ(form.pbTank->width(), 40);
}

// Every cell of the list as it shows.
QStringList listTexts(const TMatchForm& form) {
    // The texts are collected row by row into one flat list, so two results are equal only if the
    // number of cells and every cell agree.
    QStringList texts;
    const MatchPointModel& model = form.pointModel();
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            texts << model.data(model.index(row, column)).toString();
    return texts;
}

// Sets the goal, the settings, the track bar, a coil winding and a measured curve, saves, and
// loads a plain file in between to wipe them all. What the second load brings back can therefore
// only come from the saved file.
TEST_F(DesignFileCommandsTest, EverythingThatChangesTheNumbersIsSavedAndReopensTheSame) {
    // The first coil wound as an air coil, whose Q the estimate takes.
    std::vector<TLCItem> wound = Network;
    wound[0].winding.kind = TCoilWinding::Air;
    wound[0].winding.diameterM = 0.0508;
    wound[0].winding.wireM = 0.00254;
    setDesign(wound, {point(14200000, 50, -12.5), point(7100000, 12.5, 30)});
    form.edGoal->setText("25");
    // The lambda is called on the spot. It starts from a copy of the current Settings, so fields
    // it does not name keep their values, and the session receives the finished set in a single
    // call.
    form.session().setSettings(
        [] {
            TComponentSettings s = Settings;
            s.MinCapacitance = 1e-11;
            s.MaxInductance = 4.7e-6;
            s.AllowChangeSeriesParallel = false;
            s.MaxInductorCount = 2;
            s.InductorPhysicalModel = true;
            s.InductorQ = 120;
            s.InductorQFrequency = 1.4e7;
            s.CapacitorPhysicalModel = true;
            s.CapacitorQ = 300;
            s.CapacitorQFrequency = 7e6;
            s.SearchMethod = TSearchMethod::Thorough;
            s.UseEstimatedCoilQ = true;
            s.RatingMargin = 3;
            return s;
        }(),
        NoStep);
    form.tbSWRNu->setValue(80);
    form.session().setCurve(
        MakeCurve(
            LoadCurve{{{7e6, {10, 25}}, {7.2e6, {14, 35}}, {14.3e6, {48, -10}}}, "antenna.s1p"}),
        NoStep);
    form.NetworkChanged();
    // Taken after NetworkChanged so that the cells already show the numbers computed with the new
    // goal, settings and winding.
    const QStringList shown = listTexts(form);
    // A copy, not a reference: loading the plain file below overwrites the global Settings.
    const TComponentSettings saved = Settings;
    // Shows that the flag was set beforehand, so that finding it clear after the save means
    // something. With nothing unsaved, the loads that follow need no answer in saveAnswers either.
    ASSERT_TRUE(form.session().isModified());
    save(path("all.kelt"));
    EXPECT_FALSE(form.session().isModified());
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();

    // A plain network file opens with the defaults: a design carries its own settings.
    WriteDesignFile(QFile::encodeName(path("plain.kelt")).toStdString(), Network, Points);
    load(path("plain.kelt"));
    EXPECT_EQ(form.edGoal->text(), "50");
    EXPECT_EQ(form.tbSWRNu->value(), DefaultTrackBarPosition);
    EXPECT_FALSE(Settings.InductorPhysicalModel);
    EXPECT_EQ(Settings.MinCapacitance, TComponentSettings{}.MinCapacitance);
    EXPECT_EQ(form.session().measuredCurve(), nullptr);
    EXPECT_FALSE(form.session().isModified());

    load(path("all.kelt"));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    // Compares the computed cells as the user sees them, which catches a setting that is lost even
    // if none of the checks below names it, as long as it affects a shown number.
    EXPECT_EQ(listTexts(form), shown);
    EXPECT_EQ(form.edGoal->text(), "25");
    EXPECT_EQ(form.tbSWRNu->value(), 80);
    EXPECT_EQ(Settings.MinCapacitance, saved.MinCapacitance);
    EXPECT_EQ(Settings.MaxInductance, saved.MaxInductance);
    EXPECT_FALSE(Settings.AllowChangeSeriesParallel);
    EXPECT_EQ(Settings.MaxInductorCount, 2);
    EXPECT_TRUE(Settings.InductorPhysicalModel && Settings.CapacitorPhysicalModel);
    EXPECT_EQ(Settings.InductorQ, 120);
    EXPECT_EQ(Settings.InductorQFrequency, 1.4e7);
    EXPECT_EQ(Settings.CapacitorQ, 300);
    EXPECT_EQ(Settings.CapacitorQFrequency, 7e6);
    EXPECT_EQ(Settings.SearchMethod, TSearchMethod::Thorough);
    EXPECT_TRUE(Settings.UseEstimatedCoilQ);
    EXPECT_EQ(Settings.RatingMargin, 3);
    EXPECT_EQ(MatchNetwork.at(0).winding, wound[0].winding);
    EXPECT_FALSE(form.tbSWRNu->isHidden()) << "a lossy model shows the track bar";
    ASSERT_NE(form.session().measuredCurve(), nullptr);
    EXPECT_EQ(form.session().measuredCurve()->source, "antenna.s1p");
    EXPECT_EQ(form.session().measuredCurve()->samples.size(), 3u);
    EXPECT_FALSE(form.session().isModified());

    // Saved again unchanged, the file is the same to the byte; cut at its last point line it
    // is the plain design.
    const QByteArray first = readAll(path("all.kelt"));
    save(path("again.kelt"));
    EXPECT_EQ(readAll(path("again.kelt")), first);
    const std::vector<std::string> lines = SplitTextLines(first.toStdString());
    // The cut keeps 7 lines: the element count, three elements, the point count and two points.
    // Everything after them belongs to the options block, so the parsed design must have none.
    const std::vector<std::string> cut(lines.begin(), lines.begin() + 3 + 1 + 1 + 2);
    const TDesign plain = ParseDesignLines(cut);
    EXPECT_EQ(plain.network.size(), 3u);
    EXPECT_EQ(plain.points.size(), 2u);
    EXPECT_FALSE(plain.options);
}

// The same design is saved under many names and each file is compared with the full bytes of the
// format expected. Only the text from the last dot of the file name on decides, in exactly the
// lower-case spelling; anything unknown, such as .txt, becomes a network file.
TEST_F(DesignFileCommandsTest, OnlyTheExactExtensionDecidesTheFormat) {
    setDesign(Network, Points);
    const QByteArray network =
        QByteArray::fromStdString(JoinCrLf(DesignFileLines(Network, Points)));
    const QByteArray csv = QByteArray::fromStdString(JoinCrLf(CsvLines(Points)));
    // Pins the start of the reference text itself. The cases below compare with what CsvLines
    // returns, so a wrong separator there would otherwise go unnoticed.
    ASSERT_TRUE(csv.startsWith("14200000;50;-12.5\r\n"));
    // A folder whose own name ends in .png: a search for the extension in the whole path, instead
    // of in the file name, would go wrong for names inside it.
    QDir(dir.path()).mkdir("v1.png");
    const struct {
        const char* name;
        const char* format;
    } cases[] = {
        {"a.csv", "csv"},       {"a.png", "png"},
        {"x.kelt", "network"},  {"a.csv.kelt", "network"},
        {"a.kelt.png", "png"},  {".csv", "csv"},
        {"odd.txt", "network"}, {"v1.png/n.kelt", "network"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = path(QString::fromLatin1(c.name));
        save(name);
        const QByteArray written = readAll(name);
        // Made a std::string so that == below compares the characters; on two char pointers it
        // would compare addresses.
        const std::string format = c.format;
        // For a picture only the eight signature bytes that open every PNG file are checked here;
        // its size and pixels have a test of their own.
        if (format == "png")
            EXPECT_TRUE(written.startsWith("\x89PNG\r\n\x1a\n"));
        else
            EXPECT_EQ(written, format == "csv" ? csv : network);
    }
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();

    // The extension includes its dot and starts at the last dot after the last slash. So a dot in
    // a folder name does not count, a name like .csv is all extension, and a trailing dot gives
    // just the dot.
    const struct {
        const char* name;
        const char* extension;
    } extensions[] = {{"/a/b.c/d", ""},    {"/a/b.c/d.e", ".e"}, {"x.tar.gz", ".gz"},
                      {"/a/.csv", ".csv"}, {"noext", ""},        {"dot.", "."}};
    for (const auto& e : extensions)
        EXPECT_EQ(ExtractFileExt(QString::fromLatin1(e.name)), QString::fromLatin1(e.extension))
            << e.name;
    EXPECT_EQ(ExtractFilePath("/a/b.c/d.kelt"), QStringLiteral("/a/b.c/"));
    EXPECT_EQ(ExtractFilePath("d.kelt"), QString());
}

// Checks the names for which the typed extension does not settle the format. With none, .kelt is
// added; with one that points to something else, the user chooses among buttons, and the answer
// decides both the file's name and its contents.
TEST_F(DesignFileCommandsTest, SaveAsAddsKeltOrAsksAboutAnotherKindsExtension) {
    setDesign(Network, Points);
    const QByteArray network =
        QByteArray::fromStdString(JoinCrLf(DesignFileLines(Network, Points)));
    QDir(dir.path()).mkdir("v1.png");

    // Without an extension the name becomes a network file's.
    for (const char* typed : {"plain", "v1.png/name"}) {
        save(path(QString::fromLatin1(typed)));
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(typed)))) << typed;
        EXPECT_EQ(readAll(path(QString::fromLatin1(typed)) + ".kelt"), network) << typed;
        EXPECT_EQ(form.session().fileName(), path(QString::fromLatin1(typed)) + ".kelt");
    }
    // ... and does not replace another file of that name unasked.
    prompts.answers = {false};
    // The loop above has already written plain.kelt, so adding the extension now hits an existing
    // file. That happens after the file dialog has closed, where its own overwrite prompt has seen
    // only the name without extension.
    save(path("plain"));
    EXPECT_EQ(prompts.questions.back(), "plain.kelt already exists. Replace it?");
    // Covers all the saves so far: a name without an extension never leads to the choice between
    // kinds.
    EXPECT_TRUE(prompts.choiceButtons.empty());

    // Another kind's extension in another case, or a measurement's: the user chooses.
    const struct {
        const char* typed;
        // The index of the button chosen, or -1 for a cancelled question. For schem.PNG 0 saves
        // the picture, 1 the design as .kelt and 2 the design under the typed name. The
        // measurement extensions have no format of their own to offer, so there 0 is already the
        // .kelt button.
        int answer;
        const char* written; // the file that holds what was saved, or none
        const char* format;
        // Null where the buttons are not compared, because a case of the same kind has done so.
        const char* buttons;
    } cases[] = {
        {"schem.PNG", 0, "schem.PNG", "png",
         "Save the schematic picture|Save the design as schem.kelt|Save the design as schem.PNG"},
        {"schem2.PNG", 1, "schem2.kelt", "network", nullptr},
        {"schem3.PNG", 2, "schem3.PNG", "network", nullptr},
        {"pts.CSV", 0, "pts.CSV", "csv",
         "Save the points as text|Save the design as pts.kelt|Save the design as pts.CSV"},
        {"ant.s1p", 0, "ant.kelt", "network",
         "Save the design as ant.kelt|Save the design as ant.s1p"},
        {"ant2.S1P", -1, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Emptied for each case so that the size check below counts this save's question alone.
        prompts.choiceButtons.clear();
        prompts.choices = {c.answer};
        const QString before = form.session().fileName();
        save(path(QString::fromLatin1(c.typed)));
        ASSERT_EQ(prompts.choiceButtons.size(), 1u);
        if (c.buttons) {
            EXPECT_EQ(prompts.choiceButtons[0].join("|"), QString::fromLatin1(c.buttons));
        }
        // After a cancelled choice the design keeps the file name it had and nothing is written
        // under the typed name.
        if (!c.written) {
            EXPECT_EQ(form.session().fileName(), before);
            EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(c.typed))));
            continue;
        }
        const QByteArray written = readAll(path(QString::fromLatin1(c.written)));
        const std::string format = c.format;
        if (format == "png") {
            EXPECT_TRUE(written.startsWith("\x89PNG\r\n\x1a\n"));
        } else if (format == "csv") {
            EXPECT_EQ(written, QByteArray::fromStdString(JoinCrLf(CsvLines(Points))));
        } else {
            EXPECT_EQ(written, network);
        }
        // Only a network file becomes the window's design file.
        EXPECT_EQ(form.session().fileName() == path(QString::fromLatin1(c.written)),
                  format == "network");
    }
    EXPECT_EQ(prompts.questions.back(),
              "ant2.S1P has the extension of a measurement (.s1p). What shall be saved?");
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
}

// The PNG header: width, height, bit depth and colour type.
struct PngHeader {
    quint32 width = 0, height = 0;
    // A colour type of -1 occurs in no PNG file and so marks a header that could not be read.
    int bitDepth = 0, colourType = -1;
};
PngHeader pngHeader(const QByteArray& bytes) {
    PngHeader h;
    // The 26 bytes are 8 of signature, 4 of chunk length, 4 of chunk type, 4 each for width and
    // height, then one for bit depth and one for colour type. Anything shorter, or with another
    // first chunk, returns the defaults, which fail the caller's checks.
    if (bytes.size() < 26 || bytes.mid(12, 4) != "IHDR")
        return h;
    // PNG stores numbers with the highest byte first. The cast to quint8 matters where char is
    // signed: a width of 188 ends in the byte 0xBC, which would otherwise be read as -68 and fill
    // the upper bits with ones.
    auto be32 = [&](int at) {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | static_cast<quint8>(bytes[at + i]);
        return v;
    };
    h.width = be32(16);
    h.height = be32(20);
    h.bitDepth = static_cast<quint8>(bytes[24]);
    h.colourType = static_cast<quint8>(bytes[25]);
    return h;
}

// Two networks of different length show that the picture follows the drawing's width: 2 * 74 + 40
// = 188 and 6 * 74 + 40 = 484.
TEST_F(DesignFileCommandsTest, PictureIsThePaintBoxAsTrueColourPng) {
    const struct {
        std::vector<TLCItem> network;
        int width;
    } cases[] = {
        {{Network[0], Network[1]}, 188},
        {{Network[0], Network[1], Network[2], Network[0], Network[1], Network[2]}, 484},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        setDesign(c.network, Points);
        const QString name = path(QStringLiteral("schematic.png"));
        save(name);
        const QByteArray bytes = readAll(name);
        const PngHeader header = pngHeader(bytes);
        EXPECT_EQ(header.width, static_cast<quint32>(c.width));
        EXPECT_EQ(header.height, 153u);
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(header.colourType, 2) << "RGB";
        // Both images are brought to the same pixel format before the comparison, since QImage
        // counts images of different formats as unequal even when they look the same.
        const QImage saved = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
        const QImage shown = form.pbTank->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(saved, shown);
    }
    EXPECT_EQ(refreshes, 0) << "saving does not refresh";
}

// Five buttons in three windows each open a file dialog, and all must start in the folder of the
// current design. The plots and parts windows stay open throughout, so they must follow a change
// made after they were opened.
TEST_F(DesignFileCommandsTest, EveryFileDialogStartsWhereTheDesignIs) {
    setDesign(Network, Points);
    QTest::mouseClick(form.btnPlots, Qt::LeftButton);
    QTest::mouseClick(form.btnParts, Qt::LeftButton);
    ASSERT_NE(form.plotsWindow(), nullptr);
    ASSERT_NE(form.partsWindow(), nullptr);
    // Each file dialog of the program, cancelled; the folder it started in.
    const auto startFolders = [&] {
        prompts.fileDialogs.clear();
        // One empty answer for each of the five clicks below, so every dialog is cancelled and the
        // folder under test is not moved by the act of asking.
        prompts.chosenFiles.assign(5, QString());
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
        QTest::mouseClick(form.partsWindow()->btnExport, Qt::LeftButton);
        QTest::mouseClick(form.partsWindow()->btnBuildSheet, Qt::LeftButton);
        QTest::mouseClick(form.plotsWindow()->btSaveSmith, Qt::LeftButton);
        QStringList folders;
        // Cleaned because the options hold the folder with a slash at its end and the expected
        // paths have none.
        for (const FileDialogOptions& d : prompts.fileDialogs)
            folders << QDir::cleanPath(d.defaultFolder);
        return folders;
    };
    const auto everyOne = [](const QString& folder) {
        // Five entries are expected, so the comparison also fails if a click opens no dialog or
        // one opens two.
        return QStringList(5, QDir::cleanPath(folder));
    };
    EXPECT_EQ(startFolders(), everyOne(StartFolder())) << "a new design's";

    ASSERT_TRUE(QDir(dir.path()).mkpath("saved"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("loaded"));
    save(path("saved/design.kelt"));
    EXPECT_EQ(startFolders(), everyOne(path("saved"))) << "after a save elsewhere";
    // Copied on disk rather than saved through the form, so that the form can learn of the second
    // folder only from the load.
    ASSERT_TRUE(QFile::copy(path("saved/design.kelt"), path("loaded/other.kelt")));
    load(path("loaded/other.kelt"));
    EXPECT_EQ(startFolders(), everyOne(path("loaded"))) << "after a load from elsewhere";
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
}

// Each file fails at a different stage: at the first line, in the middle of the points, in the
// options block, or on opening. After each one, network, points, marks, refresh count and both
// start folders must be as before, so a load may apply nothing until the whole file has been read.
TEST_F(DesignFileCommandsTest, FailedLoadChangesNothing) {
    setDesign(Network, Points);
    form.pointModel().setChecked(1, false);
    const QString delimited = path("points.csv");
    save(delimited);
    const QString broken = path("broken.kelt");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The second count promises two points but only one follows. The file has four lines, at
        // indexes 0 to 3, so reading the missing point asks for index 4, the number in the
        // expected message.
        file.write("1\r\n0\t0\t1E-6\t0\r\n2\r\n1000\t50\t0\r\n");
    }
    const QString badTuner = path("bad_tuner.kelt");
    {
        QFile file(badTuner);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Network and points are valid here and the fault comes on the tenth line, the last: four
        // lines of plain design, the block's heading, four tuner keys, then the Q. A load that
        // applied the first part early would be caught by the checks below.
        file.write("1\r\n0\t0\t1E-6\t0\r\n1\r\n1000\t50\t0\r\n[korvane design]\r\n"
                   "tuner.topology=t\r\ntuner.c1=10p:250p\r\ntuner.l=1u:28u\r\n"
                   "tuner.c2=10p:250p\r\ntuner.q_l=0\r\n");
    }
    const struct {
        QString name;
        QString error;
    } cases[] = {
        {delimited, "'14200000;50;-12.5' is not a valid integer value"},
        {broken, "List index out of bounds (4)"},
        {badTuner, "bad_tuner.kelt:10: tuner.q_l: a Q of 0 or less ('0')"},
        {path("missing.kelt"), "Cannot open file \"" + path("missing.kelt") + "\""},
    };
    // Read after the save of the CSV file above, so whatever that save did to the folder is not
    // blamed on the failed loads.
    const QString startFolder = form.FileOpenDialog1.defaultFolder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        prompts.errors.clear();
        load(c.name);
        ASSERT_EQ(prompts.errors.size(), 1);
        // Only the start is compared, which leaves room for a longer message, such as the system's
        // reason after a file name.
        EXPECT_TRUE(prompts.errors[0].startsWith(c.error)) << prompts.errors[0].toStdString();
        EXPECT_EQ(MatchNetwork, Network);
        EXPECT_EQ(form.MatchPoints, Points);
        EXPECT_EQ(form.pointModel().rowCount(), 3);
        EXPECT_FALSE(form.pointModel().isChecked(1));
        EXPECT_EQ(refreshes, 0);
        EXPECT_EQ(form.FileOpenDialog1.defaultFolder, startFolder);
        EXPECT_EQ(form.FileSaveDialog1.defaultFolder, startFolder);
    }
}

// A block edited by hand opens with its goal, says with the file and line what it passed over,
// and is saved whole again instead of being lost with the next save.
TEST_F(DesignFileCommandsTest, AHandEditedBlockOpensAndIsSavedAgain) {
    const QString edited = path("edited.kelt");
    {
        QFile file(edited);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // By line: 1 and 2 hold the counts 0 and 1, 3 the counted point, 4 one point too many, 5
        // is blank, 6 the heading, 7 and 8 the goal given twice. The heading's capitals and
        // trailing space must not keep it from being recognised.
        file.write("0\r\n1\r\n7100000\t50\t0\r\n14200000\t50\t0\r\n\r\n[Korvane Design] \r\n"
                   "goal=75\r\ngoal=60\r\n");
    }
    load(edited);
    EXPECT_EQ(form.session().goalText(), "60");
    EXPECT_EQ(form.MatchPoints.size(), 1u);
    // A file that opened is no error: what was passed over is a warning.
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings[0],
              "edited.kelt:4: the line is not read: the count on line 2 ends the match points "
              "before it; if it is a match point, correct the count\n"
              "edited.kelt:8: \"goal\" is given again (first on line 7); the value on this line "
              "is used");
    const QString again = path("again.kelt");
    save(again);
    const TDesign saved = ReadDesignFile(QFile::encodeName(again).toStdString());
    ASSERT_TRUE(saved.options);
    EXPECT_EQ(saved.options->goal, "60");
    // The point the count leaves out is still in the file, and still named, until the count is
    // mended; the key given twice is written once.
    EXPECT_EQ(saved.options->passedOver, std::vector<std::string>{"14200000\t50\t0"});
    ASSERT_EQ(saved.readWarnings.size(), 1u);
    EXPECT_EQ(saved.readWarnings[0].line, 4u);
}

// The curve measured at the built box's input goes with the design: saved back as it was read,
// saved as set when another one is imported, and undone like any other change.
TEST_F(DesignFileCommandsTest, TheAsBuiltCurveOfAFileIsSavedBack) {
    TDesign design{Network, Points, TDesignOptions{}};
    // The second sample's parts, 0.1 + 0.2 and minus a third, have no short decimal form, so a
    // file that kept too few digits would bring back different numbers.
    design.options->asBuilt =
        LoadCurve{{{7e6, {48, 5}}, {7.1e6, {0.1 + 0.2, -1.0 / 3.0}}}, "box input.s1p"};
    WriteDesignFile(QFile::encodeName(path("built.kelt")).toStdString(), design);
    load(path("built.kelt"));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    save(path("saved.kelt"));
    const TDesign saved = ReadDesignFile(QFile::encodeName(path("saved.kelt")).toStdString());
    ASSERT_TRUE(saved.options && saved.options->asBuilt);
    // Compared as they are, without the tolerance that expectSameDesign allows for element and
    // point values.
    EXPECT_EQ(saved.options->asBuilt->samples, design.options->asBuilt->samples);
    EXPECT_EQ(saved.options->asBuilt->source, "box input.s1p");
    EXPECT_FALSE(saved.options->measured);

    form.session().setAsBuiltCurve(
        std::make_shared<const LoadCurve>(LoadCurve{{{7e6, {50, 0}}, {7.1e6, {51, 1}}}, "new.s1p"}),
        {QStringLiteral("Import as-built curve")});
    // The first pass saves the newly set curve and then undoes it; the second saves the design
    // with the file's own curve back in place.
    for (const char* source : {"new.s1p", "box input.s1p"}) {
        SCOPED_TRACE(source);
        save(path("resaved.kelt"));
        const TDesign resaved =
            ReadDesignFile(QFile::encodeName(path("resaved.kelt")).toStdString());
        ASSERT_TRUE(resaved.options && resaved.options->asBuilt);
        EXPECT_EQ(resaved.options->asBuilt->source, source);
        // The condition holds in the first pass only. Without it the second pass could undo a step
        // that is not this test's, and the design would differ from what was last saved when the
        // next file is loaded.
        if (form.session().undoStack().undoText() == "Import as-built curve")
            form.session().undoStack().undo();
    }

    // Another design opened in its place has none.
    WriteDesignFile(QFile::encodeName(path("plain.kelt")).toStdString(), Network, Points);
    load(path("plain.kelt"));
    save(path("plain-saved.kelt"));
    const TDesign plain = ReadDesignFile(QFile::encodeName(path("plain-saved.kelt")).toStdString());
    EXPECT_FALSE(plain.options && plain.options->asBuilt);
}

// The tuner the Tuner window charts is saved with the design and opens with it; setting it is
// one undo step, and undo takes it away again.
TEST_F(DesignFileCommandsTest, TheDesignsTunerIsSavedReopenedAndUndone) {
    setDesign(Network, Points);
    // Records the design as a step, so that undoing the tuner step returns to a state that holds
    // this network, as checked after the undo.
    form.session().recordStep({QStringLiteral("Set the design")});
    TTuner tuner;
    tuner.name = "Shack T";
    tuner.c1 = tuner.c2 = {10e-12, 250e-12, {}};
    tuner.l = {0.3e-6, 28e-6, {}};
    tuner.lTurns = 40;
    // A key of no field of the tuner. It must survive the file too, because the tuner read back is
    // compared as a whole.
    tuner.otherKeys = {{"knob_colour", "black"}};
    DesignSession& session = form.session();
    const int steps = session.undoStack().count();
    session.setTuner(tuner, {QStringLiteral("Load tuner")});
    EXPECT_EQ(session.undoStack().count(), steps + 1);
    EXPECT_EQ(session.undoStack().undoText(), "Load tuner");
    session.undoStack().undo();
    EXPECT_FALSE(session.tuner());
    EXPECT_EQ(MatchNetwork, Network);
    session.undoStack().redo();
    // Redo is checked as well, so the tests below save the tuner the stack restored.
    EXPECT_EQ(session.tuner(), tuner);

    const QString withTuner = path("with_tuner.kelt");
    save(withTuner);
    const TDesign saved = ReadDesignFile(QFile::encodeName(withTuner).toStdString());
    ASSERT_TRUE(saved.options);
    EXPECT_EQ(DesignTuner(*saved.options, "with_tuner.kelt"), tuner);
    session.setTuner(std::nullopt, {QStringLiteral("Remove tuner")});
    // Removing the tuner has left an unsaved change, so the load asks about it. The answer is
    // queued beforehand because the question comes up inside the click.
    prompts.saveAnswers.push_back(SaveChoice::Discard);
    load(withTuner);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    EXPECT_EQ(session.tuner(), tuner);
    EXPECT_FALSE(session.isModified());

    // Without a tuner the design is written as a design without one always was.
    session.setTuner(std::nullopt, {QStringLiteral("Remove tuner")});
    const QString without = path("without.kelt");
    save(without);
    EXPECT_FALSE(readAll(without).contains("tuner."));
    setDesign(Network, Points);
    const QString plain = path("plain.kelt");
    save(plain);
    // The first file was written from values read back from disk, the second from the constants of
    // this test. Both print to the same 15 digits, so the files can be compared byte for byte.
    EXPECT_EQ(readAll(without), readAll(plain));
}

// Every format is tried in a folder that does not exist, and the network format also under a name
// that a folder already holds, where the path is fine but no file can be created.
TEST_F(DesignFileCommandsTest, FailedSaveShowsTheErrorAndLeavesTheDisk) {
    setDesign(Network, Points);
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.kelt"));
    for (const char* name : {"no/such/folder/design.kelt", "no/such/folder/design.png",
                             "no/such/folder/points.csv", "taken.kelt"}) {
        SCOPED_TRACE(name);
        prompts.errors.clear();
        save(path(name));
        ASSERT_EQ(prompts.errors.size(), 1);
        EXPECT_TRUE(prompts.errors[0].startsWith("Cannot create file \"" + path(name) + "\". "))
            << prompts.errors[0].toStdString();
    }
    // Only the folder made above may be listed: the missing folders are not created on the way,
    // and no partly written file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList({"taken.kelt"}));
    EXPECT_TRUE(QFileInfo(path("taken.kelt")).isDir());
}

// Runs `act` on the first modal window of type W once it is shown.
template <class W> void whenShown(std::function<void(W&)> act) {
    // A modal dialog blocks its caller, so this has to be armed before the dialog opens; the timer
    // then fires in the dialog's own event loop. While another window, or none, is on top, it arms
    // itself again every 10 ms. The function is copied because this call has long returned by
    // then.
    QTimer::singleShot(10, [act] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
            act(*w);
        else
            whenShown<W>(act);
    });
}

// Types a name into the file dialog's name field and presses Enter.
void typeFileName(QFileDialog& d, const char* name) {
    // This is the object name inside Qt's own file dialog; a native dialog of the platform has no
    // such child.
    auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
    if (!edit) {
        ADD_FAILURE() << "no name field";
        // A recorded failure does not end the test, and the caller is still waiting for the
        // dialog. Rejecting it lets that call return.
        d.reject();
        return;
    }
    edit->setText(QString::fromLatin1(name));
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST_F(DesignFileCommandsTest, RealSaveDialogUsesTheOptions) {
    // The plain base class shows real dialogs, unlike the scripted prompts of the other tests. It
    // is in force only until the end of this test.
    UserPrompts real;
    ScopedPrompts useReal(real);
    form.FileSaveDialog1.defaultFolder = dir.path() + QLatin1Char('/');
    {
        QFile old(path("old.kelt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }

    // A name typed without an extension gets the one of the chosen type.
    QStringList filters;
    QString folder;
    bool saving = false;
    // The lambda may capture the locals by reference because chooseFile below does not return
    // before the dialog is closed, and so not before the lambda has run.
    whenShown<QFileDialog>([&](QFileDialog& d) {
        filters = d.nameFilters();
        folder = d.directory().absolutePath();
        saving = d.acceptMode() == QFileDialog::AcceptSave;
        // The user picks the second file type.
        auto* types = d.findChild<QComboBox*>("fileTypeCombo");
        // One press of the down key goes from the first file type to the second, the picture,
        // which is why the name typed as picture must come back with .png. If the box is missing,
        // that check fails instead of a null pointer being used.
        if (types)
            QTest::keyClick(types, Qt::Key_Down);
        typeFileName(d, "picture");
    });
    EXPECT_EQ(real.chooseFile(&form, form.FileSaveDialog1), path("picture.png"));
    EXPECT_EQ(filters, QStringList({"VNA match network (*.kelt)", "Matching schematic (*.png)",
                                    "Text with delimiters (*.csv)"}));
    EXPECT_EQ(folder, dir.path());
    EXPECT_TRUE(saving);

    // An existing name is replaced only after the question is answered with Yes.
    QString asked;
    whenShown<QFileDialog>([&](QFileDialog& d) {
        // Armed before the name is entered: pressing Enter opens the question, and the key click
        // returns only once that question is answered.
        whenShown<QMessageBox>([&](QMessageBox& box) {
            asked = box.text();
            box.button(QMessageBox::Yes)->click();
        });
        typeFileName(d, "old");
    });
    EXPECT_EQ(real.chooseFile(&form, form.FileSaveDialog1), path("old.kelt"));
    EXPECT_TRUE(asked.contains("old.kelt")) << asked.toStdString();

    // Cancel gives no name.
    whenShown<QFileDialog>([](QFileDialog& d) { d.reject(); });
    EXPECT_EQ(real.chooseFile(&form, form.FileOpenDialog1), QString());
}

} // namespace

// A computed curve comes with its antenna model in one step: saved, the model's keys and the
// curve named "model" go into the file; reopened, the same model is back and saves to the same
// bytes; undo takes curve, model and points back together, and a later import of a measurement
// leaves the design without a model.
TEST_F(DesignFileCommandsTest, AnAntennaModelIsSavedWithItsCurveAndUndoneWithIt) {
    MatchNetwork = Network;
    // Recorded as a step of its own, so that undoing the import below comes back to exactly these
    // points.
    form.session().setPoints(Points, {}, {QStringLiteral("Points")});
    // The two bands ask for 3 and 2 frequencies, which gives the five samples of the curve below:
    // 7.0, 7.15 and 7.3 MHz, then 14.0 and 14.35 MHz.
    auto model = std::make_shared<const AntennaModel>(
        AntennaModel{AntennaTemplate{DipoleTemplate{20.3, 10, 5, 1.5}, 0.0016, WireMaterial::Copper,
                                     NecGround::Average},
                     {{7.0e6, 7.3e6, 3}, {14.0e6, 14.35e6, 2}}});
    const LoadCurve computed{{{7.0e6, {40, -120}},
                              {7.15e6, {55.5, -20.25}},
                              {7.3e6, {71, 60}},
                              {14.0e6, {900, 300}},
                              {14.35e6, {700, -400}}},
                             ModelCurveSource};
    const auto importAll = [&](LoadCurve curve, std::shared_ptr<const AntennaModel> m) {
        // Queued before ImportLoadCurve opens its dialog. The script chooses to replace the
        // points, so the match points afterwards are the five of the curve and none of the old
        // ones. The cast to a reference throws if some other dialog appears.
        prompts.dialogScripts.push_back([](QDialog& d) {
            auto& f = dynamic_cast<TImportForm&>(d);
            f.rbReplace->setChecked(true);
            QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
            return d.result();
        });
        return ImportLoadCurve(form.session(), &form, std::move(curve), MeasuredAt::FeedPoint,
                               std::move(m));
    };
    const std::size_t undoBefore = form.session().undoStack().index();
    ASSERT_TRUE(importAll(computed, model));
    EXPECT_EQ(form.session().undoStack().index(), undoBefore + 1) << "one step";
    ASSERT_NE(form.session().antennaModel(), nullptr);
    EXPECT_EQ(form.MatchPoints.size(), 5u);
    EXPECT_TRUE(form.lbMeasured->fullText().startsWith("Load: model, inverted V 20.3 m"))
        << form.lbMeasured->fullText().toStdString();
    form.session().undoStack().undo();
    EXPECT_EQ(form.session().antennaModel(), nullptr);
    EXPECT_EQ(form.session().measuredCurve(), nullptr);
    EXPECT_EQ(form.MatchPoints, Points);
    form.session().undoStack().redo();
    ASSERT_NE(form.session().antennaModel(), nullptr);
    // Compares the pointers: redo brings back the very same model object, not an equal copy.
    EXPECT_EQ(form.session().antennaModelHandle(), model);

    save(path("model.kelt"));
    const QByteArray file = readAll(path("model.kelt"));
    EXPECT_TRUE(file.contains("measured-source=model\r\n")) << file.toStdString();
    EXPECT_TRUE(file.contains("antenna.kind=dipole\r\n"));
    EXPECT_TRUE(file.contains("antenna.bands=7000000 7300000 3; 14000000 14350000 2\r\n"));

    WriteDesignFile(QFile::encodeName(path("plain.kelt")).toStdString(), Network, Points);
    load(path("plain.kelt"));
    EXPECT_EQ(form.session().antennaModel(), nullptr);
    load(path("model.kelt"));
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("; ").toStdString();
    const AntennaModel* reopened = form.session().antennaModel();
    ASSERT_NE(reopened, nullptr);
    // The reopened model is a new object read from the file, so it is compared by the keys and the
    // deck it produces instead of by pointer.
    EXPECT_EQ(AntennaModelKeys(*reopened), AntennaModelKeys(*model));
    EXPECT_EQ(AntennaModelDeck(*reopened), AntennaModelDeck(*model));
    ASSERT_NE(form.session().measuredCurve(), nullptr);
    EXPECT_EQ(form.session().measuredCurve()->samples, computed.samples);
    EXPECT_TRUE(form.session().otherKeys().empty()) << "the model's keys are the model";
    save(path("again.kelt"));
    EXPECT_EQ(readAll(path("again.kelt")), file);

    // A measurement after the model: the design has no model, and its file no model keys.
    ASSERT_TRUE(importAll(LoadCurve{computed.samples, "antenna.s1p"}, nullptr));
    EXPECT_EQ(form.session().antennaModel(), nullptr);
    save(path("measured.kelt"));
    EXPECT_FALSE(readAll(path("measured.kelt")).contains("antenna.kind"));
    // Undone, the model is back with its curve and its points.
    form.session().undoStack().undo();
    ASSERT_NE(form.session().antennaModel(), nullptr);
    EXPECT_EQ(form.session().measuredCurve()->source, "model");
    EXPECT_EQ(form.MatchPoints.size(), 5u);
}
