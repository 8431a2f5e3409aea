#include "line_physics.hpp"

#include "errors.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Nepers in one decibel of power: ln 10 / 20.
constexpr double NepersPerDb = 0.11512925464970228420089957273422;

// Beyond it cosh and sinh need the scaled forms of the complex functions, for arguments past
// exp's range; a line that loses 190 dB or more is not worth a fast path.
constexpr double MaxHyperbolicArgument = 22.0;

std::uint32_t highWord(double x) {
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32) & 0x7fffffffu;
}

LineComplex CheckedLine(const LineComplex& z) {
    CheckedRect(z);
    return z;
}

} // namespace

HyperbolicReal CoshSinh(double a) {
    // The ranges are the C library's, told apart by the high word of |a| as it does.
    const std::uint32_t ix = highWord(a);
    const double t = std::expm1(std::fabs(a));
    const double half = a < 0 ? -0.5 : 0.5;
    double sinh;
    if (ix < 0x3e300000) // |a| < 2^-28: sinh a = a
        sinh = a;
    else if (ix < 0x3ff00000) // |a| < 1
        sinh = half * (2.0 * t - t * t / (t + 1.0));
    else
        sinh = half * (t + t / (t + 1.0));
    double cosh;
    if (ix < 0x3c800000) { // |a| < 2^-55: cosh a = 1
        cosh = 1.0;
    } else if (ix < 0x3fd62e43) { // |a| up to ln 2 / 2
        const double w = 1.0 + t;
        cosh = 1.0 + (t * t) / (w + w);
    } else {
        const double e = 1.0 + t;
        cosh = 0.5 * e + 0.5 / e;
    }
    return {cosh, sinh};
}

TRectComplex CheckedRect(const LineComplex& z) {
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) [[unlikely]]
        ThrowFp(FpFault::Overflow);
    return {z.real(), z.imag()};
}

LineComplex CheckedLineDivide(const LineComplex& a, const LineComplex& b) {
    if (b == LineComplex{}) [[unlikely]]
        ThrowFp(a == LineComplex{} ? FpFault::InvalidOperation : FpFault::DivideByZero);
    const LineComplex r = a / b;
    if (!std::isfinite(r.real()) || !std::isfinite(r.imag())) [[unlikely]]
        ThrowFp(FpFault::Overflow);
    return r;
}

LineConstants LineConstantsAt(const TLineCable& cable, double freq) {
    const double mhz = freq * 1e-6;
    const double dbPerMetre =
        (cable.k1 * std::sqrt(std::fabs(mhz)) + cable.k2 * std::fabs(mhz)) / MetresPer100Ft;
    return {CheckedResult(dbPerMetre * NepersPerDb),
            CheckedDiv(CheckedResult(TwoPi * freq), CheckedResult(cable.vf * SpeedOfLight))};
}

LineAtFreq LineAtLength(const TLineCable& cable, const LineConstants& p, double length) {
    // Z0 = R0·(1 − jα/β); at 0 Hz β is zero and the line has no defined Z0.
    const LineComplex z0{cable.r0, -CheckedResult(cable.r0 * CheckedDiv(p.alpha, p.beta))};
    const LineComplex gl{CheckedResult(p.alpha * length), CheckedResult(p.beta * length)};
    const double a = gl.real();
    if (!(std::fabs(a) < MaxHyperbolicArgument)) [[unlikely]]
        return {z0, CheckedLine(std::cosh(gl)), CheckedLine(std::sinh(gl))};
    // cosh(a + jb) = cosh a·cos b + j·sinh a·sin b, sinh(a + jb) = sinh a·cos b + j·cosh a·sin b,
    // from one expm1 and one sincos. The real functions are the C library's own steps from
    // expm1, so that the results are std::cosh's and std::sinh's of the complex argument to the
    // bit, but for cosh a above a = ln 2 / 2 (3 dB of matched loss): the library takes it from
    // exp, here it is (e + 1/e)/2 with e = 1 + expm1 a, within two units in the last place.
    const HyperbolicReal h = CoshSinh(a);
    double sinB, cosB;
    ::sincos(gl.imag(), &sinB, &cosB);
    return {z0, {h.cosh * cosB, h.sinh * sinB}, {h.sinh * cosB, h.cosh * sinB}};
}

LineAtFreq LinePropagation(const TLineCable& cable, double length, double freq) {
    return LineAtLength(cable, LineConstantsAt(cable, freq), length);
}

TRectComplex LineInputImpedance(const LineAtFreq& l, const TRectComplex& zLoad) {
    const LineComplex zl = ToLineComplex(zLoad);
    return CheckedRect(l.z0 *
                       CheckedLineDivide(zl * l.cosh + l.z0 * l.sinh, l.z0 * l.cosh + zl * l.sinh));
}

TRectComplex LineStubImpedance(const LineAtFreq& l, bool shortEnd) {
    return CheckedRect(shortEnd ? l.z0 * CheckedLineDivide(l.sinh, l.cosh)
                                : l.z0 * CheckedLineDivide(l.cosh, l.sinh));
}

TRectComplex LineVoltageRatio(const LineAtFreq& l, const TRectComplex& zLoad) {
    return CheckedRect(l.cosh + CheckedLineDivide(l.z0, ToLineComplex(zLoad)) * l.sinh);
}
