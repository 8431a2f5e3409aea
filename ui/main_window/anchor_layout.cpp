/*
 * Recomputes the geometry of registered controls from their designed rectangles whenever the
 * client area changes. The growth is measured against the designed size and not the previous one,
 * so repeated resizing does not add up errors, and returning to the designed size restores the
 * designed positions.
 */
#include "anchor_layout.hpp"

#include <algorithm>

namespace {
// One axis: the near edge's position and the extent, from the designed ones and the growth.
void fitAxis(bool nearAnchor, bool farAnchor, int designPos, int designSize, int currentSize,
             int growth, int& pos, int& size) {
    // With growth 50, a control designed at 100 and anchored only to the far edge moves to 150.
    pos = designPos + (farAnchor && !nearAnchor ? growth : 0);
    // A stretched control stops at 0: a designed size of 200 with growth -250 would otherwise be
    // negative.
    size = nearAnchor && farAnchor ? std::max(0, designSize + growth) : currentSize;
}
} // namespace

void AnchorLayout::place(QWidget* control, QRect design, Anchors anchors) {
    control->setGeometry(design);
    m_items.push_back({control, design, anchors});
}

void AnchorLayout::redesign(QWidget* control, QRect design, QSize client) {
    for (Item& item : m_items) {
        if (item.control == control)
            item.design = design;
    }
    apply(client);
}

void AnchorLayout::apply(QSize client) const {
    const int dx = client.width() - m_design.width();
    const int dy = client.height() - m_design.height();
    for (const Item& item : m_items) {
        // The QPointer turns null when its control is deleted, so such an item is skipped.
        if (!item.control)
            continue;
        int x, w, y, h;
        fitAxis(item.anchors & akLeft, item.anchors & akRight, item.design.x(), item.design.width(),
                item.control->width(), dx, x, w);
        fitAxis(item.anchors & akTop, item.anchors & akBottom, item.design.y(),
                item.design.height(), item.control->height(), dy, y, h);
        item.control->setGeometry(x, y, w, h);
    }
}
