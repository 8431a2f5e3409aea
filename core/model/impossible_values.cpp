#include "impossible_values.hpp"

std::string ElementValueProblem(const TLCItem& item) {
    if (item.value > 0)
        return {};
    return item.xtype == xtCapacitor
               ? "A capacitance of 0 or below is not physical: no capacitor has it, so the "
                 "results computed with it describe no network that can be built."
               : "An inductance of 0 or below is not physical: no coil has it, so the results "
                 "computed with it describe no network that can be built.";
}

std::string MatchPointProblem(const TMatchPoint& point) {
    std::string why;
    if (point.freq <= 0)
        why = "A frequency of 0 Hz or below is not physical: no load can be measured there.";
    if (point.z.Re < 0) {
        if (!why.empty())
            why += ' ';
        why += "A negative load resistance is not physical: a passive antenna would give back "
               "more power than it takes.";
    }
    return why;
}
