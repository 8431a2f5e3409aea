#include "design_file_commands.hpp"

#include "alternatives_box.hpp"
#include "match_form.hpp"
#include "match_point_view.hpp"
#include "optimization_run.hpp"
#include "ui/app/error_handler.hpp"
#include "ui/app/start_arguments.hpp"
#include "ui/dialogs/match_setup_dialog.hpp"
#include "ui/import/import_dialog.hpp"
#include "ui/schematic/element_pictures.hpp"
#include "ui/schematic/schematic_picture.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"
#include "ui/session/match_point_model.hpp"

#include "core/files/design_file.hpp"
#include "core/model/point_cells.hpp"
#include "core/tuner/design_tuner.hpp"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QUndoStack>

namespace {

const FileDialogOptions::FileType NetworkFileType{QStringLiteral("VNA match network"),
                                                  QStringLiteral("*.kelt")};

// The core's file functions take a std::string, so the name is converted to the encoding the file
// system uses.
std::string nativeName(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

} // namespace

// The result includes the dot. A dot before the last slash belongs to a folder: "/nets.old/dipole"
// has no extension, while "/nets.old/dipole.kelt" gives ".kelt".
QString ExtractFileExt(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < fileName.lastIndexOf(QLatin1Char('/')))
        return {};
    return fileName.mid(dot);
}

QString ExtractFilePath(const QString& fileName) {
    // Keeps the trailing slash: "/nets/dipole.kelt" gives "/nets/". Without a slash lastIndexOf
    // returns -1, so the result is empty.
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

FileDialogOptions DesignSaveDialogOptions() {
    FileDialogOptions options;
    options.purpose = FileDialogOptions::Purpose::Save;
    options.fileTypes = {NetworkFileType,
                         {QStringLiteral("Matching schematic"), QStringLiteral("*.png")},
                         {QStringLiteral("Text with delimiters"), QStringLiteral("*.csv")}};
    options.defaultExtension = QStringLiteral("*.kelt");
    options.overwritePrompt = true;
    return options;
}

FileDialogOptions DesignOpenDialogOptions() {
    FileDialogOptions options;
    options.purpose = FileDialogOptions::Purpose::Open;
    options.fileTypes = {NetworkFileType,
                         {QStringLiteral("Touchstone"), QStringLiteral("*.s1p *.s2p")}};
    options.defaultExtension = QStringLiteral("*.kelt");
    return options;
}

void TMatchForm::createFileCommands() {
    FileSaveDialog1 = DesignSaveDialogOptions();
    FileOpenDialog1 = DesignOpenDialogOptions();
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, Guarded([this] { BitBtn2Click(); }));
    setAcceptDrops(true);
}

void TMatchForm::FormCreate() {
    // A new design has no folder of its own.
    const QString start = StartFolder() + QLatin1Char('/');
    FileSaveDialog1.defaultFolder = start;
    FileOpenDialog1.defaultFolder = start;
}

// These values give a file without options its meaning: SaveToFile leaves options out when they
// equal these, and LoadFromFile fills them in again. Changing a default therefore changes how such
// files load.
TDesignOptions TMatchForm::DefaultDesignOptions() {
    TDesignOptions options;
    options.goal = "50";
    options.settings.SwrWeight = SwrWeightFromTrackBar(DefaultTrackBarPosition);
    return options;
}

TDesignOptions TMatchForm::designOptions() const {
    TDesignOptions options;
    options.goal = m_session->goalText();
    options.settings = m_session->settings();
    if (const LoadCurve* curve = m_session->measuredCurve())
        options.measured = *curve;
    options.otherKeys = m_session->otherKeys();
    if (const AntennaModel* model = m_session->antennaModel())
        for (TDesignOptions::OtherKey& key : AntennaModelKeys(*model))
            options.otherKeys.push_back(std::move(key));
    options.passedOver = m_session->passedOver();
    if (const LoadCurve* asBuilt = m_session->asBuiltCurve())
        options.asBuilt = *asBuilt;
    SetDesignTuner(options, m_session->tuner());
    return options;
}

void TMatchForm::SaveToFile(const QString& FileName, bool CSV) {
    if (CSV) {
        WriteCsvFile(nativeName(FileName), MatchPoints);
        return;
    }
    TDesign design{m_session->network(), MatchPoints, designOptions()};
    // A design at the defaults is written as a plain network file.
    if (DesignOptionsAtDefaults(*design.options, DefaultDesignOptions()))
        design.options.reset();
    WriteDesignFile(nativeName(FileName), design);
}

void TMatchForm::LoadFromFile(const QString& FileName) {
    // The whole file is read before anything changes, so a bad file leaves all as it was.
    TDesign design = ReadDesignFile(nativeName(FileName));
    // Another design, even one with the same points, was not what the last run searched for.
    cbAlternatives->withdraw();
    // The design's weight is what the track bar can show: a saved weight between two of its
    // places takes the nearer one, as a run and the next save would.
    const auto onTrackBar = [](TComponentSettings& s) {
        s.SwrWeight = SwrWeightFromTrackBar(TrackBarFromSwrWeight(s.SwrWeight));
    };
    if (design.options)
        onTrackBar(design.options->settings);
    const std::vector<DesignWarning> warnings = design.readWarnings;
    // A design carries its own goal and settings; one saved without them had the defaults.
    m_session->load(std::move(design), DefaultDesignOptions(), FileName);
    // What the reader passed over or doubts (a winding it cannot take, a key given twice) is
    // said once the design is in, each with its file and line as korvane-cli names them.
    const QString shownName = QFileInfo(FileName).fileName();
    QStringList passedOver;
    for (const DesignWarning& w : warnings)
        passedOver << QStringLiteral("%1:%2: %3")
                          .arg(shownName, QString::number(w.line),
                               QString::fromStdString(w.problem));
    if (!passedOver.isEmpty())
        Prompts().showWarning(this, passedOver.join(QLatin1Char('\n')));
    FileSaveDialog1.defaultFolder = ExtractFilePath(FileName);
    FileOpenDialog1.defaultFolder = FileSaveDialog1.defaultFolder;
}

void TMatchForm::SaveSchematicPicture(const QString& FileName) {
    SavePngFile(FileName,
                RenderSchematic(pbTank->size(), pbTank->font(), m_session->network(), ImageList1));
}

bool TMatchForm::saveDesign(bool askName) {
    const bool chosen = askName || m_session->fileName().isEmpty();
    QString name = chosen ? Prompts().chooseFile(this, FileSaveDialog1) : m_session->fileName();
    if (name.isEmpty())
        return false;
    // The exact extensions ".png" and ".csv" are the two exports.
    const QString extension = ExtractFileExt(name);
    if (extension == QLatin1String(".png")) {
        SaveSchematicPicture(name);
        return false;
    }
    if (extension == QLatin1String(".csv")) {
        SaveToFile(name, true);
        return false;
    }
    if (chosen) {
        // A name the dialog gave: without an extension it is a network file's name; with that
        // of another kind of file, the design would be hidden under a name that says otherwise.
        const QString lower = extension.toLower();
        if (extension.isEmpty()) {
            name += QStringLiteral(".kelt");
            if (QFileInfo::exists(name) &&
                !Prompts().confirm(this, QStringLiteral("%1 already exists. Replace it?")
                                             .arg(QFileInfo(name).fileName())))
                return false;
        } else if (lower == QLatin1String(".png") || lower == QLatin1String(".csv") ||
                   lower == QLatin1String(".s1p")) {
            const QString kelt =
                name.left(name.size() - extension.size()) + QStringLiteral(".kelt");
            const QString kind = lower == QLatin1String(".png")   ? QStringLiteral("a picture")
                                 : lower == QLatin1String(".csv") ? QStringLiteral("delimited text")
                                                                  : QStringLiteral("a measurement");
            QStringList buttons;
            if (lower == QLatin1String(".png"))
                buttons << QStringLiteral("Save the schematic picture");
            else if (lower == QLatin1String(".csv"))
                buttons << QStringLiteral("Save the points as text");
            const int exportAnswer = static_cast<int>(buttons.size()) - 1; // -1: none offered
            buttons << QStringLiteral("Save the design as %1").arg(QFileInfo(kelt).fileName())
                    << QStringLiteral("Save the design as %1").arg(QFileInfo(name).fileName());
            const int answer = Prompts().choose(
                this,
                QStringLiteral("%1 has the extension of %2 (%3). What shall be saved?")
                    .arg(QFileInfo(name).fileName(), kind, lower),
                buttons);
            if (answer < 0)
                return false;
            if (answer == exportAnswer) {
                if (lower == QLatin1String(".png"))
                    SaveSchematicPicture(name);
                else
                    SaveToFile(name, true);
                return false;
            }
            if (answer == exportAnswer + 1) {
                name = kelt;
                if (QFileInfo::exists(name) &&
                    !Prompts().confirm(this, QStringLiteral("%1 already exists. Replace it?")
                                                 .arg(QFileInfo(name).fileName())))
                    return false;
            }
        }
    }
    SaveToFile(name, false);
    m_session->markSaved(name);
    // The next file is most likely to go where the design now is.
    FileSaveDialog1.defaultFolder = ExtractFilePath(name);
    FileOpenDialog1.defaultFolder = FileSaveDialog1.defaultFolder;
    return true;
}

// Save
void TMatchForm::BitBtn1Click() {
    // The button always asks for a name, even for a design that already has one.
    saveDesign(true);
}

// Load
void TMatchForm::BitBtn2Click() {
    const QString name = Prompts().chooseFile(this, FileOpenDialog1);
    // A measurement is imported into the design instead of replacing it: its points are one
    // more step of the same design, so no unsaved work is lost and nothing is asked.
    const bool measured = IsTouchstoneFileName(name);
    if (name.isEmpty() || (!measured && !mayDiscardDesign()))
        return;
    if (!measured) {
        LoadFromFile(name);
    } else if (ImportTouchstoneFile(*m_session, this, name)) {
        FileOpenDialog1.defaultFolder = ExtractFilePath(name);
    }
}
