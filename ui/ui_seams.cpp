#include "ui_seams.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {
UserPrompts defaultPrompts;
UserPrompts* currentPrompts = &defaultPrompts;
} // namespace

UserPrompts::~UserPrompts() = default;

void UserPrompts::showError(QWidget* parent, const QString& message) {
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
}

bool UserPrompts::confirm(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QStringLiteral("Confirmation"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

SaveChoice UserPrompts::askSaveChanges(QWidget* parent, const QString& question) {
    const auto button = QMessageBox::question(
        parent, QApplication::applicationDisplayName(), question,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (button == QMessageBox::Save)
        return SaveChoice::Save;
    return button == QMessageBox::Discard ? SaveChoice::Discard : SaveChoice::Cancel;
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
    if (!options.defaultFolder.isEmpty())
        dialog.setDirectory(options.defaultFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void UserPrompts::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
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
