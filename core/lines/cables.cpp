/*
 * Looks up feed lines in a constant table and fits loss constants to measured points. FindCable
 * goes from an id to its entry, CableOf from a line's values back to the entry, and CableText
 * builds on CableOf to label a line. Both lookups return pointers into the table, which last as
 * long as the program and are not the caller's to free. FitLossConstants uses no table data.
 */
#include "cables.hpp"

#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"

#include <array>
#include <cctype>
#include <cmath>

namespace {

// The numbers are Z0, velocity factor, k1 and k2, for a loss in dB per 100 ft with the frequency
// in MHz: RG-58 at 100 MHz loses 0.4439·10 + 0.00129·100 = 4.568 dB. Keep the array size equal to
// the number of rows, since a spare entry would have a null id, which FindCable cannot compare.
constexpr std::array<TCableType, 10> Table{{
    {"RG-58", "RG-58 (solid PE)", {50, 0.66, 0.4439, 0.00129, false}, ""},
    {"RG-8X",
     "RG-8X (foam PE)",
     {50, 0.78, 0.3481, 0.00178, false},
     "Makers give the velocity factor as anything from 0.78 to 0.82."},
    {"RG-213", "RG-213 (solid PE)", {50, 0.66, 0.1896, 0.00139, false}, ""},
    {"LMR-240", "LMR-240 class", {50, 0.84, 0.24208, 0.00033, false}, ""},
    {"LMR-400", "LMR-400 class", {50, 0.85, 0.12229, 0.00026, false}, ""},
    {"9913", "9913 class (air-spaced PE)", {50, 0.84, 0.1202, 0.00072, false}, ""},
    {"RG-6",
     "RG-6 (75 ohms)",
     {75, 0.82, 0.1861, 0.000415, false},
     "Loss is published from 270 MHz up only. A copper-clad steel centre, as in much RG-6, "
     "loses several times this at low HF."},
    {"450-window",
     "450 ohm window line",
     {450, 0.91, 0.0278, 0, false},
     "Measured Z0 is 360 to 410 ohms and the velocity factor 0.90 to 0.93. The loss is a "
     "handbook table's; conductor physics gives about twice as much (k1 0.0536), and wet or "
     "dirty line loses much more."},
    {"300-twin",
     "300 ohm twin lead",
     {300, 0.81, 0.102, 0, false},
     "Makers give the velocity factor as 0.80 to 0.82; #22 wire loses more than #20."},
    {"600-open",
     "600 ohm open wire (#12)",
     {600, 0.98, 0.0192, 0, false},
     "The velocity factor is about 0.98."},
}};

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts matter because tolower is undefined for a negative char other than EOF.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::span<const TCableType> CableTable() {
    return Table;
}

const TCableType* FindCable(std::string_view id) {
    for (const TCableType& c : Table)
        if (sameText(c.id, id))
            return &c;
    return nullptr;
}

const TCableType* CableOf(const TLineCable& cable) {
    // The comparison is exact, so one changed digit makes a user line. The shortEnd flag takes no
    // part, so a shorted stub still finds its cable.
    for (const TCableType& c : Table)
        if (c.cable.r0 == cable.r0 && c.cable.vf == cable.vf && c.cable.k1 == cable.k1 &&
            c.cable.k2 == cable.k2)
            return &c;
    return nullptr;
}

std::string CableText(const TLineCable& cable) {
    if (const TCableType* c = CableOf(cable))
        return c->id;
    return "Z0 " + FloatToStr(cable.r0) + ", VF " + FloatToStr(cable.vf);
}

std::pair<double, double> FitLossConstants(std::span<const TLossPoint> points) {
    if (points.empty())
        throw AppError("A loss fit needs at least one loss point");
    for (const TLossPoint& p : points) {
        // The negated test also refuses NaN, which fails every ordered comparison.
        if (!(p.freqMhz > 0) || !std::isfinite(p.freqMhz))
            throw AppError("A loss point's frequency must be more than 0 MHz, not " +
                           FloatToStr(p.freqMhz));
        if (!(p.dbPer100Ft >= 0) || !std::isfinite(p.dbPer100Ft))
            throw AppError("A loss point's loss must not be negative, not " +
                           FloatToStr(p.dbPer100Ft));
    }
    // k1 alone: the least-squares k1 of L = k1·√f.
    auto k1Only = [&] {
        // Setting the derivative of the squared error to zero gives k1 = Σ√f·L / Σf, whose divisor
        // is positive once the frequencies have passed the checks above.
        double sl = 0, ss = 0;
        for (const TLossPoint& p : points) {
            sl += std::sqrt(p.freqMhz) * p.dbPer100Ft;
            ss += p.freqMhz;
        }
        return std::pair{sl / ss, 0.0};
    };
    if (points.size() == 1)
        return k1Only();
    // The normal equations of L = k1·u + k2·v with u = √f, v = f.
    double uu = 0, uv = 0, vv = 0, ul = 0, vl = 0;
    // For 1 dB at 1 MHz and 2.5 dB at 4 MHz the sums are uu 5, uv 9, vv 17, ul 6 and vl 11, so det
    // is 4, k1 is 0.75 and k2 is 0.25.
    for (const TLossPoint& p : points) {
        const double u = std::sqrt(p.freqMhz), v = p.freqMhz;
        uu += u * u;
        uv += u * v;
        vv += v * v;
        ul += u * p.dbPer100Ft;
        vl += v * p.dbPer100Ft;
    }
    const double det = uu * vv - uv * uv;
    // Equal frequencies make det zero but for rounding, so it is measured against uu·vv, not
    // against a fixed size.
    if (!(std::fabs(det) > 1e-12 * uu * vv))
        throw AppError("The loss points need two different frequencies to fix k1 and k2");
    const double k1 = (ul * vv - vl * uv) / det;
    const double k2 = (vl * uu - ul * uv) / det;
    if (k2 < 0 || k1 < 0) {
        // The constraint binds: the best fit with k2 = 0 (or, were k1 to go negative, k1 = 0).
        if (k2 < 0)
            return k1Only();
        return {0.0, vl / vv};
    }
    return {k1, k2};
}
