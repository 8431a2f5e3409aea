/*
 * Evaluates a ladder network one frequency at a time and prepares the inputs for that: load curves
 * built from match points, and evenly spaced frequency lists. For each frequency the load comes
 * first, then the input impedance, and the SWR, return loss and efficiency follow only once both
 * exist. A step that fails leaves its own value and those depending on it absent, and the loop
 * moves on. The vector overload just sizes the output and hands over to the span version.
 */
#include "sweep.hpp"

#include "evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// −20·log10|Γ| with Γ = (z − r0)/(z + r0), as −10·log10 of |Γ|²; absent where |Γ| is 0 or
// not finite.
std::optional<double> returnLoss(const TRectComplex& z, double r0) {
    // For z = 100 + j0 and r0 = 50, a is 50 and b is 150, so the ratio is 1/9 and the return loss
    // about 9.54 dB.
    const double a = z.Re - r0;
    const double b = z.Re + r0;
    const double x2 = z.Im * z.Im;
    double ratio = (a * a + x2) / (b * b + x2);
    if (!std::isfinite(ratio)) {
        // Squares beyond the double range: the wider type holds them.
        const long double la = a, lb = b, lx = z.Im;
        ratio = static_cast<double>((la * la + lx * lx) / (lb * lb + lx * lx));
    }
    // Written as a negation so that NaN is turned away together with 0.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return std::nullopt;
    // −10·log10 through the natural logarithm, which the C library computes faster.
    return -4.342944819032518 * std::log(ratio);
}

} // namespace

void Sweep(std::span<const TLCItem> network, std::span<const LoadSample> load,
           std::span<const double> freqs, double r0, std::span<SweepPoint> out) {
    if (out.size() < freqs.size())
        throw std::invalid_argument("Sweep: the output holds fewer points than the frequencies");
    const bool lossy = Settings.AnyPhysicalModel();
    LoadInterpolator interpolate(load);
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        SweepPoint& p = out[i];
        const double f = freqs[i];
        p.freq = f;
        p.load = interpolate.at(f);
        // The caller may pass a used buffer, so old results must go before either continue below
        // can skip the assignments.
        p.zin.reset();
        p.swr.reset();
        p.returnLossDb.reset();
        p.efficiency.reset();
        if (!p.load)
            continue;
        TRectComplex zin;
        try {
            zin = NetworkInputImpedance(*p.load, network, f);
        } catch (const AppError&) {
            continue;
        }
        p.zin = zin;
        p.swr = CalcSwr(zin, r0, 0);
        p.returnLossDb = returnLoss(zin, r0);
        if (lossy) {
            try {
                // A fault here costs the efficiency alone; the impedance, SWR and return loss
                // already stored stay.
                p.efficiency = NetworkEfficiency(*p.load, network, f);
            } catch (const AppError&) {
            }
        }
    }
}

std::vector<SweepPoint> Sweep(std::span<const TLCItem> network, std::span<const LoadSample> load,
                              std::span<const double> freqs, double r0) {
    std::vector<SweepPoint> out(freqs.size());
    Sweep(network, load, freqs, r0, out);
    return out;
}

std::vector<LoadCurve> MatchPointBands(std::span<const TMatchPoint> points) {
    std::vector<TMatchPoint> sorted(points.begin(), points.end());
    // Stability keeps points of equal frequency in list order, which lets the duplicate check
    // below retain the first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TMatchPoint& a, const TMatchPoint& b) { return a.freq < b.freq; });
    std::vector<LoadCurve> bands;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const TMatchPoint& p = sorted[i];
        if (i > 0 && p.freq == sorted[i - 1].freq)
            continue;
        // At most 15 % above the one before, in whole numbers so that the edge is exact.
        const bool sameBand =
            i > 0 && std::int64_t{p.freq} * 100 <= std::int64_t{sorted[i - 1].freq} * 115;
        // The first point always opens a band, so back() is valid. The limit applies between
        // neighbours: 100, 115 and 132 form one band (13200 <= 13225), while 116 straight after
        // 100 starts another.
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
    // Stored directly, so rounding in the step cannot move the last point off `to`.
    grid.push_back(to);
    return grid;
}
