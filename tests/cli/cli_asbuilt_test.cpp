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

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : SplitTextLines(text)) {
        if (line.empty())
            continue;
        std::vector<std::string> row;
        for (const std::string_view f : SplitFields(line, ';'))
            row.emplace_back(f);
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST_F(CliAsBuilt, ImportKeepsTheCurveBesideTheAntennasAndLeavesThePoints) {
    WriteTouchstone(path("input.s1p"), inputSamples, 50, "box");
    ASSERT_EQ(RunCli({"import", dipole, "-o", path("with.kelt"), "--design", design}).exitCode, 0);
    const CliResult r = RunCli({"import", path("input.s1p"), "-o", path("built.kelt"), "--design",
                                path("with.kelt"), "--as-built"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const TDesign before = ReadDesignFile(path("with.kelt"));
    const TDesign after = ReadDesignFile(path("built.kelt"));
    EXPECT_EQ(after.network, before.network);
    EXPECT_EQ(after.points, before.points);
    ASSERT_TRUE(after.options && after.options->asBuilt && after.options->measured);
    EXPECT_EQ(after.options->measured->samples, before.options->measured->samples);
    const std::vector<LoadSample>& kept = after.options->asBuilt->samples;
    ASSERT_EQ(kept.size(), inputSamples.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].freq, inputSamples[i].freq);
        EXPECT_NEAR(kept[i].z.Re, inputSamples[i].z.Re, 1e-9);
        EXPECT_NEAR(kept[i].z.Im, inputSamples[i].z.Im, 1e-9);
    }
    EXPECT_EQ(after.options->asBuilt->source, "input.s1p");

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
    ASSERT_EQ(rows.size(), 7u);
    ASSERT_EQ(plainRows.size(), rows.size());
    EXPECT_EQ(SplitTextLines(r.out).front(),
              "freq_hz;load_re;load_im;zin_re;zin_im;swr;return_loss_db;efficiency;meas_re;"
              "meas_im;meas_swr");
    const LoadCurve input = ReadTouchstone(path("input.s1p"));
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 11u) << i;
        const double f = StrToFloat(rows[i][0]);
        // The predicted columns are those of the sweep without the measurement (at another
        // goal the swr differs, so compare the impedances).
        EXPECT_EQ(rows[i][3], plainRows[i][3]);
        EXPECT_EQ(rows[i][4], plainRows[i][4]);
        const std::optional<TRectComplex> m = InterpolateLoad(input, f);
        if (!m) {
            // 3.4, 3.8 and 3.9 MHz lie outside the measurement.
            EXPECT_TRUE(f < 3.45e6 || f > 3.75e6) << f;
            EXPECT_EQ(rows[i][8] + rows[i][9] + rows[i][10], "") << f;
            continue;
        }
        EXPECT_NEAR(StrToFloat(rows[i][8]), m->Re, 1e-9 * std::abs(m->Re));
        EXPECT_NEAR(StrToFloat(rows[i][9]), m->Im, 1e-9 * std::abs(m->Im) + 1e-12);
        EXPECT_NEAR(StrToFloat(rows[i][10]), CalcSwr(*m, 25, 0), 1e-9);
    }
    // 3.5, 3.6 and 3.7 MHz are between samples, none on one.
    EXPECT_EQ(rows[2][8].empty() + rows[3][8].empty() + rows[4][8].empty(), 0);
}

} // namespace
