/*
 * Shows a blank white box, filling all of rect() because Qt clears no background.
 */
#include "schematic_view.hpp"

#include <QPainter>

SchematicView::SchematicView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SchematicView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
