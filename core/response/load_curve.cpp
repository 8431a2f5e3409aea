#include "load_curve.hpp"

#include "core/lines/transmission_line.hpp"
#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace {

using Cplx = std::complex<double>;

// Γ = (Z − 50)/(Z + 50), written out: ((R − 50)(R + 50) + X², 100·X)/((R + 50)² + X²), which
// costs a fraction of a general complex division. Loads so large that the squares overflow
// take the library's scaled division.
Cplx ToGamma(const TRectComplex& z) {
    constexpr double r0 = LoadCurveReference;
    const double a = z.Re - r0;
    const double b = z.Re + r0;
    const double den = b * b + z.Im * z.Im;
    const double re = (a * b + z.Im * z.Im) / den;
    const double im = (2 * r0 * z.Im) / den;
    if (std::isfinite(re) && std::isfinite(im)) [[likely]]
        return {re, im};
    const Cplx zc(z.Re, z.Im);
    return (zc - r0) / (zc + r0);
}

} // namespace

bool IsCurveGap(std::span<const LoadSample> samples, std::size_t hi) {
    const auto spacing = [&](std::size_t k) { return samples[k].freq - samples[k - 1].freq; };
    // The spacings around this one, without it: at most GapNeighbours on each side.
    std::array<double, 2 * GapNeighbours> around{};
    std::size_t count = 0;
    const std::size_t first = hi > GapNeighbours ? hi - GapNeighbours : 1;
    const std::size_t last = std::min(samples.size() - 1, hi + GapNeighbours);
    for (std::size_t k = first; k <= last; ++k)
        if (k != hi)
            around[count++] = spacing(k);
    if (count == 0)
        return samples[hi].freq > GapFrequencyRatio * samples[hi - 1].freq;
    const auto middle = around.begin() + static_cast<std::ptrdiff_t>(count / 2);
    std::nth_element(around.begin(), middle, around.begin() + static_cast<std::ptrdiff_t>(count));
    return spacing(hi) > GapSpacingFactor * *middle;
}

std::optional<CurveGap> CurveGapAt(std::span<const LoadSample> samples, double freq) {
    const auto above = std::upper_bound(samples.begin(), samples.end(), freq,
                                        [](double f, const LoadSample& s) { return f < s.freq; });
    if (above == samples.begin() || above == samples.end() || (above - 1)->freq == freq)
        return std::nullopt;
    const auto hi = static_cast<std::size_t>(above - samples.begin());
    if (!IsCurveGap(samples, hi))
        return std::nullopt;
    return CurveGap{samples[hi - 1].freq, samples[hi].freq};
}

std::vector<CurveGap> CurveGaps(std::span<const LoadSample> samples) {
    std::vector<CurveGap> gaps;
    for (std::size_t hi = 1; hi < samples.size(); ++hi)
        if (IsCurveGap(samples, hi))
            gaps.push_back({samples[hi - 1].freq, samples[hi].freq});
    return gaps;
}

void LoadInterpolator::enter(std::size_t hi) {
    m_hi = hi;
    m_gap = !m_bridgeGaps && IsCurveGap(m_samples, hi);
    const Cplx g0 = ToGamma(m_samples[hi - 1].z);
    const Cplx g1 = ToGamma(m_samples[hi].z);
    m_g0Re = g0.real(), m_g0Im = g0.imag();
    m_g1Re = g1.real(), m_g1Im = g1.imag();
}

std::size_t LoadInterpolator::find(double freq) {
    const auto samples = m_samples;
    std::size_t hi = 0;
    if (m_hi > 0 && m_hi + 1 < samples.size() && samples[m_hi].freq < freq &&
        freq <= samples[m_hi + 1].freq)
        hi = m_hi + 1; // the next segment, where an ascending sweep goes on
    else
        hi = static_cast<std::size_t>(
            std::lower_bound(samples.begin(), samples.end(), freq,
                             [](const LoadSample& s, double f) { return s.freq < f; }) -
            samples.begin());
    // At the first sample, hi is 0 and no segment is needed: the sample itself is the value.
    if (hi > 0 && hi != m_hi)
        enter(hi);
    return hi;
}

std::optional<TRectComplex> InterpolateLoad(std::span<const LoadSample> samples, double freq) {
    return LoadInterpolator(samples).at(freq);
}

LoadCurve DeembedCurve(const TLCItem& line, const LoadCurve& measured,
                       std::vector<std::string>* leftOut) {
    LoadCurve moved;
    moved.source = measured.source;
    moved.samples.reserve(measured.samples.size());
    for (const LoadSample& s : measured.samples) {
        try {
            moved.samples.push_back({s.freq, DeembedLoad(line, s.freq, s.z)});
        } catch (const AppError& e) {
            // Only a load of infinite size or an active one, or a figure past the double range,
            // gives this sample: the curve goes on from its neighbours.
            if (leftOut)
                leftOut->push_back(e.what());
        }
    }
    return moved;
}

std::string CurveLeftOutNote(std::span<const std::string> leftOut, std::size_t total) {
    if (leftOut.empty())
        return {};
    return std::to_string(leftOut.size()) + " of the " + std::to_string(total) +
           " samples are left out of the curve saved with the design. The first: " +
           leftOut.front();
}

std::string ActiveSamplesWarning(std::span<const LoadSample> samples) {
    const auto active = [](const LoadSample& s) { return s.z.Re < 0; };
    const auto first = std::find_if(samples.begin(), samples.end(), active);
    if (first == samples.end())
        return {};
    const auto count = std::count_if(first, samples.end(), active);
    const std::string at = FloatToStr(first->freq / 1000) + " kHz (" + CplxToStr(first->z) +
                           " ohms, |S11| " + FormatFloat("#0.000", std::abs(ToGamma(first->z))) +
                           ")";
    return (count == 1 ? "The sample at " + at + " has"
                       : std::to_string(count) + " samples, the first at " + at + ", have") +
           " a negative resistance, which no passive antenna presents: check the analyzer's "
           "calibration";
}
