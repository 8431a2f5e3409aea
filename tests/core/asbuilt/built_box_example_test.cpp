// The built-and-measured example: examples/built_box.kelt is a T that matches an 80 m dipole
// at 3.65 MHz (the dipole as a series RLC: 60 ohms at resonance, Q of 10, in
// examples/built_box_antenna.s1p, and kept with the design as its antenna curve), and
// examples/built_box_input.s1p is that box built with L2 8 % high and C1 5 % low, measured at
// its input every 10 kHz from 3.5 to 3.8 MHz by an analyzer whose noise puts each part of the
// reflection against 50 ohms off by a normal spread of 0.002 (the generator's seed is 40).
//
// The test checks that the files are what this says; with KORVANE_WRITE_EXAMPLES=1 in the
// environment it writes them instead.
#include "core/asbuilt/as_built_fit.hpp"

#include "core/files/design_file.hpp"
#include "core/files/touchstone.hpp"
#include "core/parts/winding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <string>

namespace {

const std::string designFile = KORVANE_EXAMPLES "/built_box.kelt";
const std::string antennaFile = KORVANE_EXAMPLES "/built_box_antenna.s1p";
const std::string inputFile = KORVANE_EXAMPLES "/built_box_input.s1p";

LoadCurve antenna() {
    LoadCurve curve;
    for (int i = 0; i <= 50; ++i) {
        const double f = 3.4e6 + 1e4 * i;
        curve.samples.push_back({f, {60, 600 * (f / 3.65e6 - 3.65e6 / f)}});
    }
    curve.source = "built_box_antenna.s1p";
    return curve;
}

TDesign design() {
    TDesign d;
    d.network = {{ctSeries, xtCapacitor, 300e-12},
                 {ctParallel, xtInductor, 3.51e-6},
                 {ctSeries, xtCapacitor, 324e-12}};
    d.network[1].winding = CoilWindingOf(
        TWindingChoice{TWindingChoice::Kind::Toroid, *FindToroidCore("T-130-2"), 0, 1e-3});
    const LoadCurve load = antenna();
    for (const int f : {3600000, 3650000, 3700000})
        d.points.push_back({f, *InterpolateLoad(load, f)});
    d.options.emplace().measured = load;
    return d;
}

LoadCurve measuredInput() {
    BuiltBox box;
    box.network = design().network;
    box.network[1].value *= 1.08;
    box.network[2].value *= 0.95;
    const LoadCurve load = antenna();
    std::mt19937 random(40);
    std::normal_distribution<double> noise(0, 0.002);
    LoadCurve measured;
    for (int i = 0; i <= 30; ++i) {
        const double f = 3.5e6 + 1e4 * i;
        const TRectComplex z = box.inputImpedance(*InterpolateLoad(load, f), f, {});
        const std::complex<double> c(z.Re, z.Im);
        std::complex<double> g = (c - 50.0) / (c + 50.0);
        g += std::complex<double>(noise(random), noise(random));
        const std::complex<double> back = 50.0 * (1.0 + g) / (1.0 - g);
        measured.samples.push_back({f, {back.real(), back.imag()}});
    }
    return measured;
}

void expectSameSamples(const LoadCurve& file, const LoadCurve& made) {
    ASSERT_EQ(file.samples.size(), made.samples.size());
    for (std::size_t i = 0; i < made.samples.size(); ++i) {
        const LoadSample& a = file.samples[i];
        const LoadSample& b = made.samples[i];
        EXPECT_EQ(a.freq, b.freq);
        EXPECT_NEAR(a.z.Re, b.z.Re, 1e-9 * std::abs(b.z.Re) + 1e-9) << a.freq;
        EXPECT_NEAR(a.z.Im, b.z.Im, 1e-9 * std::abs(b.z.Im) + 1e-9) << a.freq;
    }
}

TEST(BuiltBoxExample, FilesAreWhatTheExampleSaysAndTheFitFindsTheTwoParts) {
    if (const char* write = std::getenv("KORVANE_WRITE_EXAMPLES");
        write && std::string(write) == "1") {
        WriteTouchstone(antennaFile, antenna().samples, 50,
                        "an 80 m dipole as a series RLC: 60 ohms at 3.65 MHz, Q 10");
        WriteTouchstone(inputFile, measuredInput().samples, 50,
                        "built_box.kelt built with L2 +8 % and C1 -5 %, measured at its input");
        WriteDesignFile(designFile, design());
    }
    const TDesign d = ReadDesignFile(designFile);
    EXPECT_EQ(d.network, design().network);
    ASSERT_EQ(d.points.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.points[i].freq, design().points[i].freq);
        EXPECT_NEAR(d.points[i].z.Im, design().points[i].z.Im, 1e-9);
    }
    ASSERT_TRUE(d.options && d.options->measured);
    expectSameSamples(*d.options->measured, antenna());
    expectSameSamples(ReadTouchstone(antennaFile), antenna());
    const LoadCurve input = ReadTouchstone(inputFile);
    expectSameSamples(input, measuredInput());

    const AsBuiltFit fit = FitAsBuilt(d.network, *d.options->measured, input, 50, {});
    ASSERT_EQ(fit.rows.size(), 3u);
    const double truth[] = {0.95, 1.08, 1.0}; // C1, L2, C3 over their design values
    for (std::size_t i = 0; i < 3; ++i) {
        const AsBuiltRow& r = fit.rows[i];
        ASSERT_TRUE(r.stderrPct) << r.name;
        EXPECT_LT(std::fabs(r.fitted - truth[i] * r.design), 3 * *r.stderrPct / 100 * r.fitted)
            << r.name;
    }
    EXPECT_EQ(fit.rows[1].action.substr(fit.rows[1].action.find(": ")),
              ": remove 1 turn (18 \u2192 17 on T-130-2)");
}

} // namespace
