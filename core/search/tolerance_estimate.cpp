/*
 * Measures how a network's reflection reacts to its part values by nudging one coil or capacitor
 * at a time and walking the network again. The slopes at a point widen the unmoved reflection into
 * a larger magnitude, whose SWR is that point's figure, and the highest figure is returned. The
 * nudges are made in the caller's own network, so each value goes back before the next is moved.
 * An evaluation fault becomes infinity at the outer function instead of reaching the caller.
 */
#include "tolerance_estimate.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// On the natural logarithm of a value: small against the tolerance, large against rounding.
constexpr double SlopeStep = 1e-4;

struct Reflection {
    double re = 0, im = 0;
};

// The reflection coefficient of z against the real reference r0, a negative resistance counted
// as none, as CalcSwr counts it.
Reflection reflection(const TRectComplex& z, double r0) {
    const double zr = z.Re >= 0 ? z.Re : 0.0;
    const double d = NonZero((zr + r0) * (zr + r0) + z.Im * z.Im);
    // Real and imaginary parts of (z − r0)/(z + r0): z = 100 against r0 = 50 gives 50·150/150² =
    // 1/3.
    return {((zr - r0) * (zr + r0) + z.Im * z.Im) / d, 2 * z.Im * r0 / d};
}

double estimate(std::span<TLCItem> network, std::span<const TMatchPoint> points, double r0,
                const TComponentSettings& settings) {
    const double spread = std::log1p(EstimateTolerance);
    const double up = std::exp(SlopeStep);
    double worst = 0;
    for (const TMatchPoint& p : points) {
        const Reflection g = reflection(NetworkInputImpedance(p.z, network, p.freq, settings), r0);
        double slopes2 = 0; // Σ |∂Γ/∂ln v|²
        for (TLCItem& e : network) {
            if (e.isLine())
                continue;
            const double keep = e.value;
            // Multiplying by exp(SlopeStep) adds exactly SlopeStep to the logarithm, whatever the
            // value's size; a value of 0 stays 0 and adds no slope.
            e.value = keep * up;
            Reflection moved;
            try {
                moved = reflection(NetworkInputImpedance(p.z, network, p.freq, settings), r0);
            } catch (const FloatingPointError&) {
                // The fault leaves through the caller's network, which must not keep the nudged
                // value.
                e.value = keep;
                throw;
            }
            e.value = keep;
            const double dre = (moved.re - g.re) / SlopeStep;
            const double dim = (moved.im - g.im) / SlopeStep;
            slopes2 += dre * dre + dim * dim;
        }
        // The combined move is taken as pointing straight away from the centre, the worst
        // direction: |Γ| = 0.2 with slopes2 = 1 gives 0.2 + 0.0488 = 0.2488, an SWR of about 1.66
        // instead of 1.5.
        const double rho = std::hypot(g.re, g.im) + spread * std::sqrt(slopes2);
        worst = std::max(worst, SwrOfReflection(rho, 0));
    }
    return worst;
}

} // namespace

double TolerantSwrEstimate(std::span<TLCItem> network, std::span<const TMatchPoint> points,
                           double r0, const TComponentSettings& settings) {
    try {
        const double swr = estimate(network, points, r0, settings);
        return std::isnan(swr) ? std::numeric_limits<double>::infinity() : swr;
    } catch (const FloatingPointError&) {
        return std::numeric_limits<double>::infinity();
    }
}
