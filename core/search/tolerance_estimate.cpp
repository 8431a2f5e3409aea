#include "tolerance_estimate.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// On the natural logarithm of a value: small against the tolerance, large against rounding.
constexpr double SlopeStep = 1e-4;

double estimate(std::span<TLCItem> network, std::span<const TMatchPoint> points, double r0,
                const TComponentSettings& settings) {
    const double spread = std::log1p(EstimateTolerance);
    const double up = std::exp(SlopeStep);
    double worst = 0;
    for (const TMatchPoint& p : points) {
        const double swr = CalcSwr(NetworkInputImpedance(p.z, network, p.freq, settings), r0, 0);
        double moved = 0;
        for (TLCItem& e : network) {
            if (e.isLine())
                continue;
            const double keep = e.value;
            e.value = keep * up;
            double swrUp = 0;
            try {
                swrUp = CalcSwr(NetworkInputImpedance(p.z, network, p.freq, settings), r0, 0);
            } catch (const FloatingPointError&) {
                e.value = keep;
                throw;
            }
            e.value = keep;
            moved += std::fabs(swrUp - swr);
        }
        worst = std::max(worst, swr + moved / SlopeStep * spread);
    }
    return worst;
}

} // namespace

double TolerantSwrEstimate(std::span<TLCItem> network, std::span<const TMatchPoint> points,
                           double r0, const TComponentSettings& settings) {
    try {
        return estimate(network, points, r0, settings);
    } catch (const FloatingPointError&) {
        return std::numeric_limits<double>::infinity();
    }
}
