// The flags both search benchmarks take to compare runs with the stress limits and
// the tolerant choice on: --tolerant, --max-current A, --max-voltage V, --power W.
#pragma once

#include "core/model/elements.hpp"

#include <cstdlib>
#include <string_view>

// Reads the flag at argv[i] (and its value, moving i past it) into settings; false when it is
// none of them. `more` says whether a value follows.
inline bool TakeStressFlag(std::string_view a, bool more, char** argv, int& i,
                           TComponentSettings& settings) {
    if (a == "--tolerant") {
        settings.PreferTolerant = true;
        return true;
    }
    double* value = a == "--max-current"   ? &settings.MaxCoilCurrent
                    : a == "--max-voltage" ? &settings.MaxCapacitorVoltage
                    : a == "--power"       ? &settings.StressPower
                                           : nullptr;
    if (!value || !more)
        return false;
    *value = std::atof(argv[++i]);
    return true;
}
