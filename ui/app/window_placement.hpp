// Where the program's own non-modal windows (the plots, the parts) first open: beside the main
// window and wholly on its screen. Left to itself, a window manager may put a window of this
// size partly below the screen's edge on a small screen.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;
class QWindow;

// The window manager's frame around a window: none while the window is not exposed, or where
// the margins reported cannot be a frame (a side below zero).
QMargins FrameMargins(const QWindow* window);

// The client geometry for a window whose client wants `size`, framed with `frame` margins, beside
// an owner whose frame is `owner`, within `area` (a screen's available geometry): its frame to
// the right of the owner where that fits, else to its left, else at the area's right edge, at
// the owner's top as far as the area allows; shrunk to fit an area smaller than it.
QRect CompanionClientGeometry(const QRect& owner, QSize size, QMargins frame, const QRect& area);

// Sizes and places `window`, not shown yet, beside `owner` on the owner's screen. The window
// manager's frame is not known before the window is shown: the owner's, framed by the same
// window manager, stands in for it.
void PlaceBeside(QWidget& window, const QWidget& owner);

// Shows one of the main window's companions (the plots, the parts) and brings it to the front.
// The first time, it is placed beside `owner` and left out of the program's end: closing the
// main window ends the program, whether its companions are open or not.
void ShowCompanion(QWidget& window, const QWidget& owner, bool firstTime);
