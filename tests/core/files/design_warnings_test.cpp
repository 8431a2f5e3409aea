/*
 * Checks the explanations given for component values and match points that nothing real can have,
 * first one value at a time and then over a whole design. The first test calls ElementValueProblem
 * and MatchPointProblem directly, where an empty string means there is nothing to report. The
 * second sends a network and its points through DesignFileLines, ParseDesignLines and
 * DesignValueWarnings, so that the line number in each warning can be held against the text that
 * was written.
 */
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
