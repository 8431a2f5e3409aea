#include "stress_walk.hpp"

#include "core/lines/transmission_line.hpp"

namespace {

LineComplex cplx(const TRectComplex& z) {
    return {z.Re, z.Im};
}

// A line carries its stress along its length: the figures are the highest voltage and current
// anywhere on it, found from its far end, and the power it takes in is what it loses.
// ie is the current into its input, ve the voltage across it.
TElementStress lineStress(const TLCItem& e, double freq, LineComplex ve, LineComplex ie) {
    const LineAtFreq l = LinePropagation(e.line, e.value, freq);
    // The far end from the input through the inverse of the line's chain matrix.
    const LineComplex vEnd = ve * l.cosh - ie * l.z0 * l.sinh;
    const LineComplex iEnd = ie * l.cosh - ve / l.z0 * l.sinh;
    const LinePeaks peaks = LinePeakAlong(e.line, e.value, freq, vEnd, iEnd);
    const LineComplex sIn = ve * std::conj(ie);
    const LineComplex sEnd = vEnd * std::conj(iEnd);
    TElementStress s;
    s.currentRms = peaks.current;
    s.voltagePeak = std::sqrt(2.0) * peaks.voltage;
    s.reactiveVar = CheckedResult(std::fabs(sIn.imag()));
    // A stub's end takes no power; a section's far end passes its power on.
    s.dissipatedW = CheckedResult(e.conn == ctSeries ? sIn.real() - sEnd.real() : sIn.real());
    return s;
}

} // namespace

TElementStress LineStressStep(const TLCItem& e, double freq, const TComponentSettings& settings,
                              TRectComplex& v, TRectComplex& i) {
    if (e.conn == ctSeries) {
        const TElementStress s = lineStress(e, freq, cplx(v), cplx(i));
        const LineAtFreq l = LinePropagation(e.line, e.value, freq);
        const LineComplex vl = cplx(v) * l.cosh - cplx(i) * l.z0 * l.sinh;
        const LineComplex il = cplx(i) * l.cosh - cplx(v) / l.z0 * l.sinh;
        v = {vl.real(), vl.imag()};
        i = {il.real(), il.imag()};
        CheckedResult(CplxAbsSqr(v) + CplxAbsSqr(i));
        return s;
    }
    const TRectComplex ie = CplxDiv(v, e.Impedance(freq, settings));
    const TElementStress s = lineStress(e, freq, cplx(v), cplx(ie));
    i = CplxSub(i, ie);
    return s;
}
