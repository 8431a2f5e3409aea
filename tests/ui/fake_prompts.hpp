// Prompts that a test answers: errors, questions and opened web pages are recorded, questions
// are answered from a queue, and modal dialogs are run by scripts that act on the real dialog
// like a person.
#pragma once

#include "qt_printers.hpp"

#include "ui/app/ui_seams.hpp"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

class QLineEdit;

class FakePrompts : public UserPrompts {
public:
    using DialogScript = std::function<int(QDialog&)>;

    FakePrompts() : m_scope(*this) {}

    void showError(QWidget* parent, const QString& message) override;
    void showWarning(QWidget* parent, const QString& message) override;
    bool confirm(QWidget* parent, const QString& question) override;
    SaveChoice askSaveChanges(QWidget* parent, const QString& question) override;
    int choose(QWidget* parent, const QString& question, const QStringList& buttons) override;
    int execDialog(QDialog& dialog) override;
    QString chooseFile(QWidget* parent, const FileDialogOptions& options) override;
    bool openUrl(const QUrl& url) override;

    QStringList errors;
    QStringList warnings;
    QStringList questions;
    std::deque<bool> answers;
    // "Save changes to …?" is recorded in questions too and answered from here.
    std::deque<SaveChoice> saveAnswers;
    // choose(): recorded in questions too, with the buttons offered, and answered with the
    // index of a button, -1 for the close box.
    std::deque<int> choices;
    std::vector<QStringList> choiceButtons;
    std::deque<DialogScript> dialogScripts;
    int dialogRuns = 0;
    // File dialogs: what each one offered, and the names they answer in turn (an empty name
    // is a cancel).
    std::vector<FileDialogOptions> fileDialogs;
    std::deque<QString> chosenFiles;
    std::vector<QUrl> openedUrls;
    // What openUrl answers: whether a browser could be started.
    bool browserStarts = true;

private:
    ScopedPrompts m_scope;
};

// Replaces the text of an edit by typing: the old text is erased with Backspace, then each
// character is typed as a key.
void TypeInto(QLineEdit* edit, const QString& keys);

// A point dialog script: types the three fields and presses Enter.
FakePrompts::DialogScript TypePointAndEnter(const QString& freq, const QString& r,
                                            const QString& x);
// A point dialog script: records the three fields as shown, then presses Enter or Esc.
FakePrompts::DialogScript ReadPointFields(QStringList& shown, bool ok);
