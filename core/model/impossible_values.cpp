#include "impossible_values.hpp"

#include <cctype>
#include <string_view>
#include <variant>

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

namespace {

using S = TComponentSettings;

// The least value a setting can have (`orEqual`: that value itself too), and why; a setting of a
// loss model only while the model is on, since one that is off keeps its values for its return
// and nothing uses them.
struct SettingRule {
    const char* key;
    double least;
    bool orEqual;
    const char* why;
    bool S::*onlyWith = nullptr;
};

constexpr const char* capacitanceLimit =
    "A capacitance limit of 0 or below is not physical: no capacitor has it, so a search kept "
    "within it can give a network that cannot be built.";
constexpr const char* inductanceLimit =
    "An inductance limit of 0 or below is not physical: no coil has it, so a search kept within "
    "it can give a network that cannot be built.";
constexpr const char* lineLimit =
    "A line length limit of 0 m or below is not physical: no line is that short, so a search "
    "kept within it can give a network that cannot be built.";
constexpr const char* qFrequency =
    "A Q frequency below 0 Hz is not physical: it is taken as 0, the same Q at every frequency.";

constexpr SettingRule settingRules[] = {
    {"min-capacitance", 0, false, capacitanceLimit},
    {"max-capacitance", 0, false, capacitanceLimit},
    {"min-inductance", 0, false, inductanceLimit},
    {"max-inductance", 0, false, inductanceLimit},
    {"inductor-q", 0, false,
     "An inductor Q of 0 or below is not physical: no coil has it, so the results computed "
     "with it describe no network that can be built.",
     &S::InductorPhysicalModel},
    {"inductor-q-frequency", 0, true, qFrequency, &S::InductorPhysicalModel},
    {"capacitor-q", 0, false,
     "A capacitor Q of 0 or below is not physical: no capacitor has it, so the results computed "
     "with it describe no network that can be built.",
     &S::CapacitorPhysicalModel},
    {"capacitor-q-frequency", 0, true, qFrequency, &S::CapacitorPhysicalModel},
    {"swr-weight", 0, true,
     "A negative SWR weight would make a search favour networks that lose more power: give a "
     "weight of 0 or more."},
    {"rating-margin", 1, true,
     "A rating margin below 1 would rate capacitors below their peak voltage: the ratings are "
     "worked out with a margin of 1."},
    {"min-line-length", 0, false, lineLimit},
    {"max-line-length", 0, false, lineLimit},
};

} // namespace

std::string SettingValueProblem(const TSettingEntry& entry, const TComponentSettings& s) {
    const auto* member = std::get_if<double S::*>(&entry.field);
    if (!member)
        return {};
    const double v = s.**member;
    for (const SettingRule& rule : settingRules) {
        if (std::string_view(entry.key) != rule.key || (rule.onlyWith && !(s.*rule.onlyWith)))
            continue;
        return (rule.orEqual ? v >= rule.least : v > rule.least) ? std::string() : rule.why;
    }
    return {};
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
    // A Q of 0 makes the loss model divide by it, so the first evaluation of such a part faults
    // and the run ends there; a Q below 0 is a gain, and the run tunes towards what no part does.
    std::string qs;
    bool ends = false;
    const auto q = [&qs, &ends](bool on, double value, const char* part) {
        if (!on || value > 0)
            return;
        ends = ends || !(value < 0);
        qs += std::string(" ") + part +
              (value < 0 ? " Q is below 0: a run tunes the network for parts that give power "
                           "instead of losing it."
                         : " Q is 0: the loss model divides by it, so a run ends at the first " +
                               std::string(part == std::string_view("Inductor") ? "inductor"
                                                                                : "capacitor") +
                               " it evaluates.");
    };
    q(s.InductorPhysicalModel, s.InductorQ, "Inductor");
    q(s.CapacitorPhysicalModel, s.CapacitorQ, "Capacitor");
    std::string note;
    if (!what.empty()) {
        what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
        // The Thorough fit bounds a value from both sides whichever way round the limits are
        // given, so crossed limits alone do not keep it from its goal.
        if (s.SearchMethod == TSearchMethod::Thorough)
            note = what + ": the Thorough search takes each crossed pair the other way round.";
        else
            note = what + (ends ? ": Optimize cannot tune values."
                                : ": Optimize cannot tune values and runs until it is stopped.");
    }
    return qs.empty() ? note : note.empty() ? qs.substr(1) : note + qs;
}
