// The schematic of the matching network: its drawing onto any canvas, the hit test that finds
// the element under an x position, and the paint box pbTank of the main window that shows it.
// Element 0 (next to "Ant") is drawn rightmost, the last element (next to "Tx") leftmost.
#pragma once

#include "element_pictures.hpp"

#include "core/model/elements.hpp"

#include <QSize>
#include <QWidget>

#include <span>

class QPainter;

namespace schematic {
constexpr int ColumnWidth = ElementPictures::Width; // one element
constexpr int Margin = 20;                          // left and right of the columns
constexpr int Height = 153;
constexpr int PictureTop = 12;
constexpr int ValueTop = 132;
constexpr int LabelInset = 10; // "Tx" from the left border, "Ant" from the right one
constexpr int LabelTop = 10;

// The column's left edge of element i in a network of n elements.
constexpr int ColumnLeft(int i, int n) {
    return Margin + (n - 1 - i) * ColumnWidth;
}
// The size the paint box gets for n elements.
constexpr QSize SizeFor(int n) {
    return {ColumnWidth * n + 2 * Margin, Height};
}
} // namespace schematic

// Draws the whole schematic of `network` into (0, 0)–(Width, Height): white background, the
// element pictures with their values underneath (blue on white, locked ones yellow on black)
// and the labels "Tx" and "Ant" in bold blue. The font face is the canvas's own; sizes and
// colours are set here and left as they end.
void DrawSchematic(QPainter& canvas, int Width, int Height, std::span<const TLCItem> network,
                   const ElementPictures& pictures);
// The same for MatchNetwork with the standard pictures.
void DrawSchematic(QPainter& canvas, int Width, int Height);

// The element whose column holds x in a network of n > 0 elements; the margins belong to the
// outermost elements and y plays no part.
int ElementAtX(int X, int n);
// The same for MatchNetwork, which must not be empty.
int ElementAtX(int X);

// The text a pointer resting on an element shows: connection, kind, the value to 15 digits in
// the unit the value dialog uses and in the file's SI unit, and whether it is locked
// ("Series capacitor, 220 pF (2.2E-10 F), not locked"), and on a line of its own why a value
// of 0 or below cannot be physical.
QString ElementToolTip(const TLCItem& item);

class SchematicView : public QWidget {
    Q_OBJECT

public:
    static constexpr int DesignHeight = schematic::Height;

    explicit SchematicView(QWidget* parent = nullptr);

    // The element another window points at (a row selected in the parts list), framed on the
    // screen only: the drawing itself, and so the PNG export, stays as it is. -1 for none.
    void setHighlighted(int element);
    int highlighted() const { return m_highlighted; }

    // The element the keys work on, framed while the schematic has the focus: the one last
    // clicked or stepped to, kept inside the network as it shrinks. -1 when the network is
    // empty.
    int current() const;
    void setCurrent(int element);
    // The middle of element i's column, where a menu opened from the keyboard appears.
    QPoint columnCentre(int element) const;

signals:
    // A left double-click, in the paint box's coordinates.
    void doubleClickedAt(QPoint pos);
    // Left or Right moved the keys' element.
    void currentChanged(int element);
    // Up or + (one notch up), Down or − (one notch down) on the current element.
    void tuneRequested(int notches);
    // Enter on the current element.
    void editRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_highlighted = -1;
    int m_current = 0;
};
