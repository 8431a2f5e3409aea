#include "lsection.hpp"

#include "core/model/errors.hpp"

#include <cmath>

namespace {

double checkedSqrt(double x) {
    if (!(x >= 0.0))
        ThrowFp(FpFault::InvalidOperation);
    return std::sqrt(x);
}

double mul(double a, double b) {
    return CheckedResult(a * b);
}

// The element that has reactance y at angular frequency omega: an inductor for y >= 0 (so a
// reactance of exactly 0 is an inductor of 0 H), a capacitor otherwise.
void setReactance(TLCItem& e, double y, double omega) {
    if (y >= 0) {
        e.xtype = xtInductor;
        e.value = CheckedDiv(y, omega);
    } else {
        e.xtype = xtCapacitor;
        e.value = CheckedDiv(-1.0, mul(omega, y));
    }
}

} // namespace

TLCNetwork BuildLSection(const TRectComplex& z, bool lowPass, double freq, double r0) {
    TLCNetwork result(2);
    const double omega = mul(TwoPi, freq);
    const double r = z.Re;
    const double x = z.Im;
    if (CplxAbs(z) <= r0) {
        // Series element at the load, shunt element at the source.
        result[0].conn = ctSeries;
        result[1].conn = ctParallel;
        const double q = checkedSqrt(CheckedResult(CheckedDiv(mul(r0, r0), mul(r, r0)) - 1.0));
        if (q == 0.0)
            return {};
        if (lowPass) {
            setReactance(result[0], CheckedResult(mul(q, r) - x), omega);
            result[1].xtype = xtCapacitor;
            result[1].value = CheckedDiv(q, mul(omega, r0));
        } else {
            setReactance(result[0], -CheckedResult(mul(q, r) + x), omega);
            result[1].xtype = xtInductor;
            result[1].value = CheckedDiv(r0, mul(omega, q));
        }
    } else {
        // Shunt element at the load, series element at the source.
        result[0].conn = ctParallel;
        result[1].conn = ctSeries;
        const double absSqr = CplxAbsSqr(z);
        const double q = checkedSqrt(CheckedResult(CheckedDiv(absSqr, mul(r, r0)) - 1.0));
        if (lowPass) {
            setReactance(result[0], -CheckedDiv(absSqr, CheckedResult(mul(q, r) + x)), omega);
            result[1].xtype = xtInductor;
            result[1].value = CheckedDiv(mul(q, r0), omega);
        } else {
            setReactance(result[0], CheckedDiv(absSqr, CheckedResult(mul(q, r) - x)), omega);
            result[1].xtype = xtCapacitor;
            result[1].value = CheckedDiv(1.0, mul(mul(omega, q), r0));
        }
    }
    return result;
}
