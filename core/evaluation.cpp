#include "evaluation.hpp"

#include "number_text.hpp"

#include <cmath>

namespace {

// One step of the ladder walk. A parallel combination (Z·Ze)/(Z+Ze) that would fault becomes
// 0 + j0; checked without exceptions because this is the optimizer's innermost loop.
inline TRectComplex walkStep(const TRectComplex& z, const TLCItem& e, double freq) {
    const TRectComplex ze = e.Impedance(freq);
    if (e.conn == ctSeries)
        return CplxAdd(z, ze);
    const double nRe = z.Re * ze.Re - z.Im * ze.Im;
    const double nIm = z.Re * ze.Im + z.Im * ze.Re;
    const double sRe = z.Re + ze.Re;
    const double sIm = z.Im + ze.Im;
    const double d = sRe * sRe + sIm * sIm;
    const double re = (nRe * sRe + nIm * sIm) / d;
    const double im = (nIm * sRe - nRe * sIm) / d;
    // An overflow anywhere in the numerators leaves an infinity or NaN in a quotient; one in
    // the denominator shows in d itself.
    if (d == 0.0 || !std::isfinite(d) || !std::isfinite(re) || !std::isfinite(im))
        return {0.0, 0.0};
    return {re, im};
}

} // namespace

TRectComplex NetworkInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> network,
                                   double freq) {
    TRectComplex z = zLoad;
    for (const TLCItem& e : network)
        z = walkStep(z, e, freq);
    return z;
}

std::vector<TRectComplex> NodeImpedances(const TRectComplex& zLoad,
                                         std::span<const TLCItem> network, double freq) {
    std::vector<TRectComplex> nodes;
    nodes.reserve(network.size());
    TRectComplex z = zLoad;
    for (const TLCItem& e : network) {
        z = walkStep(z, e, freq);
        nodes.push_back(z);
    }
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
    TRectComplex previous = zLoad;
    for (const TLCItem& e : network) {
        const TRectComplex node = walkStep(previous, e, freq);
        if (e.conn == ctSeries)
            t = CplxMul(t, CplxDiv(node, previous));
        previous = node;
    }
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
