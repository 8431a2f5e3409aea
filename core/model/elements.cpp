#include "elements.hpp"

#include "line_physics.hpp"
#include "number_text.hpp"

#include <cmath>
#include <limits>

TComponentSettings Settings;
TLCNetwork MatchNetwork;

TRectComplex ParallelToSeries(const TRectComplex& p) {
    const double r = p.Re;
    const double x = p.Im;
    if (r == 0.0 && x == 0.0)
        return {0.0, 0.0};
    constexpr double smallest = std::numeric_limits<double>::min();
    const double product = r * x;
    const double sum = r * r + x * x;
    if (sum >= smallest && sum <= std::numeric_limits<double>::max() &&
        (std::fabs(product) >= smallest || product == 0.0)) [[likely]] {
        const double k = product / sum;
        return {x * k, r * k};
    }
    // The squares overflow, or underflow and lose their digits: with both parts divided by the
    // larger magnitude m, R·X²/(R² + X²) = R·(X/m)·(X/m)/((R/m)² + (X/m)²), and likewise for
    // the reactance. Neither result exceeds its input, so only an infinite or NaN input fails.
    const double m = std::fmax(std::fabs(r), std::fabs(x));
    const double rs = r / m;
    const double xs = x / m;
    const double d = rs * rs + xs * xs;
    return {CheckedResult(r * xs * xs / d), CheckedResult(x * rs * rs / d)};
}

TRectComplex TLCItem::Impedance(double freq) const {
    return Impedance(freq, Settings);
}

TRectComplex TLCItem::Impedance(double freq, const TComponentSettings& s) const {
    if (xtype == xtLine)
        return LineStubImpedance(LinePropagation(line, value, freq), line.shortEnd);
    const double omega = CheckedResult(TwoPi * freq);
    if (xtype == xtInductor) {
        const double x = CheckedResult(omega * value);
        if (!s.InductorPhysicalModel)
            return {0.0, x};
        if (s.UseEstimatedCoilQ) {
            if (const double q = EstimatedCoilQ(winding, freq); q > 0)
                return {CheckedDiv(std::fabs(x), q), x};
        }
        if (s.InductorQFrequency > 0)
            return {CheckedDiv(CheckedResult(std::fabs(x) * s.InductorQFrequency),
                               CheckedResult(s.InductorQ * freq)),
                    x};
        return {CheckedDiv(std::fabs(x), s.InductorQ), x};
    }
    const double x = value > 0 ? CheckedDiv(-1.0, CheckedResult(omega * value)) : 0.0;
    if (!s.CapacitorPhysicalModel)
        return {0.0, x};
    const double rp =
        s.CapacitorQFrequency > 0
            ? CheckedDiv(CheckedResult(std::fabs(x) * s.CapacitorQ * s.CapacitorQFrequency), freq)
            : CheckedResult(std::fabs(x) * s.CapacitorQ);
    return ParallelToSeries({rp, x});
}

std::string TLCItem::AsStringValue() const {
    if (value == 0.0)
        return {};
    double v;
    const char* unit;
    if (xtype == xtLine)
        return FormatFloat(value < 10 ? "#0.00" : "#0.0", value) + "m";
    if (xtype == xtCapacitor) {
        v = value * 1e12;
        unit = "pF";
    } else {
        v = value * 1e9;
        unit = "nH";
        if (v >= 1000) {
            v = v / 1000;
            unit = "uH";
        }
    }
    // Beyond what the label's pattern shows, the value is written in the general real-number
    // text instead, which turns scientific at the extremes: a huge part must not read "0pF".
    if (!std::isfinite(v))
        return FloatToStr(value) + (xtype == xtCapacitor ? "F" : "H");
    if (std::fabs(v) < 0.05 || std::fabs(v) >= 1e15)
        return FloatToStr(v) + unit;
    return FormatFloat(v < 10 ? "#0.0" : "#0", v) + unit;
}

std::size_t ElementNumber(std::size_t networkSize, std::size_t k) {
    return networkSize - k;
}

std::string ElementName(std::span<const TLCItem> network, std::size_t k) {
    const TLCItem& e = network[k];
    return (e.isLine()               ? "TL"
            : e.xtype == xtCapacitor ? "C"
                                     : "L") +
           std::to_string(ElementNumber(network.size(), k));
}
