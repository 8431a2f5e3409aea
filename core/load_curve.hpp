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
