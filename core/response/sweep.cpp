#include "sweep.hpp"

#include "amateur_bands.hpp"

#include "core/model/evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// −20·log10|Γ| with Γ = (z − r0)/(z + r0), as −10·log10 of |Γ|²; absent where |Γ| is 0 or
// not finite. A negative resistance is taken as it is: |Γ| exceeds 1, the return loss is
// negative.
std::optional<double> returnLoss(const TRectComplex& z, double r0) {
    const double a = z.Re - r0;
    const double b = z.Re + r0;
    const double x2 = z.Im * z.Im;
    double ratio = (a * a + x2) / (b * b + x2);
    if (!std::isfinite(ratio)) {
        // Squares beyond the double range: the wider type holds them.
        const long double la = a, lb = b, lx = z.Im;
        ratio = static_cast<double>((la * la + lx * lx) / (lb * lb + lx * lx));
    }
    if (!(ratio > 0) || !std::isfinite(ratio))
        return std::nullopt;
    // −10·log10 through the natural logarithm, which the C library computes faster.
    return -4.342944819032518 * std::log(ratio);
}

// The return loss of an input impedance z from its reflection magnitude rho.
std::optional<double> returnLossOf(const TRectComplex& z, double rho, double r0) {
    // ReflectionMagnitude counts a negative resistance as 0, and where |z + r0|² is below
    // 1e-30 it divides by 1e-30 instead: the return loss takes both as they are.
    const double b = z.Re + r0;
    if (!(z.Re >= 0) || !(b * b + z.Im * z.Im >= 1e-30))
        return returnLoss(z, r0);
    if (!(rho > 0) || !std::isfinite(rho))
        return std::nullopt;
    // −20·log10|Γ| through the natural logarithm, which the C library computes faster.
    return -8.685889638065036 * std::log(rho);
}

// Frequencies per block: each step of a sweep goes over a block at a time, so that its
// iterations do not wait for one another and the processor overlaps their divisions and
// square roots. One frequency at a time, every value would wait for the one before it.
constexpr std::size_t blockSize = 32;

} // namespace

void Sweep(std::span<const TLCItem> network, std::span<const LoadSample> load,
           std::span<const double> freqs, double r0, const TComponentSettings& settings,
           std::span<SweepPoint> out, bool bridgeGaps) {
    if (out.size() < freqs.size())
        throw std::invalid_argument("Sweep: the output holds fewer points than the frequencies");
    const bool lossy = LosesPower(network, settings);
    LoadInterpolator interpolate(load, bridgeGaps);
    for (std::size_t first = 0; first < freqs.size(); first += blockSize) {
        const std::size_t last = std::min(freqs.size(), first + blockSize);
        for (std::size_t i = first; i < last; ++i) {
            out[i].freq = freqs[i];
            out[i].load = interpolate.at(freqs[i]);
        }
        // The frequencies with a load, walked through the network together.
        double blockFreqs[blockSize];
        TRectComplex blockLoads[blockSize];
        std::optional<TRectComplex> blockZin[blockSize];
        std::size_t count = 0;
        for (std::size_t i = first; i < last; ++i) {
            if (out[i].load) {
                blockFreqs[count] = freqs[i];
                blockLoads[count] = *out[i].load;
                ++count;
            }
        }
        // With loss, the efficiency comes from the same walk as the impedance; the batched
        // walk is the lossless one, which a line or a lossy model would leave at every
        // frequency.
        std::optional<double> blockEfficiency[blockSize];
        if (lossy) {
            for (std::size_t k = 0; k < count; ++k) {
                try {
                    const TNetworkResponse r =
                        NetworkResponse(blockLoads[k], network, blockFreqs[k], settings);
                    blockZin[k] = r.zin;
                    // An active load (a measurement with |S11| above 1) gives back power: no
                    // share of the input reaches it.
                    if (blockLoads[k].Re >= 0)
                        blockEfficiency[k] = r.efficiency;
                } catch (const AppError&) {
                }
            }
        } else {
            NetworkInputImpedances(std::span(blockLoads, count), network,
                                   std::span(blockFreqs, count), std::span(blockZin, count),
                                   settings);
        }
        // Each step in a loop of its own, whose iterations the processor overlaps best.
        double rho[blockSize];
        for (std::size_t k = 0; k < count; ++k)
            rho[k] = blockZin[k] ? ReflectionMagnitude(*blockZin[k], r0) : 0.0;
        for (std::size_t i = first, k = 0; i < last; ++i) {
            SweepPoint& p = out[i];
            p.efficiency.reset();
            if (!p.load) {
                p.zin.reset();
                p.swr.reset();
                p.returnLossDb.reset();
                continue;
            }
            p.zin = blockZin[k];
            p.efficiency = blockEfficiency[k];
            const double r = rho[k++];
            if (!p.zin) {
                p.swr.reset();
                p.returnLossDb.reset();
                continue;
            }
            p.swr = SwrOfReflection(r, 0);
            p.returnLossDb = returnLossOf(*p.zin, r, r0);
        }
    }
}

std::vector<SweepPoint> Sweep(std::span<const TLCItem> network, std::span<const LoadSample> load,
                              std::span<const double> freqs, double r0,
                              const TComponentSettings& settings, bool bridgeGaps) {
    std::vector<SweepPoint> out(freqs.size());
    Sweep(network, load, freqs, r0, settings, out, bridgeGaps);
    return out;
}

std::vector<SweepPoint> SweepCurve(std::span<const TLCItem> network,
                                   std::span<const LoadSample> load, std::span<const double> freqs,
                                   double r0, const TComponentSettings& settings) {
    const std::vector<SweepPoint> swept = Sweep(network, load, freqs, r0, settings);
    const std::vector<CurveGap> gaps = CurveGaps(load);
    if (gaps.empty())
        return swept;
    std::vector<SweepPoint> out;
    out.reserve(swept.size() + gaps.size());
    for (std::size_t i = 0; i < swept.size(); ++i) {
        if (i > 0) {
            const double lo = std::min(freqs[i - 1], freqs[i]);
            const double hi = std::max(freqs[i - 1], freqs[i]);
            // The first gap that ends above lo; it lies between the two if it starts below hi.
            const auto gap = std::upper_bound(gaps.begin(), gaps.end(), lo,
                                              [](double f, const CurveGap& g) { return f < g.to; });
            if (gap != gaps.end() && gap->from < hi)
                out.emplace_back().freq = (std::max(lo, gap->from) + std::min(hi, gap->to)) / 2;
        }
        out.push_back(swept[i]);
    }
    return out;
}

namespace {

bool holds(const LoadCurve& band, double freq) {
    return !band.empty() && freq >= band.minFreq() && freq <= band.maxFreq();
}

} // namespace

const LoadCurve* BandHolding(std::span<const LoadCurve> bands, double freq) {
    for (const LoadCurve& band : bands)
        if (holds(band, freq))
            return &band;
    return nullptr;
}

std::vector<SweepPoint> SweepBands(std::span<const TLCItem> network,
                                   std::span<const LoadCurve> bands, std::span<const double> freqs,
                                   double r0, const TComponentSettings& settings) {
    std::vector<SweepPoint> out(freqs.size());
    std::size_t i = 0;
    while (i < freqs.size()) {
        const LoadCurve* band = BandHolding(bands, freqs[i]);
        if (!band) {
            out[i].freq = freqs[i];
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < freqs.size() && holds(*band, freqs[end]))
            ++end;
        Sweep(network, band->samples, freqs.subspan(i, end - i), r0, settings,
              std::span(out).subspan(i, end - i), true);
        i = end;
    }
    return out;
}

std::vector<double> BandsGrid(std::span<const LoadCurve> bands, int count) {
    std::vector<double> freqs;
    for (const LoadCurve& band : bands) {
        const std::vector<double> grid = band.minFreq() == band.maxFreq()
                                             ? std::vector<double>{band.minFreq()}
                                             : LinearGrid(band.minFreq(), band.maxFreq(), count);
        freqs.insert(freqs.end(), grid.begin(), grid.end());
    }
    return freqs;
}

std::vector<LoadCurve> MatchPointBands(std::span<const TMatchPoint> points) {
    std::vector<TMatchPoint> sorted(points.begin(), points.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TMatchPoint& a, const TMatchPoint& b) { return a.freq < b.freq; });
    std::vector<LoadCurve> bands;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const TMatchPoint& p = sorted[i];
        if (i > 0 && p.freq == sorted[i - 1].freq)
            continue;
        // At most 15 % above the one before, in whole numbers so that the edge is exact, and
        // not in another amateur band than that one: between 12 m and 10 m nothing was
        // measured, and a load made up there would draw a response nobody saw.
        const bool sameBand =
            i > 0 && std::int64_t{p.freq} * 100 <= std::int64_t{sorted[i - 1].freq} * 115 &&
            !InTwoAmateurBands(sorted[i - 1].freq, p.freq);
        if (!sameBand)
            bands.emplace_back();
        bands.back().samples.push_back({static_cast<double>(p.freq), p.z});
    }
    return bands;
}

std::vector<double> LinearGrid(double from, double to, int points) {
    std::vector<double> grid;
    if (points < 1)
        return grid;
    if (points == 1) {
        grid.push_back(from + (to - from) / 2);
        return grid;
    }
    grid.reserve(static_cast<std::size_t>(points));
    const double step = (to - from) / (points - 1);
    for (int i = 0; i < points - 1; ++i)
        grid.push_back(from + i * step);
    grid.push_back(to);
    return grid;
}
