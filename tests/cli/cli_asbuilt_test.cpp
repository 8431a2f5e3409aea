// korvane-cli with the built network measured at its input: import --as-built, sweep --as-built
// and asbuilt, run as a user would.
#include "cli_runner.hpp"
#include "cli_temp_dir.hpp"

#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/files/touchstone.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/number_text.hpp"
#include "core/model/text_fields.hpp"
#include "core/response/load_curve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string dipole = KORVANE_TEST_DATA "/dipole_80m.s1p";
const std::string design = KORVANE_TEST_DATA "/eval_design.kelt";

using CliAsBuilt = CliTempDirTest;

// What a box measures at its input between 3.45 and 3.75 MHz; the dipole file runs from 3.4
// to 3.9 MHz.
const std::vector<LoadSample> inputSamples = {
    {3.45e6, {41.5, 12.25}}, {3.55e6, {47.0, -3.5}}, {3.75e6, {62.0, 20.0}}};

// Row 0 is the header, so data starts at row 1. Empty lines are dropped but empty fields are kept,
// which lets the tests count columns: "a;;b" gives three fields, the middle one empty. There is no
// handling of quotes.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : SplitTextLines(text)) {
        if (line.empty())
            continue;
        // The fields are views, so they are copied into strings that outlive the line.
        std::vector<std::string> row;
        for (const std::string_view f : SplitFields(line, ';'))
            row.emplace_back(f);
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST_F(CliAsBuilt, ImportKeepsTheCurveBesideTheAntennasAndLeavesThePoints) {
    WriteTouchstone(path("input.s1p"), inputSamples, 50, "box");
    // The antenna curve goes in first, so that the next import has something it could wrongly
    // overwrite.
    ASSERT_EQ(RunCli({"import", dipole, "-o", path("with.kelt"), "--design", design}).exitCode, 0);
    const CliResult r = RunCli({"import", path("input.s1p"), "-o", path("built.kelt"), "--design",
                                path("with.kelt"), "--as-built"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const TDesign before = ReadDesignFile(path("with.kelt"));
    const TDesign after = ReadDesignFile(path("built.kelt"));
    EXPECT_EQ(after.network, before.network);
    EXPECT_EQ(after.points, before.points);
    // Each level is optional. The fatal check comes before the dereferences below and stops the
    // test if any is absent.
    ASSERT_TRUE(after.options && after.options->asBuilt && after.options->measured);
    EXPECT_EQ(after.options->measured->samples, before.options->measured->samples);
    const std::vector<LoadSample>& kept = after.options->asBuilt->samples;
    ASSERT_EQ(kept.size(), inputSamples.size());
    // Frequencies must come back exactly, while impedances have passed through the numbers of the
    // Touchstone file and get a small tolerance.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].freq, inputSamples[i].freq);
        EXPECT_NEAR(kept[i].z.Re, inputSamples[i].z.Re, 1e-9);
        EXPECT_NEAR(kept[i].z.Im, inputSamples[i].z.Im, 1e-9);
    }
    // Only the file name is kept as the source, without its folder.
    EXPECT_EQ(after.options->asBuilt->source, "input.s1p");

    // The first case lacks the design that --as-built needs; the other two supply it and add an
    // option that does not go with it.
    struct Case {
        std::vector<std::string> extra;
        const char* why;
    } refused[] = {
        {{}, "--as-built needs --design"},
        {{"--design", design, "--band", "3.5M-3.7M:3"}, "leave out --band"},
        {{"--design", design, "--replace"}, "leave out --replace"},
    };
    for (const Case& c : refused) {
        std::vector<std::string> args = {"import", path("input.s1p"), "-o", path("x.kelt"),
                                         "--as-built"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliResult bad = RunCli(args);
        EXPECT_EQ(bad.exitCode, 2) << c.why;
        EXPECT_NE(bad.err.find(c.why), std::string::npos) << bad.err;
    }
}

TEST_F(CliAsBuilt, SweepAddsTheMeasuredColumnsWhereTheMeasurementHoldsAFrequency) {
    WriteTouchstone(path("input.s1p"), inputSamples, 50, "box");
    const CliResult plain = RunCli({"sweep", design, "--load", dipole});
    const CliResult r = RunCli(
        {"sweep", design, "--load", dipole, "--as-built", path("input.s1p"), "--goal", "25"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = csvRows(r.out);
    const auto plainRows = csvRows(plain.out);
    // The header and six frequencies, from 3.4 to 3.9 MHz in steps of 0.1 MHz. Rows 2 to 4 are
    // therefore 3.5, 3.6 and 3.7 MHz.
    ASSERT_EQ(rows.size(), 7u);
    ASSERT_EQ(plainRows.size(), rows.size());
    EXPECT_EQ(SplitTextLines(r.out).front(),
              "freq_hz;load_re;load_im;zin_re;zin_im;swr;return_loss_db;efficiency;meas_re;"
              "meas_im;meas_swr");
    // The expected values are interpolated from the file as written, the same numbers the command
    // reads, not from inputSamples.
    const LoadCurve input = ReadTouchstone(path("input.s1p"));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 11u) << i;
        const double f = StrToFloat(rows[i][0]);
        // The predicted columns are those of the sweep without the measurement (at another
        // goal the swr differs, so compare the impedances).
        EXPECT_EQ(rows[i][3], plainRows[i][3]);
        EXPECT_EQ(rows[i][4], plainRows[i][4]);
        // An empty result marks a frequency outside the measured range, and the row must then have
        // its three measured fields empty.
        const std::optional<TRectComplex> m = InterpolateLoad(input, f);
        if (!m) {
            // 3.4, 3.8 and 3.9 MHz lie outside the measurement.
            EXPECT_TRUE(f < 3.45e6 || f > 3.75e6) << f;
            // The joined text is empty only if all three fields are.
            EXPECT_EQ(rows[i][8] + rows[i][9] + rows[i][10], "") << f;
            continue;
        }
        EXPECT_NEAR(StrToFloat(rows[i][8]), m->Re, 1e-9 * std::abs(m->Re));
        // The added 1e-12 keeps the margin from vanishing where the reactance is close to zero.
        EXPECT_NEAR(StrToFloat(rows[i][9]), m->Im, 1e-9 * std::abs(m->Im) + 1e-12);
        // The measured SWR is taken against the goal of 25 ohms given on the command line, with no
        // reactance.
        EXPECT_NEAR(StrToFloat(rows[i][10]), CalcSwr(*m, 25, 0), 1e-9);
    }
    // 3.5, 3.6 and 3.7 MHz are between samples, none on one.
    EXPECT_EQ(rows[2][8].empty() + rows[3][8].empty() + rows[4][8].empty(), 0);

    // The input reflection written over the measurement would lose it.
    const CliResult over = RunCli({"sweep", design, "--load", dipole, "--as-built",
                                   path("input.s1p"), "--s1p", path("input.s1p")});
    // The refusal must come before anything is written; the sample count below shows that the
    // measurement survived.
    EXPECT_EQ(over.exitCode, 2);
    EXPECT_NE(over.err.find("is the as-built file"), std::string::npos) << over.err;
    EXPECT_EQ(ReadTouchstone(path("input.s1p")).samples.size(), inputSamples.size());
}

} // namespace

namespace {

constexpr double pF = 1e-12;
constexpr double uH = 1e-6;

// The files of a built box: the design (a high-pass T, L2 on a T-130-2), an 80 m antenna as a
// series RLC, and the box's input measured with L2 8 % high and C1 5 % low, made by sweeping
// the built values as analyzer software would read them.
class CliAsBuiltFit : public CliTempDirTest {
protected:
    void SetUp() override {
        // The base class goes first, since the files below are written to the test's folder.
        CliTempDirTest::SetUp();
        std::vector<LoadSample> antenna;
        // 51 samples from 3.4 to 3.9 MHz, 10 kHz apart, which leaves room on both sides of the
        // 3.45 to 3.85 MHz sweep below.
        for (int i = 0; i <= 50; ++i) {
            const double f = 3.4e6 + 1e4 * i;
            // The reactance is zero at 3.65 MHz, about -85 ohms at 3.4 MHz and about +80 ohms at
            // 3.9 MHz, while the resistance stays at 60 ohms.
            antenna.push_back({f, {60, 600 * (f / 3.65e6 - 3.65e6 / f)}});
        }
        WriteTouchstone(path("antenna.s1p"), antenna, 50, "antenna");
        // Part names count from the end of this list: the last entry is C1, the coil is L2 and the
        // first entry is C3. Tests that index the network must reverse the order of the report's
        // rows.
        TDesign d{{{ctSeries, xtCapacitor, 300 * pF},
                   {ctParallel, xtInductor, 3 * uH},
                   {ctSeries, xtCapacitor, 250 * pF}},
                  {{3600000, {60, -20}}},
                  std::nullopt};
        WriteDesignFile(path("design.kelt"), d);
        // The design is already on disk, so these changes reach only built.kelt: L2 goes from 3 to
        // 3.24 uH, and C1, the last entry, from 250 to 237.5 pF.
        d.network[1].value *= 1.08;
        d.network[2].value *= 0.95;
        WriteDesignFile(path("built.kelt"), d);
        // 21 points give steps of 20 kHz. The input reflection of the built values becomes the
        // measurement that the tests fit.
        const CliResult r =
            RunCli({"sweep", path("built.kelt"), "--load", path("antenna.s1p"), "--from", "3.45M",
                    "--to", "3.85M", "--points", "21", "--s1p", path("input.s1p")});
        // A fatal failure in SetUp keeps the test body from running without its files.
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
};

TEST_F(CliAsBuiltFit, ReportsEachPartAndWritesTheCorrectedAndTunedDesigns) {
    // The mixed case in "c1,C3" shows that part names are accepted in either case.
    const CliResult r = RunCli({"asbuilt", path("design.kelt"), "--load", path("antenna.s1p"),
                                "--measured", path("input.s1p"), "-o", path("corrected.kelt"),
                                "--tune", "c1,C3", "--tuned", path("tuned.kelt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = csvRows(r.out);
    // A header, three parts and the closing residual row.
    ASSERT_EQ(rows.size(), 5u) << r.out;
    EXPECT_EQ(SplitTextLines(r.out).front(), "element;design;fitted;change_pct;stderr_pct;action");
    struct Expected {
        const char* name;
        const char* change;
    } expected[] = {{"C1", "-5.000"}, {"L2", "8.000"}, {"C3", "0.000"}};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(rows[i + 1].size(), 6u);
        EXPECT_EQ(rows[i + 1][0], expected[i].name);
        EXPECT_EQ(rows[i + 1][3], expected[i].change);
    }
    // 5 % of the 250 pF in the design is 12.5 pF.
    EXPECT_EQ(rows[1][5], "C1 is 12.5 pF low: add 12.5 pF");
    // The residual row has its own layout of four fields, so it is checked apart from the part
    // rows.
    ASSERT_EQ(rows[4].size(), 4u);
    EXPECT_EQ(rows[4][0], "residual_swr");
    // The measurement was made with the same model that is fitted, so the right values leave no
    // visible residual.
    EXPECT_EQ(rows[4][1], "0.0000");
    EXPECT_EQ(rows[4][2], "freq_hz");

    const TDesign built = ReadDesignFile(path("built.kelt"));
    const TDesign corrected = ReadDesignFile(path("corrected.kelt"));
    ASSERT_EQ(corrected.network.size(), 3u);
    // The fit sees only the design and the measurement; recovering the built values to one part in
    // a million shows that it found the true errors.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(corrected.network[k].value, built.network[k].value,
                    1e-6 * built.network[k].value);
    EXPECT_EQ(corrected.points, built.points);
    // Tuned on C1 and C3, the coil stays as it came out.
    const TDesign tuned = ReadDesignFile(path("tuned.kelt"));
    // Exact equality is meant here: a part not named in --tune must keep its value, not merely
    // come close to it.
    EXPECT_EQ(tuned.network[1].value, corrected.network[1].value);
    EXPECT_NE(tuned.network[0].value, corrected.network[0].value);
    // Tuning starts from the fitted 237.5 pF, shown as 238, and not from the 250 pF of the design.
    EXPECT_NE(r.err.find("Tuned for the built box: C1: 238 pF \u2192 "), std::string::npos)
        << r.err;
}

TEST_F(CliAsBuiltFit, FreesOnlyTheNamedPartsAndSaysWhatItCannotTell) {
    const CliResult one = RunCli({"asbuilt", path("design.kelt"), "--load", path("antenna.s1p"),
                                  "--measured", path("input.s1p"), "--free", "L2"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const auto rows = csvRows(one.out);
    // With one part free, the table is the header, L2 and the residual.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], "L2");
    // C1 is off as well, and L2 alone cannot make up for it.
    EXPECT_GT(StrToFloat(rows[2][1]), 0.01);

    // A stray across the one coil and a line at the antenna end come after the values; the
    // box has neither, and the rows say so.
    const CliResult more = RunCli({"asbuilt", path("design.kelt"), "--load", path("antenna.s1p"),
                                   "--measured", path("input.s1p"), "--strays", "--line"});
    ASSERT_EQ(more.exitCode, 0) << more.err;
    const auto extra = csvRows(more.out);
    // The two extra rows stand between the three parts and the residual, which moves to row 6.
    ASSERT_EQ(extra.size(), 7u);
    EXPECT_EQ(extra[4][0], "L2 stray");
    EXPECT_EQ(extra[4][5], "no capacitance across L2 shows");
    EXPECT_EQ(extra[5][0], "antenna line");
    EXPECT_EQ(extra[5][5], "no extra line at the antenna end shows");

    // Two coils in series act as one, and only their sum reaches the input: 1.5 and 1 uH here, 2.5
    // uH together. Once one of them is 10 % high the sum is 2.65 uH, and no measurement can say
    // which coil changed.
    TDesign series{{{ctParallel, xtCapacitor, 400 * pF},
                    {ctSeries, xtInductor, 1.5 * uH},
                    {ctSeries, xtInductor, 1 * uH}},
                   {{3600000, {60, -20}}},
                   std::nullopt};
    WriteDesignFile(path("series.kelt"), series);
    // This is L2, the middle entry; the last entry, 1 uH, is L1.
    series.network[1].value *= 1.1;
    WriteDesignFile(path("series-built.kelt"), series);
    ASSERT_EQ(RunCli({"sweep", path("series-built.kelt"), "--load", path("antenna.s1p"), "--from",
                      "3.45M", "--to", "3.85M", "--points", "21", "--s1p", path("s.s1p")})
                  .exitCode,
              0);
    const CliResult r = RunCli({"asbuilt", path("series.kelt"), "--load", path("antenna.s1p"),
                                "--measured", path("s.s1p")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto table = csvRows(r.out);
    ASSERT_EQ(table.size(), 5u);
    // An undetermined part keeps its row and its six fields, with the change and the standard
    // error left empty.
    EXPECT_EQ(SplitTextLines(r.out)[1],
              "L1;1E-6;not determined;;;not determined: the measurement cannot tell L1 from L2");
}

TEST_F(CliAsBuiltFit, RefusesWhatItCannotUse) {
    // Below the antenna's curve, and with nothing measured from 3.5 to 3.8 MHz.
    WriteTouchstone(path("low.s1p"), {{{3.3e6, {50, 0}}, {3.32e6, {50, 1}}, {3.34e6, {50, 2}}}}, 50,
                    "low");
    WriteTouchstone(path("gap.s1p"),
                    {{{3.46e6, {50, 0}},
                      {3.48e6, {50, 1}},
                      {3.5e6, {50, 2}},
                      {3.8e6, {50, 3}},
                      {3.82e6, {50, 4}}}},
                    50, "gap");
    // Each case gives only what differs from a valid command; the loop fills in the rest. Exit
    // code 2 is for options that are wrong in themselves, 1 for a measurement that cannot be used.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* why;
    } cases[] = {
        {{"--free", "L7"}, 2, "--free: the design has no element L7 (it has C1, L2, C3)"},
        {{"--tune", "C1"}, 2, "--tune and --tuned go together"},
        {{"--measured", "low.s1p"}, 1, "a sample at 3300000 Hz, outside the design's band"},
        {{"--measured", "gap.s1p"}, 1, "has a gap from 3500000 Hz to 3800000 Hz"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"asbuilt", path("design.kelt"), "--load",
                                         path("antenna.s1p")};
        // Only the folder of the test is missing from the file names in the table, so arguments
        // ending in .s1p get it here and the others pass unchanged.
        for (const std::string& a : c.args)
            args.push_back(a.ends_with(".s1p") ? path(a) : a);
        // A case about another option still needs a valid measurement, or it would be refused for
        // the wrong reason.
        if (std::find(c.args.begin(), c.args.end(), "--measured") == c.args.end()) {
            args.push_back("--measured");
            args.push_back(path("input.s1p"));
        }
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.why << "\n" << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    }
    // The design was written without options, so it holds no antenna curve to fall back on when
    // --load is left out.
    const CliResult r = RunCli({"asbuilt", path("design.kelt"), "--measured", path("input.s1p")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("The design keeps no antenna curve; give --load"), std::string::npos)
        << r.err;
}

} // namespace
