#include "walk_derivatives.hpp"

#include "line_physics.hpp"

#include <stdexcept>

namespace {

// The walk's complex numbers: plain arithmetic, without std::complex's recovery of infinities
// (a library call on every division), which would cost more than the walk itself. A figure
// that overflows ends as an infinity or NaN, which the caller refuses.
struct Cx {
    double re = 0, im = 0;
};
inline Cx operator+(Cx a, Cx b) {
    return {a.re + b.re, a.im + b.im};
}
inline Cx operator-(Cx a, Cx b) {
    return {a.re - b.re, a.im - b.im};
}
inline Cx operator-(Cx a) {
    return {-a.re, -a.im};
}
inline Cx operator*(Cx a, Cx b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Cx inverse(Cx a) {
    const double d = a.re * a.re + a.im * a.im;
    return {a.re / d, -a.im / d};
}
inline Cx cx(const std::complex<double>& z) {
    return {z.real(), z.imag()};
}
inline std::complex<double> toStd(Cx z) {
    return {z.re, z.im};
}

} // namespace

// The chain rule over the ladder, every step a function of the node before it and of its value:
// z' = f(z, v). The forward walk keeps each step's partials; the way back carries a = ∂Zin/∂z'
// and b = ∂ln T/∂z' down the ladder, T being the voltage ratio from the load's resistance to the
// input that NetworkEfficiency collects across the series elements (η = |1/T|² / (R_L·m) with
// m = |Re Zin| / |Zin|²). Every step is holomorphic in z and v, so a and b are complex numbers.
std::complex<double>
InputImpedanceDerivatives(const TRectComplex& zLoad, std::span<const TLCItem> network, double freq,
                          const TComponentSettings& settings, std::span<TWalkStep> steps,
                          std::span<std::complex<double>> dZin, std::span<double> dLnEfficiency) {
    const std::size_t n = network.size();
    const bool efficiency = !dLnEfficiency.empty();
    if (steps.size() < n || dZin.size() < n || (efficiency && dLnEfficiency.size() < n))
        throw std::invalid_argument("InputImpedanceDerivatives: scratch shorter than the network");
    const bool lossless = !settings.AnyPhysicalModel();
    const double omega = TwoPi * freq;
    Cx z{zLoad.Re, zLoad.Im};
    // A step in parallel with ze: z' = z·ze/(z + ze), ∂z'/∂z = (ze/(z + ze))²,
    // ∂z'/∂ze = (z/(z + ze))².
    auto parallel = [&z](TWalkStep& s, Cx ze, Cx dze) {
        const Cx inv = inverse(z + ze);
        const Cx u = ze * inv;
        const Cx w = z * inv;
        s.dz = toStd(u * u);
        s.dv = toStd(w * w * dze);
        z = z * u;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const TLCItem& e = network[k];
        TWalkStep& s = steps[k];
        s.z = toStd(z);
        s.lnTz = 0;
        s.lnTv = 0;
        s.ratio = false;
        if (e.xtype == xtLine) {
            const LineConstants p = LineConstantsAt(e.line, freq);
            const LineAtFreq l = LineAtLength(e.line, p, e.value);
            const Cx z0 = cx(l.z0), ch = cx(l.cosh), sh = cx(l.sinh);
            const Cx lg{e.value * p.alpha, e.value * p.beta}; // ∂(γℓ)/∂ln ℓ
            if (e.conn == ctSeries) {
                // z' = Z0·N/D with N = z·cosh + Z0·sinh, D = Z0·cosh + z·sinh; cosh² − sinh² = 1
                // makes ∂z'/∂z = (Z0/D)² and ∂z'/∂ln ℓ = Z0·γℓ·(1 − (N/D)²).
                const Cx num = z * ch + z0 * sh;
                const Cx invDen = inverse(z0 * ch + z * sh);
                const Cx q = z0 * invDen;
                const Cx nd = num * invDen;
                s.dz = toStd(q * q);
                s.dv = toStd(z0 * lg * (Cx{1, 0} - nd * nd));
                // The section's voltage ratio r = cosh + (Z0/z)·sinh.
                const Cx invZ = inverse(z);
                const Cx z0z = z0 * invZ;
                const Cx invR = inverse(ch + z0z * sh);
                s.lnTz = toStd(-(z0z * invZ * sh * invR));
                s.lnTv = toStd(lg * (sh + z0z * ch) * invR);
                z = z0 * nd;
                continue;
            }
            // A stub in parallel: Z0·tanh γℓ shorted, Z0·coth γℓ open.
            const Cx invC = inverse(ch), invS = inverse(sh);
            const Cx ze = e.line.shortEnd ? z0 * sh * invC : z0 * ch * invS;
            const Cx dze = e.line.shortEnd ? z0 * lg * invC * invC : -(z0 * lg * invS * invS);
            parallel(s, ze, dze);
            continue;
        }
        // Under every loss model a coil's impedance is proportional to its inductance and a
        // capacitor's to the inverse of its capacitance: ∂Ze/∂ln v = ±Ze.
        Cx ze;
        if (lossless) {
            ze = {0.0, e.xtype == xtInductor ? omega * e.value
                       : e.value > 0         ? -1.0 / (omega * e.value)
                                             : 0.0};
        } else {
            const TRectComplex zr = e.Impedance(freq, settings);
            ze = {zr.Re, zr.Im};
        }
        const Cx dze = e.xtype == xtInductor ? ze : -ze;
        if (e.conn == ctSeries) {
            s.dz = 1;
            s.dv = toStd(dze);
            s.ratio = true;
            z = z + ze;
            continue;
        }
        parallel(s, ze, dze);
    }
    const Cx zin = z;
    const Cx invZin = inverse(zin);
    Cx a{1, 0}, b{0, 0};
    Cx after = zin;
    for (std::size_t k = n; k-- > 0;) {
        const TWalkStep& s = steps[k];
        const Cx dv = cx(s.dv), dz = cx(s.dz);
        const Cx slope = a * dv;
        dZin[k] = toStd(slope);
        a = a * dz;
        if (!efficiency)
            continue;
        // ln T gains ln(after) − ln(before) across a series coil or capacitor.
        if (s.ratio)
            b = b + inverse(after);
        const Cx dLnT = b * dv + cx(s.lnTv);
        dLnEfficiency[k] = -2 * dLnT.re - slope.re / zin.re + 2 * (slope * invZin).re;
        b = b * dz + cx(s.lnTz);
        if (s.ratio)
            b = b - inverse(cx(s.z));
        after = cx(s.z);
    }
    return toStd(zin);
}
