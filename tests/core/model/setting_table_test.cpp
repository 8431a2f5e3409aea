// The settings table: each entry's text, its lookups and the undo comparison, for every entry.
#include "core/model/errors.hpp"
#include "core/model/setting_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <variant>

namespace {

using S = TComponentSettings;

// The settings with the entry's member moved off its default, whatever its kind.
TComponentSettings changed(const TSettingEntry& e, TComponentSettings s = {}) {
    std::visit(
        [&](auto m) {
            using T = std::remove_reference_t<decltype(s.*m)>;
            if constexpr (std::is_same_v<T, double>)
                s.*m = 0.0123456789012345; // fifteen digits, all of them kept
            else if constexpr (std::is_same_v<T, bool>)
                s.*m = !(s.*m);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                s.*m = 7;
            else
                s.*m = s.*m == TSearchMethod::Classic ? TSearchMethod::Thorough
                                                      : TSearchMethod::Classic;
        },
        e.field);
    return s;
}

TEST(SettingTable, EveryEntrysTextReadsBackToTheSameValue) {
    const TComponentSettings defaults;
    for (const TSettingEntry& e : SettingTable()) {
        SCOPED_TRACE(e.key);
        const TComponentSettings s = changed(e);
        const std::string text = SettingText(e, s);
        EXPECT_NE(text, SettingText(e, defaults));
        EXPECT_FALSE(SettingAtDefault(e, s));
        EXPECT_TRUE(SettingAtDefault(e, defaults));
        TComponentSettings back;
        ReadSetting(e, text, back);
        EXPECT_TRUE(SameSetting(e, back, s)) << text;
        // Only that member was read: every other entry is still at its default.
        for (const TSettingEntry& other : SettingTable())
            if (&other != &e) {
                EXPECT_TRUE(SameSetting(other, back, defaults)) << other.key;
            }
        // And the default's text reads back as the default.
        TComponentSettings again = s;
        ReadSetting(e, SettingText(e, defaults), again);
        EXPECT_TRUE(SameSetting(e, again, defaults));
    }
}

TEST(SettingTable, TheTextsOfEachKind) {
    TComponentSettings s;
    s.MinCapacitance = 4.7e-12;
    s.AllowChangeLC = false;
    s.MaxInductorCount = 3;
    s.SearchMethod = TSearchMethod::Thorough;
    s.MaxLineLength = 0.0123456789012345;
    const std::pair<const char*, const char*> texts[] = {{"min-capacitance", "4.7E-12"},
                                                         {"allow-change-lc", "0"},
                                                         {"allow-change-series-parallel", "1"},
                                                         {"max-inductor-count", "3"},
                                                         {"search-method", "thorough"},
                                                         {"max-line-length", "0.0123456789012345"},
                                                         {"swr-weight", "2"}};
    for (const auto& [key, text] : texts) {
        const TSettingEntry* e = FindSetting(key);
        ASSERT_NE(e, nullptr) << key;
        EXPECT_EQ(SettingText(*e, s), text) << key;
    }
    // What a flag, a count or a method cannot be.
    TComponentSettings r;
    EXPECT_THROW(ReadSetting(*FindSetting("max-inductor-count"), "1.5", r), ConvertError);
    EXPECT_THROW(ReadSetting(*FindSetting("inductor-q"), "high", r), ConvertError);
    try {
        ReadSetting(*FindSetting("capacitor-physical-model"), "2", r);
        ADD_FAILURE() << "read a flag of 2";
    } catch (const ConvertError&) {
        ADD_FAILURE() << "a flag of 2 is a number, not a conversion fault";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "the capacitor-physical-model must be 0 or 1, not 2");
    }
    EXPECT_THROW(ReadSetting(*FindSetting("search-method"), "Thorough", r), AppError);
    EXPECT_TRUE(SameUndoneSettings(r, TComponentSettings{})) << "a failed read changed a setting";
}

TEST(SettingTable, FindsEachEntryByItsKeyAndByItsMember) {
    for (const TSettingEntry& e : SettingTable()) {
        EXPECT_EQ(FindSetting(e.key), &e) << e.key;
        EXPECT_EQ(FindSetting(e.field), &e) << e.key;
    }
    // The block's keys that are no setting, and near misses.
    for (const char* key :
         {"goal", "windings", "measured-source", "", "min-capacitance ", "Min-Capacitance", "min"})
        EXPECT_EQ(FindSetting(key), nullptr) << key;

    // Every member of the record has its entry, under its own key.
    const std::pair<TSettingField, const char*> members[] = {
        {&S::MinCapacitance, "min-capacitance"},
        {&S::MaxCapacitance, "max-capacitance"},
        {&S::MinInductance, "min-inductance"},
        {&S::MaxInductance, "max-inductance"},
        {&S::AllowChangeLC, "allow-change-lc"},
        {&S::AllowChangeSeriesParallel, "allow-change-series-parallel"},
        {&S::MaxInductorCount, "max-inductor-count"},
        {&S::InductorPhysicalModel, "inductor-physical-model"},
        {&S::InductorQ, "inductor-q"},
        {&S::InductorQFrequency, "inductor-q-frequency"},
        {&S::CapacitorPhysicalModel, "capacitor-physical-model"},
        {&S::CapacitorQ, "capacitor-q"},
        {&S::CapacitorQFrequency, "capacitor-q-frequency"},
        {&S::UseEstimatedCoilQ, "use-estimated-coil-q"},
        {&S::RatingMargin, "rating-margin"},
        {&S::MinLineLength, "min-line-length"},
        {&S::MaxLineLength, "max-line-length"},
        {&S::SwrWeight, "swr-weight"},
        {&S::SearchMethod, "search-method"},
        {&S::MatchOverBand, "match-over-band"},
        {&S::RunTimeLimit, "run-time-limit"},
        {&S::StressPower, "stress-power"},
        {&S::MaxCoilCurrent, "max-coil-current"},
        {&S::MaxCapacitorVoltage, "max-capacitor-voltage"},
        {&S::PreferTolerant, "prefer-tolerant"},
        {&S::MaxElementCount, "max-element-count"},
    };
    EXPECT_EQ(SettingTable().size(), std::size(members));
    for (const auto& [field, key] : members) {
        const TSettingEntry* e = FindSetting(field);
        ASSERT_NE(e, nullptr) << key;
        EXPECT_STREQ(e->key, key);
    }
    // No two entries share a command-line flag, a pair's flag for off among them; only a
    // pair has one.
    std::set<std::string> flags;
    for (const TSettingEntry& e : SettingTable()) {
        for (const char* flag : {e.cliFlag, e.cliOffFlag})
            if (flag) {
                EXPECT_TRUE(flags.insert(flag).second) << flag;
            }
        EXPECT_EQ(e.cliOffFlag != nullptr, e.cliForm == TCliForm::FlagPair) << e.key;
    }
}

TEST(SettingTable, UndoSeesAChangeOfEveryEntryItPutsBack) {
    const TComponentSettings defaults;
    EXPECT_TRUE(SameUndoneSettings(defaults, defaults));
    for (const TSettingEntry& e : SettingTable()) {
        // Every setting is one an undo step puts back, the line lengths and the time limit too.
        EXPECT_TRUE(e.undone) << e.key;
        const TComponentSettings s = changed(e);
        EXPECT_EQ(SameUndoneSettings(s, defaults), !e.undone) << e.key;
        EXPECT_EQ(SameUndoneSettings(defaults, s), !e.undone) << e.key;
        EXPECT_TRUE(SameUndoneSettings(s, s)) << e.key;
    }
    // Compared by their bits: -0 is a change, a NaN is the same as itself.
    TComponentSettings zero, negativeZero, nan;
    negativeZero.InductorQFrequency = -0.0;
    nan.InductorQFrequency = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(SameUndoneSettings(zero, negativeZero));
    EXPECT_TRUE(SameUndoneSettings(nan, nan));
    EXPECT_FALSE(SameUndoneSettings(nan, zero));
}

} // namespace
