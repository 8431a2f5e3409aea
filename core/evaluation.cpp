#include "evaluation.hpp"

#include "number_text.hpp"

#include <cmath>
#include <limits>

namespace {

inline bool finite(const TRectComplex& z) {
    return std::isfinite(z.Re) && std::isfinite(z.Im);
}

// An overflow carried to the end of a walk is raised there.
inline TRectComplex checked(TRectComplex z) {
    if (!finite(z)) [[unlikely]]
        ThrowFp(FpFault::Overflow);
    return z;
}

// The careful walk over a network at one frequency. Overflow is checked lazily: an infinity
// or NaN that arises in the walk is carried to the end, or to the next parallel combination,
// and raised there as the overflow it started as; the element's own faults are raised at once.
// Results and faults are those of the element-by-element arithmetic with TLCItem::Impedance.
class LadderWalk {
public:
    explicit LadderWalk(double freq) : m_freq(freq) {}

    // One step from the running impedance z across element e. A parallel combination
    // (Z·Ze)/(Z+Ze) that faults although both are finite becomes 0 + j0.
    TRectComplex step(TRectComplex z, const TLCItem& e) const {
        const TRectComplex ze = impedance(z, e);
        if (e.conn == ctSeries)
            return {z.Re + ze.Re, z.Im + ze.Im};
        // With a lossless element (ze.Re = 0) the terms with ze.Re vanish exactly; leaving
        // them out only saves time.
        const bool reactive = ze.Re == 0.0;
        const double nRe = reactive ? -(z.Im * ze.Im) : z.Re * ze.Re - z.Im * ze.Im;
        const double nIm = reactive ? z.Re * ze.Im : z.Re * ze.Im + z.Im * ze.Re;
        const double sRe = z.Re + ze.Re;
        const double sIm = z.Im + ze.Im;
        const double d = sRe * sRe + sIm * sIm;
        const double re = (nRe * sRe + nIm * sIm) / d;
        const double im = (nIm * sRe - nRe * sIm) / d;
        // Any overflow in the numerators leaves an infinity or NaN in a quotient; one in the
        // denominator shows in d itself.
        if (d == 0.0 || !std::isfinite(d) || !std::isfinite(re) || !std::isfinite(im))
            [[unlikely]] {
            if (!finite(z) || !finite(ze))
                ThrowFp(FpFault::Overflow);
            return {0.0, 0.0};
        }
        return {re, im};
    }

private:
    TRectComplex impedance(TRectComplex z, const TLCItem& e) const {
        try {
            return e.Impedance(m_freq);
        } catch (const FloatingPointError&) {
            checked(z); // an earlier overflow came first
            throw;
        }
    }

    double m_freq;
};

// Calls visit(element, node before it, node after it) for every element in walk order and
// returns the last node, checked.
template <class Visit>
TRectComplex walkNetwork(TRectComplex z, std::span<const TLCItem> network, double freq,
                         Visit&& visit) {
    const LadderWalk walk(freq);
    for (const TLCItem& e : network) {
        const TRectComplex next = walk.step(z, e);
        visit(e, z, next);
        z = next;
    }
    return checked(z);
}

// Out of line, so that the optimistic lossless loop below owns the registers.
[[gnu::noinline]] TRectComplex
carefulInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> network, double freq) {
    return walkNetwork(zLoad, network, freq, [](const TLCItem&, TRectComplex, TRectComplex) {});
}

// The lossless walk once more, written out over plain doubles: it is what the optimizer runs
// for every candidate at every point, and it must cost little more than the bare arithmetic.
// It runs optimistically, without branches for faults: a zero or overflowing denominator and
// every division by zero leave an infinity or NaN that survives to the end, and the two
// overflows that would not (a capacitor's ω·C, a parallel step's denominator) are noted on
// the way. Only then is the walk done again the careful way, which resets a faulted parallel
// combination to 0 + j0 or raises the fault. The results are the careful walk's, to the bit
// (adding the zero resistance of a lossless element is left out: it could only turn -0 into
// +0).
[[gnu::always_inline]] inline TRectComplex
losslessInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> network, double freq) {
    constexpr double max = std::numeric_limits<double>::max();
    const double omega = TwoPi * freq; // an overflow here ends in an infinity too
    double zr = zLoad.Re;
    double zi = zLoad.Im;
    bool inRange = true;
    for (const TLCItem& e : network) {
        double x;
        if (e.xtype == xtInductor) {
            x = omega * e.value;
        } else if (e.value > 0) {
            const double p = omega * e.value;
            inRange &= std::fabs(p) <= max;
            x = -1.0 / p;
        } else {
            x = 0.0;
        }
        if (e.conn == ctSeries) {
            zi = zi + x;
            continue;
        }
        const double nRe = -(zi * x);
        const double nIm = zr * x;
        const double sRe = zr;
        const double sIm = zi + x;
        const double d = sRe * sRe + sIm * sIm;
        inRange &= d <= max;
        zr = (nRe * sRe + nIm * sIm) / d;
        zi = (nIm * sRe - nRe * sIm) / d;
    }
    if (!inRange || !(std::fabs(zr) <= max) || !(std::fabs(zi) <= max)) [[unlikely]]
        return carefulInputImpedance(zLoad, network, freq);
    return {zr, zi};
}

// The reflection magnitude of r + jx against r0 when the squares overflow a double: every
// term divided by the largest magnitude first, so that the sums stay near 1. Infinities and
// NaNs give NaN, as the plain formula does.
[[gnu::noinline, gnu::cold]] double scaledReflection(double r, double x, double r0) {
    const double scale = std::fmax(std::fmax(std::fabs(r), std::fabs(x)), std::fabs(r0));
    const double rs = r / scale;
    const double xs = x / scale;
    const double r0s = r0 / scale;
    const double numerator = (rs - r0s) * (rs - r0s) + xs * xs;
    return std::sqrt(numerator / NonZero((rs + r0s) * (rs + r0s) + xs * xs));
}

} // namespace

TRectComplex NetworkInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> network,
                                   double freq) {
    if (network.empty())
        return zLoad;
    if (Settings.AnyPhysicalModel())
        return carefulInputImpedance(zLoad, network, freq);
    return losslessInputImpedance(zLoad, network, freq);
}

std::vector<TRectComplex> NodeImpedances(const TRectComplex& zLoad,
                                         std::span<const TLCItem> network, double freq) {
    std::vector<TRectComplex> nodes;
    nodes.reserve(network.size());
    if (!network.empty())
        walkNetwork(zLoad, network, freq, [&](const TLCItem&, TRectComplex, TRectComplex next) {
            nodes.push_back(next);
        });
    return nodes;
}

double CalcSwr(const TRectComplex& z, double r0, double maxSwr) {
    const double r = z.Re >= 0 ? z.Re : 0.0; // a negative or NaN resistance counts as 0
    const double x = z.Im;
    const long double numerator =
        static_cast<long double>(r - r0) * (r - r0) + static_cast<long double>(x) * x;
    const double sum = (r + r0) * (r + r0) + x * x;
    // rho: the reflection magnitude against the real reference r0.
    double rho = std::isfinite(sum) ? static_cast<double>(std::sqrt(numerator / NonZero(sum)))
                                    : scaledReflection(r, x, r0);
    if (!(rho <= 0.999999))
        rho = 0.999999;
    const double swr = (1 + rho) / (1 - rho);
    return maxSwr > 0 && maxSwr < swr ? maxSwr : swr;
}

double NetworkEfficiency(const TRectComplex& zLoad, std::span<const TLCItem> network, double freq) {
    if (network.empty())
        return 1.0;
    const double rl = zLoad.Re;
    // T starts as zLoad / R_L and collects the voltage ratio across every series element.
    TRectComplex t{1.0, CheckedDiv(zLoad.Im, rl)};
    const TRectComplex zin = walkNetwork(
        zLoad, network, freq, [&](const TLCItem& e, TRectComplex before, TRectComplex after) {
            if (e.conn == ctSeries)
                t = CplxMul(t, CplxDiv(after, before));
        });
    t = CplxInv(t);
    // m = |Re(zin)| / |zin|²: the input conductance per unit of input voltage squared.
    const double m = CplxAbs(CplxDiv({zin.Re, 0.0}, CplxMul(zin, zin)));
    const double absT = CplxAbs(t);
    return CheckedDiv(CheckedResult(absT * absT), CheckedResult(rl * m));
}

std::string CplxToStr(const TRectComplex& z) {
    if (z.Im >= 0 || std::isnan(z.Im))
        return FormatFloat("#0.0", z.Re) + "+" + FormatFloat("#0.0", z.Im) + "j";
    return FormatFloat("#0.0", z.Re) + "-" + FormatFloat("#0.0", std::fabs(z.Im)) + "j";
}
