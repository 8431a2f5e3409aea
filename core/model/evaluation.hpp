// Evaluation of a ladder network at one match point: the impedance the source sees, its SWR
// against the goal resistance and the network's efficiency. Pure functions of their arguments;
// the component settings (the loss models) come as a parameter, and the forms without one take
// the program's current settings.
#pragma once

#include "elements.hpp"
#include "errors.hpp"

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The load seen through every element, walking from index 0 (next to the load) to the source.
// A parallel combination that faults (the sum is zero, or a value overflows) resets the running
// impedance to 0 + j0 and the walk goes on. Allocates nothing.
TRectComplex NetworkInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> network,
                                   double freq, const TComponentSettings& settings);
inline TRectComplex NetworkInputImpedance(const TRectComplex& zLoad,
                                          std::span<const TLCItem> network, double freq) {
    return NetworkInputImpedance(zLoad, network, freq, Settings);
}

// The vector unit a batched walk takes its lanes from: the widest the processor has (chosen
// when the program runs), or the two doubles every x86-64 processor has. Both give the same bits.
enum class WalkLanes { Widest, Baseline };

// Whether WalkLanes::Widest walks more lanes than the baseline on this processor.
bool WideWalkPresent();

// NetworkInputImpedance of loads[i] at freqs[i] into out[i] for every i, bit for bit; where it
// raises a fault, out[i] is empty. Several frequencies are walked side by side, which takes
// less time than one after another. Allocates nothing. Throws std::invalid_argument when loads,
// freqs and out differ in length.
void NetworkInputImpedances(std::span<const TRectComplex> loads, std::span<const TLCItem> network,
                            std::span<const double> freqs,
                            std::span<std::optional<TRectComplex>> out,
                            const TComponentSettings& settings,
                            WalkLanes lanes = WalkLanes::Widest);

// The running impedance after each element; the last node is the input impedance.
std::vector<TRectComplex> NodeImpedances(const TRectComplex& zLoad,
                                         std::span<const TLCItem> network, double freq,
                                         const TComponentSettings& settings);
inline std::vector<TRectComplex> NodeImpedances(const TRectComplex& zLoad,
                                                std::span<const TLCItem> network, double freq) {
    return NodeImpedances(zLoad, network, freq, Settings);
}

// The load as lines alone present it: a feed line, FeedLineLength's elements. A line's transform
// depends on no component setting, so none is asked for.
TRectComplex FeedLineInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> lines,
                                    double freq);

// Standing-wave ratio of z against the real reference r0, at most maxSwr when maxSwr > 0.
double CalcSwr(const TRectComplex& z, double r0, double maxSwr);

// The reflection magnitude of r + jx against r0 when the squares overflow a double.
[[gnu::cold]] double ScaledReflection(double r, double x, double r0);

// The reflection magnitude |Γ| that CalcSwr turns into the ratio, not yet limited below 1: z
// against the real reference r0, a negative or NaN resistance counted as 0. Inline, for the
// sweep's loop over many frequencies.
inline double ReflectionMagnitude(const TRectComplex& z, double r0) {
    const double r = z.Re >= 0 ? z.Re : 0.0; // a negative or NaN resistance counts as 0
    const double x = z.Im;
    const long double numerator =
        static_cast<long double>(r - r0) * (r - r0) + static_cast<long double>(x) * x;
    const double sum = (r + r0) * (r + r0) + x * x;
    return std::isfinite(sum) ? static_cast<double>(std::sqrt(numerator / NonZero(sum)))
                              : ScaledReflection(r, x, r0);
}

// CalcSwr of a reflection magnitude from ReflectionMagnitude.
inline double SwrOfReflection(double rho, double maxSwr) {
    if (!(rho <= 0.999999))
        rho = 0.999999;
    const double swr = (1 + rho) / (1 - rho);
    return maxSwr > 0 && maxSwr < swr ? maxSwr : swr;
}

// Fraction of the power entering the network that reaches the load's resistance (1 = no loss).
// An empty network loses nothing and gives 1. Allocates nothing.
double NetworkEfficiency(const TRectComplex& zLoad, std::span<const TLCItem> network, double freq,
                         const TComponentSettings& settings);
inline double NetworkEfficiency(const TRectComplex& zLoad, std::span<const TLCItem> network,
                                double freq) {
    return NetworkEfficiency(zLoad, network, freq, Settings);
}

// The input impedance and the efficiency from one walk, which takes each line's propagation
// once, both to the bit: the impedance the careful walk gives (the last of NodeImpedances, and
// NetworkInputImpedance's wherever the network loses power), and NetworkEfficiency's efficiency.
// A fault of the walk travels out; a fault of the efficiency alone leaves it absent, with the
// fault that NetworkEfficiency raises. Allocates nothing.
struct TNetworkResponse {
    TRectComplex zin;
    std::optional<double> efficiency;
    FpFault efficiencyFault; // why the efficiency is absent
};
TNetworkResponse NetworkResponse(const TRectComplex& zLoad, std::span<const TLCItem> network,
                                 double freq, const TComponentSettings& settings);

// Whether the network holds a line with loss: its efficiency is then below 1 even with the
// lossless component models.
inline bool HasLossyLine(std::span<const TLCItem> network) {
    for (const TLCItem& e : network)
        if (e.xtype == xtLine && (e.line.k1 > 0 || e.line.k2 > 0))
            return true;
    return false;
}

// Whether the network loses power under the settings: a component model or a lossy line.
// Efficiency figures are shown, and searched for, only then.
inline bool LosesPower(std::span<const TLCItem> network, const TComponentSettings& settings) {
    return settings.AnyPhysicalModel() || HasLossyLine(network);
}

// "50.0+12.3j": both parts with one decimal, the sign taken from the unrounded imaginary part.
std::string CplxToStr(const TRectComplex& z);
