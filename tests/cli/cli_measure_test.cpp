// korvane-cli measure against the emulated analyzer, run as a user would: the Touchstone file
// it writes read back, the design it fills, and what a failure leaves behind.
#include "cli_runner.hpp"

#include "analyzer_emulator.hpp"

#include "core/files/design_file.hpp"
#include "core/files/touchstone.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::complex<double> reflection(const TRectComplex& z) {
    const std::complex<double> zc(z.Re, z.Im);
    return (zc - 50.0) / (zc + 50.0);
}

std::string tempPath(const std::string& name) {
    const std::string path = ::testing::TempDir() + "korvane-measure-" + name;
    std::filesystem::remove(path);
    return path;
}

// The sample's reflection equals the emulated load's to the six printed decimals.
void expectModel(const EmulatedLoad& load, double freq, const TRectComplex& z) {
    const std::complex<double> want = load.reflection(freq);
    const std::complex<double> got = reflection(z);
    EXPECT_NEAR(got.real(), want.real(), 0.5e-6 + 1e-12) << freq;
    EXPECT_NEAR(got.imag(), want.imag(), 0.5e-6 + 1e-12) << freq;
}

TEST(CliMeasure, WritesATouchstoneFileThatReadsBackAsTheModel) {
    AnalyzerEmulator device;
    const std::string out = tempPath("dipole.s1p");
    const CliResult r = RunCli({"measure", "--port", device.portName(), "--band", "3.4M-3.9M:250",
                                "--band", "7e6-7.3e6:31", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Measured 281 samples on " + device.portName() + " (firmware 1.2.27); wrote " +
                         out + "\n");

    const LoadCurve curve = ReadTouchstone(out);
    ASSERT_EQ(curve.samples.size(), 281u);
    EXPECT_EQ(curve.samples.front().freq, 3.4e6);
    EXPECT_EQ(curve.samples[249].freq, 3.9e6);
    EXPECT_EQ(curve.samples[250].freq, 7.0e6);
    EXPECT_EQ(curve.samples.back().freq, 7.3e6);
    for (const LoadSample& s : curve.samples)
        expectModel(EmulatedLoad{}, s.freq, s.z);
}

TEST(CliMeasure, PutsTheBandsPointsIntoADesignAddedOrReplacing) {
    AnalyzerEmulator device;
    const std::string base = tempPath("base.kelt");
    const std::vector<TMatchPoint> old = {{14200000, {50, -12.5}}};
    WriteDesignFile(base, {}, old);

    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        const std::string out = tempPath("measured.kelt");
        std::vector<std::string> args = {"measure", "--port",      device.portName(),
                                         "--band",  "3.5M-3.8M:4", "-o",
                                         out,       "--design",    base};
        if (replace)
            args.push_back("--replace");
        const CliResult r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const TDesign design = ReadDesignFile(out);
        ASSERT_EQ(design.points.size(), replace ? 4u : 5u);
        if (!replace) {
            EXPECT_EQ(design.points[0].freq, 14200000);
        }
        const std::vector<TMatchPoint> measured(design.points.end() - 4, design.points.end());
        const int freqs[] = {3500000, 3600000, 3700000, 3800000};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(measured[i].freq, freqs[i]);
            expectModel(EmulatedLoad{}, freqs[i], measured[i].z);
        }
    }
}

TEST(CliMeasure, AFailedMeasurementWritesNothing) {
    EmulatorConfig config;
    config.fault = EmulatorFault::DropLine;
    config.faultOccurrence = 2;
    AnalyzerEmulator device(config);
    const std::string out = tempPath("failed.s1p");
    const CliResult r =
        RunCli({"measure", "--port", device.portName(), "--band", "3.5M-3.8M:300", "-o", out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "The analyzer sent 99 points instead of 100\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CliMeasure, UsageErrors) {
    const std::string out = tempPath("usage.s1p");
    const std::vector<std::vector<std::string>> cases = {
        {"measure", "--band", "3.5M-3.8M:5", "-o", out},
        {"measure", "--port", "/dev/null", "-o", out},
        {"measure", "--port", "/dev/null", "--band", "3.5M-3.8M", "-o", out},
        {"measure", "--port", "/dev/null", "--band", "3.5M-3.8M:5", "-o", "out.csv"},
        {"measure", "--port", "/dev/null", "--band", "3.5M-3.8M:5", "-o", out, "--replace"},
        {"measure", "--port", "/dev/null", "--band", "3.5M-3.8M:5"},
    };
    for (const auto& args : cases) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << args.size() << " " << r.err;
        EXPECT_EQ(r.err.rfind("korvane-cli measure: ", 0), 0u) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
