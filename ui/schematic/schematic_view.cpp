/*
 * Draws a network as a row of equal columns and turns pointer and key input on it into signals.
 * Drawing, hit test, tooltips and frames share one geometry, in which element 0 is rightmost and
 * ElementAtX() undoes ColumnLeft(). The widget reads MatchNetwork afresh whenever it paints or
 * handles input and never changes it: tuning, editing and switching are left to whoever receives
 * the signals. The current and highlighted elements are plain indexes, fitted to the network's
 * size when used. The frames are added in paintEvent(), outside DrawSchematic(), so a picture
 * drawn by the latter has none.
 */
#include "schematic_view.hpp"

#include "element_pictures.hpp"
#include "ui/app/fonts.hpp"

#include "core/lines/cables.hpp"
#include "core/model/impossible_values.hpp"
#include "core/model/number_text.hpp"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Writes text with its top-left corner at (x, y) on an opaque box of the text's size in the
// current brush colour.
void textOut(QPainter& canvas, int x, int y, const QString& text) {
    const QFontMetrics metrics = canvas.fontMetrics();
    canvas.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), canvas.brush());
    // drawText() puts the baseline at the given y, so the ascent is added to bring the top of the
    // text there.
    canvas.drawText(x, y + metrics.ascent(), text);
}

void setFont(QPainter& canvas, int points, bool bold) {
    QFont font = canvas.font();
    // A size in pixels keeps the text equally large on every canvas, whatever resolution the
    // device reports.
    font.setPixelSize(PointsAt96Dpi(points));
    font.setBold(bold);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    canvas.setFont(font);
}

void setColours(QPainter& canvas, Qt::GlobalColor brush, Qt::GlobalColor text) {
    canvas.setBrush(brush);
    canvas.setPen(text);
}

} // namespace

void DrawSchematic(QPainter& canvas, int Width, int Height, std::span<const TLCItem> network,
                   const ElementPictures& pictures) {
    using namespace schematic;
    canvas.setBrush(Qt::white);
    canvas.fillRect(QRect(0, 0, Width, Height), canvas.brush());
    // Must be set before the loop, which measures each text in the canvas's current font to centre
    // it.
    setFont(canvas, 8, false);

    const int n = static_cast<int>(network.size());
    // From the right end to the left: each picture covers whatever part of the value text to
    // its right reaches into its column.
    for (int i = 0; i < n; ++i) {
        const TLCItem& item = network[static_cast<std::size_t>(i)];
        // With three elements, element 2 starts at Margin and element 0 at Margin plus two column
        // widths.
        const int left = ColumnLeft(i, n);
        pictures.draw(canvas, left, PictureTop, ElementPictures::indexOf(item));
        const QString text = QString::fromStdString(item.AsStringValue());
        const int w = canvas.fontMetrics().horizontalAdvance(text);
        if (item.locked)
            setColours(canvas, Qt::black, Qt::yellow);
        else
            setColours(canvas, Qt::white, Qt::blue);
        // A text wider than the column gives a negative offset and overhangs both sides evenly: 10
        // pixels too wide, it starts 5 to the left.
        textOut(canvas, left + (ColumnWidth - w) / 2, ValueTop, text);
        if (item.isLine()) {
            // The cable above the conductor, where a line's picture leaves room.
            const TCableType* known = CableOf(item.line);
            // Without a known cable there is no id to show, so the label gives the line's
            // impedance instead.
            const QString cable = QString::fromStdString(known ? std::string(known->id)
                                                               : "Z0 " + FloatToStr(item.line.r0));
            const int cw = canvas.fontMetrics().horizontalAdvance(cable);
            setColours(canvas, Qt::white, Qt::darkGray);
            textOut(canvas, left + (ColumnWidth - cw) / 2, PictureTop + 3, cable);
        }
    }

    // The colours are set again because the last column may have left those of a locked value or a
    // cable. Drawn after the pictures, the labels end up on top.
    setColours(canvas, Qt::white, Qt::blue);
    setFont(canvas, 10, true);
    textOut(canvas, LabelInset, LabelTop, QStringLiteral("Tx"));
    const QString ant = QStringLiteral("Ant");
    textOut(canvas, Width - LabelInset - canvas.fontMetrics().horizontalAdvance(ant), LabelTop,
            ant);
}

void DrawSchematic(QPainter& canvas, int Width, int Height) {
    DrawSchematic(canvas, Width, Height, MatchNetwork, ElementPictures::standard());
}

// With three elements, an x at Margin plus one column width gives k = 1 and element 1. In the
// right margin k is 3 and i is -1, which becomes 0; in the left margin the result is 2. For n = 0
// the two limits end at -1, no valid index, so callers rule out an empty network first.
int ElementAtX(int X, int n) {
    const int k = (X - schematic::Margin) / schematic::ColumnWidth; // rounds toward zero
    int i = n - 1 - k;
    if (i < 0)
        i = 0;
    if (i > n - 1)
        i = n - 1;
    return i;
}

int ElementAtX(int X) {
    return ElementAtX(X, static_cast<int>(MatchNetwork.size()));
}

QString ElementToolTip(const TLCItem& item) {
    if (item.isLine()) {
        const TLineCable& c = item.line;
        // The far end matters only for a stub; a line in series is a section whatever shortEnd
        // says.
        const std::string kind = item.conn == ctSeries ? "Line section"
                                 : c.shortEnd          ? "Shorted stub"
                                                       : "Open stub";
        const TCableType* known = CableOf(c);
        std::string text = kind + ", " + FloatToStr(item.value) + " m of " +
                           (known ? std::string(known->label) : std::string(UserDefinedCable)) +
                           ": Z0 " + FloatToStr(c.r0) + " ohms, VF " + FloatToStr(c.vf) + ", k1 " +
                           FloatToStr(c.k1) + ", k2 " + FloatToStr(c.k2) + ", " +
                           (item.locked ? "locked" : "not locked");
        // Tests the first character of the caution, so an empty one adds no blank line.
        if (known && *known->caution) {
            text += '\n';
            text += known->caution;
        }
        return QString::fromStdString(text);
    }
    const bool capacitor = item.xtype == xtCapacitor;
    // 2.2e-10 F is shown as 220 pF. A coil of 1e300 H overflows to infinity here, which the test
    // below catches.
    const double shown = item.value * (capacitor ? 1e12 : 1e9);
    std::string text = std::string(item.conn == ctParallel ? "Parallel" : "Series") +
                       (capacitor ? " capacitor, " : " inductor, ");
    // A value too large for the dialog's unit is given in the file's unit alone.
    if (std::isfinite(shown))
        text += FloatToStr(shown) + (capacitor ? " pF (" : " nH (") + FloatToStr(item.value) +
                (capacitor ? " F), " : " H), ");
    else
        text += FloatToStr(item.value) + (capacitor ? " F, " : " H, ");
    text += item.locked ? "locked" : "not locked";
    // An empty answer means there is nothing to report. Lines have returned above and do not get
    // this check.
    if (const std::string why = ElementValueProblem(item); !why.empty())
        text += "\n" + why;
    return QString::fromStdString(text);
}

SchematicView::SchematicView(QWidget* parent) : QWidget(parent) {
    // Qt then clears no background before painting, so paintEvent() must cover every pixel; the
    // white fill in DrawSchematic() does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Makes QWidget emit customContextMenuRequested for a right click; event() emits the same
    // signal for the menu key.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

bool SchematicView::event(QEvent* event) {
    // The menu key (or Shift+F10) has no pointer position: the menu opens on the keys' element,
    // not wherever the pointer happens to rest.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The receiver finds the element from the point alone, and the centre of a column leads
        // back to that column's element. An empty network has no column, hence the widget's
        // centre.
        emit customContextMenuRequested(MatchNetwork.empty() ? rect().center()
                                                             : columnCentre(current()));
        event->accept();
        return true;
    }
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int n = static_cast<int>(MatchNetwork.size());
    if (n == 0 || !rect().contains(help->pos())) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const int i = ElementAtX(help->pos().x());
    // The tip stays while the pointer is over the same element; the margins are the outer
    // elements'.
    const int left = i == n - 1 ? 0 : schematic::ColumnLeft(i, n);
    // The last element's area starts at the left border and element 0's ends at the right one; a
    // single element gets the whole width.
    const int right = i == 0 ? width() : schematic::ColumnLeft(i, n) + schematic::ColumnWidth;
    QToolTip::showText(help->globalPos(), ElementToolTip(MatchNetwork[static_cast<std::size_t>(i)]),
                       this, QRect(left, 0, right - left, height()));
    return true;
}

// pbTankPaint
void SchematicView::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    // Comes first, because its white fill would wipe out the frames drawn below.
    DrawSchematic(canvas, width(), height());
    const int n = static_cast<int>(MatchNetwork.size());
    if (hasFocus() && n > 0) {
        // The keys' element: a plain frame in the selection colour, apart from the rounded
        // orange one another window sets, so that both can show at once.
        canvas.save();
        canvas.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        canvas.setBrush(Qt::NoBrush);
        // The 4 pixel inset puts this frame inside the highlight's outline, which runs 1.5 pixels
        // from the column's edge.
        canvas.drawRect(QRect(schematic::ColumnLeft(current(), n) + 4, 4,
                              schematic::ColumnWidth - 8, height() - 8));
        canvas.restore();
    }
    // setHighlighted() stores the index unchecked, and the network may have shrunk since, so it is
    // tested here.
    if (m_highlighted < 0 || m_highlighted >= n)
        return;
    // The pen is 2 wide and centred on this outline, so it covers 0.5 to 2.5 pixels from the edge
    // and stays within the column.
    const QRectF column(schematic::ColumnLeft(m_highlighted, n) + 1.5, 1.5,
                        schematic::ColumnWidth - 3, height() - 3);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(QColor(230, 120, 0), 2));
    // An opacity of 40 out of 255 lets the element show through the tint.
    canvas.setBrush(QColor(255, 170, 0, 40));
    canvas.drawRoundedRect(column, 4, 4);
}

void SchematicView::setHighlighted(int element) {
    if (element == m_highlighted)
        return;
    m_highlighted = element;
    update();
}

// The stored index is limited on reading, not changed: 5 reads as 2 while there are three elements
// and as 5 again once there are enough. The empty case goes first, since std::clamp needs a lower
// limit no greater than the upper.
int SchematicView::current() const {
    const int n = static_cast<int>(MatchNetwork.size());
    return n == 0 ? -1 : std::clamp(m_current, 0, n - 1);
}

// Emits nothing, so code that calls this must tell others itself, as keyPressEvent() does with
// currentChanged.
void SchematicView::setCurrent(int element) {
    if (element == m_current)
        return;
    m_current = element;
    update();
}

QPoint SchematicView::columnCentre(int element) const {
    const int n = static_cast<int>(MatchNetwork.size());
    return {schematic::ColumnLeft(element, n) + schematic::ColumnWidth / 2, height() / 2};
}

void SchematicView::keyPressEvent(QKeyEvent* event) {
    const int n = static_cast<int>(MatchNetwork.size());
    // Shift is let through because many layouts need it for "+", and the keypad flag because
    // keypad keys carry it. Other modifiers go to the base class, which leaves the key to the
    // parent.
    if (n == 0 || (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: // towards "Tx", the network's far end
    case Qt::Key_Right: {
        // Left adds one because higher indexes lie further left. At either end the index stays put
        // and no signal goes out, yet the key still counts as used.
        const int next = std::clamp(current() + (event->key() == Qt::Key_Left ? 1 : -1), 0, n - 1);
        if (next != current()) {
            setCurrent(next);
            emit currentChanged(next);
        }
        break;
    }
    case Qt::Key_Up:
    case Qt::Key_Plus:
        emit tuneRequested(1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Minus:
        emit tuneRequested(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit editRequested();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The frame around the current element is painted only with the focus, so gaining or losing it
// calls for a repaint.
void SchematicView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void SchematicView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// Other buttons keep QWidget's own handling, so a right double-click does not switch a connection.
void SchematicView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClickedAt(event->position().toPoint());
    else
        QWidget::mouseDoubleClickEvent(event);
}
