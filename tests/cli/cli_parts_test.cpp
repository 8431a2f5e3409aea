// korvane-cli parts, snap and tolerance run as a user would.
#include "cli_runner.hpp"
#include "cli_temp_dir.hpp"

#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/model/evaluation.hpp"
#include "core/model/impossible_values.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/e_series.hpp"
#include "core/parts/winding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr double TwoPiMHz = 6.283185307179586e6;

class CliParts : public CliTempDirTest {
protected:
    void SetUp() override {
        CliTempDirTest::SetUp();
        // The L network from 25 Ω to 50 Ω at 1 MHz (+j25 in series at the load, -j50 in
        // parallel at the input), a second point it does not match, and the example's bands.
        WriteDesignFile(lDesign(),
                        TLCNetwork{{ctSeries, xtInductor, 25 / TwoPiMHz, false},
                                   {ctParallel, xtCapacitor, 1 / (TwoPiMHz * 50), false}},
                        std::vector<TMatchPoint>{{1000000, {25, 0}}, {2000000, {25, 0}}});
    }
    std::string lDesign() const { return path("l.kelt"); }
};

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        auto& row = rows.emplace_back();
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, ';');)
            row.push_back(f);
        if (!line.empty() && line.back() == ';')
            row.push_back("");
    }
    return rows;
}

TEST_F(CliParts, PartsPrintsTheStressOfEveryElementAndTheLoadPower) {
    const CliResult r = RunCli({"parts", lDesign(), "--power", "100"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = csvRows(r.out);
    ASSERT_EQ(rows.size(), 1u + 2 * 2 + 2) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "element;name;freq_hz;current_rms_a;voltage_peak_v;reactive_var;dissipated_w;turns;"
              "core;wire_m;rating_v;length_m");
    // Element 0 (the inductor) then element 1 (the capacitor), each at both points; the
    // figures at 1 MHz are the hand-worked ones.
    EXPECT_EQ(rows[1][0], "0");
    EXPECT_EQ(rows[1][1], "L2") << "named as the window names it, from \"Tx\"";
    EXPECT_EQ(rows[1][2], "1000000");
    EXPECT_NEAR(StrToFloat(rows[1][3]), 2, 1e-9);
    EXPECT_NEAR(StrToFloat(rows[1][4]), 50 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(StrToFloat(rows[1][5]), 100, 1e-9);
    EXPECT_EQ(rows[1][6], "0");
    EXPECT_EQ(rows[2][2], "2000000");
    EXPECT_EQ(rows[3][0], "1");
    EXPECT_EQ(rows[3][1], "C1");
    EXPECT_NEAR(StrToFloat(rows[3][3]), std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(StrToFloat(rows[3][4]), 100, 1e-9);
    EXPECT_EQ(rows[5], (std::vector<std::string>{"load", "", "1000000", "", "", "", "100", "", "",
                                                 "", "", ""}));
    EXPECT_EQ(rows[6][0], "load");
    EXPECT_NEAR(StrToFloat(rows[6][6]), 100, 1e-9); // lossless: all of it reaches the load
}

// The index counts from the antenna, as the file lists the elements; the name is the one the
// "Parts" window and the build sheet give, counted from "Tx", a line's too.
TEST_F(CliParts, PartsNamesEachElementAsTheWindowDoesBesideItsIndex) {
    TLCItem feed{ctSeries, xtLine, 0.5, true};
    const std::string design = path("three.kelt");
    WriteDesignFile(design,
                    TLCNetwork{feed, TLCItem{ctParallel, xtCapacitor, 1e-10, false},
                               TLCItem{ctSeries, xtInductor, 1e-6, false}},
                    std::vector<TMatchPoint>{{7000000, {25, 0}}});
    const CliResult r = RunCli({"parts", design, "--power", "100"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = csvRows(r.out);
    ASSERT_EQ(rows.size(), 5u) << r.out;
    const std::vector<std::vector<std::string>> expected = {
        {"element", "name"}, {"0", "TL3"}, {"1", "C2"}, {"2", "L1"}, {"load", ""}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 12u) << i;
        EXPECT_EQ(std::vector<std::string>(rows[i].begin(), rows[i].begin() + 2), expected[i]);
    }
}

// The build columns: the inductor's winding on the chosen core and the capacitor's rating,
// plain numbers repeated on each of the element's rows. The inductor is 25/(2π) = 3.979 µH:
// 100·√(3.979/110) = 19.02, so 19 turns on a T-130-2. The capacitor's worst peak is at the
// unmatched 2 MHz: √(100 W / Re Zin) through the network gives 4.472 A into −j25 Ω, 158.1 V
// peak; twice that is 316 V, so a 500 V part.
TEST_F(CliParts, PartsGivesWindingsAndRatings) {
    const CliResult r = RunCli({"parts", lDesign(), "--power", "100", "--core", "T-130-2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = csvRows(r.out);
    ASSERT_EQ(rows.size(), 7u);
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(rows[1 + p].size(), 12u);
        EXPECT_EQ(rows[1 + p][7], "19");
        EXPECT_EQ(rows[1 + p][8], "T-130-2");
        // 19 turns of 38.55 mm and two 25 mm leads.
        EXPECT_NEAR(StrToFloat(rows[1 + p][9]), 19 * 0.038549 + 0.05, 1e-4);
        EXPECT_EQ(rows[1 + p][10], "");
        EXPECT_EQ(rows[3 + p][7], "");
        EXPECT_EQ(rows[3 + p][10], "500");
        EXPECT_EQ(rows[1 + p][11], "") << "a toroid has no length to stretch";
    }
    // Mix 2 at 1 and 2 MHz: the first point is below its range, and stderr says so.
    EXPECT_NE(r.err.find("L2: Mix 2 is meant for 2.00 to 30.0 MHz, not 1.00 MHz"),
              std::string::npos)
        << r.err;

    const CliResult air =
        RunCli({"parts", lDesign(), "--power", "100", "--air-coil", "50.8,2.54", "--margin", "4"});
    ASSERT_EQ(air.exitCode, 0) << air.err;
    const auto airRows = csvRows(air.out);
    EXPECT_EQ(airRows[1][8], "air 50.8 mm");
    EXPECT_EQ(airRows[3][10], "1000"); // 4 × 158.1 V = 632 V
    // 3.979 µH on 2 inches spaced 0.2 inch: 4n² = 3.979·(36 + 8n), n = 11.17, so 12 turns, the
    // fewest that reach it.
    EXPECT_EQ(airRows[1][7], "12");
    // Twelve turns at 0.2 inch give 2.4 inches and more than 3.979 µH; the coil as built is
    // stretched to (4·144/3.979 − 36)/40 = 2.719 inches, as the window's winding text says.
    EXPECT_NEAR(StrToFloat(airRows[1][11]), 2.719 * 0.0254, 1e-4);
    EXPECT_EQ(airRows[3][11], "");

    const CliResult typed =
        RunCli({"parts", lDesign(), "--power", "100", "--core", "T-130-2", "--al", "100"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    // 100·√(3.979/100) = 19.95: 20 turns, and no mix to warn about.
    EXPECT_EQ(csvRows(typed.out)[1][7], "20");
    EXPECT_EQ(csvRows(typed.out)[1][8], "T-130");
    EXPECT_TRUE(typed.err.empty()) << typed.err;
}

// The inductor carries 2 A at 1 MHz and, unmatched, at 2 MHz. A 0.3 mm wire takes
// 50·0.1^1.5/√(0.0038·0.3·√(2·10⁶) + 0.26) = 1.16 A at 2 MHz, the worse of the two; 0.5 mm would
// take 1.98 A, 0.6 mm 2.40 A. The 1 mm wire of a toroid's default takes 4.06 A there.
TEST_F(CliParts, PartsWarnsOfAWireTooThinForItsCurrent) {
    const CliResult thin =
        RunCli({"parts", lDesign(), "--power", "100", "--core", "T-130-2", "--wire", "0.3"});
    ASSERT_EQ(thin.exitCode, 0) << thin.err;
    EXPECT_NE(thin.err.find("L2: At 100 W the 0.300 mm wire carries 2.00 A RMS at 2.00 MHz (28.3 "
                            "A/mm²), more than the 1.16 A it takes there without running hot; "
                            "use wire of 0.6 mm or thicker\n"),
              std::string::npos)
        << thin.err;
    const CliResult thick = RunCli({"parts", lDesign(), "--power", "100", "--core", "T-130-2"});
    ASSERT_EQ(thick.exitCode, 0) << thick.err;
    EXPECT_EQ(thick.err.find("wire carries"), std::string::npos) << thick.err;
}

TEST_F(CliParts, PartsWithALossyModelShowsTheLosses) {
    const CliResult r = RunCli({"parts", lDesign(), "--power", "100", "--inductor-q", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = csvRows(r.out);
    ASSERT_EQ(rows.size(), 7u);
    // The inductor's loss and the load's share add up to the input power.
    for (int p = 0; p < 2; ++p) {
        const double lost = StrToFloat(rows[1 + p][6]) + StrToFloat(rows[3 + p][6]);
        EXPECT_GT(StrToFloat(rows[1 + p][6]), 0);
        EXPECT_NEAR(lost + StrToFloat(rows[5 + p][6]), 100, 1e-9) << p;
    }
}

// The windings saved with the design are what parts uses without --core or --air-coil;
// either option replaces them for every coil. A saved winding that cannot be read is a
// warning naming its line, and the coil goes unwound.
TEST_F(CliParts, PartsTakesTheSavedWindingsUnlessAnOptionGivesOne) {
    TDesign d = ReadDesignFile(lDesign());
    d.network[0].winding = ParseCoilWinding("toroid T-130-2 1");
    const std::string saved = path("saved.kelt");
    WriteDesignFile(saved, d);
    const CliResult r = RunCli({"parts", saved, "--power", "100"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = csvRows(r.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1][7], "19");
    EXPECT_EQ(rows[1][8], "T-130-2");

    const CliResult air = RunCli({"parts", saved, "--power", "100", "--air-coil", "50.8,2.54"});
    ASSERT_EQ(air.exitCode, 0) << air.err;
    EXPECT_EQ(csvRows(air.out)[1][7], "12");
    EXPECT_EQ(csvRows(air.out)[1][8], "air 50.8 mm");

    std::vector<std::string> lines = DesignFileLines(d);
    ASSERT_EQ(lines.back(), "windings=0 toroid T-130-2 1");
    lines.back() = "windings=0 toroid T-130-9 1";
    const std::string damaged = path("damaged.kelt");
    WriteTextFileAtomically(damaged, JoinCrLf(lines));
    const CliResult warned = RunCli({"parts", damaged, "--power", "100"});
    ASSERT_EQ(warned.exitCode, 0) << warned.err;
    EXPECT_NE(warned.err.find(damaged + ":8: warning: the winding \"0 toroid T-130-9 1\" is not "
                                        "used: \"T-130-9\" is no core of the table"),
              std::string::npos)
        << warned.err;
    EXPECT_EQ(csvRows(warned.out)[1][7], "");
    EXPECT_EQ(csvRows(warned.out)[3][10], "500");
}

// "Use estimated coil Q" from the command line and from the saved design: the 50 mm air coil
// reaches Medhurst's Q 250 at 1 MHz, so its 25 Ω reactance loses 0.1 Ω before the 25 Ω load,
// η = 25/25.1, and of 100 W it dissipates 100·0.1/25.1 W. With the fixed Q 200 it is 0.125 Ω.
TEST_F(CliParts, TheEstimatedCoilQDecidesEtaAndTheLosses) {
    TDesign d = ReadDesignFile(lDesign());
    d.network[0].winding = ParseCoilWinding("air 50 2");
    const std::string design = path("air.kelt");
    WriteDesignFile(design, d);
    const auto etaAt1MHz = [](const CliResult& r) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto rows = csvRows(r.out);
        return rows.size() > 1 && rows[1].size() > 6 ? StrToFloat(rows[1][6]) : -1.0;
    };
    EXPECT_NEAR(etaAt1MHz(RunCli({"eval", design, "--csv", "--coil-q", "estimated"})), 25 / 25.1,
                1e-12);
    EXPECT_NEAR(etaAt1MHz(RunCli({"eval", design, "--csv", "--inductor-q", "200"})), 25 / 25.125,
                1e-12);
    const CliResult parts = RunCli({"parts", design, "--power", "100", "--coil-q", "estimated"});
    ASSERT_EQ(parts.exitCode, 0) << parts.err;
    EXPECT_NEAR(StrToFloat(csvRows(parts.out)[1][6]), 100 * 0.1 / 25.1, 1e-9);
    EXPECT_NEAR(StrToFloat(csvRows(parts.out)[5][6]), 100 * 25 / 25.1, 1e-9);
    // An air coil given on the command line is the one whose Q counts: 25.4 mm, Q 127.
    const CliResult given = RunCli(
        {"parts", design, "--power", "100", "--coil-q", "estimated", "--air-coil", "25.4,1"});
    ASSERT_EQ(given.exitCode, 0) << given.err;
    EXPECT_NEAR(StrToFloat(csvRows(given.out)[1][6]), 100 * (25 / 127.0) / (25 + 25 / 127.0), 1e-9);

    // Saved with the design, the option holds without a word on the command line, and
    // "--coil-q fixed" sets it aside.
    d.options.emplace();
    d.options->settings.InductorPhysicalModel = true;
    d.options->settings.UseEstimatedCoilQ = true;
    WriteDesignFile(design, d);
    EXPECT_NEAR(etaAt1MHz(RunCli({"eval", design, "--csv"})), 25 / 25.1, 1e-12);
    EXPECT_NEAR(etaAt1MHz(RunCli({"eval", design, "--csv", "--coil-q", "fixed"})), 25 / 25.125,
                1e-12);
    const CliResult bad = RunCli({"eval", design, "--coil-q", "guessed"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--coil-q: 'guessed' is neither estimated nor fixed"), std::string::npos)
        << bad.err;
}

// The capacitors' margin is one of the design's options; --margin overrides it. The worst
// peak is 158.1 V: 3 × is 474 V, a 500 V part; 4 × is 632 V, 1000 V.
TEST_F(CliParts, PartsTakesTheSavedRatingMarginUnlessMarginGivesOne) {
    TDesign d = ReadDesignFile(lDesign());
    d.options.emplace();
    d.options->settings.RatingMargin = 4;
    const std::string design = path("margin.kelt");
    WriteDesignFile(design, d);
    const CliResult saved = RunCli({"parts", design, "--power", "100"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(csvRows(saved.out)[3][10], "1000");
    const CliResult given = RunCli({"parts", design, "--power", "100", "--margin", "3"});
    ASSERT_EQ(given.exitCode, 0) << given.err;
    EXPECT_EQ(csvRows(given.out)[3][10], "500");
}

// A saved value the options dialog took as typed is no fault of an option the user did not
// give: each is a warning naming the file's line, and the command goes on as with an element's
// impossible value. A margin below 1 rates as 1: the 158.1 V peak asks for a 200 V part.
TEST_F(CliParts, ASavedValueTakenAsTypedIsAWarningWithItsLine) {
    const auto saveWith = [&](const char* name, auto change) {
        TDesign d = ReadDesignFile(lDesign());
        d.options.emplace();
        change(d.options->settings);
        WriteDesignFile(path(name), d);
        return std::pair{path(name), DesignFileLines(d)};
    };
    const auto warning = [](const std::pair<std::string, std::vector<std::string>>& file,
                            const std::string& line, const char* key, double value) {
        const auto at = std::find(file.second.begin(), file.second.end(), line);
        TComponentSettings s;
        s.InductorPhysicalModel = true;
        SettingMember<double>(Setting(key), s) = value;
        return file.first + ":" + std::to_string(at - file.second.begin() + 1) +
               ": warning: " + SettingValueProblem(Setting(key), s) + "\n";
    };

    const auto lossy = saveWith("lossy.kelt", [](TComponentSettings& s) {
        s.InductorPhysicalModel = true;
        s.InductorQ = 0;
        s.SwrWeight = -1;
    });
    const CliResult eval = RunCli({"eval", lossy.first});
    EXPECT_EQ(eval.exitCode, 0);
    EXPECT_EQ(eval.err, warning(lossy, "inductor-q=0", "inductor-q", 0) +
                            warning(lossy, "swr-weight=-1", "swr-weight", -1));
    EXPECT_EQ(std::count(eval.out.begin(), eval.out.end(), '\n'), 3) << eval.out;

    const auto margin =
        saveWith("margin.kelt", [](TComponentSettings& s) { s.RatingMargin = 0.9; });
    const CliResult parts = RunCli({"parts", margin.first, "--power", "100"});
    ASSERT_EQ(parts.exitCode, 0) << parts.err;
    EXPECT_EQ(parts.err, warning(margin, "rating-margin=0.9", "rating-margin", 0.9));
    EXPECT_EQ(csvRows(parts.out)[3][10], "200"); // rating_v
}

TEST_F(CliParts, UsageAndDesignErrors) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::string design = lDesign();
    const std::string noPoints = path("no_points.kelt");
    WriteDesignFile(noPoints, {}, {});
    const Case cases[] = {
        {{"parts", design}, 2, "the power (--power W) is missing"},
        {{"parts", design, "--power", "-5"}, 2, "--power: give a positive number of watts"},
        {{"parts", design, "--power", "abc"}, 2, "--power"},
        {{"parts", noPoints, "--power", "100"}, 1, "has no match points"},
        {{"parts", path("missing.kelt"), "--power", "100"}, 1, "missing.kelt"},
        {{"parts", design, "--power", "100", "--core", "T-131-2"}, 2, "'T-131-2' is no core"},
        {{"parts", design, "--power", "100", "--core", "T-130-2", "--air-coil", "50,1"},
         2,
         "--core and --air-coil exclude each other"},
        {{"parts", design, "--power", "100", "--air-coil", "50"}, 2, "expected D_MM,WIRE_MM"},
        {{"parts", design, "--power", "100", "--air-coil", "5,5"}, 2, "thinner than the coil"},
        {{"parts", design, "--power", "100", "--air-coil", "50,x"}, 2, "'x' is not a positive"},
        // Millimetres so few that they are 0 m.
        {{"parts", design, "--power", "100", "--air-coil", "50,1e-322"},
         2,
         "--air-coil: '1e-322' is not a positive number of millimetres"},
        {{"parts", design, "--power", "100", "--core", "T-130-2", "--wire", "1e-322"},
         2,
         "--wire: '1e-322' is not a positive number of millimetres"},
        {{"parts", design, "--power", "100", "--al", "100"}, 2, "--al goes with --core"},
        {{"parts", design, "--power", "100", "--margin", "0.5"}, 2, "--margin"},
        {{"snap", design, "--c-series", "E12"}, 2, "the output file (-o OUT.kelt) is missing"},
        {{"snap", design, "-o", path("o.kelt")}, 2, "--c-series E12) is missing"},
        {{"snap", design, "-o", path("o.kelt"), "--c-series", "E12", "--l-series", "E7"},
         2,
         "--l-series: 'E7' is not a series (E6, E12, E24, E48, E96 or continuous)"},
        {{"tolerance", design, "--tol-c", "5"}, 2, "the tolerance --tol-l PCT is missing"},
        {{"tolerance", design, "--tol-c", "100", "--tol-l", "5"},
         2,
         "--tol-c: give a percentage from 0 to below 100"},
        {{"tolerance", design, "--tol-c", "5", "--tol-l", "5", "--trials", "0"}, 2, "--trials"},
        {{"tolerance", design, "--tol-c", "5", "--tol-l", "5", "--seed", "-1"}, 2, "--seed"},
        {{"tolerance", design, "--tol-c", "5", "--tol-l", "5", "--distribution", "gauss"},
         2,
         "--distribution: 'gauss' is neither uniform nor normal"},
        {{"tolerance", design, "--tol-c", "5", "--tol-l", "5", "--swr", "0.5"}, 2, "--swr"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << ' ' << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_FALSE(fs::exists(path("o.kelt")));
}

TEST_F(CliParts, SnapWritesStandardValuesAndPrintsTheThreeFigures) {
    const std::string out = path("snapped.kelt");
    const std::string example = KORVANE_EXAMPLES "/three_band.kelt";
    const CliResult r =
        RunCli({"snap", example, "-o", out, "--c-series", "E12", "--l-series", "E24"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::regex figures("Worst SWR before snapping: ([0-9.]+)\n"
                             "Worst SWR after a plain snap: ([0-9.]+)\n"
                             "Worst SWR after snap and retune: ([0-9.]+)\n$");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, figures)) << r.out;
    EXPECT_LE(std::stod(m[3]), std::stod(m[2]));
    const TDesign original = ReadDesignFile(example);
    const TDesign snapped = ReadDesignFile(out);
    EXPECT_EQ(snapped.points, original.points);
    ASSERT_EQ(snapped.network.size(), original.network.size());
    double worst = 0;
    for (const TMatchPoint& p : snapped.points)
        worst = std::max(
            worst, CalcSwr(NetworkInputImpedance(p.z, snapped.network, p.freq, defaults), 50, 0));
    EXPECT_EQ(FormatFloat("#0.000", worst), m[3].str());
    for (const TLCItem& e : snapped.network)
        EXPECT_EQ(SnapToSeries(e.value, e.xtype == xtCapacitor ? ESeries::E12 : ESeries::E24),
                  e.value);

    const CliResult plain = RunCli(
        {"snap", example, "-o", out, "--c-series", "E12", "--l-series", "E24", "--no-retune"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("Worst SWR after a plain snap: " + m[2].str() + "\n"),
              std::string::npos);
    EXPECT_EQ(plain.out.find("retune"), std::string::npos) << plain.out;
    EXPECT_EQ(ReadDesignFile(out).network,
              SnapNetwork(original.network, {ESeries::E12, ESeries::E24}));
}

TEST_F(CliParts, ToleranceIsReproducibleAndItsHistogramCountsEveryTrial) {
    const std::string example = KORVANE_EXAMPLES "/three_band.kelt";
    const std::vector<std::string> args = {"tolerance", example,    "--tol-c", "10",     "--tol-l",
                                           "5",         "--trials", "3000",    "--seed", "9",
                                           "--swr",     "7",        "--csv"};
    const CliResult a = RunCli(args);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    std::vector<std::string> oneThread = args;
    oneThread.insert(oneThread.end(), {"--threads", "1"});
    const CliResult b = RunCli(oneThread);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out.find("Trials: 3000 (seed 9, uniform, C ±10 %, L ±5 %)\n"), std::string::npos)
        << a.out;
    const std::regex summary("Yield at SWR 7: ([0-9.]+) %\n"
                             "Worst SWR percentiles: 50th ([0-9.]+), 90th ([0-9.]+), 99th "
                             "([0-9.]+)\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(a.out, m, summary)) << a.out;
    EXPECT_LE(std::stod(m[2]), std::stod(m[3]));
    EXPECT_LE(std::stod(m[3]), std::stod(m[4]));
    const auto histogram = a.out.find("\nswr_from;swr_to;trials\n");
    ASSERT_NE(histogram, std::string::npos);
    const auto rows = csvRows(a.out.substr(histogram + 1));
    ASSERT_EQ(rows.size(), 1u + 40 + 1);
    long total = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        total += std::stol(rows[i][2]);
    EXPECT_EQ(total, 3000);
    EXPECT_EQ(rows.back()[1], "");

    const CliResult other =
        RunCli({"tolerance", example, "--tol-c", "10", "--tol-l", "5", "--trials", "3000", "--seed",
                "10", "--distribution", "normal"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(other.out.find("(seed 10, normal,"), std::string::npos);
    EXPECT_EQ(other.out.find("swr_from"), std::string::npos);
}

} // namespace
