/*
 * Words a tuner and its settings for the user, from short pieces (a part's range, a capacitor's
 * name, a dial) that the longer texts put together. No state is kept: each text follows from the
 * arguments alone. Two questions steer most of the wording: whether the tuner has a second
 * capacitor, which decides the names, and whether a part is stepped, which decides how ranges and
 * dials read.
 */
#include "tuner_text.hpp"

#include "core/model/number_text.hpp"
#include "core/parts/element_names.hpp"
#include "core/parts/part_text.hpp"
#include "core/tuner/tuner_chart.hpp"

#include <QStringList>

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

QString TopologyText(TTunerTopology topology) {
    switch (topology) {
    case TTunerTopology::T:
        return QStringLiteral("T (series C1, shunt L, series C2)");
    case TTunerTopology::Pi:
        return QStringLiteral("Pi (shunt C1, series L, shunt C2)");
    case TTunerTopology::L:
        return QStringLiteral("L (series L, shunt C at the Tx or the Ant end)");
    case TTunerTopology::Spc:
        return QStringLiteral("SPC (series C1, shunt L with C2's second section, series C2)");
    case TTunerTopology::RelayL:
        return QStringLiteral("Relay L (switched coils, switched capacitors at the Tx or the Ant "
                              "end)");
    }
    return {};
}

QString TunerPartText(const TTunerPart& part, TXType type) {
    const QString range = q(PartValueText(type, part.lowest())) + QStringLiteral(" – ") +
                          q(PartValueText(type, part.highest()));
    if (!part.stepped())
        return range;
    return QStringLiteral("%1 positions, ").arg(part.positions.size()) + range;
}

// "which" counts from 1. A tuner with one capacitor ignores it and gets the plain "C"; with two,
// anything but 1 gives "C2".
QString CapacitorName(const TTuner& tuner, int which) {
    if (!tuner.hasC2())
        return QStringLiteral("C");
    return which == 1 ? QStringLiteral("C1") : QStringLiteral("C2");
}

QString TunerDescription(const TTuner& tuner) {
    QStringList parts;
    parts << TopologyText(tuner.topology);
    parts << CapacitorName(tuner, 1) + QStringLiteral(" ") + TunerPartText(tuner.c1, xtCapacitor);
    QString coil = QStringLiteral("L ") + TunerPartText(tuner.l, xtInductor);
    // Turns are told for a roller coil whose count is known; a switched coil already has its
    // position count in the range text.
    if (tuner.lTurns > 0 && !tuner.l.stepped())
        coil += QStringLiteral(" over %1 turns").arg(q(ThreeSignificant(tuner.lTurns)));
    parts << coil;
    if (tuner.hasC2())
        parts << QStringLiteral("C2 ") + TunerPartText(tuner.c2, xtCapacitor);
    // One figure is enough when the Q is the same at both ends of the coil; otherwise both ends
    // are named.
    parts << (tuner.qLMin == tuner.qLMax
                  ? QStringLiteral("coil Q %1").arg(q(ThreeSignificant(tuner.qLMin)))
                  : QStringLiteral("coil Q %1 at its lowest to %2 at its highest")
                        .arg(q(ThreeSignificant(tuner.qLMin)), q(ThreeSignificant(tuner.qLMax))));
    // A capacitor Q of 0 or below stands for no loss, so it is not shown as a number.
    parts << (tuner.qC > 0 ? QStringLiteral("capacitor Q %1").arg(q(ThreeSignificant(tuner.qC)))
                           : QStringLiteral("lossless capacitors"));
    // A rating of 0 means none was given, and it is left out of the text.
    if (tuner.c1RatingV > 0)
        parts << QStringLiteral("%1 rated %2 V")
                     .arg(CapacitorName(tuner, 1), q(ThreeSignificant(tuner.c1RatingV)));
    if (tuner.hasC2() && tuner.c2RatingV > 0)
        parts << QStringLiteral("C2 rated %1 V").arg(q(ThreeSignificant(tuner.c2RatingV)));
    return parts.join(QStringLiteral("; "));
}

QString DialText(const TTunerPart& part, double dial) {
    return q(FormatFloat(part.stepped() ? "#0" : "#0.0", dial));
}

QString CapacitorCell(const TTuner& tuner, const TTunerResult& r, int which) {
    // The dash lets a caller ask for both capacitors whatever the topology and still get one cell
    // for each.
    if (which == 2 && !tuner.hasC2())
        return QStringLiteral("—");
    const TTunerPart& part = which == 1 ? tuner.c1 : tuner.c2;
    const double dial = which == 1 ? r.c1Dial : r.c2Dial;
    const double value = which == 1 ? r.setting.c1 : r.setting.c2;
    // The newline is the border between dial and value; the window's table replaces it with spaces
    // to keep each row on one line.
    QString cell =
        DialText(part, dial) + QStringLiteral("\n") + q(PartValueText(xtCapacitor, value));
    // With a single capacitor the dial alone does not fix the circuit: the same value at the other
    // end is another setting.
    if (!tuner.hasC2())
        cell += r.setting.side == TCapacitorSide::Tx ? QStringLiteral(" at Tx")
                                                     : QStringLiteral(" at Ant");
    return cell;
}

QString CoilCell(const TTuner& tuner, const TTunerResult& r) {
    return DialText(tuner.l, r.lDial) + QStringLiteral("\n") +
           q(PartValueText(xtInductor, r.setting.l));
}

QStringList RowNotes(const TTuner& tuner, const TTunerResult& r) {
    QStringList notes;
    for (const std::string& w : TunerRowWarnings(tuner, r)) {
        // Drops the text up to the first ": " and keeps the rest, so "A: b: c" becomes "b: c". A
        // warning without that mark is kept whole.
        const std::size_t colon = w.find(": ");
        notes << q(colon == std::string::npos ? w : w.substr(colon + 2));
    }
    return notes;
}
