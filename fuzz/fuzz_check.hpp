// What the fuzz targets check with: a broken property aborts, so the fuzzer keeps the input.
#pragma once

#include <cmath>
#include <cstdlib>

inline void check(bool ok) {
    if (!ok)
        std::abort();
}

// The general real-number text keeps 15 significant digits.
inline bool sameTo15Digits(double a, double b) {
    return std::fabs(a - b) <= 1e-14 * std::fabs(b);
}
