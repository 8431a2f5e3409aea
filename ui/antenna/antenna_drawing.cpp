#include "antenna_drawing.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// One view: which two coordinates of a point it shows across and up.
struct View {
    QString title;
    double (*across)(const NecPoint&);
    double (*up)(const NecPoint&);
    bool ground; // the ground line at up = 0
};

double px(const NecPoint& p) {
    return p.x;
}
double py(const NecPoint& p) {
    return p.y;
}
double pz(const NecPoint& p) {
    return p.z;
}

// The source sits in the middle of its segment.
NecPoint feedPoint(const NecModel& model) {
    for (const NecWire& w : model.wires)
        if (w.tag == model.feed.tag && w.segments > 0) {
            const double t = (model.feed.segment - 0.5) / w.segments;
            return {w.from.x + t * (w.to.x - w.from.x), w.from.y + t * (w.to.y - w.from.y),
                    w.from.z + t * (w.to.z - w.from.z)};
        }
    return {};
}

void drawView(QPainter& p, const QRectF& box, const View& view, const NecModel& model) {
    p.setPen(QColor(90, 90, 90));
    p.drawText(box.adjusted(2, 0, 0, 0), Qt::AlignTop | Qt::AlignLeft, view.title);
    const QRectF area = box.adjusted(8, 18, -8, -8);
    double a0 = 0, a1 = 0, u0 = 0, u1 = 0;
    bool first = true;
    for (const NecWire& w : model.wires)
        for (const NecPoint& q : {w.from, w.to}) {
            const double a = view.across(q), u = view.up(q);
            a0 = first ? a : std::min(a0, a);
            a1 = first ? a : std::max(a1, a);
            u0 = first ? u : std::min(u0, u);
            u1 = first ? u : std::max(u1, u);
            first = false;
        }
    if (view.ground)
        u0 = std::min(u0, 0.0);
    // One scale for both directions, so that a droop looks as steep as it is.
    double k = 0;
    if (a1 - a0 > 1e-9)
        k = area.width() / (a1 - a0);
    if (u1 - u0 > 1e-9)
        k = k > 0 ? std::min(k, area.height() / (u1 - u0)) : area.height() / (u1 - u0);
    if (!(k > 0))
        k = 1;
    const QPointF centre = area.center();
    const auto at = [&](const NecPoint& q) {
        return QPointF(centre.x() + (view.across(q) - (a0 + a1) / 2) * k,
                       centre.y() - (view.up(q) - (u0 + u1) / 2) * k);
    };
    if (view.ground && model.ground != NecGround::FreeSpace) {
        const double y = centre.y() + (u0 + u1) / 2 * k;
        p.setPen(QPen(QColor(140, 110, 60), 1, Qt::DashLine));
        p.drawLine(QPointF(box.left() + 4, y), QPointF(box.right() - 4, y));
    }
    p.setPen(QPen(QColor(30, 80, 170), 2));
    for (const NecWire& w : model.wires)
        p.drawLine(at(w.from), at(w.to));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(at(feedPoint(model)), 3.5, 3.5);
    p.setBrush(Qt::NoBrush);
}

} // namespace

AntennaDrawing::AntennaDrawing(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 110);
}

void AntennaDrawing::setModel(const NecModel& model) {
    m_model = model;
    m_problem.clear();
    update();
}

void AntennaDrawing::setProblem(const QString& why) {
    m_model.reset();
    m_problem = why;
    update();
}

void AntennaDrawing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = rect().adjusted(0, 0, -1, -1);
    p.fillRect(whole, palette().base());
    p.setPen(palette().mid().color());
    p.drawRect(whole);
    if (!m_model) {
        p.setPen(palette().text().color());
        p.drawText(whole.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_problem);
        return;
    }
    const QRectF left(whole.left(), whole.top(), whole.width() / 2, whole.height());
    const QRectF right(left.right(), whole.top(), whole.width() / 2, whole.height());
    drawView(p, left, {QStringLiteral("Side"), py, pz, true}, *m_model);
    p.setPen(palette().mid().color());
    p.drawLine(left.topRight(), left.bottomRight());
    drawView(p, right, {QStringLiteral("Top"), py, px, false}, *m_model);
}
