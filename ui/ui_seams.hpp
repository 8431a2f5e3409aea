// Everything that would wait for a person (message boxes, questions, modal dialogs) goes
// through one replaceable object, so tests answer instead of a person.
#pragma once

#include <QString>

class QDialog;
class QWidget;

class UserPrompts {
public:
    virtual ~UserPrompts();

    // The default error handler's message box.
    virtual void showError(QWidget* parent, const QString& message);
    // A confirmation with the buttons Yes and No; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& question);
    // Shows a dialog modally and returns its result code (QDialog::Accepted or Rejected).
    virtual int execDialog(QDialog& dialog);
};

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
