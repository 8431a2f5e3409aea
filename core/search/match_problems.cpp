#include "match_problems.hpp"

#include "optimizer.hpp"

#include "core/lines/cables.hpp"
#include "core/lines/transmission_line.hpp"

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace {

// Centres of the HF amateur bands, hertz.
constexpr std::array<double, 10> BandCentres = {1.85e6,   3.65e6,   5.36e6,   7.1e6,   10.125e6,
                                                14.175e6, 18.118e6, 21.225e6, 24.94e6, 28.5e6};

// The element's reactance, lossless, at freq.
double reactance(const TLCItem& e, double freq) {
    const double omega = TwoPi * freq;
    return e.xtype == xtInductor ? omega * e.value : -1.0 / (omega * e.value);
}

// The load that `ladder` turns into r0 at freq: the walk from the source back to the load.
TRectComplex loadBehind(const TLCNetwork& ladder, double freq, double r0) {
    double zr = r0, zi = 0;
    for (std::size_t i = ladder.size(); i-- > 0;) {
        const double x = reactance(ladder[i], freq);
        if (ladder[i].conn == ctSeries) {
            zi -= x;
            continue;
        }
        // 1/Z_before = 1/Z_after - 1/(jx)
        const double d = zr * zr + zi * zi;
        const double yr = zr / d;
        const double yi = -zi / d + 1.0 / x;
        const double e = yr * yr + yi * yi;
        zr = yr / e;
        zi = -yi / e;
    }
    return {zr, zi};
}

bool acceptable(const TRectComplex& z) {
    return std::isfinite(z.Re) && std::isfinite(z.Im) && z.Re >= 1 && z.Re <= 2000 &&
           std::fabs(z.Im) <= 3000;
}

} // namespace

TMatchProblem GenerateMatchProblem(std::uint64_t seed, int bandCount, double r0) {
    const TComponentSettings limits; // the defaults, whatever Settings holds
    TOptimizerRandom random(seed);
    auto logUniform = [&](double lo, double hi) {
        return std::exp(std::log(lo) + random() * (std::log(hi) - std::log(lo)));
    };
    for (;;) {
        TMatchProblem p;
        const int elements = 5 + static_cast<int>(random() * 3);
        for (int i = 0; i < elements; ++i) {
            TLCItem e;
            do {
                e.conn = random() < 0.5 ? ctSeries : ctParallel;
                e.xtype = random() < 0.5 ? xtInductor : xtCapacitor;
            } while (i > 0 && e.conn == p.solution.back().conn &&
                     e.xtype == p.solution.back().xtype);
            e.value = e.xtype == xtInductor
                          ? logUniform(limits.MinInductance, limits.MaxInductance)
                          : logUniform(limits.MinCapacitance, limits.MaxCapacitance);
            p.solution.push_back(e);
        }
        const int bands = bandCount > 0 ? bandCount : 2 + static_cast<int>(random() * 2);
        std::array<bool, BandCentres.size()> used{};
        bool kept = true;
        for (int b = 0; b < bands && kept; ++b) {
            std::size_t band;
            do
                band = static_cast<std::size_t>(random() * BandCentres.size());
            while (used[band]);
            used[band] = true;
            const double centre = BandCentres[band];
            const double spread = centre * (0.005 + 0.025 * random());
            const int count = 2 + static_cast<int>(random() * 2);
            for (int k = 0; k < count; ++k) {
                const double f = centre - spread / 2 + spread * k / (count - 1);
                TMatchPoint point;
                point.freq = static_cast<std::int32_t>(std::lround(f));
                point.z = loadBehind(p.solution, point.freq, r0);
                kept = acceptable(point.z);
                if (!kept)
                    break;
                p.points.push_back(point);
            }
        }
        if (kept)
            return p;
    }
}

SineCosineIntegrals SiCi(double x) {
    constexpr double euler = 0.577215664901532860606512;
    constexpr double eps = 1e-15;
    if (x <= 0)
        return {0, -std::numeric_limits<double>::infinity()};
    if (x > 2) {
        // E1(ix) = exp(−ix)·(1/(1 + ix − 1²/(3 + ix − 2²/(5 + ix − ...)))) by Lentz's method;
        // Ci(x) = −Re E1(ix), Si(x) = π/2 + Im E1(ix).
        using C = std::complex<double>;
        constexpr double tiny = 1e-300;
        C b(1, x);
        C c = 1 / tiny;
        C d = 1.0 / b;
        C h = d;
        for (int i = 2; i < 1000; ++i) {
            const double a = -static_cast<double>(i - 1) * (i - 1);
            b += 2;
            d = 1.0 / (a * d + b);
            c = b + a / c;
            const C step = c * d;
            h *= step;
            if (std::fabs(step.real() - 1) + std::fabs(step.imag()) < eps)
                break;
        }
        h *= C(std::cos(x), -std::sin(x));
        return {std::numbers::pi / 2 + h.imag(), -h.real()};
    }
    // Si = Σ (−1)^k x^(2k+1)/((2k+1)(2k+1)!), Ci = γ + ln x + Σ (−1)^k x^(2k)/(2k (2k)!).
    // Up to x = 2 forty terms leave nothing: 2^40/40! is below 1e-35.
    double si = 0, ci = 0;
    double power = 1; // x^n / n!
    for (int n = 1; n <= 40; ++n) {
        power *= x / n;
        const double term = (n / 2) % 2 == 0 ? power / n : -power / n;
        if (n % 2)
            si += term;
        else
            ci += term;
    }
    return {si, euler + std::log(x) + ci};
}

TRectComplex DipoleImpedance(double length, double radius, double freq) {
    constexpr double eta = 376.730313668; // the impedance of free space, ohms
    constexpr double c0 = 299792458.0;
    constexpr double euler = 0.577215664901532860606512;
    const double k = TwoPi * freq / c0;
    const double kl = k * length;
    const SineCosineIntegrals one = SiCi(kl);
    const SineCosineIntegrals two = SiCi(2 * kl);
    const SineCosineIntegrals wire = SiCi(2 * k * radius * radius / length);
    const double s = std::sin(kl);
    const double c = std::cos(kl);
    const double rm = eta / (2 * std::numbers::pi) *
                      (euler + std::log(kl) - one.ci + 0.5 * s * (two.si - 2 * one.si) +
                       0.5 * c * (euler + std::log(kl / 2) + two.ci - 2 * one.ci));
    const double xm =
        eta / (4 * std::numbers::pi) *
        (2 * one.si + c * (2 * one.si - two.si) - s * (2 * one.ci - two.ci - wire.ci));
    const double feed = std::sin(kl / 2) * std::sin(kl / 2);
    return {rm / feed, xm / feed};
}

TDipoleProblem GenerateDipoleProblem(std::uint64_t seed) {
    // The amateur bands' edges, hertz.
    static constexpr std::array<std::array<double, 2>, 9> bands = {{{1.81e6, 2.0e6},
                                                                    {3.5e6, 3.8e6},
                                                                    {7.0e6, 7.2e6},
                                                                    {10.1e6, 10.15e6},
                                                                    {14.0e6, 14.35e6},
                                                                    {18.068e6, 18.168e6},
                                                                    {21.0e6, 21.45e6},
                                                                    {24.89e6, 24.99e6},
                                                                    {28.0e6, 29.7e6}}};
    constexpr double c0 = 299792458.0;
    TOptimizerRandom random(seed * 7919 + 17);
    const auto usable = [](double waves) {
        return waves >= 0.25 && std::fabs(waves - 1) > 0.12 && std::fabs(waves - 2) > 0.15 &&
               waves <= 2.6;
    };
    for (;;) {
        TDipoleProblem p;
        p.length = 8 + 34 * random();
        if (seed % 2) {
            p.cable = FindCable(random() < 0.5 ? "RG-213" : "RG-8X");
            p.cableLength = 6 + 29 * random();
        }
        // Every band the dipole can serve, as its three points.
        std::vector<std::vector<TMatchPoint>> candidates;
        for (const auto& [from, to] : bands) {
            std::vector<TMatchPoint> points;
            for (const double f : {from, (from + to) / 2, to}) {
                const double freq = std::round(f);
                TRectComplex z = DipoleImpedance(p.length, DipoleWireRadius, freq);
                if (p.cable)
                    z = LineInputImpedance(LinePropagation(p.cable->cable, p.cableLength, freq), z);
                if (!usable(p.length * freq / c0) || !acceptable(z))
                    break;
                points.push_back({static_cast<std::int32_t>(freq), z});
            }
            if (points.size() == 3)
                candidates.push_back(std::move(points));
        }
        const std::size_t wanted = 2 + static_cast<std::size_t>(random() * 2);
        if (candidates.size() < 2)
            continue;
        // Drop bands at random until as many are left as wanted, keeping their order.
        while (candidates.size() > wanted)
            candidates.erase(candidates.begin() +
                             static_cast<std::ptrdiff_t>(random() * candidates.size()));
        for (const auto& band : candidates)
            p.points.insert(p.points.end(), band.begin(), band.end());
        return p;
    }
}
