// From the bench back to the design: the element values that make the predicted input of a
// design match what its built box measures at its input, what to change on the bench, and the
// built box re-tuned on the parts that can be adjusted.
#pragma once

#include "core/model/elements.hpp"
#include "core/response/load_curve.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The built box as the fit sees it: the network with its values, a capacitance across each
// coil (farads, 0 for every other element) and a length of line at the antenna end, between
// the load and element 0.
struct BuiltBox {
    TLCNetwork network;
    std::vector<double> strays; // one per element; empty: none
    double extraLine = 0;       // metres
    TLineCable extraCable;      // the line's cable

    // The impedance the transmitter sees with zLoad at the antenna end.
    TRectComplex inputImpedance(const TRectComplex& zLoad, double freq,
                                const TComponentSettings& settings) const;
};

// The largest |SWR predicted − SWR measured| against r0 over the measured samples where the
// load's curve gives a load, and the frequency where it lies: what the Plots window's status
// line says beside the as-built trace. Nothing when no sample has a load.
struct SwrDifference {
    double worst = 0;
    double freq = 0; // hertz
};
std::optional<SwrDifference> LargestSwrDifference(const BuiltBox& box, const LoadCurve& load,
                                                  const LoadCurve& measured, double r0,
                                                  const TComponentSettings& settings);

struct AsBuiltOptions {
    // The elements whose values may move, by index; empty: every coil and capacitor that is not
    // locked. A line never moves.
    std::vector<std::size_t> free;
    bool strays = false;    // fit a capacitance across each coil
    bool extraLine = false; // fit a length of line at the antenna end (connector and pigtail)
    TLineCable extraCable;  // that line's cable: by default a lossless 50 ohm, VF 0.66
};

// One fitted quantity: an element's value, the stray across a coil, or the extra line.
struct AsBuiltRow {
    enum class Kind { Value, Stray, Line };
    Kind kind = Kind::Value;
    std::size_t element = 0;  // the element of a value or a stray
    std::string name;         // "L2", "L2 stray", "antenna line"
    TXType unit = xtInductor; // what the values are: henries, farads or metres
    double design = 0;        // 0 for a stray and the extra line
    double fitted = 0;
    // The fitted value's standard error in percent of its own size; none where it is not
    // determined or the fitted value is 0.
    std::optional<double> stderrPct;
    bool determined = true;
    std::string action; // what to do on the bench, one sentence

    // The change in percent of the design value; none for a stray and the extra line.
    std::optional<double> changePct() const {
        if (kind != Kind::Value || design == 0)
            return std::nullopt;
        return 100 * (fitted - design) / design;
    }
};

struct AsBuiltFit {
    std::vector<AsBuiltRow> rows; // values in network order from the Tx end, then strays, line
    // The worst |SWR predicted − SWR measured| left over the samples, against the goal, and
    // the frequency where it lies.
    double residualSwr = 0;
    double residualFreq = 0;
    BuiltBox built;       // the box as the fit found it
    TLCNetwork corrected; // the design with the fitted values (strays and the line left out)
    int iterations = 0;
};

// The reason a measurement cannot be fitted, or empty: no samples, a gap in it, a sample
// outside the load's curve or in one of its gaps, nothing free, or fewer numbers measured than
// there are to fit.
std::string AsBuiltProblem(std::span<const TLCItem> network, const LoadCurve& load,
                           const LoadCurve& measured, const AsBuiltOptions& options);

// Fits the free values (and the strays and the extra line when asked) so that the box's input
// impedance with `load` at the antenna end matches `measured`, least squares over the
// measured samples on the reflection against the goal resistance r0, Γ = (Z − r0)/(Z + r0).
// Throws AppError with AsBuiltProblem's reason when there is one.
AsBuiltFit FitAsBuilt(std::span<const TLCItem> network, const LoadCurve& load,
                      const LoadCurve& measured, double r0, const TComponentSettings& settings,
                      const AsBuiltOptions& options = {});

// The built box re-tuned: only the adjustable elements move (each one's value, from the fitted
// box's), everything else stays as built, strays and extra line included. It minimises the
// sum over freqs of |Γ|² against r0 with the load at the antenna end: the match over the band,
// the load's curve giving the load at each frequency.
struct TunedBox {
    BuiltBox built;
    TLCNetwork network;               // the corrected design with the tuned values
    std::vector<std::string> actions; // "C1: 120 pF → 135 pF", per adjustable element
    double worstSwrBefore = 0, worstSwrAfter = 0;
};
// Throws AppError when an adjustable element is a line or out of range, or freqs leave the
// load's curve.
TunedBox TuneBuiltBox(const BuiltBox& built, std::span<const std::size_t> adjustable,
                      const LoadCurve& load, std::span<const double> freqs, double r0,
                      const TComponentSettings& settings);
