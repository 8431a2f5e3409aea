#include "element_pictures.hpp"

#include <QPaintDevice>
#include <QPainter>
#include <QtMath>

#include <QPainterPath>
#include <map>
#include <memory>

namespace {

const QColor Ink(64, 64, 64);
// The vertical leads of the parallel elements run in this pixel column; the plates and the
// ground bars are centred on it.
constexpr int LeadColumn = 36;
constexpr double LeadCentre = LeadColumn + 0.5;
constexpr double CoilTurn = 12; // each of the four arcs of a coil
constexpr double InkWidth = 1.6;

void hLine(QPainter& p, int x0, int x1, int y, int thickness = 1) {
    p.fillRect(x0, y, x1 - x0 + 1, thickness, Ink);
}

void vLine(QPainter& p, int x, int y0, int y1, int thickness = 1) {
    p.fillRect(x, y0, thickness, y1 - y0 + 1, Ink);
}

// Curves are smoothed; the straight strokes stay on whole pixels so that they are crisp and
// the conductor stays exactly one row.
void smooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Ink, InkWidth, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
}

void junctionDot(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawEllipse(QPointF(LeadCentre, ElementPictures::ConductorRow + 0.5), 2.8, 2.8);
}

// The three bars of decreasing length under a lead that ends on the top bar.
void ground(QPainter& p) {
    hLine(p, 24, 49, 104);
    hLine(p, 28, 45, 107);
    hLine(p, 32, 41, 110);
}

// A picture for a screen of the given device pixel ratio: more pixels, the same drawing in the
// same logical coordinates, so a high-density screen shows it crisp instead of enlarged.
QImage blank(qreal ratio) {
    QImage image(qCeil(ElementPictures::Width * ratio), qCeil(ElementPictures::Height * ratio),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

QImage seriesInductor(qreal ratio) {
    QImage image = blank(ratio);
    QPainter p(&image);
    constexpr int first = 12, last = 60, row = ElementPictures::ConductorRow;
    hLine(p, 0, first, row);
    hLine(p, last, ElementPictures::Width - 1, row);
    smooth(p);
    QPainterPath coil;
    coil.moveTo(first + 0.5, row + 0.5);
    for (int k = 0; k < 4; ++k)
        coil.arcTo(QRectF(first + 0.5 + k * CoilTurn, row + 0.5 - CoilTurn / 2, CoilTurn, CoilTurn),
                   180, -180);
    p.drawPath(coil);
    return image;
}

QImage parallelInductor(qreal ratio) {
    QImage image = blank(ratio);
    QPainter p(&image);
    constexpr int row = ElementPictures::ConductorRow, coilTop = 45, coilBottom = 93;
    hLine(p, 0, ElementPictures::Width - 1, row);
    vLine(p, LeadColumn, row, coilTop);
    vLine(p, LeadColumn, coilBottom, 104);
    ground(p);
    smooth(p);
    QPainterPath coil;
    coil.moveTo(LeadCentre, coilTop + 0.5);
    for (int k = 0; k < 4; ++k)
        coil.arcTo(
            QRectF(LeadCentre - CoilTurn / 2, coilTop + 0.5 + k * CoilTurn, CoilTurn, CoilTurn), 90,
            -180);
    p.drawPath(coil);
    junctionDot(p);
    return image;
}

QImage seriesCapacitor(qreal ratio) {
    QImage image = blank(ratio);
    QPainter p(&image);
    constexpr int row = ElementPictures::ConductorRow;
    hLine(p, 0, 34, row);
    hLine(p, 39, ElementPictures::Width - 1, row);
    vLine(p, 34, 16, 38, 2);
    vLine(p, 38, 16, 38, 2);
    return image;
}

QImage parallelCapacitor(qreal ratio) {
    QImage image = blank(ratio);
    QPainter p(&image);
    constexpr int row = ElementPictures::ConductorRow;
    hLine(p, 0, ElementPictures::Width - 1, row);
    vLine(p, LeadColumn, row, 58);
    hLine(p, 25, 48, 59, 2);
    hLine(p, 25, 48, 65, 2);
    vLine(p, LeadColumn, 67, 104);
    ground(p);
    junctionDot(p);
    return image;
}

// A coax section: the inner conductor runs through a shield drawn as a cylinder, and the
// shield is tied to ground by a short lead under its middle.
QImage seriesLine(qreal ratio) {
    QImage image = blank(ratio);
    QPainter p(&image);
    constexpr int row = ElementPictures::ConductorRow, left = 14, right = 60;
    hLine(p, 0, ElementPictures::Width - 1, row);
    hLine(p, left, right, row - 7);
    hLine(p, left, right, row + 7);
    vLine(p, LeadColumn, row + 7, 44);
    hLine(p, 28, 45, 44);
    hLine(p, 31, 42, 47);
    hLine(p, 34, 39, 50);
    smooth(p);
    p.drawEllipse(QRectF(left - 3 + 0.5, row - 7 + 0.5, 6, 14));
    p.drawEllipse(QRectF(right - 3 + 0.5, row - 7 + 0.5, 6, 14));
    return image;
}

// A stub: the coax hangs from the junction; its far end is left open, or shorted to ground.
QImage stubLine(qreal ratio, bool shorted) {
    QImage image = blank(ratio);
    QPainter p(&image);
    constexpr int row = ElementPictures::ConductorRow, top = 40, bottom = 86;
    hLine(p, 0, ElementPictures::Width - 1, row);
    vLine(p, LeadColumn, row, shorted ? 104 : bottom + 6);
    vLine(p, LeadColumn - 7, top, bottom);
    vLine(p, LeadColumn + 7, top, bottom);
    if (shorted) {
        ground(p);
    } else {
        // The shield's own ground beside the open inner conductor.
        hLine(p, LeadColumn + 7, LeadColumn + 18, bottom);
        vLine(p, LeadColumn + 18, bottom, 104);
        hLine(p, LeadColumn + 9, LeadColumn + 27, 104);
        hLine(p, LeadColumn + 12, LeadColumn + 24, 107);
        hLine(p, LeadColumn + 15, LeadColumn + 21, 110);
    }
    smooth(p);
    p.drawEllipse(QRectF(LeadCentre - 7, top - 3 + 0.5, 14, 6));
    p.drawEllipse(QRectF(LeadCentre - 7, bottom - 3 + 0.5, 14, 6));
    if (!shorted)
        p.drawEllipse(QPointF(LeadCentre, bottom + 9.5), 3, 3);
    junctionDot(p);
    return image;
}

} // namespace

ElementPictures::ElementPictures(qreal ratio)
    : m_ratio(ratio), m_pictures{seriesInductor(ratio),  parallelInductor(ratio),
                                 seriesCapacitor(ratio), parallelCapacitor(ratio),
                                 seriesLine(ratio),      stubLine(ratio, false),
                                 stubLine(ratio, true)} {}

const ElementPictures& ElementPictures::standard() {
    static const ElementPictures pictures;
    return pictures;
}

const ElementPictures& ElementPictures::forRatio(qreal ratio) {
    if (ratio == 1.0)
        return standard();
    // Drawn once per ratio in use: a window moved between screens asks for two or three.
    static std::map<qreal, std::unique_ptr<ElementPictures>> sets;
    std::unique_ptr<ElementPictures>& set = sets[ratio];
    if (!set)
        set = std::make_unique<ElementPictures>(ratio);
    return *set;
}

void ElementPictures::draw(QPainter& canvas, int x, int y, int index) const {
    const qreal ratio = canvas.device() != nullptr ? canvas.device()->devicePixelRatioF() : 1.0;
    const ElementPictures& set = ratio == m_ratio ? *this : forRatio(ratio);
    canvas.drawImage(x, y, set.picture(index));
}
