#include "curve_points.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "sweep.hpp"

#include <cmath>
#include <string>

namespace {

std::string hz(double f) {
    return FloatToStr(f) + " Hz";
}

// The frequency rounded to whole hertz, or an error when a match point cannot hold it.
std::int32_t wholeHertz(double f) {
    if (!(f < MaxMatchPointFreq + 0.5))
        throw AppError(hz(f) + " is beyond the highest frequency a match point holds (" +
                       hz(MaxMatchPointFreq) + ")");
    const double rounded = std::round(f);
    if (!(rounded >= 0))
        throw AppError(hz(f) + " is below the lowest frequency a match point holds (0 Hz)");
    return static_cast<std::int32_t>(rounded);
}

TMatchPoint interpolatedPoint(const LoadCurve& curve, double f) {
    const std::int32_t freq = wholeHertz(f);
    if (curve.empty() || freq < curve.minFreq() || freq > curve.maxFreq())
        throw AppError("No load is known at " + hz(freq) +
                       (curve.empty() ? std::string(": the curve is empty")
                                      : ": the curve covers " + FloatToStr(curve.minFreq()) +
                                            " to " + hz(curve.maxFreq())));
    const auto z = InterpolateLoad(curve, freq);
    if (!z)
        throw AppError("The curve gives no finite load at " + hz(freq));
    return {freq, *z};
}

void appendSamples(const LoadCurve& curve, double from, double to, std::vector<TMatchPoint>& out) {
    for (const LoadSample& s : curve.samples)
        if (s.freq >= from && s.freq <= to)
            out.push_back({wholeHertz(s.freq), s.z});
}

} // namespace

std::vector<TMatchPoint> MatchPointsFromCurve(const LoadCurve& curve,
                                              std::span<const SampleRange> ranges) {
    std::vector<TMatchPoint> points;
    if (ranges.empty()) {
        appendSamples(curve, -INFINITY, INFINITY, points);
        return points;
    }
    for (const SampleRange& r : ranges) {
        if (!(r.from <= r.to))
            throw AppError("The range from " + hz(r.from) + " to " + hz(r.to) +
                           " ends below its start");
        if (r.points < 0 || r.points > MaxRangePoints)
            throw AppError("A range takes 0 to " + std::to_string(MaxRangePoints) +
                           " points, not " + std::to_string(r.points));
        if (r.points == 0) {
            const std::size_t before = points.size();
            appendSamples(curve, r.from, r.to, points);
            if (points.size() == before)
                throw AppError("The curve has no sample from " + hz(r.from) + " to " + hz(r.to));
            continue;
        }
        for (const double f : LinearGrid(r.from, r.to, r.points))
            points.push_back(interpolatedPoint(curve, f));
    }
    return points;
}
