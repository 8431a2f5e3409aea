#include "evaluation.hpp"

#include "number_text.hpp"

#include <cmath>
#include <limits>

namespace {

inline bool finite(const TRectComplex& z) {
    return std::isfinite(z.Re) && std::isfinite(z.Im);
}

// The walk over a network at one frequency, the optimizer's innermost loop. It reads the loss
// settings once, inlines the lossless element impedances and checks for overflow lazily: an
// infinity or NaN that arises in the walk is carried to the end, or to the next parallel
// combination, and raised there as the overflow it started as. The element's own division
// faults are raised at once. Results and faults are those of the element-by-element
// arithmetic with TLCItem::Impedance.
class LadderWalk {
public:
    explicit LadderWalk(double freq)
        : m_freq(freq), m_omega(CheckedResult(TwoPi * freq)), m_lossy(Settings.AnyPhysicalModel()) {
    }

    // One step from the running impedance z across element e. A parallel combination
    // (Z·Ze)/(Z+Ze) that faults although both are finite becomes 0 + j0.
    TRectComplex step(const TRectComplex& z, const TLCItem& e) const {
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

    // The walk's result: an overflow carried this far is raised now.
    static const TRectComplex& checked(const TRectComplex& z) {
        if (!finite(z)) [[unlikely]]
            ThrowFp(FpFault::Overflow);
        return z;
    }

private:
    TRectComplex impedance(const TRectComplex& z, const TLCItem& e) const {
        if (m_lossy) [[unlikely]]
            return lossyImpedance(z, e);
        if (e.xtype == xtInductor)
            return {0.0, m_omega * e.value};
        if (!(e.value > 0))
            return {0.0, 0.0};
        const double p = m_omega * e.value;
        if (!(p > 0.0 && p <= std::numeric_limits<double>::max())) [[unlikely]] {
            checked(z); // an earlier overflow came first
            ThrowFp(p == 0.0 ? FpFault::DivideByZero : FpFault::Overflow);
        }
        return {0.0, -1.0 / p};
    }

    TRectComplex lossyImpedance(const TRectComplex& z, const TLCItem& e) const {
        try {
            return e.Impedance(m_freq);
        } catch (const FloatingPointError&) {
            checked(z); // an earlier overflow came first
            throw;
        }
    }

    double m_freq;
    double m_omega;
    bool m_lossy;
};

} // namespace

TRectComplex NetworkInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> network,
                                   double freq) {
    if (network.empty())
        return zLoad;
    const LadderWalk walk(freq);
    TRectComplex z = zLoad;
    for (const TLCItem& e : network)
        z = walk.step(z, e);
    return LadderWalk::checked(z);
}

std::vector<TRectComplex> NodeImpedances(const TRectComplex& zLoad,
                                         std::span<const TLCItem> network, double freq) {
    std::vector<TRectComplex> nodes;
    nodes.reserve(network.size());
    if (network.empty())
        return nodes;
    const LadderWalk walk(freq);
    TRectComplex z = zLoad;
    for (const TLCItem& e : network) {
        z = walk.step(z, e);
        nodes.push_back(z);
    }
    LadderWalk::checked(z);
    return nodes;
}

double CalcSwr(const TRectComplex& z, double r0, double maxSwr) {
    const double r = z.Re >= 0 ? z.Re : 0.0; // a negative or NaN resistance counts as 0
    const double x = z.Im;
    const long double numerator =
        static_cast<long double>(r - r0) * (r - r0) + static_cast<long double>(x) * x;
    const double denominator = NonZero((r + r0) * (r + r0) + x * x);
    // rho: the reflection magnitude against the real reference r0.
    double rho = static_cast<double>(std::sqrt(numerator / denominator));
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
    const LadderWalk walk(freq);
    TRectComplex previous = zLoad;
    for (const TLCItem& e : network) {
        const TRectComplex node = walk.step(previous, e);
        if (e.conn == ctSeries)
            t = CplxMul(t, CplxDiv(node, previous));
        previous = node;
    }
    LadderWalk::checked(previous);
    t = CplxInv(t);
    const TRectComplex& zin = previous;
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
