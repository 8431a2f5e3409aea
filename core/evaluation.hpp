// Evaluation of a ladder network at one match point: the impedance the source sees, its SWR
// against the goal resistance and the network's efficiency. Pure functions; they read only
// their arguments and the component settings.
#pragma once

#include "elements.hpp"

#include <span>
#include <string>
#include <vector>

// The load seen through every element, walking from index 0 (next to the load) to the source.
// A parallel combination that faults (the sum is zero, or a value overflows) resets the running
// impedance to 0 + j0 and the walk goes on. Allocates nothing.
TRectComplex NetworkInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> network,
                                   double freq);

// The running impedance after each element; the last node is the input impedance.
std::vector<TRectComplex> NodeImpedances(const TRectComplex& zLoad,
                                         std::span<const TLCItem> network, double freq);

// Standing-wave ratio of z against the real reference r0, at most maxSwr when maxSwr > 0.
double CalcSwr(const TRectComplex& z, double r0, double maxSwr);

// Fraction of the power entering the network that reaches the load's resistance (1 = no loss).
// An empty network loses nothing and gives 1. Allocates nothing.
double NetworkEfficiency(const TRectComplex& zLoad, std::span<const TLCItem> network, double freq);

// "50.0+12.3j": both parts with one decimal, the sign taken from the unrounded imaginary part.
std::string CplxToStr(const TRectComplex& z);
