// korvane-cli tuner, run as a user would: the chart's columns, the tuner from a file and from
// flags, steps over a design's bands, the tuner in the shack or at the feed point, exit codes.
#include "cli_runner.hpp"
#include "cli_temp_dir.hpp"

#include "core/model/number_text.hpp"
#include "core/tuner/coverage_map.hpp"

#include "tests/fixtures/tuners.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using CliTuner = CliTempDirTest;

const std::string header = "freq_hz;load_r_ohm;load_x_ohm;matched;swr;loss_db;c1_f;l_h;c2_f;"
                           "c_side;c1_dial;l_dial;c2_dial;c1_vpeak;c2_vpeak;l_irms;line_loss_db;"
                           "total_loss_db";

const std::vector<std::string> manualT = {"--topology", "t",    "--c1",     "10p:250p", "--l",
                                          "0.3u:28u",   "--c2", "10p:250p", "--q-l",    "100"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lines of the CSV, each split at ';' with empty fields kept.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string>& row = rows.emplace_back();
        std::size_t from = 0;
        for (std::size_t at; (at = line.find(';', from)) != std::string::npos; from = at + 1)
            row.push_back(line.substr(from, at - from));
        row.push_back(line.substr(from));
    }
    return rows;
}

enum Column {
    Freq,
    LoadR,
    LoadX,
    Matched,
    Swr,
    LossDb,
    C1,
    L,
    C2,
    CSide,
    C1Dial,
    LDial,
    C2Dial,
    C1VPeak,
    C2VPeak,
    LIRms,
    LineLoss,
    TotalLoss
};

double num(const std::vector<std::string>& row, Column c) {
    return StrToFloat(row.at(c));
}

void writeFile(const std::string& name, const std::string& text) {
    std::ofstream(name) << text;
}

TEST_F(CliTuner, ChartOfLoadsGivenOnTheCommandLine) {
    const CliResult r = RunCli(with({"tuner", "--load", "10,0", "--freq", "3.7M,7.1M"}, manualT));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = csvRows(r.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), header);
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), 18u);
    const auto& at80 = rows[1];
    EXPECT_EQ(at80[Freq], "3700000");
    EXPECT_EQ(at80[Matched], "1");
    EXPECT_LE(num(at80, Swr), 1.0001);
    EXPECT_NEAR(num(at80, LossDb), 1.00, 0.01);
    EXPECT_EQ(num(at80, C2), 250e-12);
    EXPECT_EQ(at80[CSide], "");
    EXPECT_NEAR(num(at80, C2Dial), 100, 1e-9);
    EXPECT_EQ(num(at80, LineLoss), 0);
    EXPECT_EQ(num(at80, TotalLoss), num(at80, LossDb));
    EXPECT_EQ(rows[2][Freq], "7100000");
    // The loss falls with frequency at the same Q and C2.
    EXPECT_LT(num(rows[2], LossDb), num(at80, LossDb));
}

// The same tuner from a file, and flags beside it that override its keys; an L's columns.
TEST_F(CliTuner, FlagsOverrideTheTunerFilesKeys) {
    const std::string file = path("small.ktuner");
    writeFile(file, "name=small\ntopology=t\nc1=10p:250p\nl=0.3u:28u\nc2=10p:100p\nq_l=100\n");
    const std::vector<std::string> load = {"--load", "10,0", "--freq", "3.7M"};
    const CliResult small = RunCli(with({"tuner", file}, load));
    const CliResult big = RunCli(with({"tuner", file, "--c2", "10p:250p"}, load));
    ASSERT_EQ(small.exitCode, 0) << small.err;
    ASSERT_EQ(big.exitCode, 0) << big.err;
    const auto s = csvRows(small.out)[1];
    const auto b = csvRows(big.out)[1];
    EXPECT_EQ(num(s, C2), 100e-12);
    EXPECT_EQ(num(b, C2), 250e-12);
    EXPECT_NEAR(num(b, LossDb), 1.00, 0.01);
    EXPECT_GT(num(s, LossDb), num(b, LossDb) + 1);
    // Another topology through a flag: an L names the end of its capacitor, and has no C2;
    // nearly lossless, it has its closed form's coil, √3·12.5 Ω.
    const CliResult l =
        RunCli(with({"tuner", file, "--topology", "l", "--c1", "10p:2500p", "--l", "0.05u:20u"},
                    {"--q-l", "1e9", "--load", "12.5,0", "--freq", "7M"}));
    ASSERT_EQ(l.exitCode, 0) << l.err;
    const auto row = csvRows(l.out)[1];
    EXPECT_EQ(row[CSide], "tx");
    EXPECT_EQ(row[C2], "");
    EXPECT_EQ(row[C2Dial], "");
    EXPECT_EQ(row[C2VPeak], "");
    EXPECT_NEAR(num(row, L), std::sqrt(3.0) * 12.5 / (TwoPi * 7e6), 1e-6 * 0.5e-6);
}

// A relay tuner from flags: its masks after total_loss_db, the ripple its steps leave on
// standard error, and exit 3 where its banks cannot reach the target.
TEST_F(CliTuner, RelayTunerFromFlags) {
    const std::vector<std::string> relay = {"--topology",   "relay-l",
                                            "--relay-l",    "0.05u,0.1u,0.2u,0.4u,0.8u,1.6u,3.2u",
                                            "--relay-c",    "10p,20p,40p,80p,160p,320p,640p",
                                            "--q-l",        "120",
                                            "--c-stray",    "5p",
                                            "--target-swr", "1.2"};
    const CliResult r = RunCli(with({"tuner", "--load", "25,10", "--freq", "7.1M,14.2M"}, relay));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = csvRows(r.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), header + ";l_mask;c_mask");
    for (const auto& row : {rows[1], rows[2]}) {
        ASSERT_EQ(row.size(), 20u);
        EXPECT_EQ(row[Matched], "1");
        EXPECT_LE(num(row, Swr), 1.2);
        EXPECT_EQ(row[C2], "");
        EXPECT_TRUE(row[CSide] == "tx" || row[CSide] == "ant");
        // The masks close the coils whose sum is l_h.
        const int lMask = std::stoi(row[18]);
        double sum = 0;
        for (int k = 0; k < 7; ++k)
            if (lMask & (1 << k))
                sum += 0.05e-6 * (1 << k);
        EXPECT_NEAR(num(row, L), sum, 1e-15);
    }
    EXPECT_NE(r.err.find("The relay steps leave SWR"), std::string::npos) << r.err;
    const CliResult far = RunCli(with({"tuner", "--load", "2000,-3000", "--freq", "1.9M"}, relay));
    EXPECT_EQ(far.exitCode, 3) << far.err;
    EXPECT_NE(far.err.find("no match inside the ranges"), std::string::npos) << far.err;
    std::vector<std::string> below = relay;
    below.back() = "0.9"; // the target SWR
    const CliResult bad = RunCli(with({"tuner", "--load", "25,10", "--freq", "7M"}, below));
    EXPECT_EQ(bad.exitCode, 2) << bad.err;
    EXPECT_NE(bad.err.find("a target SWR above 1"), std::string::npos) << bad.err;
}

// The coverage map as CSV: its exact header, one row per load inside |Γ| 0.99, each the
// core's map of the same tuner; the picture with the design's loads on it; what the map refuses.
TEST_F(CliTuner, CoverageMapOfATuner) {
    const std::string out = path("map.csv");
    const CliResult r = RunCli(with({"tuner", "--coverage", "3.6M", "--grid", "8", "-o", out},
                                    with(manualT, {"--c1", "10p:40p", "--c2", "10p:40p"})));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto rows = csvRows(text);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "gamma_re;gamma_im;load_r_ohm;load_x_ohm;matched;swr;loss_db");
    TTuner small = ManualTTuner();
    small.c1.max = small.c2.max = 40e-12;
    SerialPool pool;
    const TCoverageMap map = CoverageMap(small, {3.6e6, 8, 50, 100}, pool);
    std::vector<const TCoverageCell*> inside;
    for (const TCoverageCell& c : map.cells)
        if (c.inside)
            inside.push_back(&c);
    ASSERT_EQ(rows.size(), inside.size() + 1);
    int matched = 0;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(StrToFloat(row[0]), std::stod(FloatToStr(inside[i]->gammaRe)));
        EXPECT_NEAR(StrToFloat(row[2]), inside[i]->load.Re, 1e-9 * inside[i]->load.Re);
        EXPECT_EQ(row[4], inside[i]->matched ? "1" : "0");
        matched += row[4] == "1";
    }
    EXPECT_GT(matched, 0);
    EXPECT_LT(matched, static_cast<int>(inside.size()));
#ifdef KORVANE_CLI_PICTURES
    const std::string svg = path("map.svg");
    const CliResult p =
        RunCli({"tuner", "--coverage", "28.5M", "--grid", "12",
                KORVANE_EXAMPLES "/dipole_40m_12m_10m_rg8x.kelt", "--topology", "relay-l",
                "--relay-l", "0.05u,0.1u,0.2u,0.4u", "--relay-c", "10p,20p,40p,80p", "-o", svg});
    ASSERT_EQ(p.exitCode, 0) << p.err;
    std::ifstream picture(svg);
    const std::string drawing((std::istreambuf_iterator<char>(picture)),
                              std::istreambuf_iterator<char>());
    EXPECT_NE(drawing.find("<svg"), std::string::npos);
    EXPECT_NE(drawing.find("Tuner at 28.500 MHz"), std::string::npos);
    EXPECT_NE(drawing.find("28.85"), std::string::npos); // a design point's label
#endif
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--grid", "8", "--load", "10,0", "--freq", "7M"}, "--grid goes with --coverage"},
        {{"--coverage", "7M", "--grid", "1"}, "--grid"},
        {{"--coverage", "7M", "-o", path("map.txt")}, "-o: the map is written as .csv"},
        {{"--coverage", "7M", "--load", "10,0"}, "--load is for the chart"},
        {{"--coverage", "0"}, "--coverage"},
    };
    for (const Case& c : cases) {
        const CliResult bad = RunCli(with(with({"tuner"}, c.args), manualT));
        SCOPED_TRACE(c.message);
        EXPECT_EQ(bad.exitCode, 2) << bad.err;
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
    }
}

// One row per step of each band and one per point, written to -o as to standard output.
TEST_F(CliTuner, StepsOverEachBandOfTheDesignsPoints) {
    const std::string design = KORVANE_EXAMPLES "/dipole_40m_12m_10m_rg8x.kelt";
    const std::string out = path("chart.csv");
    const CliResult r =
        RunCli(with({"tuner", design, "--step", "100k", "-o", out, "--power", "400"}, manualT));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto rows = csvRows(text);
    std::vector<std::string> freqs;
    for (std::size_t k = 1; k < rows.size(); ++k)
        freqs.push_back(rows[k][Freq]);
    // 40 m: every step is a point; 12 m: one step between three points; 10 m: 28.0 to 29.7 MHz
    // at 100 kHz with the point at 28.85 MHz between two steps.
    std::vector<std::string> expected = {"7000000",  "7100000",  "7200000", "24890000",
                                         "24900000", "24940000", "24990000"};
    for (int f = 28000000; f <= 29700000; f += 100000) {
        expected.push_back(std::to_string(f));
        if (f == 28800000)
            expected.push_back("28850000");
    }
    EXPECT_EQ(freqs, expected);
    // A point's row carries its own load.
    EXPECT_EQ(rows[1][LoadR], "2.07549");
    EXPECT_EQ(rows[1][LoadX], "6.14501");
    // The same chart on standard output at the default power differs only in the stress.
    const CliResult at100 = RunCli(with({"tuner", design, "--step", "100k"}, manualT));
    const auto rows100 = csvRows(at100.out);
    ASSERT_EQ(rows100.size(), rows.size());
    EXPECT_EQ(rows100[1][C1], rows[1][C1]);
    EXPECT_NEAR(num(rows[1], C1VPeak), 2 * num(rows100[1], C1VPeak), 1e-6 * num(rows[1], C1VPeak));
}

// With a feed line the tuner in the shack sees the antenna through it and the line runs at the
// antenna's mismatch; at the feed point the line runs matched and loses less.
TEST_F(CliTuner, ShackAgainstFeedPointThroughTheFeedLine) {
    const std::string design = path("fed.kelt");
    // 30 m of RG-8X in front of a load far from 50 Ω.
    writeFile(design, "1\n0\t2\t30\t1\t50\t0.78\t0.3481\t0.00178\t0\n1\n14000000\t8\t-60\n");
    const CliResult shack = RunCli(with({"tuner", design, "--at", "shack"}, manualT));
    const CliResult antenna = RunCli(with({"tuner", design, "--at", "antenna"}, manualT));
    ASSERT_EQ(shack.exitCode, 0) << shack.err;
    ASSERT_EQ(antenna.exitCode, 0) << antenna.err;
    const auto s = csvRows(shack.out).at(1);
    const auto a = csvRows(antenna.out).at(1);
    for (const auto* row : {&s, &a}) {
        EXPECT_GT(num(*row, LineLoss), 0);
        EXPECT_NEAR(num(*row, TotalLoss), num(*row, LineLoss) + num(*row, LossDb), 1e-9);
    }
    // Matched loss of 30 m at 14 MHz: (0.3481·√14 + 0.00178·14)·30/30.48 dB.
    const double matched = (0.3481 * std::sqrt(14.0) + 0.00178 * 14) * 30 / 30.48;
    EXPECT_NEAR(num(a, LineLoss), matched, 0.02);
    EXPECT_GT(num(s, LineLoss), matched + 0.5);
    EXPECT_NE(num(s, C1), num(a, C1));

    // Both places side by side, with the line's peak voltage and the better place.
    const CliResult both = RunCli(with({"tuner", design, "--compare"}, manualT));
    ASSERT_EQ(both.exitCode, 0) << both.err;
    const auto rows = csvRows(both.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(both.out.substr(0, both.out.find('\n')),
              "freq_hz;load_r_ohm;load_x_ohm;shack_matched;shack_loss_db;shack_line_loss_db;"
              "shack_total_loss_db;shack_line_vpeak;antenna_matched;antenna_loss_db;"
              "antenna_line_loss_db;antenna_total_loss_db;antenna_line_vpeak;better");
    const auto& c = rows[1];
    EXPECT_EQ(c[4], s[LossDb]);
    EXPECT_EQ(c[5], s[LineLoss]);
    EXPECT_EQ(c[6], s[TotalLoss]);
    EXPECT_EQ(c[9], a[LossDb]);
    EXPECT_EQ(c[11], a[TotalLoss]);
    // Matched, the line's highest voltage is at its input, √(2·100 W·50 Ω) = 100 V; at the
    // mismatch it is far above.
    EXPECT_NEAR(StrToFloat(c[12]), 100, 0.5);
    EXPECT_GT(StrToFloat(c[7]), 200);
    EXPECT_EQ(c[13], "antenna");
}

// A design that keeps its tuner is charted with it when no tuner is given; a file or a flag
// beside it wins.
TEST_F(CliTuner, TakesTheTunerTheDesignKeeps) {
    const std::string design = path("kept.kelt");
    writeFile(design, "0\n1\n3700000\t10\t0\n[korvane design]\ngoal=50\ntuner.topology=t\n"
                      "tuner.c1=10p:250p\ntuner.l=0.3u:28u\ntuner.c2=10p:250p\ntuner.q_l=100\n");
    const CliResult kept = RunCli({"tuner", design});
    const CliResult flags = RunCli(with({"tuner", design}, manualT));
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    ASSERT_EQ(flags.exitCode, 0) << flags.err;
    EXPECT_EQ(kept.out, flags.out);
    // The worked example: C2 at its maximum, 1.00 dB.
    const auto row = csvRows(kept.out).at(1);
    EXPECT_NEAR(num(row, LossDb), 1.00, 0.01);
    EXPECT_NEAR(num(row, C2), 250e-12, 1e-15);
    const CliResult smaller = RunCli(with(with({"tuner", design}, manualT), {"--c2", "10p:150p"}));
    EXPECT_GT(num(csvRows(smaller.out).at(1), LossDb), 1.1);

    const std::string bare = path("bare.kelt");
    writeFile(bare, "0\n1\n3700000\t10\t0\n");
    const std::string broken = path("broken.kelt");
    writeFile(broken, "0\n1\n3700000\t10\t0\n[korvane design]\ntuner.topology=t\n"
                      "tuner.c1=10p:250p\ntuner.l=0.3u:28u\ntuner.c2=250p:10p\n");
    const CliResult none = RunCli({"tuner", bare});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("the design " + bare + " keeps no tuner"), std::string::npos)
        << none.err;
    const CliResult bad = RunCli({"tuner", broken});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find(broken + ":8: tuner.c2: the range's minimum"), std::string::npos)
        << bad.err;
}

TEST_F(CliTuner, ExitCodesAndMessages) {
    // A load the ranges cannot match: exit 3, the limit on stderr.
    const CliResult far =
        RunCli(with({"tuner", "--load", "3000,0", "--freq", "1.8M,3.7M"}, manualT));
    EXPECT_EQ(far.exitCode, 3);
    EXPECT_NE(far.err.find("1.8 MHz: no match inside the ranges (SWR "), std::string::npos)
        << far.err;
    EXPECT_NE(far.err.find("C1 at its maximum 250 pF, L at its maximum 28.0 µH"),
              std::string::npos);
    const auto rows = csvRows(far.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][Matched], "0");
    EXPECT_EQ(rows[2][Matched], "1");
    // A capacitor above its rating is told, and the chart still exits 0.
    const CliResult hot = RunCli(with(
        {"tuner", "--load", "10,0", "--freq", "3.7M", "--power", "1500", "--c1-rating-v", "1000"},
        manualT));
    EXPECT_EQ(hot.exitCode, 0);
    EXPECT_NE(hot.err.find("3.7 MHz: C1 carries "), std::string::npos) << hot.err;
    EXPECT_NE(hot.err.find("V peak, above its rating of 1000 V"), std::string::npos);

    const std::string bad = path("bad.ktuner");
    writeFile(bad, "topology=t\nc1=10p:250p\nl=28u:0.3u\nc2=10p:250p\n");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {with({"tuner", "--load", "10,0", "--freq", "3.7M", "--at", "roof"}, manualT), 2,
         "--at: give shack or antenna, not 'roof'"},
        {with({"tuner", "--load", "10,0", "--freq", "3.7M", "--compare", "--at", "shack"}, manualT),
         2, "--compare gives both places; leave out --at"},
        {with({"tuner", "--load", "10,0", "--freq", "3.7M", "--step", "10k"}, manualT), 2,
         "--step: steps go over a design's bands"},
        {with(with({"tuner", "--load", "10,0", "--freq", "3.7M"}, manualT), {"--c1", "250p:10p"}),
         2, "--c1: the range's minimum 2.5E-10 is above its maximum 1E-11"},
        {{"tuner", "--load", "10,0", "--freq", "3.7M"}, 2, "give TUNER.ktuner, or the tuner as"},
        {with({"tuner", "--load", "10,0", "--freq", "3.7M", "-o", path("c.txt")}, manualT), 2,
         "-o: the chart is written as CSV"},
        {with({"tuner", "--load", "10", "--freq", "3.7M"}, manualT), 2, "--load: give R,X"},
        {with({"tuner", "--load", "0,10", "--freq", "3.7M"}, manualT), 2,
         "--load: a load takes power only with a resistance R above 0"},
        {{"tuner", bad, "--load", "10,0", "--freq", "3.7M"},
         1,
         ":3: l: the range's minimum 2.8E-5 is above its maximum 3E-7"},
        {{"tuner", bad, "--load", "10,0", "--freq", "3.7M", "--l", "0.3u:28u"}, 0, ""},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
