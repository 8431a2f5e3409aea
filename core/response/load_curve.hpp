// A load known as a curve over frequency: the samples of a measurement (a Touchstone file, the
// analyzer) or a band of match points, with the interpolation every view and command shares.
#pragma once

#include "core/model/complex_math.hpp"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct LoadSample {
    double freq = 0.0; // hertz
    TRectComplex z{0.0, 0.0};

    friend bool operator==(const LoadSample& a, const LoadSample& b) {
        return a.freq == b.freq && a.z.Re == b.z.Re && a.z.Im == b.z.Im;
    }
};

// The samples in strictly increasing frequency order.
struct LoadCurve {
    std::vector<LoadSample> samples;
    // Where the curve came from, for the user ("antenna.s1p", "/dev/ttyACM0"); may be empty.
    std::string source;

    bool empty() const { return samples.empty(); }
    double minFreq() const { return samples.front().freq; }
    double maxFreq() const { return samples.back().freq; }
};

// The reference of the interpolation: analyzers measure against 50 ohms, and Γ against it
// varies smoothly where Z of a resonant antenna does not.
inline constexpr double LoadCurveReference = 50.0;

// The load at freq: a sample's own impedance at its frequency, between two neighbours linear
// in Γ = (Z − 50)/(Z + 50), and nothing outside [minFreq, maxFreq] or where the interpolated
// Γ gives no finite impedance. Allocates nothing.
std::optional<TRectComplex> InterpolateLoad(std::span<const LoadSample> samples, double freq);

inline std::optional<TRectComplex> InterpolateLoad(const LoadCurve& curve, double freq) {
    return InterpolateLoad(curve.samples, freq);
}

// InterpolateLoad for many frequencies in a row, ascending ones the fastest: it keeps the
// segment it found last and the Γ of its two ends. Gives exactly what InterpolateLoad gives
// (which is this over one frequency). Allocates nothing.
class LoadInterpolator {
public:
    explicit LoadInterpolator(std::span<const LoadSample> samples) : m_samples(samples) {}

    std::optional<TRectComplex> at(double freq) {
        const auto samples = m_samples;
        if (samples.empty() || !(freq >= samples.front().freq) || !(freq <= samples.back().freq))
            return std::nullopt;
        // The first sample at or above freq: the segment of the last call (inline, since a
        // sweep stays in it for many calls in a row), or found by find().
        const std::size_t hi =
            m_hi > 0 && samples[m_hi - 1].freq < freq && freq <= samples[m_hi].freq ? m_hi
                                                                                    : find(freq);
        if (samples[hi].freq == freq)
            return samples[hi].z;
        const double f0 = samples[hi - 1].freq;
        const double t = (freq - f0) / (samples[hi].freq - f0);
        const double gr = m_g0Re + t * (m_g1Re - m_g0Re);
        const double gi = m_g0Im + t * (m_g1Im - m_g0Im);
        // Z = 50·(1 + Γ)/(1 − Γ), written out: 50·((1 − Γr)(1 + Γr) − Γi², 2·Γi)/|1 − Γ|².
        const double k = LoadCurveReference / ((1.0 - gr) * (1.0 - gr) + gi * gi);
        const double re = k * ((1.0 - gr) * (1.0 + gr) - gi * gi);
        const double im = k * (2.0 * gi);
        if (!std::isfinite(re) || !std::isfinite(im)) [[unlikely]]
            return std::nullopt;
        return TRectComplex{re, im};
    }

private:
    // The segment (hi - 1, hi] that holds freq, entered: its ends' Γ computed, unless it is
    // already the current one. freq is within the curve.
    std::size_t find(double freq);
    void enter(std::size_t hi);

    std::span<const LoadSample> m_samples;
    std::size_t m_hi = 0; // the segment (m_hi - 1, m_hi]; 0: none yet
    double m_g0Re = 0, m_g0Im = 0, m_g1Re = 0, m_g1Im = 0;
};
