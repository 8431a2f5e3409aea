// korvane-cli import and sweep on a small measured file, run as a user would.
#include "cli_runner.hpp"
#include "cli_temp_dir.hpp"

#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/files/touchstone.hpp"
#include "core/model/number_text.hpp"
#include "core/response/bandwidth_bound.hpp"
#include "core/response/curve_points.hpp"
#include "core/response/sweep.hpp"
#include "core/search/run_end.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

const std::string dipole = KORVANE_TEST_DATA "/dipole_80m.s1p";
const std::string design = KORVANE_TEST_DATA "/eval_design.kelt";
const std::string threeBand = KORVANE_EXAMPLES "/three_band.kelt";

using CliMeasured = CliTempDirTest;

std::vector<std::int32_t> freqs(const TDesign& d) {
    std::vector<std::int32_t> f;
    for (const TMatchPoint& p : d.points)
        f.push_back(p.freq);
    return f;
}

TEST_F(CliMeasured, ImportsEverySampleIntoANewDesign) {
    const CliResult r = RunCli({"import", dipole, "-o", path("out.kelt")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Imported 6 match points from dipole_80m.s1p; wrote 6 match points and 0 "
                     "elements to " +
                         path("out.kelt") + "\n");
    const TDesign d = ReadDesignFile(path("out.kelt"));
    EXPECT_TRUE(d.network.empty());
    EXPECT_EQ(freqs(d),
              (std::vector<std::int32_t>{3400000, 3500000, 3600000, 3700000, 3800000, 3900000}));
    // 0.12∠24.8° against 50 ohms, at 15 digits in the design file.
    const double a = 24.8 * M_PI / 180;
    const std::complex<double> g = std::polar(0.12, a);
    const std::complex<double> z = 50.0 * (1.0 + g) / (1.0 - g);
    EXPECT_NEAR(d.points[3].z.Re, z.real(), 1e-12);
    EXPECT_NEAR(d.points[3].z.Im, z.imag(), 1e-12);
}

TEST_F(CliMeasured, ImportsBandsIntoABaseDesign) {
    const TDesign base = ReadDesignFile(design);
    const CliResult r =
        RunCli({"import", dipole, "-o", path("added.kelt"), "--design", design, "--band",
                "3.5M-3.7M:3", "--band", "3850k-3850000:1", "--band", "3.75e6-3.9e+6"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const TDesign added = ReadDesignFile(path("added.kelt"));
    EXPECT_EQ(added.network, base.network);
    std::vector<std::int32_t> expected = freqs(base);
    for (std::int32_t f : {3500000, 3600000, 3700000, 3850000, 3800000, 3900000})
        expected.push_back(f);
    EXPECT_EQ(freqs(added), expected);
    // The points between samples carry the curve's interpolated load.
    const auto z = InterpolateLoad(ReadTouchstone(dipole), 3850000);
    EXPECT_EQ(FloatToStr(added.points[base.points.size() + 3].z.Re), FloatToStr(z->Re));

    const CliResult replaced = RunCli({"import", dipole, "-o", path("replaced.kelt"), "--design",
                                       design, "--replace", "--band", "3.6M-3.6M:1"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    const TDesign d = ReadDesignFile(path("replaced.kelt"));
    EXPECT_EQ(d.network, base.network);
    EXPECT_EQ(freqs(d), std::vector<std::int32_t>{3600000});
}

// The same measurement in every format and frequency unit gives the same points.
TEST_F(CliMeasured, ImportsEveryFormatAndUnit) {
    const LoadCurve curve = ReadTouchstone(dipole);
    // Each format and each unit once: the reader's own tests take them in every combination.
    const std::tuple<std::string, const char*, double> cases[] = {
        {"RI", "Hz", 1}, {"MA", "kHz", 1e3}, {"DB", "MHz", 1e6}, {"RI", "GHz", 1e9}};
    for (const auto& [format, unit, scale] : cases) {
        std::ofstream file(path("m.s1p"), std::ios::binary);
        file << "# " << unit << " S " << format << " R 50\n";
        for (const LoadSample& s : curve.samples) {
            const std::complex<double> zc(s.z.Re, s.z.Im);
            const std::complex<double> g = (zc - 50.0) / (zc + 50.0);
            const double deg = std::arg(g) * 180 / M_PI;
            file << FloatToStr(s.freq / scale) << ' ';
            if (format == "RI")
                file << FloatToStr(g.real()) << ' ' << FloatToStr(g.imag()) << '\n';
            else if (format == "MA")
                file << FloatToStr(std::abs(g)) << ' ' << FloatToStr(deg) << '\n';
            else
                file << FloatToStr(20 * std::log10(std::abs(g))) << ' ' << FloatToStr(deg) << '\n';
        }
        file.close();
        const CliResult r = RunCli({"import", path("m.s1p"), "-o", path("m.kelt")});
        ASSERT_EQ(r.exitCode, 0) << format << ' ' << unit << ": " << r.err;
        const TDesign d = ReadDesignFile(path("m.kelt"));
        ASSERT_EQ(d.points.size(), curve.samples.size()) << format << ' ' << unit;
        for (std::size_t i = 0; i < d.points.size(); ++i) {
            EXPECT_EQ(d.points[i].freq, curve.samples[i].freq) << format << ' ' << unit;
            EXPECT_NEAR(d.points[i].z.Re, curve.samples[i].z.Re, 1e-9) << format << unit;
            EXPECT_NEAR(d.points[i].z.Im, curve.samples[i].z.Im, 1e-9) << format << unit;
        }
    }
}

TEST_F(CliMeasured, ImportErrorsAndUsage) {
    const std::string out = path("x.kelt");
    const CliResult missing = RunCli({"import", path("none.s1p"), "-o", out});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              "Cannot open file \"" + path("none.s1p") + "\". No such file or directory\n");
    std::ofstream(path("bad.s1p"), std::ios::binary) << "# MHz S MA R 50\n3.5 0.3\n";
    const CliResult bad = RunCli({"import", path("bad.s1p"), "-o", out});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "Line 2: expected 3 numbers, found 2\n");
    const CliResult outside = RunCli({"import", dipole, "-o", out, "--band", "3.8M-4M:3"});
    EXPECT_EQ(outside.exitCode, 1);
    // In the unit the band was typed in.
    EXPECT_EQ(outside.err, "No load is known at 4 MHz: the curve covers 3.4 to 3.9 MHz\n");
    EXPECT_FALSE(fs::exists(out)); // a failed import writes nothing
    for (const char* band : {"3.5M", "3.5M-3.8M:x", "3.5X-3.8M:2", "3.5M-3.8M:-1", "-3.8M:2",
                             "3.8M-3.5M:3", "3.8M-3.5M", "3.5M-3.8M:100001"}) {
        const CliResult usage = RunCli({"import", dipole, "-o", out, "--band", band});
        EXPECT_EQ(usage.exitCode, 2) << band;
        EXPECT_NE(usage.err.find("--band"), std::string::npos) << band << ": " << usage.err;
    }
    EXPECT_EQ(RunCli({"import", dipole}).exitCode, 2);
    EXPECT_EQ(RunCli({"import", "-o", out}).exitCode, 2);
    // A point holds whole hertz: a band with fewer of them than points would repeat a point.
    const struct {
        const char* band;
        const char* error; // null: taken
    } narrow[] = {
        {"3.5M-3.5M:5", "korvane-cli import: --band: '3.5M-3.5M:5' has room for 1 point a whole "
                        "hertz apart, not 5: give fewer points or a wider band\n"},
        {"3500000-3500003:5", "korvane-cli import: --band: '3500000-3500003:5' has room for 4 "
                              "points a whole hertz apart, not 5: give fewer points or a wider "
                              "band\n"},
        {"3.5M-3.5M:1", nullptr},
        {"3.5M-3.5M", nullptr},
        {"3500000-3500004:5", nullptr},
    };
    for (const auto& c : narrow) {
        SCOPED_TRACE(c.band);
        fs::remove(out);
        const CliResult r = RunCli({"import", dipole, "-o", out, "--band", c.band});
        if (c.error) {
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err, std::string(c.error) + "Try 'korvane-cli --help'.\n");
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<TMatchPoint> points = ReadDesignFile(out).points;
        ASSERT_FALSE(points.empty());
        for (std::size_t i = 1; i < points.size(); ++i)
            EXPECT_LT(points[i - 1].freq, points[i].freq);
    }
}

// A base design with points at two of the measured frequencies, and one elsewhere. The import
// samples 3.5, 3.6 and 3.7 MHz, samples of the file, so their loads are the file's own.
class CliSameFrequency : public CliTempDirTest {
protected:
    void SetUp() override {
        CliTempDirTest::SetUp();
        WriteDesignFile(base(), TDesign{ReadDesignFile(design).network, oldPoints, std::nullopt});
    }
    std::string base() const { return path("base.kelt"); }
    CliResult import(const std::string& band, std::vector<std::string> more = {}) const {
        std::vector<std::string> args = {"import",   dipole, "-o",     path("out.kelt"),
                                         "--design", base(), "--band", band};
        args.insert(args.end(), more.begin(), more.end());
        return RunCli(args);
    }
    static std::string text(const std::vector<TMatchPoint>& points) {
        std::string t;
        for (const TMatchPoint& p : points)
            t +=
                std::to_string(p.freq) + " " + FloatToStr(p.z.Re) + " " + FloatToStr(p.z.Im) + "\n";
        return t;
    }
    static TMatchPoint measured(std::int32_t freq) {
        for (const LoadSample& s : ReadTouchstone(dipole).samples)
            if (s.freq == freq)
                return {freq, s.z};
        ADD_FAILURE() << freq << " is no sample";
        return {};
    }

    const std::vector<TMatchPoint> oldPoints = {
        {3600000, {40, 5}}, {7100000, {62, 35}}, {3700000, {45, -8}}};
};

TEST_F(CliSameFrequency, ARepeatedFrequencyIsRefusedByDefault) {
    const std::string refusal = "The design already has points at 3600, 3700 kHz; give "
                                "--same-freq replace or keep to say which load holds\n";
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{}, std::vector<std::string>{"--same-freq", "refuse"}}) {
        const CliResult r = import("3.5M-3.7M:3", more);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, refusal);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(path("out.kelt")));
    }
    const CliResult one = import("3.6M-3.6M:1");
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(one.err, "The design already has a point at 3600 kHz; give --same-freq replace or "
                       "keep to say which load holds\n");
    // Where no frequency repeats, the default adds the points.
    const CliResult apart = import("3.5M-3.5M:1");
    ASSERT_EQ(apart.exitCode, 0) << apart.err;
    std::vector<TMatchPoint> added = oldPoints;
    added.push_back(measured(3500000));
    EXPECT_EQ(text(ReadDesignFile(path("out.kelt")).points), text(added));
}

TEST_F(CliSameFrequency, ReplaceAndKeep) {
    const CliResult replaced = import("3.5M-3.7M:3", {"--same-freq", "replace"});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "Imported 3 match points from dipole_80m.s1p; wrote 4 match points "
                            "and 1 elements to " +
                                path("out.kelt") + "\n");
    const TDesign r = ReadDesignFile(path("out.kelt"));
    EXPECT_EQ(r.network, ReadDesignFile(design).network);
    // The old points keep their places with the measured loads; the new one comes after them.
    EXPECT_EQ(text(r.points),
              text({measured(3600000), oldPoints[1], measured(3700000), measured(3500000)}));

    const CliResult kept = import("3.5M-3.7M:3", {"--same-freq", "keep"});
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    std::vector<TMatchPoint> both = oldPoints;
    for (const std::int32_t f : {3500000, 3600000, 3700000})
        both.push_back(measured(f));
    EXPECT_EQ(text(ReadDesignFile(path("out.kelt")).points), text(both));
}

TEST_F(CliSameFrequency, ABadWordIsAUsageError) {
    for (const char* word : {"merge", "Replace", ""}) {
        const CliResult r = import("3.5M-3.7M:3", {"--same-freq", word});
        EXPECT_EQ(r.exitCode, 2) << word;
        EXPECT_EQ(r.err, "korvane-cli import: --same-freq: give replace, keep or refuse\n"
                         "Try 'korvane-cli --help'.\n")
            << word;
    }
    const CliResult both = import("3.5M-3.7M:3", {"--same-freq", "keep", "--replace"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("--same-freq and --replace exclude each other"), std::string::npos)
        << both.err;
    EXPECT_EQ(RunCli({"import", dipole, "-o", path("out.kelt"), "--same-freq"}).exitCode, 2);
    EXPECT_FALSE(fs::exists(path("out.kelt")));
}

// An output that leads to an input of another kind is refused before anything is read or
// written: a measurement replaced by a design, a design by Touchstone text that no longer loads.
TEST_F(CliMeasured, NoOutputReplacesAnInputOfAnotherKind) {
    fs::copy_file(dipole, path("m.s1p"));
    fs::copy_file(threeBand, path("d.kelt"));
    fs::create_symlink(path("m.s1p"), path("link.s1p"));
    const std::string measured = path("m.s1p");
    const std::string designFile = path("d.kelt");
    const std::vector<std::vector<std::string>> refused = {
        {"import", measured, "-o", measured},
        {"import", measured, "-o", path("link.s1p")},
        {"import", path("link.s1p"), "-o", measured, "--design", designFile},
        {"sweep", designFile, "--load", measured, "--s1p", measured},
        {"sweep", designFile, "--s1p", designFile},
        {"export-csv", designFile, "-o", designFile},
    };
    for (const auto& args : refused) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << ' ' << args.back() << ": " << r.err;
        EXPECT_NE(r.err.find("; write to another file"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadTouchstone(measured).samples.size(), 6u);
    EXPECT_EQ(ReadDesignFile(designFile).network, ReadDesignFile(threeBand).network);
    // A base design takes the imported points in place, as it always could.
    const CliResult inPlace = RunCli(
        {"import", measured, "-o", designFile, "--design", designFile, "--band", "3.5M-3.7M:3"});
    ASSERT_EQ(inPlace.exitCode, 0) << inPlace.err;
    EXPECT_EQ(ReadDesignFile(designFile).points.size(),
              ReadDesignFile(threeBand).points.size() + 3);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

std::string opt(const std::optional<double>& v) {
    return v ? FloatToStr(*v) : "";
}

// The CSV line the sweep prints for one point.
std::string csvLine(const SweepPoint& p) {
    return FloatToStr(p.freq) + ";" + FloatToStr(p.load->Re) + ";" + FloatToStr(p.load->Im) + ";" +
           FloatToStr(p.zin->Re) + ";" + FloatToStr(p.zin->Im) + ";" + opt(p.swr) + ";" +
           opt(p.returnLossDb) + ";" + opt(p.efficiency);
}

const std::string header = "freq_hz;load_re;load_im;zin_re;zin_im;swr;return_loss_db;efficiency";

TEST_F(CliMeasured, SweepsAMeasuredFileAndWritesTheReflection) {
    const CliResult r =
        RunCli({"sweep", threeBand, "--load", dipole, "--goal", "75", "--s1p", path("z.s1p")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "Wrote the input reflection at 6 frequencies to " + path("z.s1p") + "\n");
    const TDesign d = ReadDesignFile(threeBand);
    const LoadCurve curve = ReadTouchstone(dipole);
    std::vector<double> freqs;
    for (const LoadSample& s : curve.samples)
        freqs.push_back(s.freq);
    const auto expected = Sweep(d.network, curve.samples, freqs, 75, defaults);
    const auto got = lines(r.out);
    ASSERT_EQ(got.size(), 7u) << r.out;
    EXPECT_EQ(got[0], header);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(got[i + 1], csvLine(expected[i]));
    EXPECT_EQ(got[1].back(), ';'); // no efficiency without a lossy model

    std::ifstream in(path("z.s1p"), std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "! Korvane: input reflection of three_band.kelt through its network\r");
    const LoadCurve back = ReadTouchstone(path("z.s1p"));
    ASSERT_EQ(back.samples.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(back.samples[i].freq, freqs[i]);
        EXPECT_NEAR(back.samples[i].z.Re, expected[i].zin->Re, 1e-9);
        EXPECT_NEAR(back.samples[i].z.Im, expected[i].zin->Im, 1e-9);
    }
}

// A design that carries its measured curve (from an import) is swept over that curve, as the
// window sweeps it, not over the bands of its few match points.
TEST_F(CliMeasured, SweepsTheCurveSavedWithTheDesign) {
    ASSERT_EQ(RunCli({"import", dipole, "-o", path("d.kelt"), "--band", "3.5M-3.8M:3"}).exitCode,
              0);
    const CliResult saved = RunCli({"sweep", path("d.kelt")});
    const CliResult given = RunCli({"sweep", path("d.kelt"), "--load", dipole});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(lines(saved.out).size(), 1u + 6);
    EXPECT_EQ(saved.out, given.out);
}

TEST_F(CliMeasured, SweepsTheBandsOfTheMatchPoints) {
    const TLCItem net[] = {{ctParallel, xtCapacitor, 1e-10, false},
                           {ctSeries, xtInductor, 1e-6, false}};
    const TMatchPoint points[] = {
        {3800000, {60, 30}}, {3500000, {20, -40}}, {7100000, {62, 35}}, {3600000, {30, -10}}};
    WriteDesignFile(path("bands.kelt"), net, points);
    const CliResult r = RunCli({"sweep", path("bands.kelt"), "--inductor-q", "150"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto got = lines(r.out);
    ASSERT_EQ(got.size(), 1u + 201 + 1);
    EXPECT_EQ(got[1].substr(0, 8), "3500000;");
    EXPECT_EQ(got[201].substr(0, 8), "3800000;");
    EXPECT_EQ(got[202].substr(0, 8), "7100000;");
    EXPECT_NE(got[1].back(), ';'); // the efficiency of the lossy model
    // Between the points the load is the band's interpolation.
    const auto bands = MatchPointBands(points);
    TComponentSettings settings;
    settings.InductorPhysicalModel = true;
    settings.InductorQ = 150;
    const auto mid = Sweep(net, bands[0].samples, std::vector<double>{3.65e6}, 50, settings);
    const CliResult one = RunCli({"sweep", path("bands.kelt"), "--from", "3.65M", "--to", "3650k",
                                  "--points", "1", "--inductor-q", "150"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out, header + "\n" + csvLine(mid[0]) + "\n");
}

TEST_F(CliMeasured, SweepErrorsAndUsage) {
    const CliResult outside = RunCli(
        {"sweep", threeBand, "--load", dipole, "--from", "3M", "--to", "3.5M", "--points", "6"});
    EXPECT_EQ(outside.exitCode, 1);
    EXPECT_EQ(outside.err,
              "No load is known at 3000000 Hz: the measured curve covers 3400000 to 3900000 Hz\n");
    EXPECT_EQ(outside.out, "");
    const TMatchPoint points[] = {{3500000, {20, -40}}, {3800000, {60, 30}}, {7100000, {62, 35}}};
    WriteDesignFile(path("bands.kelt"), {}, points);
    // 201 frequencies 18 kHz apart: the first beyond the band is 3.806 MHz.
    const CliResult gap = RunCli({"sweep", path("bands.kelt"), "--from", "3.5M", "--to", "7.1M"});
    EXPECT_EQ(gap.exitCode, 1);
    EXPECT_EQ(gap.err, "No load is known at 3806000 Hz: the match points cover 3500000 to 3800000 "
                       "Hz and 7100000 Hz\n");
    WriteDesignFile(path("none.kelt"), {}, {});
    const CliResult none = RunCli({"sweep", path("none.kelt")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "The design has no match points to take the load from; give --load "
                        "MEASURED.s1p\n");
    EXPECT_EQ(RunCli({"sweep", threeBand, "--load", path("missing.s1p")}).exitCode, 1);
    const std::vector<std::vector<std::string>> usage = {
        {"sweep", threeBand, "--from", "3M"},
        {"sweep", threeBand, "--points", "5"},
        {"sweep", threeBand, "--from", "3M", "--to", "4M", "--points", "0"},
        {"sweep", threeBand, "--from", "4M", "--to", "3M"},
        {"sweep", threeBand, "--from", "3 MHz", "--to", "4M"},
        {"sweep", threeBand, "--goal", "0"},
        {"sweep", threeBand, "--goal", "fifty"},
        {"sweep"},
    };
    for (const auto& args : usage)
        EXPECT_EQ(RunCli(args).exitCode, 2) << args.back();
}

} // namespace

namespace {

const std::string boundHeader = "band_from_hz;band_to_hz;samples;model;r_ohm;l_h;c_f;q;swr_bound;"
                                "r_slope_ohm_per_hz;r_at_hz;bound_for";

// The CSV line bandwidth prints for one band.
std::string boundLine(const BandBound& b) {
    std::string line = FloatToStr(b.from) + ";" + FloatToStr(b.to) + ";" +
                       std::to_string(b.samples) + ";" + RlcModelName(b.fit.model);
    for (const double v : {b.fit.r, b.fit.l, b.fit.c, b.q, b.swr, b.fit.rSlope}) {
        line += ';';
        if (b.known())
            line += FloatToStr(v);
    }
    const bool linear =
        b.fit.model == RlcModel::SeriesLinearR || b.fit.model == RlcModel::ParallelLinearR;
    line +=
        ';' + (linear ? FloatToStr(b.fit.rFreq) : "") + ';' + (b.known() ? "lossless network" : "");
    return line;
}

TEST_F(CliMeasured, BandwidthOfOnePointBandsKnowsNoBound) {
    const CliResult r = RunCli({"bandwidth", threeBand});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, boundHeader + "\n3650000;3650000;1;none;;;;;;;;\n"
                                   "7100000;7100000;1;none;;;;;;;;\n"
                                   "14200000;14200000;1;none;;;;;;;;\n");
    EXPECT_EQ(r.err, "3650000 to 3650000 Hz: no bound known: 1 sample of the load over the band; "
                     "the fit needs 3\n"
                     "7100000 to 7100000 Hz: no bound known: 1 sample of the load over the band; "
                     "the fit needs 3\n"
                     "14200000 to 14200000 Hz: no bound known: 1 sample of the load over the "
                     "band; the fit needs 3\n");
}

// The imported dipole over 3.5–3.8 MHz: from its three points alone, and from the measured
// file's four samples in the band, whether given or saved with the design by the import.
TEST_F(CliMeasured, BandwidthOfAnImportedDipole) {
    ASSERT_EQ(RunCli({"import", dipole, "-o", path("d.kelt"), "--band", "3.5M-3.8M:3"}).exitCode,
              0);
    const TDesign d = ReadDesignFile(path("d.kelt"));
    WriteDesignFile(path("bare.kelt"), d.network, d.points);
    const LoadCurve curve = ReadTouchstone(dipole);
    const CliResult own = RunCli({"bandwidth", path("bare.kelt")});
    const CliResult measured = RunCli({"bandwidth", path("bare.kelt"), "--load", dipole});
    const CliResult saved = RunCli({"bandwidth", path("d.kelt")});
    for (const auto& [r, bounds] : {std::pair(own, BandBounds(d.points, nullptr)),
                                    std::pair(measured, BandBounds(d.points, &curve)),
                                    std::pair(saved, BandBounds(d.points, &curve))}) {
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(bounds.size(), 1u);
        EXPECT_TRUE(bounds[0].known()) << bounds[0].noBound;
        EXPECT_EQ(r.out, boundHeader + "\n" + boundLine(bounds[0]) + "\n");
    }
    EXPECT_EQ(lines(measured.out)[1].substr(0, 18), "3500000;3800000;4;");
    EXPECT_NE(own.out, measured.out);
    // A resonant dipole of Q about 6 over 8 % of its band: SWR 1.1 is within its bound.
    const BandBound b = BandBounds(d.points, &curve)[0];
    EXPECT_EQ(b.fit.model, RlcModel::Series);
    EXPECT_GT(b.q, 4);
    EXPECT_LT(b.q, 9);
    EXPECT_GT(b.swr, 1.0);
    EXPECT_LT(b.swr, 1.1);
}

// A series RLC of Q 40 over 3.5–3.8 MHz, no network reaches SWR 1.1 on it. Behind a locked
// quarter-wave line the network sees another load with a bound of its own; both commands take
// the loads the window takes: through the feed line, and from the curve saved with the design
// where there is one.
TEST_F(CliMeasured, BandwidthAndOptimizeTakeTheFeedLineAndTheSavedCurve) {
    const double r = 20, l = 40 * r / (TwoPi * 3.65e6), c = 1 / (l * std::pow(TwoPi * 3.65e6, 2));
    std::vector<TMatchPoint> points;
    LoadCurve curve;
    for (const std::int32_t f : {3500000, 3650000, 3800000}) {
        points.push_back({f, {r, TwoPi * f * l - 1 / (TwoPi * f * c)}});
        curve.samples.push_back({static_cast<double>(f), points.back().z});
    }
    const TLCNetwork fed = {{ctSeries, xtLine, 299792458.0 / (4 * 3.65e6), true, {50, 1, 0, 0}}};
    WriteDesignFile(path("bare.kelt"), {}, points);
    WriteDesignFile(path("fed.kelt"), fed, points);
    const BandBound bare = BandBounds(points, nullptr)[0];
    const BandBound through = BandBounds(points, nullptr, fed)[0];
    ASSERT_TRUE(bare.known() && through.known());
    ASSERT_NE(FormatFloat("#0.00", through.swr), FormatFloat("#0.00", bare.swr));

    const CliResult plain = RunCli({"bandwidth", path("bare.kelt")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, boundHeader + "\n" + boundLine(bare) + "\n");
    EXPECT_EQ(plain.err, "");
    const CliResult line = RunCli({"bandwidth", path("fed.kelt")});
    ASSERT_EQ(line.exitCode, 0) << line.err;
    EXPECT_EQ(line.out, boundHeader + "\n" + boundLine(through) + "\n");
    EXPECT_EQ(line.err, "The loads are taken through the design's feed line, as the matching "
                        "network in front of it sees them.\n");

    const auto note = [](const BandBound& b) {
        return "SWR 1.1 is out of reach over 3.50\u20133.80 MHz: best possible SWR " +
               FormatFloat("#0.00", b.swr) + " for a lossless network\n";
    };
    // "Thorough", which builds its ladders in front of the line: the classic method has no
    // element to tune in these designs and starts no run.
    const CliResult run = RunCli({"optimize", path("fed.kelt"), "-o", path("out.kelt"), "--seed",
                                  "1", "--timeout", "0.2", "--method", "thorough"});
    // The bound is the band's: the points alone may still reach the goal.
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 3) << run.err;
    EXPECT_EQ(run.err.substr(0, note(through).size()), note(through));

    // Points of 50 ohms know no bound of their own; the curve saved with them does.
    TDesign saved;
    for (TMatchPoint& p : points)
        saved.points.push_back({p.freq, {50, 0}});
    saved.options.emplace().measured = curve;
    WriteDesignFile(path("saved.kelt"), saved);
    const CliResult withCurve = RunCli({"optimize", path("saved.kelt"), "-o", path("out2.kelt"),
                                        "--seed", "1", "--timeout", "0.2", "--method", "thorough"});
    EXPECT_EQ(withCurve.err.substr(0, note(bare).size()), note(bare)) << withCurve.err;
}

// The 80 m dipole's points as a ham types them: its resistance more than doubles across the
// band, and the bound comes from an RLC with R linear in frequency. A run with coils of Q 50
// that ends below that bound is told that it buys the match with loss; a lossless one that
// matches the three points is not.
TEST_F(CliMeasured, ADipolesPointsGetABoundAndALossyMatchBelowItIsToldSo) {
    const std::string lossy = KORVANE_TEST_DATA "/dipole_80m_points_q50.kelt";
    const TDesign d = ReadDesignFile(lossy);
    const BandBound b = BandBounds(d.points, nullptr)[0];
    ASSERT_TRUE(b.known()) << b.noBound;
    const CliResult csv = RunCli({"bandwidth", lossy});
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, boundHeader + "\n" + boundLine(b) + "\n");
    EXPECT_EQ(lines(csv.out)[1].substr(0, 36), "3500000;3800000;3;series-linear-r;66");
    EXPECT_EQ(csv.out.substr(csv.out.size() - 26), ";3650000;lossless network\n");

    const CliResult run = RunCli({"optimize", lossy, "-o", path("lossy.kelt"), "--method",
                                  "classic", "--seed", "1", "--timeout", "1"});
    ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 3) << run.err;
    const TDesign out = ReadDesignFile(path("lossy.kelt"));
    ASSERT_TRUE(out.options.has_value());
    const TRunEnd end = JudgeRunEnd(out.network, out.points, 50, out.options->settings);
    ASSERT_EQ(end.notes.size(), 1u) << run.err;
    EXPECT_NE(run.err.find("\n" + end.notes[0] + "\n"), std::string::npos) << run.err;
    EXPECT_NE(end.notes[0].find("buys its match with loss, \u03b7 down to "), std::string::npos);

    const CliResult lossless =
        RunCli({"optimize", KORVANE_TEST_DATA "/dipole_80m_points_matched.kelt", "-o",
                path("matched.kelt"), "--method", "classic", "--seed", "1", "--timeout", "1"});
    ASSERT_EQ(lossless.exitCode, 0) << lossless.err;
    EXPECT_EQ(lossless.err.find("with loss"), std::string::npos) << lossless.err;
}

TEST_F(CliMeasured, BandwidthErrors) {
    WriteDesignFile(path("empty.kelt"), {}, {});
    const CliResult empty = RunCli({"bandwidth", path("empty.kelt")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, "The design has no match points: the bands are made of them\n");
    EXPECT_EQ(RunCli({"bandwidth", threeBand, "--load", path("none.s1p")}).exitCode, 1);
    EXPECT_EQ(RunCli({"bandwidth"}).exitCode, 2);
    EXPECT_EQ(RunCli({"bandwidth", threeBand, "--goal", "50"}).exitCode, 2);
}

} // namespace

// Points of 50 ohms at both ends of 40 m and a measurement that rises to 150 ohms between
// them: the start's large series capacitor matches the points, and no single element matches
// 7.1 MHz. Over the points the run ends at the goal at once; over the band it never does.
TEST_F(CliMeasured, OptimizeOverTheBandNeverCallsAnUnmatchedBandReached) {
    TDesign d;
    d.network = {{ctSeries, xtCapacitor, 1e-8, false}};
    d.points = {{7000000, {50, 0}}, {7200000, {50, 0}}};
    d.options.emplace().measured =
        LoadCurve{{{7000000, {50, 0}}, {7100000, {150, 0}}, {7200000, {50, 0}}}, "dip.s1p"};
    WriteDesignFile(path("dip.kelt"), d);
    TDesign blind = d;
    blind.options.reset();
    WriteDesignFile(path("blind.kelt"), blind);
    const std::string between = "Between the points of 7.00\u20137.20 MHz, dip.s1p reaches SWR ";
    const std::string worst = " over 7.00\u20137.20 MHz, at 7.1 MHz (3 samples of dip.s1p)";
    const std::string unknown = "No load known between the points of 7.00\u20137.20 MHz";

    const struct {
        const char* name;
        std::string design;
        const char* over;
        int exitCode;
        std::string lead; // how the summary starts
        std::string note; // what stands after it
    } cases[] = {
        {"the points, with a curve", "dip.kelt", "points", 0, "Goal reached after ", between},
        {"the band, with a curve", "dip.kelt", "band", 3, "Timed out after ", worst},
        {"the band, without one", "blind.kelt", "band", 3, "Matched at the points only after ",
         unknown},
        {"the points, without one", "blind.kelt", "points", 0, "Goal reached after ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = path(std::string(c.over) + "-" + c.design);
        const CliResult run = RunCli({"optimize", path(c.design), "-o", out, "--seed", "1",
                                      "--over", c.over, "--timeout", "0.3"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.lead), std::string::npos) << run.err;
        if (c.exitCode != 0) {
            EXPECT_EQ(run.err.find("Goal reached"), std::string::npos) << run.err;
        }
        if (c.note.empty()) {
            EXPECT_EQ(run.err.find("Between the points"), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
        }
        // The choice is saved with the result, and only when it is not the default.
        const TDesign written = ReadDesignFile(out);
        const bool band = std::string(c.over) == "band";
        ASSERT_EQ(written.options.has_value(), band || c.design == "dip.kelt");
        if (written.options) {
            EXPECT_EQ(written.options->settings.MatchOverBand, band);
        }
        EXPECT_EQ(ReadTextFile(out).find("match-over-band=1") != std::string::npos, band);
    }

    // The alternatives' table speaks of what the run searched: over the band, the rise too.
    // One shape (the start's) and one element, which matches the points and not 7.1 MHz.
    const CliResult shapes =
        RunCli({"optimize", path("dip.kelt"), "-o", path("shapes.kelt"), "--seed", "1", "--over",
                "band", "--method", "thorough", "--alternatives", "2", "--timeout", "0.5",
                "--fixed-kinds", "--fixed-connections"});
    EXPECT_EQ(shapes.exitCode, 3) << shapes.err;
    const std::size_t table = shapes.out.find("the closest of each shape:\n");
    ASSERT_NE(table, std::string::npos) << shapes.out;
    int rows = 0;
    for (std::size_t at = shapes.out.find(", SWR ", table); at != std::string::npos;
         at = shapes.out.find(", SWR ", at + 1), ++rows)
        EXPECT_GE(std::stod(shapes.out.substr(at + 6)), 2.5) << shapes.out;
    EXPECT_GE(rows, 1) << shapes.out;

    const CliResult bad =
        RunCli({"optimize", path("dip.kelt"), "-o", path("x.kelt"), "--over", "everywhere"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--over: 'everywhere' is neither band nor points"), std::string::npos)
        << bad.err;
}
