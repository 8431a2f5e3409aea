// The pens and fonts the plots paint with: lines as wide on screen at any zoom or picture
// scale, and text sized in pixels, so a window and its pictures look alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>

// The curve measured at the built network's input, on both charts: a hue no element, grid or
// marker has.
inline const QColor AsBuiltColour(0, 115, 115);

inline QPen CosmeticPen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen p(colour, width, style);
    p.setCosmetic(true);
    return p;
}

inline QFont PixelFont(QFont font, int pixels, bool bold) {
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

inline void SetPixelFont(QPainter& painter, int pixels, bool bold) {
    painter.setFont(PixelFont(painter.font(), pixels, bold));
}
