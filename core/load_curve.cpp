#include "load_curve.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

using Cplx = std::complex<double>;

Cplx ToGamma(const TRectComplex& z) {
    const Cplx zc(z.Re, z.Im);
    return (zc - LoadCurveReference) / (zc + LoadCurveReference);
}

} // namespace

std::optional<TRectComplex> InterpolateLoad(std::span<const LoadSample> samples, double freq) {
    if (samples.empty() || !(freq >= samples.front().freq) || !(freq <= samples.back().freq))
        return std::nullopt;
    // The first sample at or above freq.
    const auto hi = std::lower_bound(samples.begin(), samples.end(), freq,
                                     [](const LoadSample& s, double f) { return s.freq < f; });
    if (hi->freq == freq)
        return hi->z;
    const auto lo = hi - 1;
    const double t = (freq - lo->freq) / (hi->freq - lo->freq);
    const Cplx g0 = ToGamma(lo->z);
    const Cplx g1 = ToGamma(hi->z);
    const Cplx g = g0 + t * (g1 - g0);
    const Cplx z = LoadCurveReference * (1.0 + g) / (1.0 - g);
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag()))
        return std::nullopt;
    return TRectComplex{z.real(), z.imag()};
}
