// A load known as a curve over frequency: the samples of a measurement (a Touchstone file, the
// analyzer) or a band of match points, with the interpolation every view and command shares.
#pragma once

#include "core/model/complex_math.hpp"
#include "core/model/elements.hpp"

#include <cmath>
#include <cstddef>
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

// A measurement may skip a stretch of frequencies: two sweeps in one file, or a band the
// analyzer left out. Between the samples on either side of such a gap nothing is known, and a
// load interpolated there would be made up. A spacing is a gap when it is more than
// GapSpacingFactor times the median of the spacings around it (up to GapNeighbours on each
// side); a curve of two samples, which has no spacing to compare with, has a gap when the
// upper one lies more than GapFrequencyRatio above the lower one.
inline constexpr double GapSpacingFactor = 3.0;
inline constexpr std::size_t GapNeighbours = 4;
inline constexpr double GapFrequencyRatio = 1.15;

// Whether the spacing from samples[hi - 1] to samples[hi] is a gap (0 < hi < size).
// Allocates nothing.
bool IsCurveGap(std::span<const LoadSample> samples, std::size_t hi);

// A gap, named by the frequencies of the samples on either side, in hertz.
struct CurveGap {
    double from = 0;
    double to = 0;
};

// The gap that holds freq strictly between its two samples, if any.
std::optional<CurveGap> CurveGapAt(std::span<const LoadSample> samples, double freq);

// Every gap of the curve, in frequency order.
std::vector<CurveGap> CurveGaps(std::span<const LoadSample> samples);

// The load at freq: a sample's own impedance at its frequency, between two neighbours linear
// in Γ = (Z − 50)/(Z + 50), and nothing outside [minFreq, maxFreq], inside a gap or where the
// interpolated Γ gives no finite impedance. Allocates nothing.
std::optional<TRectComplex> InterpolateLoad(std::span<const LoadSample> samples, double freq);

inline std::optional<TRectComplex> InterpolateLoad(const LoadCurve& curve, double freq) {
    return InterpolateLoad(curve.samples, freq);
}

// InterpolateLoad for many frequencies in a row, ascending ones the fastest: it keeps the
// segment it found last and the Γ of its two ends. Gives exactly what InterpolateLoad gives
// (which is this over one frequency). Allocates nothing.
//
// Match points chosen by hand are no measurement: their bands are interpolated across every
// spacing, gaps included, when bridgeGaps is set.
class LoadInterpolator {
public:
    explicit LoadInterpolator(std::span<const LoadSample> samples, bool bridgeGaps = false)
        : m_samples(samples), m_bridgeGaps(bridgeGaps) {}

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
        if (m_gap)
            return std::nullopt;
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
    bool m_bridgeGaps;
    std::size_t m_hi = 0; // the segment (m_hi - 1, m_hi]; 0: none yet
    bool m_gap = false;   // the segment is a gap: only its ends are known
    double m_g0Re = 0, m_g0Im = 0, m_g1Re = 0, m_g1Im = 0;
};

// A curve measured at the near end of a line element moved to its far end, sample by sample
// (DeembedLoad), so that it is a load the design's network puts the line back in front of. A
// sample no load gives, or only an active one, is left out: nothing is known of the far end
// there. Why each was left out (naming its frequency) is added to `leftOut` when given.
LoadCurve DeembedCurve(const TLCItem& line, const LoadCurve& measured,
                       std::vector<std::string>* leftOut = nullptr);

// Says how many of a curve's `total` samples de-embedding left out (DeembedCurve's leftOut)
// and why the first was: one sentence, the same for the window and korvane-cli import; empty
// when none was.
std::string CurveLeftOutNote(std::span<const std::string> leftOut, std::size_t total);

// Says which samples no passive antenna presents: a resistance below 0, which a reflection
// |S11| above 1 gives, as an analyzer whose calibration is off measures. One sentence naming
// how many and the first with its frequency; empty when there are none.
std::string ActiveSamplesWarning(std::span<const LoadSample> samples);
