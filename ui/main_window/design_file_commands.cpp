#include "design_file_commands.hpp"

#include "alternatives_box.hpp"
#include "match_form.hpp"
#include "match_point_model.hpp"
#include "ui/app/error_handler.hpp"
#include "ui/import/import_dialog.hpp"
#include "ui/schematic/element_pictures.hpp"
#include "ui/schematic/schematic_picture.hpp"
#include "ui/schematic/schematic_view.hpp"
#include "ui/session/design_session.hpp"

#include "core/files/design_file.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUndoStack>

namespace {

const FileDialogOptions::FileType NetworkFileType{QStringLiteral("VNA match network"),
                                                  QStringLiteral("*.kelt")};

std::string nativeName(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

} // namespace

QString ExtractFileExt(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < fileName.lastIndexOf(QLatin1Char('/')))
        return {};
    return fileName.mid(dot);
}

QString ExtractFilePath(const QString& fileName) {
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
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    FileSaveDialog1.defaultFolder = programFolder;
    FileOpenDialog1.defaultFolder = programFolder;
}

void TMatchForm::SaveToFile(const QString& FileName, bool CSV) {
    if (CSV)
        WriteCsvFile(nativeName(FileName), MatchPoints);
    else
        WriteDesignFile(nativeName(FileName), MatchNetwork, MatchPoints);
}

void TMatchForm::LoadFromFile(const QString& FileName) {
    // The whole file is read before anything changes, so a bad file leaves all as it was.
    TDesign design = ReadDesignFile(nativeName(FileName));
    // Another design, even one with the same points, was not what the last run searched for.
    cbAlternatives->withdraw();
    MatchNetwork = std::move(design.network);
    MatchPoints = std::move(design.points);
    m_pointModel->setRowCount(static_cast<int>(MatchPoints.size()));
    {
        // A measured curve belongs to the design it was imported into; NetworkChanged
        // announces the whole change once.
        const QSignalBlocker quiet(m_session);
        m_session->clearMeasuredCurve();
    }
    NetworkChanged();
    recordStep(QStringLiteral("Load"));
    m_session->setFileName(FileName);
    m_session->undoStack().setClean();
    FileSaveDialog1.defaultFolder = ExtractFilePath(FileName);
    FileOpenDialog1.defaultFolder = FileSaveDialog1.defaultFolder;
}

void TMatchForm::SaveSchematicPicture(const QString& FileName) {
    SavePngFile(FileName,
                RenderSchematic(pbTank->size(), pbTank->font(), MatchNetwork, ImageList1));
}

bool TMatchForm::saveDesign(bool askName) {
    const QString name = askName || m_session->fileName().isEmpty()
                             ? Prompts().chooseFile(this, FileSaveDialog1)
                             : m_session->fileName();
    if (name.isEmpty())
        return false;
    // Only the name decides, exactly as typed: "design.PNG" is saved as a network file.
    const QString extension = ExtractFileExt(name);
    if (extension == QLatin1String(".png")) {
        SaveSchematicPicture(name);
        return false;
    }
    if (extension == QLatin1String(".csv")) {
        SaveToFile(name, true);
        return false;
    }
    SaveToFile(name, false);
    m_session->setFileName(name);
    m_session->undoStack().setClean();
    return true;
}

// Save
void TMatchForm::BitBtn1Click() {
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
    } else if (ImportTouchstoneFile(*this, name)) {
        FileOpenDialog1.defaultFolder = ExtractFilePath(name);
    }
}
