// The element pictures of the schematic (the window's image list): series and parallel
// inductor and capacitor, a coax line section and its open and shorted stubs, 74 × 127 pixels, dark
// grey on white. Every picture carries the conductor on row 27 across its full width, so pictures
// placed side by side join into one line.
#pragma once

#include "core/model/elements.hpp"

#include <QImage>

#include <array>

class QPainter;

class ElementPictures {
public:
    static constexpr int Width = 74;
    static constexpr int Height = 127;
    static constexpr int ConductorRow = 27;

    // Draws the pictures for a device pixel ratio (1 for exports and ordinary screens).
    explicit ElementPictures(qreal ratio = 1.0);

    // The set drawn once for the whole process, at ratio 1.
    static const ElementPictures& standard();
    // The set for a screen of that device pixel ratio, drawn at its first use (UI thread).
    static const ElementPictures& forRatio(qreal ratio);

    // Picture number (parallel ? 1 : 0) + (capacitor ? 2 : 0); a line section 4, an open stub
    // 5 and a shorted one 6.
    static int indexOf(const TLCItem& item) {
        if (item.isLine())
            return item.conn == ctSeries ? 4 : item.line.shortEnd ? 6 : 5;
        return (item.conn == ctParallel ? 1 : 0) + (item.xtype == xtCapacitor ? 2 : 0);
    }

    static constexpr int Count = 7;
    const QImage& picture(int index) const {
        return m_pictures.at(static_cast<std::size_t>(index));
    }
    // Draws picture `index` opaque with its top-left corner at (x, y), from the set that
    // matches the canvas's device pixel ratio.
    void draw(QPainter& canvas, int x, int y, int index) const;

private:
    qreal m_ratio;
    std::array<QImage, Count> m_pictures;
};
