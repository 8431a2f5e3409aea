#include "progress_dialog.hpp"

#include "ui/app/error_handler.hpp"
#include "ui/app/fonts.hpp"
#include "ui/app/window_placement.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <vector>

namespace {

QPointer<TSmallProgressDlgForm> progressForm;
bool progressAborted = false;
int progressShowCount = 0;
// The windows that the show disabled, and the one that was active then.
std::vector<QPointer<QWidget>> disabledWindows;
QPointer<QWidget> activeBeforeShow;
const char* const keepsEnabled = "korvaneKeepsEnabledDuringProgress";

void processPendingMessages() {
    QCoreApplication::processEvents();
}

// Processes window messages until the window manager has mapped `window`, or a second has
// passed.
void waitUntilMapped(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (!handle || handle->isExposed())
        return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, handle] {
        if (handle->isExposed())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// A tool window's frame: a caption and a close box. Minimized, the window could not be found
// again while every other window is disabled.
TSmallProgressDlgForm::TSmallProgressDlgForm()
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_anchors(QSize(DesignClientWidth, DesignClientHeight)) {
    setWindowTitle(QStringLiteral("SmallProgressDlgForm"));
    setFont(SegoeUiSemiboldFont(9));
    // Closing the main window ends the program even while this one is up.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(DesignClientWidth, DesignClientHeight);

    btnAbort = new QPushButton(QStringLiteral("Abort"), this);
    m_anchors.place(btnAbort, {418, 2, 75, 22}, akTop | akRight);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 0); // no range: the bar shows activity, not a percentage
    ProgressBar1->setTextVisible(false);
    m_anchors.place(ProgressBar1, {8, 7, 404, 14}, akLeft | akTop | akRight);

    connect(btnAbort, &QPushButton::clicked, this, Guarded([this] { btnAbortClick(); }));
    // The windows under this one are disabled while it is up, so its key works from any of
    // the program's windows.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stop->setContext(Qt::ApplicationShortcut);
    connect(stop, &QShortcut::activated, this, Guarded([this] { btnAbortClick(); }));
}

void TSmallProgressDlgForm::btnAbortClick() {
    progressAborted = true;
}

void TSmallProgressDlgForm::FormShow() {
    disabledWindows.clear();
    activeBeforeShow = QApplication::activeWindow();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || !w->isEnabled() || w->property(keepsEnabled).toBool())
            continue;
        w->setEnabled(false);
        disabledWindows.emplace_back(w);
    }
}

void TSmallProgressDlgForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
}

void TSmallProgressDlgForm::closeEvent(QCloseEvent* event) {
    // Closed by the user or by the application's end, the window would leave the others
    // disabled with nothing to stop the task: closing it asks the task to stop, like the button.
    // Refusing to close would keep the application from ending.
    btnAbortClick();
    QWidget::closeEvent(event);
}

void TSmallProgressDlgForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_anchors.apply(size());
}

QRect ProgressClientGeometry(QRect frame, int clientHeight, QMargins own, QMargins standIn) {
    const auto possible = [&frame](QMargins m) {
        return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 &&
               m.left() + m.right() < frame.width() && m.top() + m.bottom() < frame.width();
    };
    const QMargins m = possible(own) && !own.isNull() ? own
                       : possible(standIn)            ? standIn
                                                      : QMargins();
    return {frame.left() + m.left(), frame.top() + m.top(), frame.width() - m.left() - m.right(),
            clientHeight};
}

void ProgressShow(const QString& caption, int left, int top, const QString& buttonText, int width) {
    progressAborted = false;
    if (!progressForm) {
        progressForm = new TSmallProgressDlgForm; // lives until the last ProgressClose
        // Kept above the window it reports on, and never taken for a main window itself.
        if (QWidget* active = QApplication::activeWindow()) {
            progressForm->winId();
            progressForm->windowHandle()->setTransientParent(active->windowHandle());
        }
    }
    TSmallProgressDlgForm& form = *progressForm;
    form.btnAbort->setText(buttonText.isEmpty() ? QStringLiteral("Abort") : buttonText);
    form.btnAbort->setToolTip(form.btnAbort->text() + QStringLiteral(" (Esc)"));
    form.setWindowTitle(caption);
    // Left, top and width are the frame's. The same window manager has framed the window the
    // strip reports on, so its frame stands in until this one has its own; only the client's
    // geometry is ever asked for, so nothing depends on what Qt takes the frame to be.
    const QWindow* parent = form.windowHandle() ? form.windowHandle()->transientParent() : nullptr;
    const QMargins standIn = FrameMargins(parent);
    const QRect frame(left, top, width, 0);
    form.setGeometry(
        ProgressClientGeometry(frame, form.height(), FrameMargins(form.windowHandle()), standIn));
    form.show();
    waitUntilMapped(form);
    form.setGeometry(
        ProgressClientGeometry(frame, form.height(), FrameMargins(form.windowHandle()), standIn));
    processPendingMessages();
    ++progressShowCount;
}

void KeepEnabledDuringProgress(QWidget& window) {
    window.setProperty(keepsEnabled, true);
}

void ProgressSetText(const QString& text) {
    if (!progressForm)
        return;
    progressForm->setWindowTitle(text);
    progressForm->repaint();
    processPendingMessages();
}

void ProgressSetToolTip(const QString& text) {
    if (!progressForm)
        return;
    // The strip is shown without taking the focus; a tip shows over an inactive window only
    // when asked to.
    progressForm->setAttribute(Qt::WA_AlwaysShowToolTips);
    progressForm->setToolTip(text);
}

bool ProgressAborted() {
    return progressAborted;
}

void ProgressClose() {
    if (!progressForm)
        return;
    if (--progressShowCount != 0)
        return;
    for (const QPointer<QWidget>& w : disabledWindows) {
        if (!w)
            continue;
        w->setEnabled(true);
        if (w->isVisible() && w->isMinimized())
            w->showNormal();
    }
    disabledWindows.clear();
    delete progressForm.data();
    if (activeBeforeShow && activeBeforeShow->isVisible())
        activeBeforeShow->activateWindow();
    activeBeforeShow = nullptr;
    processPendingMessages();
}

TSmallProgressDlgForm* ProgressWindow() {
    return progressForm;
}
