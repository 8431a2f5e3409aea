// Texts of the parts list: figures to three significant digits, values with their unit, and the
// names the elements go by on the bench.
#pragma once

#include "element_names.hpp"

#include "core/model/elements.hpp"

#include <span>
#include <string>
#include <vector>

// value with three significant digits and no exponent, rounded half away from zero as every
// figure of the program is (FormatFloat), a decimal point whatever the locale: 1.58, 15.8, 158,
// 1580, 0.0158. Not finite: "—". PartValueText gives a part's value in these digits.
std::string ThreeSignificant(double value);

// ElementName of each element in network order (index 0 next to "Ant").
std::vector<std::string> ElementNames(std::span<const TLCItem> network);
