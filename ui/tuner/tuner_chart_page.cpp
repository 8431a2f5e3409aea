#include "tuner_chart_page.hpp"

#include "tuner_text.hpp"

#include "ui/app/fonts.hpp"

#include "core/files/text_file.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/part_text.hpp"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QString megahertz(double hz) {
    return q(FloatToStr(hz / 1e6)) + QStringLiteral(" MHz");
}

QString db(double v) {
    return q(FormatFloat("#0.00", v));
}

} // namespace

QByteArray TunerChartPdf(const TunerChartPageInputs& in) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const QString name =
        in.tuner.name.empty() ? QStringLiteral("Tuner") : QString::fromStdString(in.tuner.name);
    print::SetUpWriter(writer, in.paper, QStringLiteral("Settings chart: ") + name);
    QPainter p(&writer);
    const QFont face = TahomaFont(9);
    p.setFont(face);
    print::Flow flow(writer, p, print::PageArea(writer), face);

    print::Title(flow, QStringLiteral("Settings chart: ") + name);
    QStringList about;
    if (!in.designName.isEmpty())
        about << in.designName;
    about << in.date.toString(Qt::ISODate)
          << QStringLiteral("%1 W").arg(q(ThreeSignificant(in.powerW)))
          << QStringLiteral("goal %1 Ω").arg(q(ThreeSignificant(in.r0)));
    if (in.feedLine)
        about << (in.place == TTunerPlace::Shack
                      ? QStringLiteral("the tuner in the shack, at the feed line's near end")
                      : QStringLiteral("the tuner at the feed point"));
    print::Paragraph(flow, about.join(QStringLiteral(" · ")));
    print::Paragraph(flow, TunerDescription(in.tuner));
    flow.y += print::Gap;

    const TTuner& t = in.tuner;
    print::Table table({QStringLiteral("Frequency"), QStringLiteral("Load, Ω"),
                        CapacitorName(t, 1) + QStringLiteral(" dial"), QStringLiteral("L dial"),
                        QStringLiteral("C2 dial"), QStringLiteral("SWR"),
                        QStringLiteral("Loss, dB"), QStringLiteral("Loss, W"),
                        QStringLiteral("Note")},
                       {1.1, 1.3, 1.1, 1.1, 1.1, 0.7, 0.8, 0.8, 2.6});
    for (const TTunerResult& r : in.rows) {
        QStringList notes = RowNotes(t, r);
        if (in.feedLine)
            notes.prepend(QStringLiteral("with the line %1 dB").arg(db(r.totalLossDb)));
        table.add({megahertz(r.load.freq), q(CplxToStr(r.load.z)), CapacitorCell(t, r, 1),
                   CoilCell(t, r), CapacitorCell(t, r, 2), q(FormatFloat("#0.00", r.swr)),
                   db(r.lossDb), q(ThreeSignificant(r.lossW)), notes.join(QStringLiteral("\n"))});
    }
    table.draw(flow);
    flow.y += print::Gap;
    print::Paragraph(
        flow, QStringLiteral("Each row is the setting inside the ranges that matches with the "
                             "least loss in the tuner; a capacitor's dial reads 0–100 over its "
                             "range, the coil's %1. Loss in watts at %2 W.")
                  .arg(t.l.stepped()  ? QStringLiteral("its switch position")
                       : t.lTurns > 0 ? QStringLiteral("the turns in use")
                                      : QStringLiteral("0–100 over its range"),
                       q(ThreeSignificant(in.powerW))));

    if (!in.placements.empty()) {
        flow.y += print::Gap;
        print::Heading(flow, QStringLiteral("In the shack or at the feed point"));
        print::Table places({QStringLiteral("Frequency"), QStringLiteral("Shack: line, dB"),
                             QStringLiteral("tuner, dB"), QStringLiteral("total, dB"),
                             QStringLiteral("line, V peak"), QStringLiteral("Feed point: line, dB"),
                             QStringLiteral("tuner, dB"), QStringLiteral("total, dB"),
                             QStringLiteral("line, V peak"), QStringLiteral("Better")},
                            {1.1, 1, 0.9, 0.9, 0.9, 1.1, 0.9, 0.9, 0.9, 1});
        const auto tuner = [](const TTunerResult& r) {
            return r.matched ? db(r.lossDb) : db(r.lossDb) + QStringLiteral(" (no match)");
        };
        for (const TTunerPlacementRow& row : in.placements)
            places.add({megahertz(row.shack.load.freq), db(row.shack.lineLossDb), tuner(row.shack),
                        db(row.shack.totalLossDb), q(ThreeSignificant(row.shack.lineVPeak)),
                        db(row.antenna.lineLossDb), tuner(row.antenna), db(row.antenna.totalLossDb),
                        q(ThreeSignificant(row.antenna.lineVPeak)),
                        BetterTunerPlace(row) == TTunerPlace::Shack
                            ? QStringLiteral("shack")
                            : QStringLiteral("feed point")});
        places.draw(flow);
    }
    p.end();
    return bytes;
}

void WriteTunerChartPdf(const QString& fileName, const TunerChartPageInputs& in) {
    const QByteArray bytes = TunerChartPdf(in);
    WriteTextFileAtomically(
        QFile::encodeName(fileName).toStdString(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
