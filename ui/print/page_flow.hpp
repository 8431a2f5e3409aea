// Printed sheets laid out top to bottom: a PDF writer set up for A4 or Letter, the place where
// the next drawing goes with a new page when it does not fit, tables whose rows wrap and carry
// their header onto the next page, headings and paragraphs. The build sheet and the tuner's
// settings chart are both printed with it.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace print {

// Sheets are laid out in units of 1/96 inch, the unit the window's drawings are made in.
inline constexpr int Resolution = 96;
inline constexpr double Margin = 48;
inline constexpr double Gap = 14;

enum class Paper { A4, Letter };

// Sets the writer up for a sheet: the paper, the resolution, no margins of its own, the title.
void SetUpWriter(QPdfWriter& writer, Paper paper, const QString& title);

// The page's area inside the margins.
QRectF PageArea(const QPdfWriter& writer);

// Where the next drawing goes on the sheet, and a new page when it does not fit: nothing is
// cut off or left out, however long the sheet runs.
class Flow {
public:
    Flow(QPdfWriter& writer, QPainter& p, const QRectF& page, const QFont& face)
        : y(page.top()), m_writer(writer), m_p(p), m_page(page), m_face(face) {}

    double y; // where the next drawing starts

    QPainter& painter() { return m_p; }
    const QRectF& page() const { return m_page; }
    double left() const { return m_page.left(); }
    double width() const { return m_page.width(); }
    double room() const { return m_page.bottom() - y; }

    // Makes room for `height` below y: a new page when this one has less left. Something taller
    // than a page starts at the top of its own and is drawn as far as the page goes.
    bool need(double height);
    void newPage();

private:
    QPdfWriter& m_writer;
    QPainter& m_p;
    QRectF m_page;
    QFont m_face;
};

// A text table: a header row and rows of cells, column widths in parts of the table's width;
// cells wrap inside their column.
class Table {
public:
    Table(QStringList header, std::vector<double> widths)
        : m_header(std::move(header)), m_widths(std::move(widths)) {}
    void add(QStringList row) { m_rows.push_back(std::move(row)); }

    // Draws the table at the flow's y and leaves y below it. A row that does not fit starts a
    // new page, under the header drawn again.
    void draw(Flow& flow) const;

private:
    QStringList m_header;
    std::vector<double> m_widths;
    std::vector<QStringList> m_rows;
};

// A title in large bold type.
void Title(Flow& flow, const QString& text);

// A heading, kept on one page with `following` of what comes under it.
void Heading(Flow& flow, const QString& text, double following = 60);

double ParagraphHeight(QPainter& p, const QString& text, double width);

void Paragraph(Flow& flow, const QString& text);

} // namespace print
