// The physics of a transmission line that evaluating a network needs: its propagation at one
// frequency and what a section or a stub presents. The lossy line has the complex characteristic
// impedance Z0 = R0·(1 − jα/β) of a line whose loss is mostly in its conductors and the exact
// hyperbolic transform; with k1 = k2 = 0 it is the lossless textbook line.
#pragma once

#include "elements.hpp"

#include <complex>

using LineComplex = std::complex<double>;

inline constexpr double SpeedOfLight = 299792458.0; // m/s
inline constexpr double MetresPer100Ft = 30.48;

// The attenuation α (nepers) and phase constant β (radians) per metre of a cable at freq (Hz).
struct LineConstants {
    double alpha;
    double beta;
};
LineConstants LineConstantsAt(const TLineCable& cable, double freq);

// The line's propagation at one frequency: Z0, and cosh γℓ, sinh γℓ of its whole length.
struct LineAtFreq {
    LineComplex z0;
    LineComplex cosh;
    LineComplex sinh;
};

// cosh a and sinh a of a real a with |a| < 22 from one expm1: sinh a is std::sinh's to the bit,
// and so is cosh a up to |a| = ln 2 / 2; above, it is within two units in the last place.
struct HyperbolicReal {
    double cosh;
    double sinh;
};
HyperbolicReal CoshSinh(double a);

// Throws FloatingPointError when a figure overflows; a length, frequency or cable outside its
// range is the caller's to refuse (CheckLineElement).
LineAtFreq LinePropagation(const TLineCable& cable, double length, double freq);
// The same from constants already taken at the frequency.
LineAtFreq LineAtLength(const TLineCable& cable, const LineConstants& constants, double length);

// The impedance a section presents at its input with zLoad at its far end.
TRectComplex LineInputImpedance(const LineAtFreq& l, const TRectComplex& zLoad);

// A stub's own impedance: Z0·coth γℓ open, Z0·tanh γℓ shorted.
TRectComplex LineStubImpedance(const LineAtFreq& l, bool shortEnd);

// V_in / V_load across a section with zLoad at its far end: cosh γℓ + (Z0/ZL)·sinh γℓ.
TRectComplex LineVoltageRatio(const LineAtFreq& l, const TRectComplex& zLoad);

// Between the two complex types, with the evaluation's faults: a figure that is not finite
// overflows, a division by zero is one (0/0 an invalid operation).
inline LineComplex ToLineComplex(const TRectComplex& z) {
    return {z.Re, z.Im};
}
TRectComplex CheckedRect(const LineComplex& z);
LineComplex CheckedLineDivide(const LineComplex& a, const LineComplex& b);
