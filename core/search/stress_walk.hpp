// What each element of a network carries when P watts enter it at one frequency: the walk from
// the input, where V and I follow from P and the input impedance, toward the load. The Parts
// window's figures (PointStress) and the search's stress limits take the same walk; it
// allocates nothing, so that a value fit can take it at every evaluation.
#pragma once

#include "core/model/complex_math.hpp"
#include "core/model/elements.hpp"

#include <cmath>
#include <cstddef>
#include <span>

struct TElementStress {
    double currentRms = 0;  // A through the element
    double voltagePeak = 0; // V across it, √2 × RMS
    double reactiveVar = 0; // var, |I|²·|X|: the reactive power it stores and returns
    double dissipatedW = 0; // W, |I|²·R of its lossy model; 0 without one
};

// A line's step of the walk: its figures, the highest voltage and current anywhere on it, and
// v and i moved past it (a section) or i less what it takes (a stub).
TElementStress LineStressStep(const TLCItem& line, double freq, const TComponentSettings& settings,
                              TRectComplex& v, TRectComplex& i);

// Walks `network` from its input, whose impedance at freq is zin (zin.Re > 0), with powerW
// entering it, and calls visit(k, stress) for each element k from the input end (the highest
// index) to the load's. A series element carries the node current, a parallel element has the
// node voltage across it. Returns the current left for the load. Evaluation faults travel out
// as FloatingPointError.
template <class Visit>
TRectComplex WalkStress(std::span<const TLCItem> network, double freq, const TRectComplex& zin,
                        double powerW, const TComponentSettings& settings, Visit&& visit) {
    // P = |I|²·Re(Zin); the input current is the phase reference.
    TRectComplex i{std::sqrt(CheckedDiv(powerW, zin.Re)), 0.0};
    TRectComplex v = CplxMul(i, zin);
    for (std::size_t k = network.size(); k-- > 0;) {
        const TLCItem& e = network[k];
        if (e.isLine()) {
            visit(k, LineStressStep(e, freq, settings, v, i));
            continue;
        }
        const TRectComplex ze = e.Impedance(freq, settings);
        TRectComplex ie;
        TRectComplex ve;
        if (e.conn == ctSeries) {
            ie = i;
            ve = CplxMul(i, ze);
            v = CplxSub(v, ve);
        } else {
            ve = v;
            ie = CplxDiv(v, ze);
            i = CplxSub(i, ie);
        }
        const double i2 = CplxAbsSqr(ie);
        TElementStress s;
        s.currentRms = std::sqrt(i2);
        s.voltagePeak = std::sqrt(2.0) * CplxAbs(ve);
        s.reactiveVar = CheckedResult(i2 * std::fabs(ze.Im));
        s.dissipatedW = CheckedResult(i2 * ze.Re);
        visit(k, s);
    }
    return i;
}
