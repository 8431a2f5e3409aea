#include "search_points.hpp"

#include "core/response/curve_points.hpp"
#include "core/response/sweep.hpp"

#include <algorithm>
#include <cmath>

TSearchPoints SearchPoints(std::span<const TMatchPoint> points, const LoadCurve* curve,
                           bool overBand) {
    TSearchPoints sp;
    sp.searched.assign(points.begin(), points.end());
    sp.pointCount = points.size();
    sp.overBand = overBand;
    sp.haveCurve = curve && !curve->empty();
    if (curve)
        sp.curveSource = curve->source;
    // The curve when it holds samples, else null.
    const LoadCurve* const known = sp.haveCurve ? curve : nullptr;
    const std::vector<CurveGap> gaps = known ? CurveGaps(known->samples) : std::vector<CurveGap>{};
    // The same band ends as the plots and the bound, so that all three speak of one band.
    for (const LoadCurve& band : MatchPointBands(points)) {
        if (band.samples.size() < 2)
            continue;
        TSearchBand b;
        b.from = band.minFreq();
        b.to = band.maxFreq();
        b.firstSample = sp.samples.size();
        if (known) {
            const auto& all = known->samples;
            b.covered = known->minFreq() <= b.from && known->maxFreq() >= b.to;
            const auto first =
                std::lower_bound(all.begin(), all.end(), b.from,
                                 [](const LoadSample& s, double f) { return s.freq < f; });
            for (auto s = first; s != all.end() && s->freq <= b.to; ++s)
                if (s->z.Re >= 0)
                    sp.samples.push_back(*s);
        }
        b.sampleCount = sp.samples.size() - b.firstSample;
        // A band that lies within one spacing of the curve (or a gap of it) has none.
        b.covered = b.covered && b.sampleCount > 0;
        for (const CurveGap& g : gaps)
            if (g.from < b.to && g.to > b.from)
                b.gaps.push_back(g);
        sp.bands.push_back(b);
    }
    if (!overBand)
        return sp;
    for (std::size_t k = 0; k < sp.samples.size(); ++k) {
        const LoadSample& s = sp.samples[k];
        const TMatchPoint p = {static_cast<std::int32_t>(std::lround(s.freq)), s.z};
        if (std::find(points.begin(), points.end(), p) != points.end())
            continue;
        sp.searched.push_back(p);
        sp.searchedSamples.push_back(k);
    }
    return sp;
}

std::string SampleFaultText(const FloatingPointError& fault, const TSearchPoints& searched,
                            std::size_t index) {
    std::string text = std::string("Optimization stopped: ") + fault.what() + " at " +
                       FrequencyText(searched.sampleOf(index).freq, MegaHertz) +
                       " of the measured curve";
    if (!searched.curveSource.empty())
        text += " " + searched.curveSource;
    return text;
}
