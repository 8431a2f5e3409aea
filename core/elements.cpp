/*
 * Gives a network element its impedance at a frequency and its value as text. Impedance reads the
 * global Settings on each call, so a change there holds from the next call on.
 */
#include "elements.hpp"

#include "number_text.hpp"

#include <cmath>

TComponentSettings Settings;
TLCNetwork MatchNetwork;

TRectComplex ParallelToSeries(const TRectComplex& p) {
    const double r = p.Re;
    const double x = p.Im;
    if (r == 0.0 && x == 0.0)
        return {0.0, 0.0};
    // r = 100 and x = -100 give k = -0.5 and so 50 - j50. Both at zero would divide 0 by 0, hence
    // the early return.
    const double k = CheckedDiv(CheckedResult(r * x), CheckedResult(r * r + x * x));
    return {CheckedResult(x * k), CheckedResult(r * k)};
}

TRectComplex TLCItem::Impedance(double freq) const {
    const TComponentSettings& s = Settings;
    const double omega = CheckedResult(TwoPi * freq);
    if (xtype == xtInductor) {
        const double x = CheckedResult(omega * value);
        if (!s.InductorPhysicalModel)
            return {0.0, x};
        // Q grows in proportion to frequency here, which keeps the series resistance constant.
        if (s.InductorQFrequency > 0)
            return {CheckedDiv(CheckedResult(std::fabs(x) * s.InductorQFrequency),
                               CheckedResult(s.InductorQ * freq)),
                    x};
        return {CheckedDiv(std::fabs(x), s.InductorQ), x};
    }
    const double x = value > 0 ? CheckedDiv(-1.0, CheckedResult(omega * value)) : 0.0;
    if (!s.CapacitorPhysicalModel)
        return {0.0, x};
    // The loss is a parallel resistance of Q·|x|; with a Q frequency set, Q falls as 1/freq.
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
    if (xtype == xtCapacitor) {
        v = value * 1e12;
        unit = "pF";
    } else {
        v = value * 1e9;
        unit = "nH";
        // The unit is settled before the decimals: 1500 nH becomes "1.5uH".
        if (v >= 1000) {
            v = v / 1000;
            unit = "uH";
        }
    }
    return FormatFloat(v < 10 ? "#0.0" : "#0", v) + unit;
}
