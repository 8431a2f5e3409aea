// The two-element L network that turns one load impedance into the goal resistance at one
// frequency: the computed networks behind the "LPF" and "HPF" topology commands.
#pragma once

#include "core/model/elements.hpp"

// The L network matching load z at freq (Hz) to the pure resistance r0: element 0 next to the
// load, element 1 next to the source, both unlocked. lowPass picks the solution with a shunt
// capacitor or a series inductor on the source side; the other has the opposite kinds there.
// Empty when z already equals r0 + j0. Checks no input: a zero or negative resistance, a zero
// goal and a shunt-first load whose reactance cancels the denominator raise FloatingPointError.
TLCNetwork BuildLSection(const TRectComplex& z, bool lowPass, double freq, double r0);
