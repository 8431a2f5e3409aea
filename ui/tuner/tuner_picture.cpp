/*
 * Builds a small value that describes a tuner's circuit and knobs, then paints it. TunerPictureOf
 * turns the tuner and an optional result into names, dial positions and ready-made text, so the
 * drawing code needs neither of them. DrawTunerPicture lays out the circuit above and the knobs
 * below, taking the circuit from the topology and the knobs from the list. The widget keeps one
 * such value, replaces it in setContent and draws it again at each paint event.
 */
#include "tuner_picture.hpp"

#include "tuner_text.hpp"

#include "core/parts/element_names.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Reads the bytes as UTF-8, so signs such as µ or Ω come through whole.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// One part of the circuit, Tx first: in series in the top line or across it to ground.
struct Part {
    QString name;
    // True draws two plates, false draws the turns of a coil.
    bool capacitor;
    bool shunt;
};

// Each inner list is one column of the drawing, from left to right, and the parts in it share that
// column. SPC gives three columns for four parts: its middle one holds the coil and the second
// section of C2 side by side.
std::vector<std::vector<Part>> circuit(const TunerPictureContent& c) {
    const Part c1s{QStringLiteral("C1"), true, false}, c1p{QStringLiteral("C1"), true, true};
    const Part c2s{QStringLiteral("C2"), true, false}, c2p{QStringLiteral("C2"), true, true};
    const Part ls{QStringLiteral("L"), false, false}, lp{QStringLiteral("L"), false, true};
    switch (c.topology) {
    case TTunerTopology::T:
        return {{c1s}, {lp}, {c2s}};
    case TTunerTopology::Pi:
        return {{c1p}, {ls}, {c2p}};
    case TTunerTopology::L:
    case TTunerTopology::RelayL: { // the banks draw as the one coil and capacitor they sum to
        const Part cp{QStringLiteral("C"), true, true};
        // The column order is the wiring order: a capacitor at the Tx end comes before the coil,
        // otherwise after it.
        return c.side == TCapacitorSide::Tx ? std::vector<std::vector<Part>>{{cp}, {ls}}
                                            : std::vector<std::vector<Part>>{{ls}, {cp}};
    }
    case TTunerTopology::Spc:
        return {{c1s}, {lp, {QStringLiteral("C2"), true, true}}, {c2s}};
    }
    // A value outside the enum gives no columns, and the picture then has just the end labels and
    // the ground line.
    return {};
}

// A capacitor's plates or a coil's turns between a and b (horizontal or vertical).
void drawPart(QPainter& p, QPointF a, QPointF b, bool capacitor) {
    // The symbol sits in the middle of the run and the leads fill the rest. Point b must lie to
    // the right of a or below it, because "along" points that way whatever the order of the ends;
    // swapped ends would draw the leads through the symbol.
    const QPointF mid = (a + b) / 2;
    const bool vertical = std::abs(b.x() - a.x()) < 1;
    const QPointF along = vertical ? QPointF(0, 1) : QPointF(1, 0);
    const QPointF across = vertical ? QPointF(1, 0) : QPointF(0, 1);
    if (capacitor) {
        const double gap = 4, plate = 11;
        p.drawLine(a, mid - along * gap);
        p.drawLine(mid + along * gap, b);
        p.drawLine(mid - along * gap - across * plate, mid - along * gap + across * plate);
        p.drawLine(mid + along * gap - across * plate, mid + along * gap + across * plate);
        return;
    }
    // Four turns of 8 make 32, which is 16 to either side of the middle. Change this together with
    // the turn count and the box size, or the leads no longer meet the coil.
    const double half = 16;
    p.drawLine(a, mid - along * half);
    p.drawLine(mid + along * half, b);
    QPainterPath turns;
    const QPointF start = mid - along * half;
    turns.moveTo(start);
    for (int k = 0; k < 4; ++k) {
        const QPointF from = start + along * (8.0 * k);
        const QRectF box = vertical ? QRectF(from.x() - 6, from.y(), 12, 8)
                                    : QRectF(from.x(), from.y() - 6, 8, 12);
        // Qt counts angles counterclockwise from three o'clock. A horizontal turn starts at the
        // left of its box and goes over the top to the right; a vertical one starts at the top and
        // bulges left to the bottom. Each ends where the next box starts, so the path stays in one
        // piece.
        turns.arcTo(box, vertical ? 90 : 180, vertical ? 180 : -180);
    }
    p.drawPath(turns);
}

void drawKnob(QPainter& p, QPointF centre, double radius, const TunerPictureKnob& k) {
    // The scale sweeps 270° from the lower left (0) to the lower right (full).
    constexpr double start = 225, sweep = 270;
    // Maps a fraction of the scale and a distance from the centre to a point. 0 lies at 225°, 0.5
    // at 90° (straight up) and 1 at -45°. The sine is negated because y grows downwards on the
    // painter.
    const auto at = [&](double fraction, double r) {
        const double angle = (start - sweep * fraction) * std::numbers::pi / 180;
        return centre + QPointF(std::cos(angle), -std::sin(angle)) * r;
    };
    p.save();
    p.setPen(QPen(QColor(90, 90, 90), 1));
    // The loop includes both ends, so a switch of 12 positions has 11 steps and 12 marks, and a
    // continuous dial has 11 marks, one for each tenth. At least one step is kept so that a single
    // position does not divide by zero.
    const int ticks = k.stepped ? std::max(1, static_cast<int>(k.full) - 1) : 10;
    for (int t = 0; t <= ticks; ++t)
        p.drawLine(at(static_cast<double>(t) / ticks, radius + 3),
                   at(static_cast<double>(t) / ticks, radius + 8));
    p.setBrush(QColor(40, 40, 40));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawEllipse(centre, radius, radius);
    if (k.dial) {
        // Switch positions count from 1, so position 1 of 12 is fraction 0 and position 12 is
        // 11/11. A continuous dial starts at 0: 63.2 of 100 gives 0.632. The clamp keeps the
        // pointer on the scale if the dial lies outside it.
        const double lo = k.stepped ? 1 : 0;
        const double span = k.stepped ? std::max(1.0, k.full - 1) : k.full;
        const double fraction = std::clamp((*k.dial - lo) / span, 0.0, 1.0);
        p.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(fraction, radius * 0.25), at(fraction, radius * 0.9));
    }
    p.restore();
}

} // namespace

// Without a result the side stays at its default, Tx, so an L is drawn with its capacitor there.
TunerPictureContent TunerPictureOf(const TTuner& tuner, const TTunerResult* r) {
    TunerPictureContent c;
    c.topology = tuner.topology;
    if (r)
        c.side = r->setting.side;
    const auto knob = [&](const QString& name, const TTunerPart& part, double full,
                          std::optional<double> dial, double value, TXType type) {
        TunerPictureKnob k;
        k.name = name;
        k.stepped = part.stepped();
        // A switch's scale comes from its position count; the full scale handed in counts just for
        // a continuous part.
        k.full = part.stepped() ? static_cast<double>(part.positions.size()) : full;
        k.dial = dial;
        if (dial) {
            k.reading = DialText(part, *dial);
            k.value = q(PartValueText(type, value));
        }
        return k;
    };
    // Fetches one dial through a member pointer, or nothing without a result; that missing dial is
    // what leaves a knob without pointer and text.
    const auto opt = [r](double TTunerResult::*member) {
        return r ? std::optional<double>(r->*member) : std::nullopt;
    };
    // The 0 passed as value without a result is not shown, since the value is worded only when
    // there is a dial.
    c.knobs.push_back(knob(CapacitorName(tuner, 1), tuner.c1, 100, opt(&TTunerResult::c1Dial),
                           r ? r->setting.c1 : 0, xtCapacitor));
    // A coil with a known number of turns is read in turns, otherwise on a 0 to 100 scale.
    c.knobs.push_back(knob(QStringLiteral("L"), tuner.l, tuner.lTurns > 0 ? tuner.lTurns : 100,
                           opt(&TTunerResult::lDial), r ? r->setting.l : 0, xtInductor));
    if (tuner.hasC2())
        c.knobs.push_back(knob(QStringLiteral("C2"), tuner.c2, 100, opt(&TTunerResult::c2Dial),
                               r ? r->setting.c2 : 0, xtCapacitor));
    return c;
}

void DrawTunerPicture(QPainter& p, const QRectF& rect, const TunerPictureContent& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect, QColor(214, 216, 220));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 6, 6);

    // The circuit in the upper part: the top line from Tx to Ant, ground under it.
    const double top = rect.top() + 22, ground = rect.top() + 78;
    const double left = rect.left() + 40, right = rect.right() - 40;
    p.setPen(QPen(Qt::black, 1.5));
    // Kept because the knob names are set in bold and the readings need the plain font back.
    const QFont keep = p.font();
    p.drawText(QRectF(rect.left() + 4, top - 8, 32, 16), Qt::AlignCenter, QStringLiteral("Tx"));
    p.drawText(QRectF(right + 4, top - 8, 32, 16), Qt::AlignCenter, QStringLiteral("Ant"));
    p.drawLine(QPointF(left, ground), QPointF(right, ground));
    const std::vector<std::vector<Part>> parts = circuit(c);
    const double slot = (right - left) / static_cast<double>(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const double x0 = left + slot * static_cast<double>(i), x1 = x0 + slot;
        const double xm = (x0 + x1) / 2;
        bool series = false;
        for (std::size_t k = 0; k < parts[i].size(); ++k) {
            const Part& part = parts[i][k];
            if (part.shunt) {
                // Spreads the shunts of one column 30 apart around its middle: one part sits at
                // xm, two sit at xm - 15 and xm + 15.
                const double x = xm + (static_cast<double>(k) - (parts[i].size() - 1) / 2.0) * 30;
                drawPart(p, QPointF(x, top), QPointF(x, ground), part.capacitor);
                if (parts[i].size() > 1)
                    p.drawLine(QPointF(xm - 15, top), QPointF(xm + 15, top));
                p.drawText(QRectF(x + 8, (top + ground) / 2 - 18, 30, 14), Qt::AlignLeft,
                           part.name);
            } else {
                drawPart(p, QPointF(x0, top), QPointF(x1, top), part.capacitor);
                p.drawText(QRectF(xm - 20, top - 22, 40, 12), Qt::AlignCenter, part.name);
                series = true;
            }
        }
        // A column of shunts alone has nothing in the top line, so a plain wire keeps the path
        // from Tx to Ant unbroken.
        if (!series)
            p.drawLine(QPointF(x0, top), QPointF(x1, top));
    }

    // The front panel: one knob per part, its reading and value under it.
    const double panelTop = ground + 12;
    // Counts at least one knob, so an empty content, as shown when there is no tuner, does not
    // divide by zero.
    const double knobs = static_cast<double>(std::max<std::size_t>(c.knobs.size(), 1));
    const double width = rect.width() / knobs;
    // The smaller of the room across and the room down decides. At 460 by 190 with three knobs
    // that is min(58.7, 25), so 25. The 50 leaves height for the name, the scale marks and the
    // reading, and the limits keep the knob between 10 and 34.
    const double radius =
        std::clamp(std::min(width / 2 - 18, (rect.bottom() - panelTop - 50) / 2), 10.0, 34.0);
    for (std::size_t i = 0; i < c.knobs.size(); ++i) {
        const TunerPictureKnob& k = c.knobs[i];
        const double cx = rect.left() + width * (static_cast<double>(i) + 0.5);
        const QPointF centre(cx, panelTop + 14 + radius);
        QFont bold = keep;
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(Qt::black);
        p.drawText(QRectF(cx - width / 2, panelTop, width, 14), Qt::AlignCenter, k.name);
        p.setFont(keep);
        drawKnob(p, centre, radius, k);
        p.setPen(Qt::black);
        const QString text = k.dial
                                 ? k.reading + QStringLiteral("  (") + k.value + QStringLiteral(")")
                                 : QStringLiteral("—");
        p.drawText(QRectF(cx - width / 2, centre.y() + radius + 9, width, 16), Qt::AlignCenter,
                   text);
    }
    p.restore();
}

TunerPicture::TunerPicture(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TunerPicture::setContent(TunerPictureContent content) {
    m_content = std::move(content);
    // Queues a repaint instead of painting now, so several changes in a row can end in one paint.
    update();
}

void TunerPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawTunerPicture(p, rect(), m_content);
}
