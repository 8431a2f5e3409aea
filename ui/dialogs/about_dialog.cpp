/*
 * Draws the background picture in code and lays captions, a link and an OK button over it at fixed
 * pixel positions. AboutBackground paints from back to front, so each later layer covers the
 * earlier ones. The constructor builds the widgets and, once they exist, lets FormCreate fill in
 * the version. Clicks on the link label reach Label3Click through eventFilter. ShowAbout ties it
 * together: it builds the box, replaces the title if one was given and runs it through Prompts().
 */
#include "about_dialog.hpp"

#include "ui/app/fonts.hpp"
#include "ui/app/ui_seams.hpp"

#include "ui/app/version_info.hpp"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include <cstdint>

#ifndef KORVANE_HOMEPAGE_URL
#error "KORVANE_HOMEPAGE_URL is set by the build"
#endif

namespace {

constexpr int PictureWidth = 400;
constexpr int PictureHeight = 267;
// The sky's gradient, the mast's foot and the hills are all set from this height, so they move
// together when it changes.
constexpr int HorizonY = 232;

// No layout manages these labels. Each is sized by adjustSize, which has to come after the font is
// set; whoever changes the text or font later must size the label again.
QLabel* addCaption(QWidget* parent, const QString& text, int x, int y, int points,
                   const QColor& colour, bool bold = false) {
    auto* label = new QLabel(text, parent);
    QFont font = TahomaFont(points);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Evening sky with a glow over the horizon, where the link sits.
void drawSky(QPainter& p) {
    // The stops are fractions of HorizonY: 0.80 lies at y 185.6 and 0.88 at y 204.2, so the link
    // placed at y 198 sits in the bright band. Below the horizon the gradient goes on with its
    // last colour.
    QLinearGradient sky(0, 0, 0, HorizonY);
    sky.setColorAt(0.00, QColor(6, 9, 34));
    sky.setColorAt(0.50, QColor(24, 30, 88));
    sky.setColorAt(0.70, QColor(86, 58, 120));
    sky.setColorAt(0.80, QColor(214, 120, 112));
    sky.setColorAt(0.88, QColor(255, 206, 140));
    sky.setColorAt(1.00, QColor(255, 240, 200));
    // Down to the bottom: where the hills dip below the horizon the glow shows through.
    p.fillRect(0, 0, PictureWidth, PictureHeight, sky);

    // A fixed generator, so the stars stand in the same places on every build.
    std::uint32_t seed = 0x4B6F7276;
    // A linear congruential generator; the unsigned product wraps modulo 2^32 by definition. The
    // low 8 bits are dropped because they repeat with short periods in such a generator. Each star
    // takes four numbers in a fixed order, so one more or one fewer call moves all the stars after
    // it.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        const int x = static_cast<int>(next() % PictureWidth);
        const int y = static_cast<int>(next() % 140);
        const int alpha = 90 + static_cast<int>(next() % 150);
        // Stars fade towards the glow: at y 0 the full alpha is kept, at y 139 an alpha of 239
        // drops to 239 * 11 / 150 = 17.
        p.setBrush(QColor(255, 255, 230, alpha * (150 - y) / 150));
        const qreal r = (next() % 5 == 0) ? 1.3 : 0.7;
        p.drawEllipse(QPointF(x + 0.5, y + 0.5), r, r);
    }
}

// A Smith chart: circles of constant resistance and arcs of constant reactance inside the
// unit circle of reflection coefficients.
void drawSmithChart(QPainter& p, QPointF centre, qreal radius) {
    p.save();
    QPainterPath unit;
    unit.addEllipse(centre, radius, radius);
    p.setClipPath(unit);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(140, 200, 255, 55), 1.0));
    const qreal steps[] = {0.2, 0.5, 1.0, 2.0, 5.0};
    // The circle for resistance r has radius 1 / (1 + r) of the chart's, and all of them touch the
    // chart's right edge. With radius 96, r = 1 gives 48, a circle that runs through the chart's
    // centre.
    for (qreal r : steps) {
        const qreal rr = radius / (1 + r);
        p.drawEllipse(QPointF(centre.x() + radius - rr, centre.y()), rr, rr);
    }
    // Reactance circles have radius 1 / x of the chart's and are centred straight above and below
    // its right edge point. For x = 0.5 that is twice the chart's radius, so the clip is what
    // leaves only the arcs inside.
    for (qreal x : steps) {
        const qreal rx = radius / x;
        p.drawEllipse(QPointF(centre.x() + radius, centre.y() - rx), rx, rx);
        p.drawEllipse(QPointF(centre.x() + radius, centre.y() + rx), rx, rx);
    }
    p.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));
    // Drops the clip before the outline is drawn; otherwise the outer half of its stroke would be
    // cut off.
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(140, 200, 255, 90), 1.2));
    p.drawEllipse(centre, radius, radius);

    // A match drawn on it: along the unit-conductance circle into the centre.
    const qreal g1 = radius / 2;
    // The unit-conductance circle reaches from the chart's left edge to its centre: for a centre
    // at x 236 and radius 96 it spans x 140 to 236.
    const QRectF gCircle(centre.x() - radius, centre.y() - g1, 2 * g1, 2 * g1);
    QPainterPath path;
    // Angles count anticlockwise from three o'clock, so a sweep of -70 from 70 ends at 0, the
    // circle's rightmost point, which is the chart's centre. Without arcMoveTo the path would
    // start with a line from the origin.
    path.arcMoveTo(gCircle, 70);
    path.arcTo(gCircle, 70, -70);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 210, 90, 150), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setBrush(QColor(255, 210, 90, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(path.pointAtPercent(0), 3, 3);
    p.drawEllipse(centre, 3, 3);
}

// A lattice mast with a Yagi on top, black against the glow, sending waves to the left.
void drawMast(QPainter& p) {
    const QColor silhouette(14, 12, 24);
    const qreal baseY = HorizonY + 4, topY = 74;
    const qreal cx = 352, baseHalf = 11, topHalf = 3;
    // Half the mast's width grows evenly from 3 at the top to 11 at the base, so the left leg runs
    // from x 349 to 341. rightAt mirrors it about cx, giving 355 to 363.
    auto leftAt = [&](qreal y) {
        return cx - topHalf - (baseHalf - topHalf) * (y - topY) / (baseY - topY);
    };
    auto rightAt = [&](qreal y) { return 2 * cx - leftAt(y); };
    p.setPen(QPen(silhouette, 1.6));
    p.drawLine(QPointF(leftAt(topY), topY), QPointF(leftAt(baseY), baseY));
    p.drawLine(QPointF(rightAt(topY), topY), QPointF(rightAt(baseY), baseY));
    p.setPen(QPen(silhouette, 0.9));
    // Only whole bays of 16 are drawn: between y 74 and 236 that makes ten, the last ending at
    // 234.
    for (qreal y = topY; y + 16 <= baseY; y += 16) {
        p.drawLine(QPointF(leftAt(y), y), QPointF(rightAt(y + 16), y + 16));
        p.drawLine(QPointF(rightAt(y), y), QPointF(leftAt(y + 16), y + 16));
        p.drawLine(QPointF(leftAt(y), y), QPointF(rightAt(y), y));
    }
    // Mast pipe and the antenna: boom with a reflector behind and directors in front.
    const qreal boomY = 60;
    p.setPen(QPen(silhouette, 2.0));
    p.drawLine(QPointF(cx, topY), QPointF(cx, boomY - 4));
    p.drawLine(QPointF(318, boomY), QPointF(388, boomY));
    const struct {
        qreal x, half;
    } elements[] = {{386, 15}, {372, 13.5}, {356, 12.5}, {340, 11.5}, {324, 10.5}};
    p.setPen(QPen(silhouette, 1.6));
    for (const auto& e : elements)
        p.drawLine(QPointF(e.x, boomY - e.half), QPointF(e.x, boomY + e.half));

    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const qreal r = 16 + 13 * i;
        p.setPen(QPen(QColor(255, 230, 120, 170 - 45 * i), 2.0, Qt::SolidLine, Qt::RoundCap));
        // drawArc takes sixteenths of a degree. The arc runs from 150 to 210 degrees, centred on
        // 180, so the waves open to the left of the boom.
        p.drawArc(QRectF(316 - r, boomY - r, 2 * r, 2 * r), 150 * 16, 60 * 16);
    }
}

void drawHills(QPainter& p) {
    QPainterPath hills;
    hills.moveTo(0, PictureHeight);
    hills.lineTo(0, HorizonY + 6);
    // The two curves meet at x 190. The control points on either side of it lie on one straight
    // line through it, (120, 242) and (260, 230), which keeps the ridge free of a kink; move them
    // together.
    hills.cubicTo(60, HorizonY - 4, 120, HorizonY + 10, 190, HorizonY + 4);
    hills.cubicTo(260, HorizonY - 2, 310, HorizonY - 6, 400, HorizonY + 2);
    hills.lineTo(PictureWidth, PictureHeight);
    hills.closeSubpath();
    QLinearGradient ground(0, HorizonY - 6, 0, PictureHeight);
    ground.setColorAt(0, QColor(28, 24, 44));
    ground.setColorAt(1, QColor(8, 8, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawPath(hills);
}

} // namespace

QString HomepageUrl() {
    return QStringLiteral(KORVANE_HOMEPAGE_URL);
}

QPixmap AboutBackground() {
    QImage picture(PictureWidth, PictureHeight, QImage::Format_RGB32);
    // A new image holds whatever the memory held; no pixel may depend on it.
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    drawSky(p);
    drawSmithChart(p, QPointF(236, 118), 96);
    drawMast(p);
    // The hills come after the mast because they hide its foot: the ridge there lies higher than
    // the legs' lower ends.
    drawHills(p);
    // Ended by hand, since the painter would otherwise still be active on the picture while it is
    // converted.
    p.end();
    return QPixmap::fromImage(picture);
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    // One pixel less each way than the picture, whose last column and row are therefore cut off.
    setFixedSize(399, 266);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    // Created first, because later siblings are stacked above earlier ones; the captions and the
    // button would otherwise be hidden behind the picture.
    Image1 = new QLabel(this);
    Image1->setPixmap(AboutBackground());
    Image1->setGeometry(0, 0, PictureWidth, PictureHeight);

    const QColor yellow(255, 255, 0);
    lbTitle = addCaption(this, QStringLiteral("Tarsel"), 20, 14, 20, yellow, true);
    Label1 = addCaption(this, QStringLiteral("by Tessal Complex"), 20, 72, 16, yellow);
    Label2 = addCaption(this, QStringLiteral("Northport, 2020\u20132025"), 20, 100, 16, yellow);
    // A dark blue: pure blue on the glow over the horizon shimmers and is hard to read.
    Label3 = addCaption(this, HomepageUrl(), 20, 198, 16, QColor(0, 0, 139));
    QFont link = Label3->font();
    link.setUnderline(true);
    Label3->setFont(link);
    Label3->adjustSize();
    Label3->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the dialog watches the label's mouse events itself.
    Label3->installEventFilter(this);
    lbVersion = addCaption(this, QString(), 0, 8, 11, yellow);
    lbVersion->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Replaces the place and size given by addCaption. The text is right-aligned in a fixed box
    // ending at x 390, so FormCreate can set it without sizing the label again.
    lbVersion->setGeometry(250, 8, 140, 20);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setGeometry(314, 233, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
}

void TfrmAbout::FormCreate() {
    TVSFixedFileInfo info;
    ReadVersionInfo(nullptr, info);
    lbVersion->setText(QString::fromStdString(VersionText(info)));
}

void TfrmAbout::Label3Click() {
    if (!Prompts().openUrl(QUrl(HomepageUrl())))
        Prompts().showError(this, QStringLiteral("Cannot open ") + HomepageUrl() +
                                      QStringLiteral(": no web browser could be started"));
}

// The label keeps the mouse from press to release, so a release can arrive with a position outside
// it. Testing the rectangle lets the user cancel by dragging off the link before letting go.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            Label3->rect().contains(mouse->position().toPoint())) {
            Label3Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The box lives on the stack and is gone when this returns, so a Title given here does not carry
// over to the next call.
void ShowAbout(const QString& Title, QWidget* owner) {
    TfrmAbout about(owner);
    if (!Title.isEmpty()) {
        about.lbTitle->setText(Title);
        about.lbTitle->adjustSize();
    }
    Prompts().execDialog(about);
}
