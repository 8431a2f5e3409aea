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

CompanionPlacement PlaceCompanion(const QRect& owner, QSize size, QSize minimum, QMargins frame,
                                  const QRect& area, bool mayMoveOwner) {
    const QSize margins(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize outer = (size.expandedTo(minimum) + margins).boundedTo(area.size());
    const int leastWidth = std::min(minimum.width() + margins.width(), outer.width());
    QRect ownerAt = owner;
    int left = 0;
    int width = outer.width();
    if (owner.right() + outer.width() <= area.right()) {
        left = owner.right() + 1;
    } else if (owner.left() - outer.width() >= area.left()) {
        left = owner.left() - outer.width();
    } else {
        if (mayMoveOwner)
            ownerAt.moveLeft(area.left());
        const int rest = area.right() - ownerAt.right();
        if (rest >= leastWidth) {
            left = ownerAt.right() + 1;
            width = std::min(rest, outer.width());
        } else {
            width = leastWidth;
            left = area.right() + 1 - width;
        }
    }
    const int top = std::clamp(ownerAt.top(), area.top(), area.bottom() + 1 - outer.height());
    return {ownerAt.topLeft(), QRect(left + frame.left(), top + frame.top(),
                                     width - margins.width(), outer.height() - margins.height())};
}

namespace {

// The size a window will have once shown: its layout's minimum may be more than the size it
// was given.
QSize shownSize(const QWidget& window) {
    return window.size().expandedTo(window.minimumSizeHint());
}

QSize leastSize(const QWidget& window) {
    return window.minimumSizeHint().expandedTo(window.minimumSize());
}

} // namespace

void PlaceBeside(QWidget& window, QWidget& owner) {
    const QScreen* screen = owner.screen();
    if (screen == nullptr)
        return;
    const QMargins frame = FrameMargins(owner.windowHandle());
    const CompanionPlacement p =
        PlaceCompanion(owner.frameGeometry(), shownSize(window), leastSize(window), frame,
                       screen->availableGeometry(), true);
    if (p.ownerFrameTopLeft != owner.frameGeometry().topLeft())
        owner.move(p.ownerFrameTopLeft);
    window.setGeometry(p.client);
}

void KeepBeside(QWidget& window, const QWidget& owner) {
    const QScreen* screen = owner.screen();
    const QRect ownerFrame = owner.frameGeometry();
    const QRect outer = window.frameGeometry();
    if (screen == nullptr || !window.isVisible() || !outer.intersects(ownerFrame) ||
        outer.left() < ownerFrame.left())
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameMargins(window.windowHandle());
    const int margins = frame.left() + frame.right();
    const int leastWidth = std::min(leastSize(window).width() + margins, area.width());
    const int rest = area.right() - ownerFrame.right();
    const int width = std::clamp(rest, leastWidth, std::max(leastWidth, outer.width()));
    const int left = rest >= leastWidth ? ownerFrame.right() + 1 : area.right() + 1 - width;
    window.setGeometry(left + frame.left(), window.y(), width - margins, window.height());
}

void ShowCompanion(QWidget& window, QWidget& owner, bool firstTime) {
    if (firstTime) {
        window.setAttribute(Qt::WA_QuitOnClose, false);
        PlaceBeside(window, owner);
    }
    window.show();
    window.raise();
    window.activateWindow();
}
