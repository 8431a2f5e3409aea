#include "evaluation.hpp"

#include "line_physics.hpp"
#include "number_text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// The walk's helpers that take or return a four-double vector are always inlined into the one
// function built for the processors that have it (at -O0 too), so no such vector crosses a call:
// GCC's note on the calling convention of such vectors does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// The wider walk needs GCC's or Clang's function targets and run-time processor check. A macro,
// since it chooses code that other compilers could not even read.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KORVANE_WIDE_WALK 1 // NOLINT(cppcoreguidelines-macro-usage)
#else
#define KORVANE_WIDE_WALK 0 // NOLINT(cppcoreguidelines-macro-usage)
#endif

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
    LadderWalk(double freq, const TComponentSettings& settings)
        : m_freq(freq), m_settings(settings) {}

    // One step from the running impedance z across element e. A parallel combination
    // (Z·Ze)/(Z+Ze) that faults although both are finite becomes 0 + j0. A line section's
    // propagation is left in `line` for the caller who asks for it.
    TRectComplex step(TRectComplex z, const TLCItem& e, LineAtFreq* line = nullptr) const {
        if (e.xtype == xtLine && e.conn == ctSeries) [[unlikely]]
            return section(z, e, line);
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
    // A line section in cascade: the whole transform, not an impedance added.
    TRectComplex section(TRectComplex z, const TLCItem& e, LineAtFreq* line) const {
        checked(z);
        const LineAtFreq l = LinePropagation(e.line, e.value, m_freq);
        if (line)
            *line = l;
        return LineInputImpedance(l, z);
    }

    TRectComplex impedance(TRectComplex z, const TLCItem& e) const {
        try {
            return e.Impedance(m_freq, m_settings);
        } catch (const FloatingPointError&) {
            checked(z); // an earlier overflow came first
            throw;
        }
    }

    double m_freq;
    const TComponentSettings& m_settings;
};

// Calls visit(element, node before it, node after it) for every element in walk order and
// returns the last node, checked. A visitor that takes a fourth argument gets a line section's
// propagation there, taken once for the step and the visitor.
template <class Visit>
TRectComplex walkNetwork(TRectComplex z, std::span<const TLCItem> network, double freq,
                         const TComponentSettings& settings, Visit&& visit) {
    const LadderWalk walk(freq, settings);
    // Written by a section's step and read only after it.
    [[maybe_unused]] LineAtFreq line;
    for (const TLCItem& e : network) {
        if constexpr (std::is_invocable_v<Visit, const TLCItem&, TRectComplex, TRectComplex,
                                          const LineAtFreq&>) {
            const TRectComplex next = walk.step(z, e, &line);
            visit(e, z, next, line);
            z = next;
        } else {
            const TRectComplex next = walk.step(z, e);
            visit(e, z, next);
            z = next;
        }
    }
    return checked(z);
}

// The efficiency as a walk goes: T starts as zLoad / R_L and collects the voltage ratio across
// every series element; at the input, the share of the input power that reaches R_L.
class EfficiencyTrace {
public:
    explicit EfficiencyTrace(const TRectComplex& zLoad)
        : m_rl(zLoad.Re), m_t{1.0, CheckedDiv(zLoad.Im, zLoad.Re)} {}

    // A step across e from `before` to `after`; `line` is a line section's propagation.
    void across(const TLCItem& e, TRectComplex before, TRectComplex after, const LineAtFreq& line) {
        if (e.conn != ctSeries)
            return;
        if (e.xtype == xtLine)
            m_t = CplxMul(m_t, LineVoltageRatio(line, before));
        else
            m_t = CplxMul(m_t, CplxDiv(after, before));
    }

    double at(const TRectComplex& zin) const {
        const TRectComplex t = CplxInv(m_t);
        // m = |Re(zin)| / |zin|²: the input conductance per unit of input voltage squared.
        const double m = CplxAbs(CplxDiv({zin.Re, 0.0}, CplxMul(zin, zin)));
        const double absT = CplxAbs(t);
        return CheckedDiv(CheckedResult(absT * absT), CheckedResult(m_rl * m));
    }

private:
    double m_rl;
    TRectComplex m_t;
};

// Out of line, so that the optimistic lossless loop below owns the registers.
[[gnu::noinline]] TRectComplex carefulInputImpedance(const TRectComplex& zLoad,
                                                     std::span<const TLCItem> network, double freq,
                                                     const TComponentSettings& settings) {
    return walkNetwork(zLoad, network, freq, settings,
                       [](const TLCItem&, TRectComplex, TRectComplex) {});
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
//
// Two doubles in one vector register: the compiler's vector extension, whose arithmetic is the
// processor's per-lane IEEE arithmetic, the same as for a single double.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));

constexpr double maxDouble = std::numeric_limits<double>::max();

// The overflows a walk notes on the way. For one double a flag, which a comparison keeps
// cheaply; a Pair has no branches, so there the note is arithmetic: v − v is +0 for a finite
// v and NaN for an infinite or NaN one, and a NaN stays in the sum.
struct OverflowFlag {
    bool inRange = true;
    void note(double v) { inRange &= std::fabs(v) <= maxDouble; }
};
template <typename V> struct OverflowSum {
    V sum{}; // zero in every lane
    // Always inlined: a four-double vector passed to a function built for the baseline would
    // cross between two calling conventions, at every optimization level.
    [[gnu::always_inline]] void note(V v) { sum += v - v; }
};

// The walk is written once for a value type V, a double for one frequency or a Pair for two,
// and for `n` of them side by side, so that one frequency or several give the same bits: each
// lane has the same IEEE operations in the same order. Side by side, the lanes' divisions
// overlap instead of each waiting for the one before.
template <typename V, typename Overflow, std::size_t n>
[[gnu::always_inline]] inline void losslessWalk(std::span<const TLCItem> network,
                                                const V (&omega)[n], V (&zr)[n], V (&zi)[n],
                                                Overflow (&overflow)[n]) {
    for (const TLCItem& e : network) {
        V x[n];
        if (e.xtype == xtInductor) {
            for (std::size_t l = 0; l < n; ++l)
                x[l] = omega[l] * e.value;
        } else if (e.xtype != xtCapacitor) [[unlikely]] {
            // A line: noted as an overflow, so that the careful walk, which has the line's
            // transform, gives the result.
            for (std::size_t l = 0; l < n; ++l) {
                overflow[l].note(V{} + HUGE_VAL);
                x[l] = V{};
            }
        } else if (e.value > 0) {
            for (std::size_t l = 0; l < n; ++l) {
                const V p = omega[l] * e.value;
                overflow[l].note(p);
                x[l] = -1.0 / p;
            }
        } else {
            for (std::size_t l = 0; l < n; ++l)
                x[l] = V{}; // zero in every lane
        }
        if (e.conn == ctSeries) {
            for (std::size_t l = 0; l < n; ++l)
                zi[l] = zi[l] + x[l];
            continue;
        }
        for (std::size_t l = 0; l < n; ++l) {
            const V nRe = -(zi[l] * x[l]);
            const V nIm = zr[l] * x[l];
            const V sRe = zr[l];
            const V sIm = zi[l] + x[l];
            const V d = sRe * sRe + sIm * sIm;
            overflow[l].note(d);
            zr[l] = (nRe * sRe + nIm * sIm) / d;
            zi[l] = (nIm * sRe - nRe * sIm) / d;
        }
    }
}

[[gnu::always_inline]] inline TRectComplex
losslessInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> network, double freq,
                       const TComponentSettings& settings) {
    const double omega[1] = {TwoPi * freq}; // an overflow here ends in an infinity too
    double zr[1] = {zLoad.Re};
    double zi[1] = {zLoad.Im};
    OverflowFlag overflow[1];
    losslessWalk(network, omega, zr, zi, overflow);
    if (!overflow[0].inRange || !(std::fabs(zr[0]) <= maxDouble) ||
        !(std::fabs(zi[0]) <= maxDouble)) [[unlikely]]
        return carefulInputImpedance(zLoad, network, freq, settings);
    return {zr[0], zi[0]};
}

// NetworkResponse with lossless coils and capacitors, written out without the branches of the
// careful walk and the efficiency's checks: the same IEEE operations in the same order. An
// infinity or NaN that a check would have raised carries through sums and products to the end;
// only a division hides one in its divisor (x/∞ = 0), so every divisor is noted, as v − v, in a
// sum that a value beyond the double range turns into NaN, and so are the results. The lines'
// own figures keep their checks. Nothing when a note or a line says that a check would have
// fired: the careful walk then gives the response, with its faults and its reset parallel
// combinations. Throws what the lines throw.
std::optional<TNetworkResponse> quickResponse(const TRectComplex& zLoad,
                                              std::span<const TLCItem> network, double freq) {
    double notes = 0; // +0 while every noted value is finite
    auto note = [&notes](double v) {
        notes += v - v;
        return v;
    };
    const double rl = zLoad.Re;
    if (rl == 0.0) [[unlikely]]
        return std::nullopt;
    TRectComplex t{1.0, zLoad.Im / rl};
    // T·q, and a / b, with CplxMul's and CplxDiv's operations.
    auto multiply = [&t](TRectComplex q) {
        t = {t.Re * q.Re - t.Im * q.Im, t.Re * q.Im + t.Im * q.Re};
    };
    auto divide = [&note](TRectComplex a, TRectComplex b) -> TRectComplex {
        const double d = note(b.Re * b.Re + b.Im * b.Im);
        const double re = a.Re * b.Re + a.Im * b.Im;
        const double im = a.Im * b.Re - a.Re * b.Im;
        return {re / d, im / d};
    };
    const double omega = TwoPi * freq;
    TRectComplex z = zLoad;
    // A parallel step across ze.
    auto parallel = [&](TRectComplex ze) {
        const bool reactive = ze.Re == 0.0;
        const double nRe = reactive ? -(z.Im * ze.Im) : z.Re * ze.Re - z.Im * ze.Im;
        const double nIm = reactive ? z.Re * ze.Im : z.Re * ze.Im + z.Im * ze.Re;
        const double sRe = z.Re + ze.Re;
        const double sIm = z.Im + ze.Im;
        const double d = note(sRe * sRe + sIm * sIm);
        z = {(nRe * sRe + nIm * sIm) / d, (nIm * sRe - nRe * sIm) / d};
    };
    const std::size_t n = network.size();
    for (std::size_t i = 0; i < n;) {
        const TLCItem& e = network[i++];
        if (e.xtype == xtLine) {
            const LineAtFreq l = LinePropagation(e.line, e.value, freq);
            if (e.conn != ctSeries) {
                parallel(LineStubImpedance(l, e.line.shortEnd));
                continue;
            }
            // The careful walk raises an overflow that reaches a section there.
            note(z.Re);
            note(z.Im);
            note(t.Re);
            note(t.Im);
            if (!(notes == 0.0))
                return std::nullopt;
            const TRectComplex before = z;
            z = LineInputImpedance(l, z);
            multiply(LineVoltageRatio(l, before));
            continue;
        }
        // The coils and capacitors up to the next line, in a loop that calls nothing, so that
        // the walk's figures stay in registers. Each of them checks ω, even a capacitor of 0 F.
        // A kind this walk does not know goes to the careful walk.
        note(omega);
        for (const TLCItem* c = &e;; c = &network[i++]) {
            if (c->xtype != xtInductor && c->xtype != xtCapacitor) [[unlikely]]
                return std::nullopt;
            const double x = c->xtype == xtInductor ? omega * c->value
                             : c->value > 0         ? -1.0 / note(omega * c->value)
                                                    : 0.0;
            if (c->conn == ctSeries) {
                const TRectComplex after{z.Re + 0.0, z.Im + x};
                multiply(divide(after, z));
                z = after;
            } else {
                parallel({0.0, x});
            }
            if (i == n || network[i].xtype == xtLine)
                break;
        }
    }
    // EfficiencyTrace::at.
    const double td = note(t.Re * t.Re + t.Im * t.Im);
    const TRectComplex inverse{t.Re / td, -t.Im / td};
    const TRectComplex zz{z.Re * z.Re - z.Im * z.Im, z.Re * z.Im + z.Im * z.Re};
    const TRectComplex g = divide({z.Re, 0.0}, zz);
    auto abs = [](TRectComplex a) {
        const long double sum =
            static_cast<long double>(a.Re) * a.Re + static_cast<long double>(a.Im) * a.Im;
        return static_cast<double>(std::sqrt(sum));
    };
    const double m = abs(g);
    const double absT = abs(inverse);
    const double efficiency = (absT * absT) / note(rl * m);
    note(z.Re);
    note(z.Im);
    note(efficiency);
    if (!(notes == 0.0)) [[unlikely]]
        return std::nullopt;
    return TNetworkResponse{z, efficiency, FpFault::Overflow};
}

// NetworkInputImpedance with a fault as no value.
std::optional<TRectComplex> inputImpedanceOrNone(const TRectComplex& zLoad,
                                                 std::span<const TLCItem> network, double freq,
                                                 const TComponentSettings& settings) {
    try {
        return NetworkInputImpedance(zLoad, network, freq, settings);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

// A vector of f(0), f(1), ... in its lanes, built whole: a store into one lane of a vector
// not yet set reads to the compiler as a use of the others.
template <typename V, typename F, std::size_t... J>
[[gnu::always_inline]] inline V lanesOf(F&& f, std::index_sequence<J...>) {
    return V{f(J)...};
}
template <typename V, typename F> [[gnu::always_inline]] inline V lanesOf(F&& f) {
    return lanesOf<V>(f, std::make_index_sequence<sizeof(V) / sizeof(double)>());
}

// The points in groups of lanes walked side by side, `vectors` vectors of V each. The last
// group is padded with copies of its last point, whose results are dropped, so that a rest
// takes the lanes' walk too. Each lane has the one-point walk's IEEE operations in the same
// order, so that the lanes give its bits; a lane that noted an overflow is walked again alone.
template <typename V, std::size_t vectors>
[[gnu::always_inline]] inline void
laneGroups(std::span<const TRectComplex> loads, std::span<const TLCItem> network,
           std::span<const double> freqs, std::span<std::optional<TRectComplex>> out,
           const TComponentSettings& settings) {
    constexpr std::size_t width = sizeof(V) / sizeof(double);
    constexpr std::size_t lanes = width * vectors;
    const std::size_t n = loads.size();
    for (std::size_t i = 0; i < n; i += lanes) {
        const std::size_t count = std::min(lanes, n - i);
        V omega[vectors], zr[vectors], zi[vectors];
        for (std::size_t k = 0; k < vectors; ++k) {
            const auto point = [&](std::size_t j) {
                return i + std::min(k * width + j, count - 1);
            };
            omega[k] = lanesOf<V>([&](std::size_t j) { return TwoPi * freqs[point(j)]; });
            zr[k] = lanesOf<V>([&](std::size_t j) { return loads[point(j)].Re; });
            zi[k] = lanesOf<V>([&](std::size_t j) { return loads[point(j)].Im; });
        }
        OverflowSum<V> overflow[vectors];
        losslessWalk(network, omega, zr, zi, overflow);
        for (std::size_t k = 0; k < vectors; ++k) {
            // In range: no overflow noted and a finite result, all shown by a zero sum.
            const V check = overflow[k].sum + (zr[k] - zr[k]) + (zi[k] - zi[k]);
            for (std::size_t j = 0; j < width && k * width + j < count; ++j) {
                const std::size_t at = i + k * width + j;
                if (check[j] == 0.0) [[likely]]
                    out[at] = TRectComplex{zr[k][j], zi[k][j]};
                else
                    out[at] = inputImpedanceOrNone(loads[at], network, freqs[at], settings);
            }
        }
    }
}

// Two pairs, what every x86-64 processor has: four frequencies keep the divider busy and leave
// the registers enough for the walk.
void baselineLaneGroups(std::span<const TRectComplex> loads, std::span<const TLCItem> network,
                        std::span<const double> freqs, std::span<std::optional<TRectComplex>> out,
                        const TComponentSettings& settings) {
    laneGroups<Pair, 2>(loads, network, freqs, out, settings);
}

#if KORVANE_WIDE_WALK
// Four doubles to a register where the processor has them (chosen at run time, so that a build
// for the baseline runs everywhere): eight frequencies in two of them. AVX2 alone brings no
// fused multiply-add, and the file is built without contraction, so the lanes round as the
// baseline's do.
using Quad = double __attribute__((vector_size(4 * sizeof(double))));

[[gnu::target("avx2")]] void wideLaneGroups(std::span<const TRectComplex> loads,
                                            std::span<const TLCItem> network,
                                            std::span<const double> freqs,
                                            std::span<std::optional<TRectComplex>> out,
                                            const TComponentSettings& settings) {
    laneGroups<Quad, 2>(loads, network, freqs, out, settings);
}
#else
void wideLaneGroups(std::span<const TRectComplex> loads, std::span<const TLCItem> network,
                    std::span<const double> freqs, std::span<std::optional<TRectComplex>> out,
                    const TComponentSettings& settings) {
    baselineLaneGroups(loads, network, freqs, out, settings);
}
#endif

} // namespace

TRectComplex NetworkInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> network,
                                   double freq, const TComponentSettings& settings) {
    if (network.empty())
        return zLoad;
    if (settings.AnyPhysicalModel())
        return carefulInputImpedance(zLoad, network, freq, settings);
    return losslessInputImpedance(zLoad, network, freq, settings);
}

bool WideWalkPresent() {
#if KORVANE_WIDE_WALK
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

void NetworkInputImpedances(std::span<const TRectComplex> loads, std::span<const TLCItem> network,
                            std::span<const double> freqs,
                            std::span<std::optional<TRectComplex>> out,
                            const TComponentSettings& settings, WalkLanes lanes) {
    if (freqs.size() != loads.size() || out.size() != loads.size())
        throw std::invalid_argument(
            "NetworkInputImpedances: loads, frequencies and output differ in length");
    if (network.empty() || settings.AnyPhysicalModel()) {
        for (std::size_t i = 0; i < loads.size(); ++i)
            out[i] = inputImpedanceOrNone(loads[i], network, freqs[i], settings);
        return;
    }
    if (lanes == WalkLanes::Widest && WideWalkPresent())
        wideLaneGroups(loads, network, freqs, out, settings);
    else
        baselineLaneGroups(loads, network, freqs, out, settings);
}

TRectComplex FeedLineInputImpedance(const TRectComplex& zLoad, std::span<const TLCItem> lines,
                                    double freq) {
    static const TComponentSettings anySettings;
    return NetworkInputImpedance(zLoad, lines, freq, anySettings);
}

std::vector<TRectComplex> NodeImpedances(const TRectComplex& zLoad,
                                         std::span<const TLCItem> network, double freq,
                                         const TComponentSettings& settings) {
    std::vector<TRectComplex> nodes;
    nodes.reserve(network.size());
    if (!network.empty())
        walkNetwork(
            zLoad, network, freq, settings,
            [&](const TLCItem&, TRectComplex, TRectComplex next) { nodes.push_back(next); });
    return nodes;
}

// The reflection magnitude of r + jx against r0 when the squares overflow a double: every
// term divided by the largest magnitude first, so that the sums stay near 1. Infinities and
// NaNs give NaN, as the plain formula does.
double ScaledReflection(double r, double x, double r0) {
    const double scale = std::fmax(std::fmax(std::fabs(r), std::fabs(x)), std::fabs(r0));
    const double rs = r / scale;
    const double xs = x / scale;
    const double r0s = r0 / scale;
    const double numerator = (rs - r0s) * (rs - r0s) + xs * xs;
    return std::sqrt(numerator / NonZero((rs + r0s) * (rs + r0s) + xs * xs));
}

double CalcSwr(const TRectComplex& z, double r0, double maxSwr) {
    return SwrOfReflection(ReflectionMagnitude(z, r0), maxSwr);
}

double NetworkEfficiency(const TRectComplex& zLoad, std::span<const TLCItem> network, double freq,
                         const TComponentSettings& settings) {
    if (network.empty())
        return 1.0;
    EfficiencyTrace trace(zLoad);
    const TRectComplex zin =
        walkNetwork(zLoad, network, freq, settings,
                    [&](const TLCItem& e, TRectComplex before, TRectComplex after,
                        const LineAtFreq& line) { trace.across(e, before, after, line); });
    return trace.at(zin);
}

TNetworkResponse NetworkResponse(const TRectComplex& zLoad, std::span<const TLCItem> network,
                                 double freq, const TComponentSettings& settings) {
    TNetworkResponse r{zLoad, 1.0, FpFault::Overflow};
    if (network.empty())
        return r;
    if (!settings.AnyPhysicalModel()) {
        try {
            if (const std::optional<TNetworkResponse> quick = quickResponse(zLoad, network, freq))
                return *quick;
        } catch (const FloatingPointError&) {
            // A line's fault: the careful walk raises it, or a fault before it, in its order.
        }
    }
    // The efficiency's own faults end only the efficiency; the walk's end both, as they do in
    // NetworkInputImpedance. The handlers cost nothing until a fault is thrown.
    std::optional<EfficiencyTrace> trace;
    auto fail = [&](const FloatingPointError& e) {
        trace.reset();
        r.efficiency.reset();
        r.efficiencyFault = e.fault();
    };
    try {
        trace.emplace(zLoad);
    } catch (const FloatingPointError& e) {
        fail(e);
    }
    r.zin = walkNetwork(
        zLoad, network, freq, settings,
        [&](const TLCItem& e, TRectComplex before, TRectComplex after, const LineAtFreq& line) {
            if (!trace)
                return;
            try {
                trace->across(e, before, after, line);
            } catch (const FloatingPointError& f) {
                fail(f);
            }
        });
    if (trace) {
        try {
            r.efficiency = trace->at(r.zin);
        } catch (const FloatingPointError& e) {
            fail(e);
        }
    }
    return r;
}

std::string CplxToStr(const TRectComplex& z) {
    if (z.Im >= 0 || std::isnan(z.Im))
        return FormatFloat("#0.0", z.Re) + "+" + FormatFloat("#0.0", z.Im) + "j";
    return FormatFloat("#0.0", z.Re) + "-" + FormatFloat("#0.0", std::fabs(z.Im)) + "j";
}
