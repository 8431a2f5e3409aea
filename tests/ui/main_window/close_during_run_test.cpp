// The end of the program during an optimization run, with the application set up as the
// program sets it up: the last window closed ends the event loops. The close box of the greyed
// main window is ignored while the run lasts; the session's quit stops the run first, then
// closes the window, and the program ends normally. Exits with 0 when all that held.
#include "ui/app/error_handler.hpp"
#include "ui/app/ui_seams.hpp"
#include "ui/main_window/match_form.hpp"
#include "ui/main_window/optimization_run.hpp"
#include "ui/main_window/progress_dialog.hpp"

#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

class RecordingPrompts : public UserPrompts {
public:
    void showError(QWidget*, const QString& message) override { errors << message; }
    // The run's network is not saved: the close after the run asks, and is told to discard.
    SaveChoice askSaveChanges(QWidget*, const QString& question) override {
        questions << question;
        return SaveChoice::Discard;
    }
    QStringList errors;
    QStringList questions;
};

// At the first report: clicks the main window's close box, as the frame does, then ends the
// session, as the session manager does (a Quit event sent to the application).
class QuitAtFirstReport : public QObject {
public:
    explicit QuitAtFirstReport(TMatchForm& form) : m_form(form) {}
    bool closeBoxIgnored = false;
    bool quitDuringRun = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange &&
            qobject_cast<TSmallProgressDlgForm*>(watched) &&
            static_cast<QWidget*>(watched)->windowTitle().startsWith("Found solution")) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, [this] {
                m_form.windowHandle()->close();
                closeBoxIgnored = m_form.isVisible() && OptimizationRunning();
                quitDuringRun = OptimizationRunning();
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
            });
        }
        return false;
    }

private:
    TMatchForm& m_form;
};

bool check(bool ok, const char* what) {
    if (!ok)
        std::fprintf(stderr, "FAILED: %s\n", what);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KorvaneApplication app(argc, argv);
    RecordingPrompts prompts;
    const ScopedPrompts scope(prompts);
    SetOptimizationSeed(1);
    {
        TMatchForm form;
        MatchForm = &form;
        // One element cannot match three bands: only the session's end can end this run.
        form.AddMatchPoint(3650000, {14.5, -48});
        form.AddMatchPoint(7100000, {62, 35});
        form.AddMatchPoint(14200000, {118, -95});
        MatchNetwork = {{ctSeries, xtInductor, 1e-6, false}};
        form.show();

        QuitAtFirstReport closer(form);
        app.installEventFilter(&closer);
        QTimer::singleShot(0, form.btnOpt, &QPushButton::click);
        // A run that the quit failed to stop ends the test instead of hanging it.
        QTimer::singleShot(60000, [&prompts] {
            std::fprintf(stderr, "FAILED: the run outlived the session\n");
            for (const QString& e : prompts.errors)
                std::fprintf(stderr, "error shown: %s\n", qPrintable(e));
            std::_Exit(2);
        });
        const int rc = KorvaneApplication::exec();

        bool ok = check(rc == 0, "the event loop ended normally");
        ok &= check(closer.closeBoxIgnored, "the close box left the window and the run alone");
        ok &= check(closer.quitDuringRun, "the session ended while the run lasted");
        ok &= check(!OptimizationRunning(), "no run is left");
        ok &= check(ProgressWindow() == nullptr, "the progress window is gone");
        ok &= check(!form.isVisible(), "the main window is closed");
        ok &= check(prompts.questions == QStringList{"Save changes to Untitled?"},
                    "the unsaved network was asked about once, after the run");
        ok &= check(MatchNetwork.size() == 1, "the network is the run's best");
        ok &= check(prompts.errors.isEmpty(), "no error was shown");
        if (!ok)
            return 1;
    }
    std::printf("1 passed, 0 failed\n");
    return 0;
}
