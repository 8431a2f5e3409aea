#include "setting_table.hpp"

#include "errors.hpp"
#include "number_text.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace {

using S = TComponentSettings;
using enum TSettingSaving;
using enum TCliForm;
using enum TCliGroup;

// The design file's order of old: the limits, the freedoms, the loss models, the weight, the
// coil Q, the margin and the method; what came later follows, written only when it differs from
// the default.
const TSettingEntry table[] = {
    {"min-capacitance", &S::MinCapacitance, "F", Always, true, "--min-c", Positive, Search,
     "capacitance in farads"},
    {"max-capacitance", &S::MaxCapacitance, "F", Always, true, "--max-c", Positive, Search,
     "capacitance in farads"},
    {"min-inductance", &S::MinInductance, "H", Always, true, "--min-l", Positive, Search,
     "inductance in henries"},
    {"max-inductance", &S::MaxInductance, "H", Always, true, "--max-l", Positive, Search,
     "inductance in henries"},
    {"allow-change-lc", &S::AllowChangeLC, "", Always, true, "--fixed-kinds", ClearsFlag, Search},
    {"allow-change-series-parallel", &S::AllowChangeSeriesParallel, "", Always, true,
     "--fixed-connections", ClearsFlag, Search},
    {"max-inductor-count", &S::MaxInductorCount, "", Always, true, "--max-inductors", Count,
     Search},
    {"inductor-physical-model", &S::InductorPhysicalModel, "", Always, true},
    {"inductor-q", &S::InductorQ, "", Always, true, "--inductor-q", Positive, Loss,
     "quality factor", &S::InductorPhysicalModel},
    {"inductor-q-frequency", &S::InductorQFrequency, "Hz", Always, true, "--inductor-q-freq",
     Frequency, Loss},
    {"capacitor-physical-model", &S::CapacitorPhysicalModel, "", Always, true},
    {"capacitor-q", &S::CapacitorQ, "", Always, true, "--capacitor-q", Positive, Loss,
     "quality factor", &S::CapacitorPhysicalModel},
    {"capacitor-q-frequency", &S::CapacitorQFrequency, "Hz", Always, true, "--capacitor-q-freq",
     Frequency, Loss},
    {"swr-weight", &S::SwrWeight, "", Always, true, "--swr-weight", NonNegative, Search, "weight"},
    {"use-estimated-coil-q", &S::UseEstimatedCoilQ, "", Always, true, "--coil-q", Switch, Loss, "",
     &S::InductorPhysicalModel},
    {"rating-margin", &S::RatingMargin, "", Always, true, "--margin", Factor, Parts},
    {"search-method", &S::SearchMethod, "", Always, true, "--method", Choice, Search},
    {"match-over-band", &S::MatchOverBand, "", WhenChanged, true, "--over", Switch, Search},
    {"min-line-length", &S::MinLineLength, "m", WhenChanged, true, "--min-line", Positive, Search,
     "length in metres"},
    {"max-line-length", &S::MaxLineLength, "m", WhenChanged, true, "--max-line", Positive, Search,
     "length in metres"},
    {"run-time-limit", &S::RunTimeLimit, "s", Never, true, "--timeout", Seconds, Search},
    {"stress-power", &S::StressPower, "W", WhenChanged, true, "--power", Positive, Search,
     "number of watts"},
    {"max-coil-current", &S::MaxCoilCurrent, "A", WhenChanged, true, "--max-current", NonNegative,
     Search, "current in amperes"},
    {"max-capacitor-voltage", &S::MaxCapacitorVoltage, "V", WhenChanged, true, "--max-voltage",
     NonNegative, Search, "peak voltage in volts"},
    {"prefer-tolerant", &S::PreferTolerant, "", WhenChanged, true, "--tolerant", FlagPair, Search,
     "", nullptr, "--no-tolerant"},
    {"max-element-count", &S::MaxElementCount, "", WhenChanged, true, "--max-elements", Count,
     Search},
};

constexpr TSettingWord methodWords[] = {{"classic", static_cast<int>(TSearchMethod::Classic)},
                                        {"thorough", static_cast<int>(TSearchMethod::Thorough)}};
constexpr TSettingWord coilQWords[] = {{"estimated", 1}, {"fixed", 0}};
constexpr TSettingWord overWords[] = {{"band", 1}, {"points", 0}};

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

std::span<const TSettingEntry> SettingTable() {
    return table;
}

const TSettingEntry* FindSetting(std::string_view key) {
    const auto* e = std::find_if(std::begin(table), std::end(table),
                                 [&](const TSettingEntry& x) { return key == x.key; });
    return e == std::end(table) ? nullptr : e;
}

const TSettingEntry* FindSetting(const TSettingField& field) {
    const auto* e = std::find_if(std::begin(table), std::end(table),
                                 [&](const TSettingEntry& x) { return x.field == field; });
    return e == std::end(table) ? nullptr : e;
}

const TSettingEntry& Setting(std::string_view key) {
    if (const TSettingEntry* e = FindSetting(key))
        return *e;
    throw std::logic_error("no setting " + std::string(key));
}

std::string SettingText(const TSettingEntry& entry, const TComponentSettings& s) {
    return std::visit(Overloaded{[&](double S::*m) { return FloatToStr(s.*m); },
                                 [&](bool S::*m) { return std::string(s.*m ? "1" : "0"); },
                                 [&](std::int32_t S::*m) { return std::to_string(s.*m); },
                                 [&](TSearchMethod S::*m) {
                                     return std::string(
                                         s.*m == TSearchMethod::Thorough ? "thorough" : "classic");
                                 }},
                      entry.field);
}

void ReadSetting(const TSettingEntry& entry, std::string_view text, TComponentSettings& s) {
    std::visit(Overloaded{[&](double S::*m) { s.*m = StrToFloat(text); },
                          [&](bool S::*m) {
                              const std::int32_t v = StrToInt(text);
                              if (v != 0 && v != 1)
                                  throw AppError(std::string("the ") + entry.key +
                                                 " must be 0 or 1, not " + std::to_string(v));
                              s.*m = v != 0;
                          },
                          [&](std::int32_t S::*m) { s.*m = StrToInt(text); },
                          [&](TSearchMethod S::*m) {
                              if (text == "classic")
                                  s.*m = TSearchMethod::Classic;
                              else if (text == "thorough")
                                  s.*m = TSearchMethod::Thorough;
                              else
                                  throw AppError("the search method must be classic or "
                                                 "thorough, not " +
                                                 QuotedInput(text, '"'));
                          }},
               entry.field);
}

bool SameSetting(const TSettingEntry& entry, const TComponentSettings& a,
                 const TComponentSettings& b) {
    return std::visit(Overloaded{[&](double S::*m) { return sameBits(a.*m, b.*m); },
                                 [&](auto m) { return a.*m == b.*m; }},
                      entry.field);
}

bool SettingAtDefault(const TSettingEntry& entry, const TComponentSettings& settings) {
    static const TComponentSettings defaults;
    return SettingText(entry, settings) == SettingText(entry, defaults);
}

bool SameUndoneSettings(const TComponentSettings& a, const TComponentSettings& b) {
    return std::all_of(std::begin(table), std::end(table),
                       [&](const TSettingEntry& e) { return !e.undone || SameSetting(e, a, b); });
}

std::span<const TSettingWord> SettingWords(const TSettingEntry& entry) {
    if (std::holds_alternative<TSearchMethod S::*>(entry.field))
        return methodWords;
    if (entry.cliForm == Switch)
        return entry.field == TSettingField(&S::MatchOverBand) ? overWords : coilQWords;
    return {};
}
