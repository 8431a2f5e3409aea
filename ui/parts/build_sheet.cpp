#include "build_sheet.hpp"

#include "ui/app/fonts.hpp"
#include "ui/plots/response_content.hpp"
#include "ui/plots/swr_chart.hpp"
#include "ui/print/page_flow.hpp"
#include "ui/schematic/element_pictures.hpp"
#include "ui/schematic/schematic_view.hpp"

#include "core/files/text_file.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/point_figures.hpp"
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

using print::Flow;
using print::Gap;
using print::Table;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QString megahertz(double hz) {
    return q(ThreeSignificant(hz / 1e6)) + QStringLiteral(" MHz");
}

// The first part: title, schematic, parts list and the notes on windings.
void partsPart(Flow& flow, const BuildSheetInputs& in, const TPartsList& list) {
    QPainter& p = flow.painter();
    const double left = flow.left();
    const double width = flow.width();
    double& y = flow.y;
    print::Title(flow, QStringLiteral("Build sheet"));
    const QString name = in.designName.isEmpty() ? QStringLiteral("unsaved design") : in.designName;
    print::Paragraph(flow, QStringLiteral("%1 · %2 · %3 W into the network · goal %4 Ω")
                               .arg(name, in.date.toString(Qt::ISODate),
                                    q(ThreeSignificant(in.powerW)), q(ThreeSignificant(in.r0))));
    y += Gap;

    // The schematic as the window draws it, scaled to the page's width at most 1.5 times.
    const QSize size = schematic::SizeFor(static_cast<int>(in.network.size()));
    const double scale = std::min(1.5, width / size.width());
    flow.need(size.height() * scale + 24);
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

    print::Heading(flow, QStringLiteral("Parts"));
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
    table.draw(flow);
    y += Gap;
    QString ratingNote =
        QStringLiteral("Ratings: %1 × the worst peak voltage at %2 W, rounded up to a common "
                       "working voltage. Stress: the worst over the %3 point(s).")
            .arg(q(ThreeSignificant(in.margin)), q(ThreeSignificant(in.powerW)))
            .arg(in.points.size());
    print::Paragraph(flow, ratingNote);
    for (const QString& n : notes)
        print::Paragraph(flow, n);
}

// The second part: the SWR per band, the figures at each point, the yield. On two pages it
// has a page of its own; on one it follows the parts with charts made to fit where they can.
void responsePart(Flow& flow, const BuildSheetInputs& in) {
    QPainter& p = flow.painter();
    const double left = flow.left();
    const double width = flow.width();
    double& y = flow.y;
    // A lossy feed line loses power as a lossy part model does: η is shown for either.
    const bool lossy = LosesPower(in.network, in.settings);
    print::Heading(flow, QStringLiteral("Expected SWR per band"), 150);

    ResponseInputs ri;
    ri.network = in.network;
    ri.points = in.points;
    ri.checked.assign(in.points.size(), true);
    ri.r0 = in.r0;
    ri.settings = in.settings;
    const std::vector<RangeChoice> choices = RangeChoices(in.points, nullptr, in.network);
    std::vector<RangeChoice> charts;
    for (const RangeChoice& c : choices)
        if (c.kind == RangeChoice::Kind::Band && c.to > c.from)
            charts.push_back(c);
    // Bands of single points have no curve of their own: they share the chart of all bands.
    if (charts.empty() && !in.points.empty())
        charts.push_back(choices[DefaultRangeChoice(choices)]);
    const double chartCount = static_cast<double>(std::max<std::size_t>(charts.size(), 1));
    const double label = print::ParagraphHeight(p, QStringLiteral("Band"), width);
    // On one page the charts share what the parts left, less the points' table (about a line
    // each) and the yield; never so small that the curve cannot be read.
    const double rowGuess = label + 6;
    const double available =
        in.pages == 1 ? flow.room() - (static_cast<double>(in.points.size()) + 3) * rowGuess -
                            (in.yield.isEmpty() ? 0 : 3 * rowGuess)
                      : flow.page().height() * 0.55;
    const double chartHeight = std::clamp(available / chartCount - label - Gap, 170.0, 300.0);
    for (const RangeChoice& c : charts) {
        const std::vector<double> freqs = RangeFrequencies(c, in.points, 201);
        ResponseContent content = ComputeResponse(ri, c.from, c.to, freqs);
        content.swr.showEfficiency = lossy;
        flow.need(label + chartHeight);
        print::Paragraph(flow, c.label);
        DrawSwrChart(p, QRectF(left, y, width, chartHeight), content.swr);
        y += chartHeight + Gap;
    }

    print::Heading(flow, QStringLiteral("At the match points"));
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
        const TPointFigures f = PointFigures(pt, in.network, in.r0, in.settings, lossy);
        // Where the input impedance faults, its cell says why.
        row << (f.zin ? q(CplxToStr(*f.zin)) : q(f.zinFault))
            << (f.swr ? q(ThreeSignificant(*f.swr)) : QString());
        if (lossy)
            row << (f.efficiency ? q(ThreeSignificant(100 * *f.efficiency)) : QString());
        table.add(row);
    }
    table.draw(flow);
    y += Gap;
    if (!in.yield.isEmpty()) {
        print::Heading(flow, QStringLiteral("Tolerance yield"),
                       print::ParagraphHeight(p, in.yield, width));
        print::Paragraph(flow, in.yield);
    }
}

} // namespace

QByteArray BuildSheetPdf(const BuildSheetInputs& in) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    print::SetUpWriter(
        writer, in.paper == BuildSheetInputs::Paper::A4 ? print::Paper::A4 : print::Paper::Letter,
        QStringLiteral("Build sheet: ") + in.designName);
    const TPartsList list =
        MakePartsList(in.network, in.points, in.powerW, in.windings, in.settings, in.margin);
    QPainter p(&writer);
    QFont face = TahomaFont(9);
    p.setFont(face);
    Flow flow(writer, p, print::PageArea(writer), face);
    partsPart(flow, in, list);
    if (in.pages == 1)
        flow.y += Gap;
    else
        flow.newPage();
    responsePart(flow, in);
    p.end();
    return bytes;
}

void WriteBuildSheet(const QString& fileName, const BuildSheetInputs& in) {
    const QByteArray bytes = BuildSheetPdf(in);
    WriteTextFileAtomically(
        QFile::encodeName(fileName).toStdString(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
