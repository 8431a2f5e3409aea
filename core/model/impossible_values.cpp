#include "impossible_values.hpp"

#include <cctype>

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

std::string OptimizerLimitsNote(const TComponentSettings& s) {
    std::string what;
    const auto add = [&what](const char* problem) {
        what += what.empty() ? problem : std::string(", ") + problem;
    };
    // Written so that a NaN limit counts as crossed too.
    if (!(s.MinCapacitance <= s.MaxCapacitance))
        add("Min C is above max C");
    if (!(s.MinInductance <= s.MaxInductance))
        add("Min L is above max L");
    if (s.InductorPhysicalModel && !(s.InductorQ > 0))
        add("inductor Q is 0 or less");
    if (s.CapacitorPhysicalModel && !(s.CapacitorQ > 0))
        add("capacitor Q is 0 or less");
    if (what.empty())
        return {};
    what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    return what + ": Optimize cannot tune values and runs until it is stopped.";
}
