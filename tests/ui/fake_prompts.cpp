#include "fake_prompts.hpp"

#include "ui/dialogs/add_match_point_dialog.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

void FakePrompts::showError(QWidget*, const QString& message) {
    errors.push_back(message);
}

void FakePrompts::showWarning(QWidget*, const QString& message) {
    warnings.push_back(message);
}

bool FakePrompts::confirm(QWidget*, const QString& question) {
    questions.push_back(question);
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << question.toStdString();
        return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

SaveChoice FakePrompts::askSaveChanges(QWidget*, const QString& question) {
    questions.push_back(question);
    if (saveAnswers.empty()) {
        ADD_FAILURE() << "unexpected question: " << question.toStdString();
        return SaveChoice::Cancel;
    }
    const SaveChoice answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

int FakePrompts::choose(QWidget*, const QString& question, const QStringList& buttons) {
    questions.push_back(question);
    choiceButtons.push_back(buttons);
    if (choices.empty()) {
        ADD_FAILURE() << "unexpected question: " << question.toStdString();
        return -1;
    }
    const int answer = choices.front();
    choices.pop_front();
    return answer;
}

int FakePrompts::execDialog(QDialog& dialog) {
    ++dialogRuns;
    if (dialogScripts.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << dialog.windowTitle().toStdString();
        return QDialog::Rejected;
    }
    DialogScript script = std::move(dialogScripts.front());
    dialogScripts.pop_front();
    dialog.show();
    const int result = script(dialog);
    dialog.hide();
    return result;
}

QString FakePrompts::chooseFile(QWidget*, const FileDialogOptions& options) {
    fileDialogs.push_back(options);
    if (chosenFiles.empty()) {
        ADD_FAILURE() << "unexpected file dialog";
        return {};
    }
    QString name = chosenFiles.front();
    chosenFiles.pop_front();
    return name;
}

bool FakePrompts::openUrl(const QUrl& url) {
    openedUrls.push_back(url);
    return browserStarts;
}

void TypeInto(QLineEdit* edit, const QString& keys) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : keys) {
        if (c.unicode() < 128) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            // QTest knows only ASCII keys; other characters arrive as a key with text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
            QApplication::sendEvent(edit, &release);
        }
    }
}

FakePrompts::DialogScript TypePointAndEnter(const QString& freq, const QString& r,
                                            const QString& x) {
    return [=](QDialog& dialog) {
        auto& form = dynamic_cast<TAddMatchPointForm&>(dialog);
        TypeInto(form.edFreq, freq);
        TypeInto(form.edRValue, r);
        TypeInto(form.edXValue, x);
        QTest::keyClick(form.edXValue, Qt::Key_Return);
        return form.result();
    };
}

FakePrompts::DialogScript ReadPointFields(QStringList& shown, bool ok) {
    return [&shown, ok](QDialog& dialog) {
        auto& form = dynamic_cast<TAddMatchPointForm&>(dialog);
        shown = {form.edFreq->text(), form.edRValue->text(), form.edXValue->text()};
        QTest::keyClick(form.edFreq, ok ? Qt::Key_Return : Qt::Key_Escape);
        return form.result();
    };
}
