// The names a builder reads off the schematic: elements are counted from the "Tx" side, left to
// right as the schematic draws them, each with its kind's letter ("C1", "L2"), and values are
// given to three significant digits with their unit ("220 pF", "2.34 µH"). Every window and
// sheet that lists parts names them here, so a row, a label and a build note agree.
#pragma once

#include "core/model/elements.hpp"

#include <cstddef>
#include <span>
#include <string>

// ElementNumber and ElementName live with the elements (core/model/elements.hpp), so that a
// search's notes name parts as this list does.

// A value in farads or henries to three significant digits with an SI prefix: "220 pF",
// "1.00 nF", "2.34 µH", "47.0 nH" (UTF-8). Capacitors start at pF and inductors at nH, so very
// small values keep the unit a builder buys them in ("0.500 pF"). Zero is "0 pF" / "0 nH". A
// line's length is in metres, with the schematic's digits ("0.50 m", "25.0 m").
std::string PartValueText(TXType type, double value);

// "C1 220 pF": the name and the value of element k.
std::string ElementLabel(std::span<const TLCItem> network, std::size_t k);
