// A transmission line as a network element: a section in cascade or a shunt stub. The lossy
// line has the complex characteristic impedance Z0 = R0·(1 − jα/β) of a line whose loss is
// mostly in its conductors, the exact hyperbolic transform and the exact power transfer; with
// k1 = k2 = 0 it is the lossless textbook line.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <complex>

using LineComplex = std::complex<double>;

inline constexpr double SpeedOfLight = 299792458.0; // m/s
inline constexpr double MetresPer100Ft = 30.48;

// The matched loss of the whole length in dB at freq (Hz): (k1·√f + k2·f)·length/30.48 m.
double LineMatchedLossDb(const TLineCable& cable, double length, double freq);

// The line's propagation at one frequency: Z0, and cosh γℓ, sinh γℓ of its whole length.
struct LineAtFreq {
    LineComplex z0;
    LineComplex cosh;
    LineComplex sinh;
};

// Throws FloatingPointError when a figure overflows; a length, frequency or cable outside its
// range is the caller's to refuse (CheckLineElement).
LineAtFreq LinePropagation(const TLineCable& cable, double length, double freq);

// The impedance a section presents at its input with zLoad at its far end.
TRectComplex LineInputImpedance(const LineAtFreq& l, const TRectComplex& zLoad);

// The impedance at the far end that makes the section present zIn at its input (the inverse of
// LineInputImpedance). Throws AppError when no load gives zIn through this line.
TRectComplex LineDeembed(const LineAtFreq& l, const TRectComplex& zIn);

// The load that gives zIn through a line element: a section de-embedded, or a stub taken away
// from across it. Throws AppError when no load does.
TRectComplex DeembedLoad(const TLCItem& e, double freq, const TRectComplex& zIn);

// A curve measured at the near end of the line moved to its far end, sample by sample
// (DeembedLoad), so that it is a load the design's network puts the line back in front of. A
// sample no load gives is left out: nothing is known of the far end there.
LoadCurve DeembedCurve(const TLCItem& e, const LoadCurve& measured);

// A stub's own impedance: Z0·coth γℓ open, Z0·tanh γℓ shorted.
TRectComplex LineStubImpedance(const LineAtFreq& l, bool shortEnd);

// V_in / V_load across a section with zLoad at its far end: cosh γℓ + (Z0/ZL)·sinh γℓ.
TRectComplex LineVoltageRatio(const LineAtFreq& l, const TRectComplex& zLoad);

// The fraction of the power entering a section that reaches zLoad.
double LineEfficiency(const TRectComplex& zLoad, const TLineCable& cable, double length,
                      double freq);

// The largest |V| and |I| anywhere along a section or stub, given the voltage and current at
// its far end (the load, or the stub's end), as phasors.
struct LinePeaks {
    double voltage = 0; // same measure as the end's voltage (peak or RMS)
    double current = 0;
};
LinePeaks LinePeakAlong(const TLineCable& cable, double length, double freq, LineComplex vEnd,
                        LineComplex iEnd);

// Refuses a line the model cannot take: a length outside (0, limits], VF outside (0, 1], R0 ≤ 0,
// negative loss constants, each with its own message. Not for inner loops.
void CheckLineElement(const TLCItem& e, double maxLength);
void CheckLineCable(const TLineCable& cable);
