#include "ui_seams.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>

namespace {
UserPrompts defaultPrompts;
UserPrompts* currentPrompts = &defaultPrompts;
} // namespace

UserPrompts::~UserPrompts() = default;

void UserPrompts::showError(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
}

void UserPrompts::showWarning(QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, QApplication::applicationDisplayName(), message);
}

std::unique_ptr<QMessageBox> ConfirmationBox(QWidget* parent, const QString& question) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Confirmation"),
                                             question, QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::Yes);
    // A box sizes itself to its text, and a short question leaves too little of the frame's
    // caption for the title next to the frame's icon and buttons. The window manager draws the
    // caption: the desktop's title font, in bold as captions mostly are, stands in for its own,
    // with room for an icon and three buttons somewhat wider than the caption is high.
    QFont captionFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    captionFont.setBold(true);
    const QFontMetrics metrics(captionFont);
    const int captionWidth =
        metrics.horizontalAdvance(box->windowTitle()) + 4 * (metrics.height() + 12) + 24;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

bool UserPrompts::confirm(QWidget* parent, const QString& question) {
    return ConfirmationBox(parent, question)->exec() == QMessageBox::Yes;
}

SaveChoice UserPrompts::askSaveChanges(QWidget* parent, const QString& question) {
    const auto button = QMessageBox::question(
        parent, QApplication::applicationDisplayName(), question,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (button == QMessageBox::Save)
        return SaveChoice::Save;
    return button == QMessageBox::Discard ? SaveChoice::Discard : SaveChoice::Cancel;
}

int UserPrompts::choose(QWidget* parent, const QString& question, const QStringList& buttons) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), question,
                    QMessageBox::NoButton, parent);
    QList<QAbstractButton*> added;
    for (const QString& text : buttons)
        added << box.addButton(text, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel); // Esc and the close box answer it
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(added.front()));
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

int UserPrompts::execDialog(QDialog& dialog) {
    return dialog.exec();
}

QString UserPrompts::chooseFile(QWidget* parent, const FileDialogOptions& options) {
    QFileDialog dialog(parent);
    const bool save = options.purpose == FileDialogOptions::Purpose::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    QStringList filters;
    for (const FileDialogOptions::FileType& type : options.fileTypes)
        filters << type.name + QStringLiteral(" (") + type.mask + QLatin1Char(')');
    dialog.setNameFilters(filters);
    auto extensionOf = [](const QString& mask) { return mask.section(QLatin1Char('.'), -1); };
    dialog.setDefaultSuffix(extensionOf(options.defaultExtension));
    // A name typed without an extension gets the one of the file type chosen, as on the
    // platform the file types come from.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        const auto i = filters.indexOf(filter);
        if (i >= 0)
            dialog.setDefaultSuffix(extensionOf(options.fileTypes[i].mask));
    });
    dialog.setDirectory(options.defaultFolder.isEmpty() ? StartFolder() : options.defaultFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool UserPrompts::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QString StartFolder(const QString& file) {
    if (!file.isEmpty())
        return QFileInfo(file).absolutePath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

UserPrompts& Prompts() {
    return *currentPrompts;
}

ScopedPrompts::ScopedPrompts(UserPrompts& prompts) : m_previous(currentPrompts) {
    currentPrompts = &prompts;
}

ScopedPrompts::~ScopedPrompts() {
    currentPrompts = m_previous;
}
