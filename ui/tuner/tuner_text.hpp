// How the tuner window and the printed settings chart word a tuner: its knobs' ranges, its
// description in one paragraph, and a setting's dials and values.
#pragma once

#include "core/tuner/best_setting.hpp"

#include <QString>

// "T (series C1, shunt L, series C2)".
QString TopologyText(TTunerTopology topology);

// A knob's range, "10 pF – 250 pF", or its switch, "12 positions, 330 nH – 31.9 µH".
QString TunerPartText(const TTunerPart& part, TXType type);

// "C1" for a T's first capacitor, "C" for an L's one.
QString CapacitorName(const TTuner& tuner, int which);

// The tuner in one paragraph: topology, each knob's range, the coil's Q, the capacitors' Q,
// the roller's turns and the capacitors' ratings.
QString TunerDescription(const TTuner& tuner);

// A dial as it is read off the knob: a switch's position as a whole number, else to a tenth.
QString DialText(const TTunerPart& part, double dial);

// The knob's setting as the chart shows it, the dial over the value ("63.2\n165 pF"); an L's
// capacitor says its end ("at Tx").
QString CapacitorCell(const TTuner& tuner, const TTunerResult& r, int which);
QString CoilCell(const TTuner& tuner, const TTunerResult& r);

// The warnings of a row without its frequency, which the row shows already.
QStringList RowNotes(const TTuner& tuner, const TTunerResult& r);
