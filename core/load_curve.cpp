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

void LoadInterpolator::enter(std::size_t hi) {
    m_hi = hi;
    const Cplx g0 = ToGamma(m_samples[hi - 1].z);
    const Cplx g1 = ToGamma(m_samples[hi].z);
    m_g0Re = g0.real(), m_g0Im = g0.imag();
    m_g1Re = g1.real(), m_g1Im = g1.imag();
}

std::optional<TRectComplex> LoadInterpolator::at(double freq) {
    const auto samples = m_samples;
    if (samples.empty() || !(freq >= samples.front().freq) || !(freq <= samples.back().freq))
        return std::nullopt;
    // The first sample at or above freq: the segment of the last call, the one after it, or a
    // search.
    std::size_t hi = 0;
    if (m_hi > 0 && samples[m_hi - 1].freq < freq && freq <= samples[m_hi].freq)
        hi = m_hi;
    else if (m_hi > 0 && m_hi + 1 < samples.size() && samples[m_hi].freq < freq &&
             freq <= samples[m_hi + 1].freq)
        hi = m_hi + 1;
    else
        hi = static_cast<std::size_t>(
            std::lower_bound(samples.begin(), samples.end(), freq,
                             [](const LoadSample& s, double f) { return s.freq < f; }) -
            samples.begin());
    if (samples[hi].freq == freq)
        return samples[hi].z;
    if (hi != m_hi)
        enter(hi);
    const double f0 = samples[hi - 1].freq;
    const double t = (freq - f0) / (samples[hi].freq - f0);
    const double gr = m_g0Re + t * (m_g1Re - m_g0Re);
    const double gi = m_g0Im + t * (m_g1Im - m_g0Im);
    // Z = 50·(1 + Γ)/(1 − Γ), written out: 50·((1 − Γr)(1 + Γr) − Γi², 2·Γi)/|1 − Γ|².
    const double k = LoadCurveReference / ((1.0 - gr) * (1.0 - gr) + gi * gi);
    const double re = k * ((1.0 - gr) * (1.0 + gr) - gi * gi);
    const double im = k * (2.0 * gi);
    if (!std::isfinite(re) || !std::isfinite(im))
        return std::nullopt;
    return TRectComplex{re, im};
}

std::optional<TRectComplex> InterpolateLoad(std::span<const LoadSample> samples, double freq) {
    return LoadInterpolator(samples).at(freq);
}
