// The derivatives of a ladder's input impedance, and of the logarithm of its efficiency, with
// respect to the natural logarithm of every element's value (a line's length), from one walk
// forward and one back: what a fit on log-values needs for its next step, at the cost of about
// two walks instead of one walk per value.
#pragma once

#include "elements.hpp"

#include <complex>
#include <span>

// What the forward walk leaves for the way back at one element: the node before it and the
// element's partial derivatives.
struct TWalkStep {
    std::complex<double> z;    // the node before the element (towards the load)
    std::complex<double> dz;   // ∂(node after)/∂(node before)
    std::complex<double> dv;   // ∂(node after)/∂ln(value)
    std::complex<double> lnTz; // a line section's ∂ln(voltage ratio)/∂(node before)
    std::complex<double> lnTv; // and ∂ln(voltage ratio)/∂ln(length)
    bool ratio = false;        // a series coil or capacitor: ln(after / before) joins ln T
};

// Walks zLoad through `network` at freq and returns the input impedance; dZin[k] gets
// ∂Zin/∂ln(value of element k). When dLnEfficiency is not empty, dLnEfficiency[k] gets
// ∂ln(NetworkEfficiency)/∂ln(value of element k). `steps` is the walk's scratch, one per element;
// the spans must be as long as the network. A value's own limits are not applied: these are the
// derivatives of the unclamped value. Throws FloatingPointError where an element's impedance
// faults; a derivative that overflows is left as it comes out, for the caller to refuse.
// Allocates nothing.
std::complex<double>
InputImpedanceDerivatives(const TRectComplex& zLoad, std::span<const TLCItem> network, double freq,
                          const TComponentSettings& settings, std::span<TWalkStep> steps,
                          std::span<std::complex<double>> dZin, std::span<double> dLnEfficiency);
