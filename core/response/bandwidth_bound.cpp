#include "bandwidth_bound.hpp"

#include "sweep.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/model/point_figures.hpp"
#include "core/synthesis/topologies.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

using Complex = std::complex<double>;

// A straight line y = a·u − b through the points (u, y) by least squares; nothing when the u
// do not spread.
struct Line {
    double a;
    double b;
};

std::optional<Line> fitLine(std::span<const double> u, std::span<const double> y) {
    const double n = static_cast<double>(u.size());
    double uMean = 0, yMean = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        uMean += u[i];
        yMean += y[i];
    }
    uMean /= n;
    yMean /= n;
    double suu = 0, suy = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        suu += (u[i] - uMean) * (u[i] - uMean);
        suy += (u[i] - uMean) * (y[i] - yMean);
    }
    if (!(suu > 0))
        return std::nullopt;
    const double a = suy / suu;
    return Line{a, a * uMean - yMean};
}

// The fit of w(ω) = G + j·(A·ω − 1/(D·ω)), which is a series RLC's impedance (G = R, A = L,
// D = C) or a parallel RLC's admittance (G = 1/R, A = C, D = L): least squares on
// ω·Im w = A·ω² − 1/D, G the mean of Re w. The frequencies are scaled by the middle one, so
// that ω² stays near 1.
struct Resonance {
    double g, a, d;
};

std::optional<Resonance> fitResonance(std::span<const double> omega, std::span<const Complex> w) {
    if (omega.size() < 2)
        return std::nullopt;
    const double scale = omega[omega.size() / 2];
    std::vector<double> u(omega.size()), y(omega.size());
    double g = 0;
    for (std::size_t i = 0; i < omega.size(); ++i) {
        const double x = omega[i] / scale;
        u[i] = x * x;
        y[i] = omega[i] * w[i].imag();
        g += w[i].real();
    }
    g /= static_cast<double>(omega.size());
    const std::optional<Line> line = fitLine(u, y);
    if (!line)
        return std::nullopt;
    const Resonance r{g, line->a / (scale * scale), 1 / line->b};
    if (!(r.g > 0) || !(r.a > 0) || !(r.d > 0) || !std::isfinite(r.g) || !std::isfinite(r.a) ||
        !std::isfinite(r.d))
        return std::nullopt;
    return r;
}

Complex seriesZ(const RlcFit& f, double omega) {
    return {FittedR(f, omega / (2 * std::numbers::pi)), omega * f.l - 1 / (omega * f.c)};
}

Complex parallelZ(const RlcFit& f, double omega) {
    return 1.0 /
           Complex(1 / FittedR(f, omega / (2 * std::numbers::pi)), omega * f.c - 1 / (omega * f.l));
}

// The resistances r(f) of a linear-R model through the samples: r = R at the samples' mean
// frequency, rSlope its change per hertz. False when the line falls to 0 or below within the
// samples, where no passive load lies.
bool fitLinearR(std::span<const LoadSample> samples, std::span<const double> r, RlcFit& fit) {
    std::vector<double> f;
    f.reserve(samples.size());
    double mean = 0;
    for (const LoadSample& s : samples) {
        f.push_back(s.freq);
        mean += s.freq;
    }
    mean /= static_cast<double>(samples.size());
    for (double& v : f)
        v -= mean; // a line through frequencies near 0 keeps its digits
    const std::optional<Line> line = fitLine(f, r);
    if (!line || !std::isfinite(line->a) || !std::isfinite(line->b))
        return false;
    fit.rSlope = line->a;
    fit.r = -line->b; // y = a·u − b at u = 0
    fit.rFreq = mean;
    const auto [lo, hi] = std::minmax_element(
        samples.begin(), samples.end(),
        [](const LoadSample& a, const LoadSample& b) { return a.freq < b.freq; });
    return FittedR(fit, lo->freq) > 0 && FittedR(fit, hi->freq) > 0;
}

double misfit(std::span<const LoadSample> samples, Complex (*model)(const RlcFit&, double),
              const RlcFit& fit) {
    double worst = 0;
    for (const LoadSample& s : samples) {
        const Complex z(s.z.Re, s.z.Im);
        const Complex m = model(fit, 2 * std::numbers::pi * s.freq);
        const double e = std::abs(m - z) / std::abs(m + z);
        worst = std::isfinite(e) ? std::max(worst, e) : 1.0;
    }
    return worst;
}

std::vector<double> omegas(std::span<const LoadSample> samples) {
    std::vector<double> omega;
    omega.reserve(samples.size());
    for (const LoadSample& s : samples)
        omega.push_back(2 * std::numbers::pi * s.freq);
    return omega;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

} // namespace

const char* RlcModelName(RlcModel model) {
    switch (model) {
    case RlcModel::Series:
        return "series";
    case RlcModel::Parallel:
        return "parallel";
    case RlcModel::SeriesLinearR:
        return "series-linear-r";
    case RlcModel::ParallelLinearR:
        return "parallel-linear-r";
    case RlcModel::None:
        break;
    }
    return "none";
}

double FittedR(const RlcFit& fit, double freq) {
    return fit.r + fit.rSlope * (freq - fit.rFreq);
}

std::optional<RlcFit> FitSeriesRlc(std::span<const LoadSample> samples) {
    std::vector<Complex> z;
    for (const LoadSample& s : samples)
        z.emplace_back(s.z.Re, s.z.Im);
    const std::optional<Resonance> r = fitResonance(omegas(samples), z);
    if (!r)
        return std::nullopt;
    RlcFit fit{RlcModel::Series, r->g, r->a, r->d};
    fit.misfit = misfit(samples, seriesZ, fit);
    return fit;
}

std::optional<RlcFit> FitParallelRlc(std::span<const LoadSample> samples) {
    std::vector<Complex> y;
    for (const LoadSample& s : samples) {
        y.push_back(1.0 / Complex(s.z.Re, s.z.Im));
        if (!std::isfinite(y.back().real()) || !std::isfinite(y.back().imag()))
            return std::nullopt; // a short circuit has no admittance
    }
    const std::optional<Resonance> r = fitResonance(omegas(samples), y);
    if (!r)
        return std::nullopt;
    RlcFit fit{RlcModel::Parallel, 1 / r->g, r->d, r->a};
    fit.misfit = misfit(samples, parallelZ, fit);
    return fit;
}

std::optional<RlcFit> FitSeriesLinearRRlc(std::span<const LoadSample> samples) {
    std::optional<RlcFit> fit = FitSeriesRlc(samples);
    if (!fit)
        return std::nullopt;
    std::vector<double> r;
    for (const LoadSample& s : samples)
        r.push_back(s.z.Re);
    fit->model = RlcModel::SeriesLinearR;
    if (!fitLinearR(samples, r, *fit))
        return std::nullopt;
    fit->misfit = misfit(samples, seriesZ, *fit);
    return fit;
}

std::optional<RlcFit> FitParallelLinearRRlc(std::span<const LoadSample> samples) {
    std::optional<RlcFit> fit = FitParallelRlc(samples);
    if (!fit)
        return std::nullopt;
    std::vector<double> r;
    for (const LoadSample& s : samples) {
        const Complex y = 1.0 / Complex(s.z.Re, s.z.Im);
        if (!(y.real() > 0))
            return std::nullopt; // no resistance of a passive load
        r.push_back(1 / y.real());
    }
    fit->model = RlcModel::ParallelLinearR;
    if (!fitLinearR(samples, r, *fit))
        return std::nullopt;
    fit->misfit = misfit(samples, parallelZ, *fit);
    return fit;
}

BandBound BoundOverBand(double from, double to, std::span<const LoadSample> samples) {
    BandBound b;
    b.from = from;
    b.to = to;
    b.samples = samples.size();
    if (samples.size() < MinBoundSamples || !(to > from)) {
        b.noBound = plural(samples.size(), "sample", "samples") +
                    " of the load over the band; the fit needs " + std::to_string(MinBoundSamples);
        return b;
    }
    const auto better = [](std::optional<RlcFit>& best, const std::optional<RlcFit>& fit) {
        if (fit && fit->misfit <= MaxRlcMisfit && (!best || fit->misfit < best->misfit))
            best = fit;
    };
    const std::optional<RlcFit> fixed[] = {FitSeriesRlc(samples), FitParallelRlc(samples)};
    std::optional<RlcFit> best;
    for (const std::optional<RlcFit>& fit : fixed)
        better(best, fit);
    if (!best) {
        const std::optional<RlcFit> linear[] = {FitSeriesLinearRRlc(samples),
                                                FitParallelLinearRRlc(samples)};
        for (const std::optional<RlcFit>& fit : linear)
            better(best, fit);
        if (!best) {
            std::optional<double> closest;
            for (const auto* fits : {&fixed, &linear})
                for (const std::optional<RlcFit>& fit : *fits)
                    if (fit && (!closest || fit->misfit < *closest))
                        closest = fit->misfit;
            b.noBound = "neither a series nor a parallel RLC fits the load over the band, not even "
                        "with R linear in frequency: ";
            b.noBound += closest ? "the closest misses a sample by a reflection of " +
                                       FormatFloat("#0.00", *closest) + ", above the " +
                                       FloatToStr(MaxRlcMisfit) + " a fit may miss by"
                                 : "none of them has a positive R, L and C";
            return b;
        }
    }
    b.fit = *best;
    const double w1 = 2 * std::numbers::pi * from;
    const double w2 = 2 * std::numbers::pi * to;
    const double dw = w2 - w1;
    const double w0 = (w1 + w2) / 2;
    const RlcFit& f = b.fit;
    const bool series = f.model == RlcModel::Series || f.model == RlcModel::SeriesLinearR;
    // The R of the band that gives the lowest Q (see the header): a fixed R is the same at
    // both ends.
    const double rEnds[] = {FittedR(f, from), FittedR(f, to)};
    if (!(rEnds[0] > 0) || !(rEnds[1] > 0)) {
        // Samples that stop short of the band's ends: the line may cross 0 beyond them, where
        // the model is no passive load.
        b.fit = {};
        b.noBound = "the resistance fitted to the load falls to 0 or below within the band";
        return b;
    }
    const double r = series ? std::max(rEnds[0], rEnds[1]) : std::min(rEnds[0], rEnds[1]);
    // The exponent of Γm ≥ exp(−e): the smaller one is the tighter bound.
    const double e = series ? std::min(r / (f.l * dw), r * f.c * w1 * w2 / dw)
                            : std::min(1 / (r * f.c * dw), f.l * w1 * w2 / (r * dw));
    b.q = w0 / (dw * e);
    const double gamma = std::exp(-std::numbers::pi * e);
    b.swr = (1 + gamma) / (1 - gamma);
    return b;
}

std::vector<BandBound> BandBounds(std::span<const TMatchPoint> points, const LoadCurve* measured,
                                  std::span<const TLCItem> network) {
    const std::span<const TLCItem> feedLine = network.first(FeedLineLength(network));
    std::vector<BandBound> bounds;
    std::vector<LoadSample> through;
    for (const LoadCurve& band : MatchPointBands(points)) {
        std::span<const LoadSample> samples = band.samples;
        if (measured) {
            const auto& all = measured->samples;
            const auto first =
                std::lower_bound(all.begin(), all.end(), band.minFreq(),
                                 [](const LoadSample& s, double f) { return s.freq < f; });
            const auto last =
                std::upper_bound(first, all.end(), band.maxFreq(),
                                 [](double f, const LoadSample& s) { return f < s.freq; });
            samples = std::span<const LoadSample>(first, last);
        }
        if (feedLine.empty()) {
            bounds.push_back(BoundOverBand(band.minFreq(), band.maxFreq(), samples));
            continue;
        }
        through.assign(samples.begin(), samples.end());
        BandBound bound;
        try {
            for (LoadSample& s : through)
                s.z = FeedLineInputImpedance(s.z, feedLine, s.freq);
            bound = BoundOverBand(band.minFreq(), band.maxFreq(), through);
        } catch (const AppError& e) {
            bound.from = band.minFreq();
            bound.to = band.maxFreq();
            bound.samples = through.size();
            bound.noBound = std::string("the load through the feed line faults: ") + e.what();
        }
        bound.basis = BoundBasis::ThroughFeedLine;
        if (!bound.known() && bound.samples >= MinBoundSamples) {
            if (BandBound bare = BoundOverBand(band.minFreq(), band.maxFreq(), samples);
                bare.known()) {
                // A lossless line and the network in front of it are one lossless network at
                // the feed point, so the feed point's bound holds at the near end too. A lossy
                // line is no such network: a network may spend the line's loss on a match the
                // feed point's bound says no network reaches, so it gives no bound there.
                if (!HasLossyLine(feedLine)) {
                    bare.basis = BoundBasis::FeedPointBehindLosslessLine;
                    bound = std::move(bare);
                } else {
                    bound.noBound += "; at the feed point the antenna alone allows SWR " +
                                     FormatFloat("#0.00", bare.swr) +
                                     ", which the lossy line may let a network beat";
                }
            }
        }
        bounds.push_back(std::move(bound));
    }
    return bounds;
}

std::vector<std::string> UnreachableGoalNotes(std::span<const TMatchPoint> points,
                                              const LoadCurve* measured, double goalSwr,
                                              std::span<const TLCItem> network) {
    std::vector<std::string> notes;
    const auto mhz = [](double f) { return FormatFloat("#0.00", f / 1e6); };
    for (const BandBound& b : BandBounds(points, measured, network))
        if (b.known() && b.swr > goalSwr)
            notes.push_back("SWR " + FloatToStr(goalSwr) + " is out of reach over " + mhz(b.from) +
                            "\u2013" + mhz(b.to) + " MHz: best possible SWR " +
                            FormatFloat("#0.00", b.swr) + " for a lossless network");
    return notes;
}

std::vector<LossBelowBound> BandsBelowBound(std::span<const BandBound> bounds,
                                            std::span<const TLCItem> network,
                                            std::span<const TMatchPoint> points, double r0,
                                            const TComponentSettings& settings) {
    std::vector<LossBelowBound> below;
    // A locked feed line's loss is part of the load the bound was fitted to; only what the
    // network in front of it loses lets the network go below the bound.
    if (!settings.AnyPhysicalModel() && !HasLossyLine(network.subspan(FeedLineLength(network))))
        return below;
    for (const BandBound& b : bounds) {
        if (!b.known())
            continue;
        LossBelowBound band{&b, 0, 1};
        bool any = false;
        for (const TMatchPoint& p : points) {
            if (p.freq < b.from || p.freq > b.to)
                continue;
            const TPointFigures f = PointFigures(p, network, r0, settings);
            if (!f.swr || !f.efficiency)
                continue; // the standing tells of the point's fault
            band.worstSwr = std::max(band.worstSwr, *f.swr);
            band.efficiency = std::min(band.efficiency, *f.efficiency);
            any = true;
        }
        if (any && band.worstSwr < b.swr)
            below.push_back(band);
    }
    return below;
}

std::string LossBelowBoundText(const LossBelowBound& below) {
    const BandBound& b = *below.bound;
    const auto mhz = [](double f) { return FormatFloat("#0.00", f / 1e6); };
    // Short enough for the run note at 1024 pixels: η, what the user must know, comes first.
    return "Over " + mhz(b.from) + "\u2013" + mhz(b.to) +
           " MHz the network buys its match with loss, \u03b7 down to " +
           FormatFloat("#0.0", 100 * below.efficiency) + " %: SWR " +
           FormatFloat("#0.00", below.worstSwr) + " beats " + FormatFloat("#0.00", b.swr) +
           ", the best for a lossless network.";
}

const BandBound* BoundHolding(std::span<const BandBound> bounds, double freq) {
    for (const BandBound& b : bounds)
        if (freq >= b.from && freq <= b.to)
            return &b;
    return nullptr;
}
