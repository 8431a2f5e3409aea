#include "error_handler.hpp"

#include "fonts.hpp"
#include "ui_seams.hpp"

#include <QThread>
#include <QWidget>

#include <clocale>

KorvaneApplication::KorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    std::setlocale(LC_NUMERIC, "C");
    setApplicationName(QStringLiteral("Korvane"));
    RegisterFonts();
}

KorvaneApplication::~KorvaneApplication() {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        delete it->data();
}

bool KorvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

void KorvaneApplication::adoptWindow(QWidget* window) {
    // Outside this program's own application object the window simply lives to the end.
    if (auto* app = dynamic_cast<KorvaneApplication*>(QCoreApplication::instance()))
        app->m_windows.emplace_back(window);
}

void ShowException(std::exception_ptr error) noexcept {
    try {
        QString message;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
            message = QStringLiteral("Unknown error");
        }
        auto show = [message] {
            QWidget* parent = QApplication::activeModalWidget();
            if (!parent)
                parent = QApplication::activeWindow();
            Prompts().showError(parent, message);
        };
        // Windows exist only on the user-interface thread; another thread's error is shown there.
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
        else
            show();
    } catch (...) {
        // Nothing is left to report with; the event loop must go on.
    }
}
