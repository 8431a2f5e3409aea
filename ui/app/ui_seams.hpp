// Everything that would wait for a person (message boxes, questions, modal dialogs) or hand
// over to another program (the web browser) goes through one replaceable object, so tests
// answer instead of a person.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QDialog;
class QMessageBox;
class QUrl;
class QWidget;

// What a file dialog offers: its file types ("VNA match network", "*.kelt"), the extension it
// adds to a name typed without one, the folder it starts in (StartFolder() when none is given)
// and, for saving, whether it asks before replacing an existing file.
struct FileDialogOptions {
    struct FileType {
        QString name;
        QString mask;
    };
    enum class Purpose { Open, Save };

    Purpose purpose = Purpose::Open;
    QList<FileType> fileTypes;
    QString defaultExtension; // "*.kelt"
    bool overwritePrompt = false;
    QString defaultFolder;
};

// The folder a file dialog starts in: the one that holds `file` (the design's, once it was saved
// or loaded), else the user's documents folder, else the home folder; never the program's own.
QString StartFolder(const QString& file = QString());

// The answer to "Save changes to <name>?".
enum class SaveChoice { Save, Discard, Cancel };

class UserPrompts {
public:
    virtual ~UserPrompts();

    // The default error handler's message box.
    virtual void showError(QWidget* parent, const QString& message);
    // A box for what went through with a doubt (a file read with lines it passed over).
    virtual void showWarning(QWidget* parent, const QString& message);
    // A confirmation with the buttons Yes and No; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& question);
    // The question before unsaved work would be lost, with Save, Discard and Cancel; the
    // close box and Esc answer Cancel.
    virtual SaveChoice askSaveChanges(QWidget* parent, const QString& question);
    // A question with buttons of the caller's own (the first one the default); the index of
    // the button pressed, or -1 when the box was closed or Esc pressed.
    virtual int choose(QWidget* parent, const QString& question, const QStringList& buttons);
    // Shows a dialog modally and returns its result code (QDialog::Accepted or Rejected).
    virtual int execDialog(QDialog& dialog);
    // Runs a file dialog; the chosen file's name, or an empty string when the user cancels.
    virtual QString chooseFile(QWidget* parent, const FileDialogOptions& options);
    // Opens a web page in the desktop's browser; false when no browser could be started.
    virtual bool openUrl(const QUrl& url);
};

// The box that confirm() shows: a question with Yes and No, Yes the default, at least as wide
// as a window frame needs to show the caption "Confirmation" whole.
std::unique_ptr<QMessageBox> ConfirmationBox(QWidget* parent, const QString& question);

// The prompts in use: the real message boxes unless a test has installed its own.
UserPrompts& Prompts();

// Installs other prompts for the lifetime of this object (for tests).
class ScopedPrompts {
public:
    explicit ScopedPrompts(UserPrompts& prompts);
    ~ScopedPrompts();
    ScopedPrompts(const ScopedPrompts&) = delete;
    ScopedPrompts& operator=(const ScopedPrompts&) = delete;

private:
    UserPrompts* m_previous;
};
