// The network as text for the terminal: one line per element, index 0 (next to the load) first.
#pragma once

#include "core/model/elements.hpp"

#include <ostream>
#include <span>

// "  0  series    inductor   3.97887357729738E-6 H  (4.0uH)"; "(no elements)" when empty.
void PrintNetwork(std::ostream& out, std::span<const TLCItem> network);
