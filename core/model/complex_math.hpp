// Complex numbers in rectangular form and the few operations the network code needs.
// Every operation reads all of its operands before it writes the result, so the result
// may be stored back into an operand. Faults raise FloatingPointError instead of
// producing infinities or NaNs; the divisions use the textbook formulas on purpose.
#pragma once

#include "errors.hpp"

#include <cmath>

struct TRectComplex {
    double Re;
    double Im;
};

inline TRectComplex CplxMake(double re, double im) {
    return {re, im};
}

// The square root is taken of the sum before it is rounded to double.
inline double CplxAbs(const TRectComplex& a) {
    const long double sum =
        static_cast<long double>(a.Re) * a.Re + static_cast<long double>(a.Im) * a.Im;
    return CheckedResult(static_cast<double>(std::sqrt(sum)));
}

inline double CplxAbsSqr(const TRectComplex& a) {
    return CheckedResult(a.Re * a.Re + a.Im * a.Im);
}

inline TRectComplex CplxInv(const TRectComplex& a) {
    const double d = CplxAbsSqr(a);
    return {CheckedDiv(a.Re, d), CheckedDiv(-a.Im, d)};
}

inline TRectComplex CplxNeg(const TRectComplex& a) {
    return {-a.Re, -a.Im};
}

inline TRectComplex CplxAdd(const TRectComplex& a, const TRectComplex& b) {
    return {CheckedResult(a.Re + b.Re), CheckedResult(a.Im + b.Im)};
}

inline TRectComplex CplxSub(const TRectComplex& a, const TRectComplex& b) {
    return {CheckedResult(a.Re - b.Re), CheckedResult(a.Im - b.Im)};
}

inline TRectComplex CplxMul(const TRectComplex& a, const TRectComplex& b) {
    return {CheckedResult(a.Re * b.Re - a.Im * b.Im), CheckedResult(a.Re * b.Im + a.Im * b.Re)};
}

inline TRectComplex CplxDiv(const TRectComplex& a, const TRectComplex& b) {
    const double d = CplxAbsSqr(b);
    const double re = CheckedResult(a.Re * b.Re + a.Im * b.Im);
    const double im = CheckedResult(a.Im * b.Re - a.Re * b.Im);
    return {CheckedDiv(re, d), CheckedDiv(im, d)};
}

inline TRectComplex CplxScale(const TRectComplex& a, double x) {
    return {CheckedResult(a.Re * x), CheckedResult(a.Im * x)};
}

inline TRectComplex CplxDivReal(const TRectComplex& a, double x) {
    return {CheckedDiv(a.Re, x), CheckedDiv(a.Im, x)};
}

// Keeps a divisor away from zero: the replacement is +1e-30 whatever the sign it replaces.
inline double NonZero(double x) {
    return std::fabs(x) >= 1e-30 ? x : 1e-30;
}

inline TRectComplex CplxNonZero(const TRectComplex& a) {
    const long double sum =
        static_cast<long double>(a.Re) * a.Re + static_cast<long double>(a.Im) * a.Im;
    return std::sqrt(sum) >= 1e-30L ? a : TRectComplex{1e-30, 0.0};
}
