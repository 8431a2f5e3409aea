#include "build_sheet.hpp"

#include "ui/app/fonts.hpp"
#include "ui/plots/response_content.hpp"
#include "ui/plots/swr_chart.hpp"
#include "ui/schematic/element_pictures.hpp"
#include "ui/schematic/schematic_view.hpp"

#include "core/files/text_file.hpp"
#include "core/model/evaluation.hpp"
#include "core/parts/part_text.hpp"
#include "core/parts/parts_list.hpp"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace {

// The sheet is laid out in units of 1/96 inch, the unit the window's drawings are made in.
constexpr int Resolution = 96;
constexpr double Margin = 48;
constexpr double Gap = 14;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A text table: a header row and rows of cells, column widths in parts of the table's width;
// cells wrap inside their column.
class Table {
public:
    Table(QStringList header, std::vector<double> widths)
        : m_header(std::move(header)), m_widths(std::move(widths)) {}
    void add(QStringList row) { m_rows.push_back(std::move(row)); }

    // Draws the table with its top-left corner at `top`, returns the y below it.
    double draw(QPainter& p, double left, double top, double width) const {
        double total = 0;
        for (double w : m_widths)
            total += w;
        std::vector<double> x{left};
        for (double w : m_widths)
            x.push_back(x.back() + width * w / total);
        double y = top;
        const auto row = [&](const QStringList& cells, bool header) {
            QFont f = p.font();
            f.setBold(header);
            p.setFont(f);
            double h = 0;
            for (int c = 0; c < cells.size(); ++c)
                h = std::max(h,
                             p.boundingRect(cellRect(x, c, y, 1000), flags(c), cells[c]).height());
            h += 6;
            if (header)
                p.fillRect(QRectF(left, y, width, h), QColor(232, 236, 244));
            for (int c = 0; c < cells.size(); ++c)
                p.drawText(cellRect(x, c, y, h), flags(c), cells[c]);
            p.setPen(QColor(170, 170, 170));
            p.drawLine(QPointF(left, y + h), QPointF(left + width, y + h));
            p.setPen(Qt::black);
            y += h;
            f.setBold(false);
            p.setFont(f);
        };
        row(m_header, true);
        for (const QStringList& r : m_rows)
            row(r, false);
        return y;
    }

private:
    static QRectF cellRect(const std::vector<double>& x, int c, double y, double h) {
        return QRectF(x[static_cast<std::size_t>(c)] + 3, y + 3,
                      x[static_cast<std::size_t>(c) + 1] - x[static_cast<std::size_t>(c)] - 6,
                      h - 6);
    }
    static int flags(int) { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap; }

    QStringList m_header;
    std::vector<double> m_widths;
    std::vector<QStringList> m_rows;
};

double heading(QPainter& p, const QString& text, double left, double top) {
    QFont f = p.font();
    const QFont keep = f;
    f.setBold(true);
    f.setPixelSize(PointsAt96Dpi(11));
    p.setFont(f);
    const QRectF r = p.boundingRect(QRectF(left, top, 2000, 100), Qt::AlignLeft, text);
    p.drawText(r, Qt::AlignLeft, text);
    p.setFont(keep);
    return r.bottom() + 4;
}

double paragraph(QPainter& p, const QString& text, double left, double top, double width) {
    const QRectF r =
        p.boundingRect(QRectF(left, top, width, 2000), Qt::AlignLeft | Qt::TextWordWrap, text);
    p.drawText(r, Qt::AlignLeft | Qt::TextWordWrap, text);
    return r.bottom() + 4;
}

QString megahertz(double hz) {
    return q(ThreeSignificant(hz / 1e6)) + QStringLiteral(" MHz");
}

// The first page: title, schematic, parts list and the notes on windings.
void firstPage(QPainter& p, const QRectF& page, const BuildSheetInputs& in,
               const TPartsList& list) {
    const double left = page.left();
    const double width = page.width();
    double y = page.top();
    {
        QFont f = p.font();
        const QFont keep = f;
        f.setBold(true);
        f.setPixelSize(PointsAt96Dpi(16));
        p.setFont(f);
        const QString title = QStringLiteral("Build sheet");
        const QRectF r = p.boundingRect(QRectF(left, y, width, 100), Qt::AlignLeft, title);
        p.drawText(r, Qt::AlignLeft, title);
        y = r.bottom() + 4;
        p.setFont(keep);
    }
    const QString name = in.designName.isEmpty() ? QStringLiteral("unsaved design") : in.designName;
    y = paragraph(p,
                  QStringLiteral("%1 · %2 · %3 W into the network · goal %4 Ω")
                      .arg(name, in.date.toString(Qt::ISODate), q(ThreeSignificant(in.powerW)),
                           q(ThreeSignificant(in.r0))),
                  left, y, width);
    y += Gap;

    // The schematic as the window draws it, scaled to the page's width at most 1.5 times.
    const QSize size = schematic::SizeFor(static_cast<int>(in.network.size()));
    const double scale = std::min(1.5, width / size.width());
    p.save();
    p.translate(left + (width - size.width() * scale) / 2, y);
    p.scale(scale, scale);
    static const ElementPictures pictures(4.0);
    DrawSchematic(p, size.width(), size.height(), in.network, pictures);
    p.restore();
    // Each element's name above its column, as the parts list calls it.
    {
        const std::vector<std::string> names = ElementNames(in.network);
        const int n = static_cast<int>(in.network.size());
        QFont f = p.font();
        f.setBold(true);
        p.setFont(f);
        for (int i = 0; i < n; ++i) {
            const double x0 =
                left + (width - size.width() * scale) / 2 + schematic::ColumnLeft(i, n) * scale;
            p.drawText(QRectF(x0, y + size.height() * scale, schematic::ColumnWidth * scale, 20),
                       Qt::AlignHCenter | Qt::AlignTop, q(names[static_cast<std::size_t>(i)]));
        }
        f.setBold(false);
        p.setFont(f);
    }
    y += size.height() * scale + 24 + Gap;

    y = heading(p, QStringLiteral("Parts"), left, y);
    Table table({QStringLiteral("Element"), QStringLiteral("Value"), QStringLiteral("Standard"),
                 QStringLiteral("Winding or kind"), QStringLiteral("Rating"),
                 QStringLiteral("Current, A rms"), QStringLiteral("Voltage, V peak")},
                {0.9, 1.1, 1.1, 3.6, 1.0, 1.1, 1.1});
    QStringList notes;
    // Tx first, as the schematic reads from left to right.
    for (std::size_t k = list.rows.size(); k-- > 0;) {
        const TPartRow& row = list.rows[k];
        const TLCItem& e = row.element;
        // A feed line is cut to measure: its own description stands for value and kind.
        const QString value =
            e.isLine() ? q(e.AsStringValue()) : q(PartValueText(e.xtype, e.value));
        const ESeries s = in.series.of(e.xtype);
        const QString standard = s == ESeries::Continuous
                                     ? QStringLiteral("—")
                                     : q(PartValueText(e.xtype, SnapToSeries(e.value, s)));
        QString build;
        QString rating = QStringLiteral("—");
        if (e.xtype == xtInductor) {
            build = row.winding.given ? q(row.winding.text) : QStringLiteral("no winding chosen");
            for (const std::string& w : row.winding.warnings)
                notes << q(row.name) + QStringLiteral(": ") + q(w);
        } else if (e.isLine()) {
            build = QStringLiteral("feed line");
        } else if (row.rating) {
            build = q(row.rating->kind);
            rating = q(ThreeSignificant(row.rating->ratingV)) + QStringLiteral(" V");
        }
        const QString conn =
            e.conn == ctSeries ? QStringLiteral("series") : QStringLiteral("shunt");
        table.add(
            {q(row.name) + QStringLiteral("\n") + conn, value, standard, build, rating,
             row.stressKnown ? q(ThreeSignificant(row.worst.currentRms)) : QStringLiteral("—"),
             row.stressKnown ? q(ThreeSignificant(row.worst.voltagePeak)) : QStringLiteral("—")});
    }
    y = table.draw(p, left, y, width) + Gap;
    QString ratingNote =
        QStringLiteral("Ratings: %1 × the worst peak voltage at %2 W, rounded up to a common "
                       "working voltage. Stress: the worst over the %3 point(s).")
            .arg(q(ThreeSignificant(in.margin)), q(ThreeSignificant(in.powerW)))
            .arg(in.points.size());
    y = paragraph(p, ratingNote, left, y, width);
    for (const QString& n : notes)
        y = paragraph(p, n, left, y, width);
}

// The second page: the SWR per band, the figures at each point, the yield.
void secondPage(QPainter& p, const QRectF& page, const BuildSheetInputs& in) {
    const double left = page.left();
    const double width = page.width();
    double y = page.top();
    y = heading(p, QStringLiteral("Expected SWR per band"), left, y);

    ResponseInputs ri;
    ri.network = in.network;
    ri.points = in.points;
    ri.checked.assign(in.points.size(), true);
    ri.r0 = in.r0;
    const std::vector<RangeChoice> choices = RangeChoices(in.points, nullptr);
    std::vector<RangeChoice> charts;
    for (const RangeChoice& c : choices)
        if (c.kind == RangeChoice::Kind::Band && c.to > c.from)
            charts.push_back(c);
    // Bands of single points have no curve of their own: they share the chart of all bands.
    if (charts.empty() && !in.points.empty())
        charts.push_back(choices[DefaultRangeChoice(choices)]);
    const double chartHeight =
        std::clamp((page.height() * 0.55) / std::max<std::size_t>(charts.size(), 1), 150.0, 300.0);
    for (const RangeChoice& c : charts) {
        if (y + chartHeight > page.bottom() - 150)
            break;
        const std::vector<double> freqs = RangeFrequencies(c, in.points, 201);
        ResponseContent content = ComputeResponse(ri, c.from, c.to, freqs);
        content.swr.showEfficiency = Settings.AnyPhysicalModel();
        y = paragraph(p, c.label, left, y, width);
        DrawSwrChart(p, QRectF(left, y, width, chartHeight), content.swr);
        y += chartHeight + Gap;
    }

    y = heading(p, QStringLiteral("At the match points"), left, y);
    const bool lossy = Settings.AnyPhysicalModel();
    QStringList header = {QStringLiteral("Frequency"), QStringLiteral("Load, Ω"),
                          QStringLiteral("Input, Ω"), QStringLiteral("SWR")};
    std::vector<double> widths = {1, 1.4, 1.4, 0.8};
    if (lossy) {
        header << QStringLiteral("η, %");
        widths.push_back(0.8);
    }
    Table table(header, widths);
    for (const TMatchPoint& pt : in.points) {
        QStringList row = {megahertz(pt.freq), q(CplxToStr(pt.z))};
        try {
            const TRectComplex zin = NetworkInputImpedance(pt.z, in.network, pt.freq);
            row << q(CplxToStr(zin)) << q(ThreeSignificant(CalcSwr(zin, in.r0, 0)));
            if (lossy)
                row << q(ThreeSignificant(100 * NetworkEfficiency(pt.z, in.network, pt.freq)));
        } catch (const AppError& e) {
            row << q(e.what()) << QString();
            if (lossy)
                row << QString();
        }
        table.add(row);
    }
    y = table.draw(p, left, y, width) + Gap;
    if (!in.yield.isEmpty()) {
        y = heading(p, QStringLiteral("Tolerance yield"), left, y);
        paragraph(p, in.yield, left, y, width);
    }
}

} // namespace

QByteArray BuildSheetPdf(const BuildSheetInputs& in) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(Resolution);
    writer.setPageSize(
        QPageSize(in.paper == BuildSheetInputs::Paper::A4 ? QPageSize::A4 : QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QStringLiteral("Build sheet: ") + in.designName);
    writer.setCreator(QStringLiteral("Korvane"));
    const TPartsList list = MakePartsList(in.network, in.points, in.powerW, in.windings, in.margin);
    QPainter p(&writer);
    QFont face = TahomaFont(9);
    p.setFont(face);
    const QRectF page(Margin, Margin, writer.width() - 2 * Margin, writer.height() - 2 * Margin);
    firstPage(p, page, in, list);
    writer.newPage();
    p.setFont(face);
    p.setPen(Qt::black);
    secondPage(p, page, in);
    p.end();
    return bytes;
}

void WriteBuildSheet(const QString& fileName, const BuildSheetInputs& in) {
    const QByteArray bytes = BuildSheetPdf(in);
    WriteTextFileAtomically(
        QFile::encodeName(fileName).toStdString(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
