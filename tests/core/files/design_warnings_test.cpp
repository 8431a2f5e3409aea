#include "core/files/design_file.hpp"
#include "core/files/design_warnings.hpp"
#include "core/model/impossible_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ImpossibleValues, SayWhyForValuesNothingRealHas) {
    const struct {
        TXType kind;
        double value;
        bool impossible;
    } elements[] = {
        {xtInductor, 1e-9, false},   {xtInductor, 0, true},  {xtInductor, -5e-7, true},
        {xtCapacitor, 1e-15, false}, {xtCapacitor, 0, true}, {xtCapacitor, -1e-10, true},
        {xtCapacitor, 1e300, false},
    };
    for (const auto& e : elements) {
        const std::string why = ElementValueProblem({ctSeries, e.kind, e.value, false});
        EXPECT_EQ(!why.empty(), e.impossible) << e.value;
        if (e.impossible) {
            EXPECT_NE(why.find(e.kind == xtInductor ? "inductance" : "capacitance"),
                      std::string::npos)
                << why;
        }
    }

    const struct {
        TMatchPoint point;
        const char* words; // a part of the reasons, or null
        const char* also;
    } points[] = {
        {{7100000, {50, -20}}, nullptr, nullptr},
        {{1, {0, 0}}, nullptr, nullptr}, // 1 Hz and no resistance: odd, but possible
        {{0, {50, 0}}, "frequency of 0 Hz or below", nullptr},
        {{-7100000, {50, 0}}, "frequency of 0 Hz or below", nullptr},
        {{3650000, {-12, 5}}, "negative load resistance", nullptr},
        {{-1000, {-1, 0}}, "frequency of 0 Hz or below", "negative load resistance"},
    };
    for (const auto& p : points) {
        const std::string why = MatchPointProblem(p.point);
        SCOPED_TRACE(p.point.freq);
        // Null words mark a possible point, whose answer has to be exactly empty; the others are
        // matched by fragment, which leaves the rest of the wording free.
        if (!p.words) {
            EXPECT_EQ(why, "");
            continue;
        }
        EXPECT_NE(why.find(p.words), std::string::npos) << why;
        // At -1000 Hz with -1 ohm both rules are broken, and one string has to name both.
        if (p.also) {
            EXPECT_NE(why.find(p.also), std::string::npos) << why;
        }
    }
}

// Each setting at the edge of what it can be, on both sides of it. A loss model's values count
// only while the model is on.
TEST(ImpossibleValues, SettingsSayWhyOnlyBeyondWhatTheyCanBe) {
    const struct {
        const char* key;
        double value;
        bool modelsOn;
        const char* words; // a part of the reason, or null
    } cases[] = {
        {"min-capacitance", 1e-15, false, nullptr},
        {"min-capacitance", 0, false, "capacitance limit of 0 or below"},
        {"max-capacitance", -1e-9, false, "capacitance limit of 0 or below"},
        {"min-inductance", 0, false, "inductance limit of 0 or below"},
        {"max-inductance", 1e-6, false, nullptr},
        {"inductor-q", 0, true, "inductor Q of 0 or below"},
        {"inductor-q", -5, true, "inductor Q of 0 or below"},
        {"inductor-q", 0, false, nullptr},
        {"inductor-q", 0.5, true, nullptr},
        {"capacitor-q", 0, true, "capacitor Q of 0 or below"},
        {"capacitor-q", 0, false, nullptr},
        {"inductor-q-frequency", 0, true, nullptr},
        {"inductor-q-frequency", -1, true, "Q frequency below 0 Hz"},
        {"capacitor-q-frequency", -1, true, "Q frequency below 0 Hz"},
        {"capacitor-q-frequency", -1, false, nullptr},
        {"swr-weight", 0, false, nullptr},
        {"swr-weight", -0.5, false, "negative SWR weight"},
        {"rating-margin", 1, false, nullptr},
        {"rating-margin", 0.99, false, "margin of 1"},
        {"min-line-length", 0, false, "line length limit of 0 m or below"},
        {"max-line-length", -3, false, "line length limit of 0 m or below"},
        {"run-time-limit", -1, false, nullptr}, // a preference of the window, never saved
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.value));
        TComponentSettings s;
        s.InductorPhysicalModel = s.CapacitorPhysicalModel = c.modelsOn;
        const TSettingEntry& entry = Setting(c.key);
        SettingMember<double>(entry, s) = c.value;
        const std::string why = SettingValueProblem(entry, s);
        if (!c.words) {
            EXPECT_EQ(why, "");
            continue;
        }
        EXPECT_NE(why.find(c.words), std::string::npos) << why;
    }
    // The defaults are all possible.
    for (const TSettingEntry& entry : SettingTable())
        EXPECT_EQ(SettingValueProblem(entry, TComponentSettings{}), "") << entry.key;
}

// What the settings do to a run is said as it will happen: crossed limits keep Classic from
// tuning, a Q of 0 ends the run at the first part of its kind (its loss divides by the Q), and
// a Q below 0 tunes for parts that give power. A model that is off uses no Q.
TEST(ImpossibleValues, TheRunNoteSaysWhatTheSettingsDoToARun) {
    const std::string zeroL = "Inductor Q is 0: the loss model divides by it, so a run ends at "
                              "the first inductor it evaluates.";
    const std::string belowC = "Capacitor Q is below 0: a run tunes the network for parts that "
                               "give power instead of losing it.";
    struct Case {
        const char* name;
        void (*change)(TComponentSettings&);
        std::string note;
    } cases[] = {
        {"defaults", [](TComponentSettings&) {}, ""},
        {"Q 0, model off", [](TComponentSettings& s) { s.InductorQ = 0; }, ""},
        {"inductor Q 0",
         [](TComponentSettings& s) {
             s.InductorPhysicalModel = true;
             s.InductorQ = 0;
         },
         zeroL},
        {"capacitor Q below 0",
         [](TComponentSettings& s) {
             s.CapacitorPhysicalModel = true;
             s.CapacitorQ = -5;
         },
         belowC},
        {"crossed", [](TComponentSettings& s) { s.MinCapacitance = 2 * s.MaxCapacitance; },
         "Min C is above max C: Optimize cannot tune values and runs until it is stopped."},
        // The run ends at its first evaluation, so it does not run until it is stopped.
        {"crossed and Q 0",
         [](TComponentSettings& s) {
             s.MinInductance = 2 * s.MaxInductance;
             s.InductorPhysicalModel = true;
             s.InductorQ = 0;
         },
         "Min L is above max L: Optimize cannot tune values. " + zeroL},
        {"crossed, Thorough, both Q",
         [](TComponentSettings& s) {
             s.MinInductance = 2 * s.MaxInductance;
             s.SearchMethod = TSearchMethod::Thorough;
             s.InductorPhysicalModel = s.CapacitorPhysicalModel = true;
             s.InductorQ = 0;
             s.CapacitorQ = -5;
         },
         "Min L is above max L: the Thorough search takes each crossed pair the other way "
         "round. " +
             zeroL + " " + belowC},
    };
    for (const Case& c : cases) {
        TComponentSettings s;
        c.change(s);
        EXPECT_EQ(OptimizerLimitsNote(s), c.note) << c.name;
    }
}

// A saved value the options dialog took as typed is read as it stands and named with the line
// that holds it; a loss model switched on after its Q counts, and a key given twice is named
// where its value holds.
TEST(DesignValueWarnings, NameTheLineOfEachImpossibleSetting) {
    const std::vector<std::string> lines = {"1",
                                            "0\t0\t0\t0",
                                            "1",
                                            "7100000\t50\t0",
                                            "[korvane design]",
                                            "inductor-q=0",
                                            "swr-weight=-1",
                                            "rating-margin=0.5",
                                            "rating-margin=0.8",
                                            "capacitor-q=0",
                                            "inductor-physical-model=1"};
    const TDesign d = ParseDesignLines(lines);
    ASSERT_TRUE(d.options);
    EXPECT_EQ(d.options->settings.InductorQ, 0);
    EXPECT_EQ(d.options->settings.SwrWeight, -1);
    EXPECT_EQ(d.options->settings.RatingMargin, 0.8);
    const std::vector<DesignWarning> warnings = DesignValueWarnings(d);
    std::vector<std::size_t> flagged;
    for (const DesignWarning& w : warnings)
        flagged.push_back(w.line);
    // The element's value, the Q, the weight, the repeated margin and the margin that holds;
    // the capacitor's Q is of a model that is off.
    EXPECT_EQ(flagged, (std::vector<std::size_t>{2, 6, 7, 9, 9}));
    ASSERT_EQ(warnings.size(), 5u);
    EXPECT_EQ(warnings[1].problem, SettingValueProblem(Setting("inductor-q"), d.options->settings));
    EXPECT_EQ(warnings[4].problem,
              SettingValueProblem(Setting("rating-margin"), d.options->settings));
}

// The lines are those of the file: a design written and read back is warned about at the
// lines that hold the values.
TEST(DesignValueWarnings, NameTheFileLineOfEachImpossibleValue) {
    const TLCNetwork network = {{ctSeries, xtInductor, 1e-6, false},
                                {ctParallel, xtCapacitor, -1e-10, false},
                                {ctSeries, xtInductor, 0, true}};
    const std::vector<TMatchPoint> points = {
        {7100000, {50, 0}}, {-7100000, {50, 0}}, {3650000, {-12, 5}}};
    const std::vector<std::string> lines = DesignFileLines(network, points);
    const std::vector<DesignWarning> warnings = DesignValueWarnings(ParseDesignLines(lines));
    ASSERT_EQ(warnings.size(), 4u);
    const std::vector<std::string> flagged = {"1\t1\t-1E-10\t0", "0\t0\t0\t1", "-7100000\t50\t0",
                                              "3650000\t-12\t5"};
    for (std::size_t k = 0; k < warnings.size(); ++k) {
        // Lines count from 1, so both bounds are asserted before the subtraction below uses the
        // number as an index.
        ASSERT_GE(warnings[k].line, 1u);
        ASSERT_LE(warnings[k].line, lines.size());
        EXPECT_EQ(lines[warnings[k].line - 1], flagged[k]);
        EXPECT_FALSE(warnings[k].problem.empty());
    }
    // An empty design still goes through writing and parsing, and must raise no warning.
    EXPECT_TRUE(DesignValueWarnings(ParseDesignLines(DesignFileLines({}, {}))).empty());
}

} // namespace
