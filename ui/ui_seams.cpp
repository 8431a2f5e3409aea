#include "ui_seams.hpp"

#include <QApplication>
#include <QDialog>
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

int UserPrompts::execDialog(QDialog& dialog) {
    return dialog.exec();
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
