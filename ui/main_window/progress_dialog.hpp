// A narrow window with an animated bar and one button, shown while a long task runs. While it
// is up every other window of the application is disabled, so the user can only watch it or
// press its button. Shows nest: only the close that matches the first show removes it.
#pragma once

#include "anchor_layout.hpp"

#include <QMargins>
#include <QRect>
#include <QWidget>

class QProgressBar;
class QPushButton;

class TSmallProgressDlgForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int DesignClientWidth = 498;
    static constexpr int DesignClientHeight = 27;

    TSmallProgressDlgForm();

    QPushButton* btnAbort;
    QProgressBar* ProgressBar1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void btnAbortClick();
    void FormShow();

    AnchorLayout m_anchors;
};

// The client area that gives a window the frame `frame` (its left, top and width; the height
// is the client's `clientHeight`), given the frame margins the window manager reports for it
// (`own`) and those of a window it has framed already (`standIn`). A window manager reports a
// window's margins only once it has framed it; until then Qt's figures are zero or taken from
// a frame half built, so margins that cannot be a frame's (negative, or together as wide as
// the window) give way to the stand-in's.
QRect ProgressClientGeometry(QRect frame, int clientHeight, QMargins own, QMargins standIn);

// Shows the progress window, not modally: its caption, the outer left and top edges in screen
// coordinates, the button's text ("Abort" when empty) and the outer width. Clears the abort
// flag and disables every other visible window until the matching ProgressClose. The window is
// placed before it is shown, with the frame of the window that was active standing in for its
// own, and placed again by its own frame once the window manager has mapped it (waiting for
// that a second at most).
void ProgressShow(const QString& caption, int left, int top, const QString& buttonText, int width);
// Marks a window that only watches (the plots): the progress window leaves it enabled.
void KeepEnabledDuringProgress(QWidget& window);
// Sets the caption and repaints at once; nothing when no progress window is up.
void ProgressSetText(const QString& text);
// Sets the tooltip of the whole window, the caption and its layout staying as they are; nothing
// when no progress window is up.
void ProgressSetToolTip(const QString& text);
// Whether the button was pressed, or the window closed, since the last ProgressShow.
bool ProgressAborted();
// Undoes one ProgressShow; the last one enables the disabled windows again and removes the
// progress window.
void ProgressClose();

// The progress window while one is up, else nullptr.
TSmallProgressDlgForm* ProgressWindow();
