#include "match_problems.hpp"

#include "optimizer.hpp"

#include <array>
#include <cmath>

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
