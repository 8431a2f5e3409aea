#include "window_placement.hpp"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QMargins FrameMargins(const QWindow* window) {
    const QMargins m = window && window->isExposed() ? window->frameMargins() : QMargins();
    return m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 ? QMargins() : m;
}

QRect CompanionClientGeometry(const QRect& owner, QSize size, QMargins frame, const QRect& area) {
    const QSize margins(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize outer = (size + margins).boundedTo(area.size());
    int left = 0;
    if (owner.right() + outer.width() <= area.right())
        left = owner.right() + 1;
    else if (owner.left() - outer.width() >= area.left())
        left = owner.left() - outer.width();
    else
        left = area.right() + 1 - outer.width();
    const int top = std::clamp(owner.top(), area.top(), area.bottom() + 1 - outer.height());
    return {left + frame.left(), top + frame.top(), outer.width() - margins.width(),
            outer.height() - margins.height()};
}

void PlaceBeside(QWidget& window, const QWidget& owner) {
    const QScreen* screen = owner.screen();
    if (screen == nullptr)
        return;
    const QMargins frame = FrameMargins(owner.windowHandle());
    // The size the window will have once shown: its layout's minimum may be more than the size
    // it was given.
    const QSize size = window.size().expandedTo(window.minimumSizeHint());
    window.setGeometry(
        CompanionClientGeometry(owner.frameGeometry(), size, frame, screen->availableGeometry()));
}

void ShowCompanion(QWidget& window, const QWidget& owner, bool firstTime) {
    if (firstTime) {
        window.setAttribute(Qt::WA_QuitOnClose, false);
        PlaceBeside(window, owner);
    }
    window.show();
    window.raise();
    window.activateWindow();
}
