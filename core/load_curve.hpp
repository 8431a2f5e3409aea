// A load known as a curve over frequency: the samples of a measurement (a Touchstone file, the
// analyzer) or a band of match points, with the interpolation every view and command shares.
#pragma once

#include "complex_math.hpp"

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

    std::optional<TRectComplex> at(double freq);

private:
    void enter(std::size_t hi);

    std::span<const LoadSample> m_samples;
    std::size_t m_hi = 0; // the segment (m_hi - 1, m_hi]; 0: none yet
    double m_g0Re = 0, m_g0Im = 0, m_g1Re = 0, m_g1Im = 0;
};
