// Texts of the parts list: figures to three significant digits, values with their unit, and the
// names the elements go by on the bench.
#pragma once

#include "core/model/elements.hpp"

#include <span>
#include <string>
#include <vector>

// value with three significant digits and no exponent, a decimal point whatever the locale:
// 1.58, 15.8, 158, 1580, 0.0158. Not finite: "—".
std::string ThreeSignificant(double value);

// "1.58 µH", "220 nH", "47.0 pF", "1.00 nF": a value in the unit that keeps it from 1 to 999.
std::string PartValueText(TXType type, double value);

// The name of each element in network order (index 0 next to "Ant"): its letter and its place
// counted from "Tx", so the element next to the transmitter is "C1" or "L1" and the next "C2"
// or "L2"; a feed line is "TL".
std::vector<std::string> ElementNames(std::span<const TLCItem> network);
