// The computation over a stand-in engine: the report's tables become the curve at the
// frequencies asked for, progress follows the report as it grows, and each way the engine can
// fail ends in one sentence with its own words.
#include "core/nec/nec_compute.hpp"

#include "core/files/text_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Written by nec2c from tests/data/nec_dipole_3freq.nec (13.5, 14 and 14.5 MHz).
std::string dipoleReport() {
    return ReadTextFile(KORVANE_TEST_DATA "/nec_dipole_3freq.out");
}

// An engine that hands the report over in pieces, as a running engine writes it, and ends.
NecEngine engineGiving(NecEngineRun run, std::string* deckSeen = nullptr) {
    return [run, deckSeen](const std::string& deck, std::stop_token, const NecReportWatch& watch) {
        if (deckSeen)
            *deckSeen = deck;
        for (std::size_t cut = 0; cut < run.report.size(); cut += 500)
            watch(std::string_view(run.report).substr(0, cut));
        watch(run.report);
        return run;
    };
}

const std::vector<double> dipoleFreqs{13.5e6, 14.0e6, 14.5e6};

std::string failure(const NecEngine& engine, std::vector<double> freqs = dipoleFreqs) {
    try {
        ComputeNecCurve("deck", freqs, engine, {});
    } catch (const AppError& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(NecComputeTest, TheReportBecomesTheCurveAtTheFrequenciesAskedFor) {
    std::string deck;
    std::vector<std::pair<std::size_t, std::size_t>> steps;
    const LoadCurve curve = ComputeNecCurve(
        "the deck", dipoleFreqs, engineGiving({0, dipoleReport(), ""}, &deck), {},
        [&](std::size_t done, std::size_t total) { steps.emplace_back(done, total); });
    EXPECT_EQ(deck, "the deck");
    EXPECT_EQ(curve.source, "model");
    ASSERT_EQ(curve.samples.size(), 3u);
    EXPECT_EQ(curve.samples[1], (LoadSample{14.0e6, {68.174, -27.409}}));
    EXPECT_EQ(curve.samples[2], (LoadSample{14.5e6, {75.717, 24.454}}));
    // Each table is told once as it arrives, and the end once more.
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), (std::pair<std::size_t, std::size_t>{3, 3}));
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_LE(steps[i - 1].first, steps[i].first);
    EXPECT_GE(steps.size(), 3u);
}

TEST(NecComputeTest, BandsInAnyOrderGiveOneRisingCurve) {
    // Two bands, the higher first, sharing the end 14 MHz: the engine reports in deck order.
    const auto table = [](const char* mhz, const char* re) {
        return std::string("  FREQUENCY : ") + mhz +
               " MHz\n  ANTENNA INPUT PARAMETERS\n  TAG\n"
               "  No:\n    1    11  1.0  0.0  0.0  0.0  " +
               re + "  -5.0  0.0  0.0  0.0\n\n";
    };
    const std::string report = table("1.4000E+01", "70.0") + table("1.4500E+01", "80.0") +
                               table("1.3500E+01", "60.0") + table("1.4000E+01", "71.0");
    const LoadCurve curve =
        ComputeNecCurve("deck", std::vector<double>{14.0e6, 14.5e6, 13.5e6, 14.0e6},
                        engineGiving({0, report, ""}), {});
    const std::vector<LoadSample> expected{
        {13.5e6, {60, -5}}, {14.0e6, {70, -5}}, {14.5e6, {80, -5}}};
    // Of the two tables for one frequency the first counts.
    EXPECT_EQ(curve.samples, expected);
}

TEST(NecComputeTest, EachFailureIsOneSentenceWithTheEnginesWords) {
    const std::string failed = ReadTextFile(KORVANE_TEST_DATA "/nec_bad_card.out");
    struct Case {
        const char* what;
        NecEngineRun run;
        std::vector<double> freqs;
        const char* message;
    };
    const Case cases[] = {
        {"a fault told in the report",
         {255, failed, ""},
         dipoleFreqs,
         "nec2c ended with status 255: FAULTY DATA CARD LABEL AFTER GEOMETRY SECTION"},
        {"a fault told on standard error",
         {8, failed, "\nnec2c: floating point exception\n"},
         dipoleFreqs,
         "nec2c ended with status 8: nec2c: floating point exception"},
        {"a good status without tables",
         {0, failed, ""},
         dipoleFreqs,
         "nec2c computed no input impedance: FAULTY DATA CARD LABEL AFTER GEOMETRY SECTION"},
        {"a status with nothing said", {139, "", ""}, dipoleFreqs, "nec2c ended with status 139"},
        {"fewer tables than asked",
         {0, dipoleReport(), ""},
         {13.5e6, 14e6, 14.5e6, 15e6},
         "nec2c computed 3 of the 4 frequencies asked for"},
        {"a table for another frequency",
         {0, dipoleReport(), ""},
         {13.5e6, 14.1e6, 14.5e6},
         "nec2c's table 2 is for 14 MHz, not the 14.1 MHz asked for"},
        {"control bytes in its words",
         {1, "", "bad\x1b[2Jdeck"},
         dipoleFreqs,
         "nec2c ended with status 1: bad\\x1B[2Jdeck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure(engineGiving(c.run), c.freqs), c.message);
    }
    EXPECT_EQ(failure(engineGiving({0, dipoleReport(), ""}), {}), "No frequency to compute");
}

TEST(NecComputeTest, AStopRequestedWhileTheEngineRanGivesNoCurve) {
    std::stop_source stop;
    const NecEngine engine = [&](const std::string&, std::stop_token token, const NecReportWatch&) {
        EXPECT_FALSE(token.stop_requested());
        stop.request_stop(); // the user pressed Stop while the engine was running
        EXPECT_TRUE(token.stop_requested());
        return NecEngineRun{0, dipoleReport(), ""};
    };
    EXPECT_THROW(ComputeNecCurve("deck", dipoleFreqs, engine, stop.get_token()), NecStopped);
}
