/*
 * Places text and tables on PDF pages by moving one cursor, the flow's y, down the page. The
 * drawing functions share that cursor and the painter: each measures its content, draws at y and
 * leaves y just below what it drew. Tables, headings and paragraphs first ask need() for room,
 * which may start a new page and move y, so a position taken before that call can be stale after
 * it.
 */
#include "page_flow.hpp"

#include "ui/app/fonts.hpp"

#include <QMarginsF>
#include <QPageSize>

#include <algorithm>

namespace print {

void SetUpWriter(QPdfWriter& writer, Paper paper, const QString& title) {
    writer.setResolution(Resolution);
    writer.setPageSize(QPageSize(paper == Paper::A4 ? QPageSize::A4 : QPageSize::Letter));
    // With no margins here, the writer's width and height span the whole sheet, and PageArea takes
    // off Margin itself. A Letter sheet of 816 by 1056 units leaves 720 by 960.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Korvane"));
}

QRectF PageArea(const QPdfWriter& writer) {
    return QRectF(Margin, Margin, writer.width() - 2 * Margin, writer.height() - 2 * Margin);
}

// Returns true only when it started a page. At the top of a page it returns false even for
// something too tall, since another page would give no more room. With the bottom at 1008, y 980
// and height 40 reach 1020, so a page starts.
bool Flow::need(double height) {
    if (y + height <= m_page.bottom() || y <= m_page.top())
        return false;
    newPage();
    return true;
}

void Flow::newPage() {
    m_writer.newPage();
    m_p.setFont(m_face);
    m_p.setPen(Qt::black);
    y = m_page.top();
}

namespace {

// Insets the cell by 3 on each side. It reads x[c + 1], so a row may have at most as many cells as
// the table has widths.
QRectF cellRect(const std::vector<double>& x, int c, double y, double h) {
    return QRectF(x[static_cast<std::size_t>(c)] + 3, y + 3,
                  x[static_cast<std::size_t>(c) + 1] - x[static_cast<std::size_t>(c)] - 6, h - 6);
}

constexpr int cellFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

void Table::draw(Flow& flow) const {
    QPainter& p = flow.painter();
    const double left = flow.left();
    const double width = flow.width();
    double total = 0;
    for (double w : m_widths)
        total += w;
    // Column edges, one more than the columns: widths 1 and 3 over 400 units put them at 0, 100
    // and 400 from the left.
    std::vector<double> x{left};
    for (double w : m_widths)
        x.push_back(x.back() + width * w / total);
    // The tallest wrapped cell sets the row's height; the 6 added gives back cellRect's inset. The
    // header is measured in bold because bold text can wrap differently.
    const auto height = [&](const QStringList& cells, bool header) {
        QFont f = p.font();
        f.setBold(header);
        p.setFont(f);
        double h = 0;
        for (int c = 0; c < cells.size(); ++c)
            h = std::max(
                h, p.boundingRect(cellRect(x, c, flow.y, 1000), cellFlags, cells[c]).height());
        f.setBold(false);
        p.setFont(f);
        return h + 6;
    };
    const auto row = [&](const QStringList& cells, bool header, double h) {
        const double y = flow.y;
        QFont f = p.font();
        f.setBold(header);
        p.setFont(f);
        if (header)
            p.fillRect(QRectF(left, y, width, h), QColor(232, 236, 244));
        for (int c = 0; c < cells.size(); ++c)
            p.drawText(cellRect(x, c, y, h), cellFlags, cells[c]);
        p.setPen(QColor(170, 170, 170));
        p.drawLine(QPointF(left, y + h), QPointF(left + width, y + h));
        p.setPen(Qt::black);
        flow.y += h;
        f.setBold(false);
        p.setFont(f);
    };
    const double headerHeight = height(m_header, true);
    // The header stays with the first row.
    flow.need(headerHeight + (m_rows.empty() ? 0 : height(m_rows.front(), false)));
    row(m_header, true, headerHeight);
    for (const QStringList& r : m_rows) {
        const double h = height(r, false);
        if (flow.need(h))
            row(m_header, true, headerHeight);
        row(r, false, h);
    }
}

void Title(Flow& flow, const QString& text) {
    QPainter& p = flow.painter();
    QFont f = p.font();
    const QFont keep = f;
    f.setBold(true);
    f.setPixelSize(PointsAt96Dpi(16));
    p.setFont(f);
    const QRectF r =
        p.boundingRect(QRectF(flow.left(), flow.y, flow.width(), 100), Qt::AlignLeft, text);
    p.drawText(r, Qt::AlignLeft, text);
    flow.y = r.bottom() + 4;
    p.setFont(keep);
}

void Heading(Flow& flow, const QString& text, double following) {
    QPainter& p = flow.painter();
    QFont f = p.font();
    const QFont keep = f;
    f.setBold(true);
    f.setPixelSize(PointsAt96Dpi(11));
    p.setFont(f);
    QRectF r = p.boundingRect(QRectF(flow.left(), flow.y, 2000, 100), Qt::AlignLeft, text);
    // The box was measured at the old y, so after a page change it moves to the new one.
    if (flow.need(r.height() + 4 + following))
        r.moveTop(flow.y);
    p.drawText(r, Qt::AlignLeft, text);
    p.setFont(keep);
    flow.y = r.bottom() + 4;
}

double ParagraphHeight(QPainter& p, const QString& text, double width) {
    return p.boundingRect(QRectF(0, 0, width, 2000), Qt::AlignLeft | Qt::TextWordWrap, text)
               .height() +
           4;
}

void Paragraph(Flow& flow, const QString& text) {
    flow.need(ParagraphHeight(flow.painter(), text, flow.width()));
    const QRectF r = flow.painter().boundingRect(QRectF(flow.left(), flow.y, flow.width(), 2000),
                                                 Qt::AlignLeft | Qt::TextWordWrap, text);
    flow.painter().drawText(r, Qt::AlignLeft | Qt::TextWordWrap, text);
    flow.y = r.bottom() + 4;
}

} // namespace print
