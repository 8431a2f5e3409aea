// korvane-cli tuner -o CHART.pdf run as a user would, the page read back with pdftotext: each
// row's dials and values as the CSV chart has them, the warnings, and with a feed line both
// places below the chart.
#include "cli_runner.hpp"
#include "cli_temp_dir.hpp"

#include "core/model/number_text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using CliTunerPdf = CliTempDirTest;

const std::vector<std::string> manualT = {
    "--topology", "t",         "--c1", "10p:250p", "--l",     "0.3u:28u",      "--c2",
    "10p:250p",   "--l-turns", "40",   "--name",   "Shack T", "--c1-rating-v", "1000"};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What a shell command printed; the test fails when it cannot run.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

// The CSV chart's rows after the header, each split at ';'.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string>& row = rows.emplace_back();
        std::stringstream fields(line);
        for (std::string f; std::getline(fields, f, ';');)
            row.push_back(f);
    }
    return rows;
}

TEST_F(CliTunerPdf, EachRowShowsTheDialsOfTheCsvChart) {
    const std::string design = KORVANE_EXAMPLES "/dipole_40m_12m_10m_rg8x.kelt";
    const std::string pdf = path("chart.pdf");
    const CliResult r =
        RunCli(with({"tuner", design, "--step", "100k", "--power", "400", "-o", pdf}, manualT));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The warnings still go to standard error, and nothing else is printed.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("7 MHz: C1 carries"), std::string::npos) << r.err;
    const CliResult csv =
        RunCli(with({"tuner", design, "--step", "100k", "--power", "400"}, manualT));
    ASSERT_EQ(csv.exitCode, 0) << csv.err;

    const std::string text = run("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Settings chart: Shack T"), std::string::npos) << text;
    EXPECT_NE(text.find("dipole_40m_12m_10m_rg8x.kelt"), std::string::npos);
    EXPECT_NE(text.find("400 W"), std::string::npos);
    EXPECT_NE(text.find("L 300 nH – 28.0 µH over 40.0 turns"), std::string::npos);
    // Every row's frequency with its C1, L and C2 dials on its line, in the chart's order.
    const auto rows = csvRows(csv.out);
    ASSERT_GT(rows.size(), 20u);
    std::size_t from = 0;
    for (const auto& row : rows) {
        const std::string mhz = FloatToStr(StrToFloat(row[0]) / 1e6) + " MHz";
        const std::string dials = FormatFloat("#0.0", StrToFloat(row[10])) + " +" +
                                  FormatFloat("#0.0", StrToFloat(row[11])) + " +" +
                                  FormatFloat("#0.0", StrToFloat(row[12]));
        std::smatch m;
        const std::string rest = text.substr(from);
        ASSERT_TRUE(std::regex_search(
            rest, m,
            std::regex("\n" + std::regex_replace(mhz, std::regex("\\."), "\\.") + " +[^ ]+ +" +
                       std::regex_replace(dials, std::regex("\\."), "\\."))))
            << mhz << " with " << dials;
        from += static_cast<std::size_t>(m.position(0) + m.length(0));
    }
    EXPECT_NE(text.find("C1 carries 1341 V peak, above"), std::string::npos);
    // No feed line: no comparison of places.
    EXPECT_EQ(text.find("In the shack or at the feed point"), std::string::npos);
}

TEST_F(CliTunerPdf, WithAFeedLineBothPlacesFollowTheChart) {
    const std::string design = path("fed.kelt");
    std::ofstream(design) << "1\n0\t2\t30\t1\t50\t0.78\t0.3481\t0.00178\t0\n2\n"
                             "14000000\t8\t-60\n1800000\t3000\t0\n";
    const std::string pdf = path("fed.pdf");
    // A C1 of at most 50 pF cannot match the 3000 Ω at 1.8 MHz from the shack.
    const std::vector<std::string> smallC1 = with(manualT, {"--c1", "10p:50p"});
    const CliResult r = RunCli(with({"tuner", design, "--step", "10M", "-o", pdf}, smallC1));
    EXPECT_EQ(r.exitCode, 3) << r.err;
    const CliResult compare =
        RunCli(with({"tuner", design, "--step", "10M", "--compare"}, smallC1));
    const auto places = csvRows(compare.out);
    ASSERT_EQ(places.size(), 2u);
    const std::string text = run("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("the tuner in the shack"), std::string::npos) << text;
    EXPECT_NE(text.find("no match inside the ranges"), std::string::npos);
    const std::size_t at = text.find("In the shack or at the feed point");
    ASSERT_NE(at, std::string::npos) << text;
    // The 14 MHz row: each place's total loss as the comparison's CSV has it, and the better one.
    const std::string rest = text.substr(at);
    const std::string row = rest.substr(rest.find("\n14 MHz"));
    const std::string line = row.substr(0, row.find('\n', 1));
    for (const int column : {6, 11})
        EXPECT_NE(line.find(FormatFloat("#0.00", StrToFloat(places[1][column]))), std::string::npos)
            << line;
    EXPECT_NE(line.find(places[1][13] == "antenna" ? "feed point" : "shack"), std::string::npos);

    // --compare has no page of its own.
    const CliResult both =
        RunCli(with({"tuner", design, "--compare", "-o", path("both.pdf")}, manualT));
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("leave out --compare"), std::string::npos) << both.err;
}

} // namespace
