#include "as_built_fit.hpp"

#include "least_squares.hpp"

#include "core/model/errors.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/element_names.hpp"
#include "core/parts/winding.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

using Complex = std::complex<double>;

Complex toComplex(const TRectComplex& z) {
    return {z.Re, z.Im};
}

// Γ = (Z − r0)/(Z + r0): the reflection against the real goal resistance.
Complex reflection(const TRectComplex& z, double r0) {
    const Complex c = toComplex(z);
    return (c - r0) / (c + r0);
}

std::string hertz(double f) {
    return FloatToStr(f) + " Hz";
}

// The fit's parameters: each free value as its relative change from the design, each coil's
// stray in picofarads and the extra line in centimetres, so that all are of a size.
struct Layout {
    std::vector<std::size_t> values; // element indices, from the Tx end
    std::vector<std::size_t> coils;  // element indices with a stray, from the Tx end
    bool line = false;
    std::size_t count() const { return values.size() + coils.size() + (line ? 1 : 0); }
};

constexpr double picofarad = 1e-12;
constexpr double centimetre = 0.01;

BuiltBox boxAt(const BuiltBox& base, const Layout& layout, std::span<const double> x) {
    BuiltBox box = base;
    std::size_t j = 0;
    for (const std::size_t k : layout.values)
        box.network[k].value = base.network[k].value * (1 + x[j++]);
    for (const std::size_t k : layout.coils)
        box.strays[k] = x[j++] * picofarad;
    if (layout.line)
        box.extraLine = x[j] * centimetre;
    return box;
}

std::vector<std::size_t> freeElements(std::span<const TLCItem> network,
                                      const AsBuiltOptions& options) {
    std::vector<std::size_t> free = options.free;
    if (free.empty())
        for (std::size_t k = 0; k < network.size(); ++k)
            if (!network[k].isLine() && !network[k].locked)
                free.push_back(k);
    std::sort(free.begin(), free.end(), std::greater<>());
    free.erase(std::unique(free.begin(), free.end()), free.end());
    return free;
}

Layout layoutFor(std::span<const TLCItem> network, const AsBuiltOptions& options) {
    Layout layout;
    layout.values = freeElements(network, options);
    if (options.strays)
        for (std::size_t k = network.size(); k-- > 0;)
            if (network[k].xtype == xtInductor)
                layout.coils.push_back(k);
    layout.line = options.extraLine;
    return layout;
}

// The loads at the measured frequencies (AsBuiltProblem has made sure there are).
std::vector<TRectComplex> loadsAt(const LoadCurve& load, std::span<const LoadSample> samples) {
    LoadInterpolator at(load.samples);
    std::vector<TRectComplex> loads;
    loads.reserve(samples.size());
    for (const LoadSample& s : samples)
        loads.push_back(*at.at(s.freq));
    return loads;
}

std::string joinNames(std::span<const std::string> names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// Whether the fit moved a value by less than it can tell: within two standard errors, or
// under half a percent, which no builder trims.
bool asDesigned(const AsBuiltRow& row) {
    const double change = std::fabs(*row.changePct());
    return change < 0.5 || (row.stderrPct && change < 2 * *row.stderrPct);
}

std::string valueAction(const AsBuiltRow& row, const TLCItem& element) {
    const std::string fitted = PartValueText(element.xtype, row.fitted);
    const std::string design = PartValueText(element.xtype, row.design);
    const std::string difference = PartValueText(element.xtype, std::fabs(row.fitted - row.design));
    if (element.xtype == xtCapacitor) {
        if (asDesigned(row))
            return row.name + " measures " + fitted + " against " + design + ": leave it";
        return row.fitted < row.design
                   ? row.name + " is " + difference + " low: add " + difference
                   : row.name + " is " + difference + " high: take " + difference + " off";
    }
    const std::string head = row.name + " measures " + fitted + " against " + design + ": ";
    if (asDesigned(row))
        return head + "leave it";
    const TWindingChoice choice = WindingChoiceOf(element.winding);
    if (choice.kind != TWindingChoice::Kind::None) {
        // The coil was wound to the build sheet's turns for the design value; its inductance
        // goes with the square of the turns, so the turns that give the design value on the
        // coil as it came out are those times √(design/fitted).
        const TWindingSummary wound = SummarizeWinding(row.design, choice, {});
        const int built = wound.turns;
        const int wanted =
            std::max(1, static_cast<int>(std::lround(built * std::sqrt(row.design / row.fitted))));
        const std::string turns = " (" + std::to_string(built) + " \u2192 " +
                                  std::to_string(wanted) + " on " + wound.core + ")";
        if (wanted == built)
            return head + "within a turn of " + std::to_string(built) + " on " + wound.core +
                   ": spread or squeeze the turns";
        const int by = std::abs(built - wanted);
        const std::string count = std::to_string(by) + (by == 1 ? " turn" : " turns");
        return head + (wanted < built ? "remove " : "add ") + count + turns;
    }
    return head + (row.fitted > row.design ? "take " + difference + " off" : "add " + difference);
}

std::string strayAction(const AsBuiltRow& row, const std::string& coil) {
    const double spread = row.stderrPct ? *row.stderrPct / 100 * std::fabs(row.fitted) : 0;
    if (row.fitted <= 2 * spread || row.fitted < 0.1 * picofarad)
        return "no capacitance across " + coil + " shows";
    return coil + " has " + PartValueText(xtCapacitor, row.fitted) +
           " across it: keep its leads short and apart, and the coil away from the case";
}

std::string lineAction(const AsBuiltRow& row) {
    const double spread = row.stderrPct ? *row.stderrPct / 100 * std::fabs(row.fitted) : 0;
    if (std::fabs(row.fitted) <= 2 * spread || std::fabs(row.fitted) < 0.005)
        return "no extra line at the antenna end shows";
    return "the antenna end has " + FormatFloat("#0.000", row.fitted) +
           " m of line the design lacks: shorten the connection or add it to the design as a "
           "line";
}

} // namespace

TRectComplex BuiltBox::inputImpedance(const TRectComplex& zLoad, double freq,
                                      const TComponentSettings& settings) const {
    TRectComplex z = zLoad;
    if (extraLine != 0) {
        const TLCItem line{ctSeries, xtLine, extraLine, true, extraCable};
        z = NetworkInputImpedance(z, std::span(&line, 1), freq, settings);
    }
    const bool anyStray =
        std::any_of(strays.begin(), strays.end(), [](double c) { return c != 0; });
    if (!anyStray)
        return NetworkInputImpedance(z, network, freq, settings);
    const double omega = 2 * std::numbers::pi * freq;
    for (std::size_t k = 0; k < network.size(); ++k) {
        const TLCItem& e = network[k];
        if (k >= strays.size() || strays[k] == 0) {
            z = NetworkInputImpedance(z, std::span(&e, 1), freq, settings);
            continue;
        }
        // The coil with its stray across it is one impedance, put in series or across as the
        // coil is.
        const Complex own = toComplex(e.Impedance(freq, settings));
        const Complex across = 1.0 / (1.0 / own + Complex(0, omega * strays[k]));
        const Complex run = toComplex(z);
        const Complex next = e.conn == ctSeries ? run + across : run * across / (run + across);
        z = std::isfinite(next.real()) && std::isfinite(next.imag())
                ? TRectComplex{next.real(), next.imag()}
                : TRectComplex{0, 0};
    }
    return z;
}

std::optional<SwrDifference> LargestSwrDifference(const BuiltBox& box, const LoadCurve& load,
                                                  const LoadCurve& measured, double r0,
                                                  const TComponentSettings& settings) {
    LoadInterpolator at(load.samples);
    std::optional<SwrDifference> largest;
    for (const LoadSample& s : measured.samples) {
        const std::optional<TRectComplex> zLoad = at.at(s.freq);
        if (!zLoad)
            continue;
        const TRectComplex z = box.inputImpedance(*zLoad, s.freq, settings);
        const double d = std::fabs(CalcSwr(z, r0, 0) - CalcSwr(s.z, r0, 0));
        if (!largest || d > largest->worst)
            largest = SwrDifference{d, s.freq};
    }
    return largest;
}

std::string AsBuiltProblem(std::span<const TLCItem> network, const LoadCurve& load,
                           const LoadCurve& measured, const AsBuiltOptions& options) {
    if (measured.empty())
        return "the measurement at the input has no samples";
    if (load.empty())
        return "no load is known: the antenna's curve is needed";
    const std::vector<CurveGap> gaps = CurveGaps(measured.samples);
    if (!gaps.empty())
        return "the measurement at the input has a gap from " + hertz(gaps.front().from) + " to " +
               hertz(gaps.front().to) +
               ", where nothing was measured: measure the band in one sweep";
    const std::string band =
        " (the antenna's curve runs from " + hertz(load.minFreq()) + " to " + hertz(load.maxFreq());
    for (const LoadSample& s : measured.samples) {
        if (s.freq < load.minFreq() || s.freq > load.maxFreq())
            return "the measurement at the input has a sample at " + hertz(s.freq) +
                   ", outside the design's band" + band + "): measure the box over that band";
        if (const std::optional<CurveGap> gap = CurveGapAt(load.samples, s.freq))
            return "the measurement at the input has a sample at " + hertz(s.freq) +
                   ", in a gap of the antenna's curve from " + hertz(gap->from) + " to " +
                   hertz(gap->to) + ", where no load is known";
        if (!InterpolateLoad(load, s.freq))
            return "no load is known at " + hertz(s.freq);
    }
    for (const std::size_t k : options.free) {
        if (k >= network.size())
            return "there is no element " + std::to_string(k) + " to fit";
        if (network[k].isLine())
            return ElementName(network, k) + " is a line; only coils and capacitors are fitted";
        if (!(network[k].value > 0))
            return ElementName(network, k) + " has no positive value to fit from";
    }
    const Layout layout = layoutFor(network, options);
    if (layout.count() == 0)
        return "no element may move: every coil and capacitor is locked";
    const std::size_t numbers = 2 * measured.samples.size();
    if (numbers <= layout.count())
        return std::to_string(measured.samples.size()) + " samples cannot fix " +
               std::to_string(layout.count()) + " values: measure at least " +
               std::to_string(layout.count() / 2 + 1) + " frequencies";
    return {};
}

AsBuiltFit FitAsBuilt(std::span<const TLCItem> network, const LoadCurve& load,
                      const LoadCurve& measured, double r0, const TComponentSettings& settings,
                      const AsBuiltOptions& options) {
    if (const std::string why = AsBuiltProblem(network, load, measured, options); !why.empty())
        throw AppError("The as-built fit cannot start: " + why);
    const Layout layout = layoutFor(network, options);
    BuiltBox base;
    base.network.assign(network.begin(), network.end());
    base.strays.assign(network.size(), 0.0);
    base.extraCable = options.extraCable;
    const std::vector<TRectComplex> loads = loadsAt(load, measured.samples);
    std::vector<Complex> target;
    target.reserve(measured.samples.size());
    for (const LoadSample& s : measured.samples)
        target.push_back(reflection(s.z, r0));

    LeastSquaresProblem problem;
    problem.residualCount = 2 * measured.samples.size();
    problem.start.assign(layout.count(), 0.0);
    // A value keeps a tenth of its design value at least; strays and the line are free.
    problem.lower.assign(layout.count(), -std::numeric_limits<double>::infinity());
    std::fill_n(problem.lower.begin(), layout.values.size(), -0.9);
    problem.residuals = [&](std::span<const double> x, std::span<double> r) {
        const BuiltBox box = boxAt(base, layout, x);
        for (std::size_t i = 0; i < loads.size(); ++i) {
            const Complex g =
                reflection(box.inputImpedance(loads[i], measured.samples[i].freq, settings), r0) -
                target[i];
            r[2 * i] = g.real();
            r[2 * i + 1] = g.imag();
        }
    };
    const LeastSquaresFit fit = FitLeastSquares(problem);
    const ParameterSpread spread = SpreadOfFit(fit);

    AsBuiltFit result;
    result.iterations = fit.iterations;
    result.built = boxAt(base, layout, fit.x);
    result.corrected = result.built.network;
    std::vector<std::string> names;
    for (const std::size_t k : layout.values)
        names.push_back(ElementName(network, k));
    for (const std::size_t k : layout.coils)
        names.push_back(ElementName(network, k) + " stray");
    if (layout.line)
        names.push_back("antenna line");
    for (std::size_t j = 0; j < layout.count(); ++j) {
        AsBuiltRow row;
        row.name = names[j];
        row.determined = spread.determined[j];
        if (j < layout.values.size()) {
            row.kind = AsBuiltRow::Kind::Value;
            row.element = layout.values[j];
            row.unit = network[row.element].xtype;
            row.design = network[row.element].value;
            row.fitted = result.built.network[row.element].value;
            if (row.determined)
                row.stderrPct = 100 * spread.standardError[j] / (1 + fit.x[j]);
        } else if (j < layout.values.size() + layout.coils.size()) {
            row.kind = AsBuiltRow::Kind::Stray;
            row.element = layout.coils[j - layout.values.size()];
            row.unit = xtCapacitor;
            row.fitted = result.built.strays[row.element];
        } else {
            row.kind = AsBuiltRow::Kind::Line;
            row.unit = xtLine;
            row.fitted = result.built.extraLine;
        }
        if (row.kind != AsBuiltRow::Kind::Value && row.determined && fit.x[j] != 0)
            row.stderrPct = 100 * spread.standardError[j] / std::fabs(fit.x[j]);
        if (!row.determined) {
            std::vector<std::string> others;
            for (const std::size_t b : spread.confusedWith[j])
                others.push_back(names[b]);
            row.action = others.empty()
                             ? "not determined: the measurement does not depend on " + row.name
                             : "not determined: the measurement cannot tell " + row.name +
                                   " from " + joinNames(others);
        } else if (row.kind == AsBuiltRow::Kind::Value) {
            row.action = valueAction(row, network[row.element]);
        } else if (row.kind == AsBuiltRow::Kind::Stray) {
            row.action = strayAction(row, ElementName(network, row.element));
        } else {
            row.action = lineAction(row);
        }
        result.rows.push_back(std::move(row));
    }
    // AsBuiltProblem made sure every sample has a load.
    const SwrDifference left = *LargestSwrDifference(result.built, load, measured, r0, settings);
    result.residualSwr = left.worst;
    result.residualFreq = left.freq;
    return result;
}

TunedBox TuneBuiltBox(const BuiltBox& built, std::span<const std::size_t> adjustable,
                      const LoadCurve& load, std::span<const double> freqs, double r0,
                      const TComponentSettings& settings) {
    if (adjustable.empty())
        throw AppError("No part is adjustable: name the variable capacitors and tapped coils");
    for (const std::size_t k : adjustable)
        if (k >= built.network.size() || built.network[k].isLine() || !(built.network[k].value > 0))
            throw AppError(k < built.network.size()
                               ? ElementName(built.network, k) + " cannot be adjusted"
                               : "There is no element " + std::to_string(k) + " to adjust");
    std::vector<TRectComplex> loads;
    LoadInterpolator at(load.samples);
    for (const double f : freqs) {
        const std::optional<TRectComplex> z = at.at(f);
        if (!z)
            throw AppError("No load is known at " + hertz(f) + " to tune the box for");
        loads.push_back(*z);
    }
    if (loads.empty())
        throw AppError("No frequency to tune the box for");
    Layout layout;
    layout.values.assign(adjustable.begin(), adjustable.end());
    std::sort(layout.values.begin(), layout.values.end(), std::greater<>());
    layout.values.erase(std::unique(layout.values.begin(), layout.values.end()),
                        layout.values.end());
    const auto worst = [&](const BuiltBox& box) {
        double w = 1;
        for (std::size_t i = 0; i < loads.size(); ++i)
            w = std::max(w, CalcSwr(box.inputImpedance(loads[i], freqs[i], settings), r0, 0));
        return w;
    };
    LeastSquaresProblem problem;
    problem.residualCount = 2 * loads.size();
    problem.start.assign(layout.count(), 0.0);
    problem.lower.assign(layout.count(), -0.9);
    problem.residuals = [&](std::span<const double> x, std::span<double> r) {
        const BuiltBox box = boxAt(built, layout, x);
        for (std::size_t i = 0; i < loads.size(); ++i) {
            const Complex g = reflection(box.inputImpedance(loads[i], freqs[i], settings), r0);
            r[2 * i] = g.real();
            r[2 * i + 1] = g.imag();
        }
    };
    const LeastSquaresFit fit = FitLeastSquares(problem);
    TunedBox tuned;
    tuned.built = boxAt(built, layout, fit.x);
    tuned.network = tuned.built.network;
    for (const std::size_t k : layout.values) {
        const TXType type = built.network[k].xtype;
        tuned.actions.push_back(ElementName(built.network, k) + ": " +
                                PartValueText(type, built.network[k].value) + " \u2192 " +
                                PartValueText(type, tuned.network[k].value));
    }
    tuned.worstSwrBefore = worst(built);
    tuned.worstSwrAfter = worst(tuned.built);
    return tuned;
}
