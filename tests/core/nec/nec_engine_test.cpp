// Templates computed by nec2c itself against the yardsticks of antenna theory: a thin half-wave
// dipole in free space resonates a few percent below the frequency of its free-space half wave
// at about 73 ohms, and a quarter-wave vertical over a perfect ground gives half of that.
// Each run is a few frequencies of a model of a dozen segments.
#include "analyzer/nec_runner.hpp"
#include "core/files/design_file.hpp"
#include "core/nec/antenna_model.hpp"
#include "core/nec/antenna_templates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double designHz = 14.0e6; // the half wave's frequency in free space
constexpr double halfWave = SpeedOfLight / designHz / 2;

struct Resonance {
    double freq;
    double r;
};

// Where the reactance crosses zero going up, linear between the samples on either side.
std::optional<Resonance> resonance(const LoadCurve& curve) {
    for (std::size_t i = 1; i < curve.samples.size(); ++i) {
        const LoadSample& a = curve.samples[i - 1];
        const LoadSample& b = curve.samples[i];
        if (a.z.Im < 0 && b.z.Im >= 0) {
            const double t = -a.z.Im / (b.z.Im - a.z.Im);
            return Resonance{a.freq + t * (b.freq - a.freq), a.z.Re + t * (b.z.Re - a.z.Re)};
        }
    }
    return std::nullopt;
}

LoadCurve compute(const AntennaTemplate& antenna) {
    // 12.95 to 14.05 MHz in steps of 50 kHz, the model segmented for the top.
    const NecBand band{12.95e6, 14.05e6, 23};
    const NecModel model = TemplateModel(antenna, band.fromHz, band.toHz);
    const std::vector<double> freqs = BandFrequencies({&band, 1});
    return ComputeNecCurve(DeckText(model, {&band, 1}), freqs, NecProcessEngine(), {});
}

AntennaTemplate thinLossless(NecGround ground) {
    AntennaTemplate a;
    a.wireDiameter = 0.002; // length over diameter above 5000
    a.material = WireMaterial::Lossless;
    a.ground = ground;
    return a;
}

} // namespace

TEST(NecEngineTest, AHalfWaveDipoleAndAQuarterWaveVerticalMeetTheYardsticks) {
    AntennaTemplate dipole = thinLossless(NecGround::FreeSpace);
    dipole.shape = DipoleTemplate{halfWave, 0, 0, 0};
    const LoadCurve d = compute(dipole);
    const std::optional<Resonance> dr = resonance(d);
    ASSERT_TRUE(dr) << "the dipole does not resonate between 12.95 and 14.05 MHz";
    const double below = 1 - dr->freq / designHz;
    EXPECT_GE(below, 0.02) << "resonance at " << dr->freq;
    EXPECT_LE(below, 0.06) << "resonance at " << dr->freq;
    EXPECT_GE(dr->r, 65.0);
    EXPECT_LE(dr->r, 80.0);

    AntennaTemplate vertical = thinLossless(NecGround::Perfect);
    vertical.shape = VerticalTemplate{halfWave / 2, 0, 0, 0};
    const std::optional<Resonance> vr = resonance(compute(vertical));
    ASSERT_TRUE(vr) << "the vertical does not resonate between 12.95 and 14.05 MHz";
    EXPECT_NEAR(vr->r / (dr->r / 2), 1.0, 0.05) << "vertical " << vr->r << ", dipole " << dr->r;
    // Its image in the ground makes it the dipole: it resonates where the dipole does.
    EXPECT_NEAR(vr->freq / dr->freq, 1.0, 0.01);
}

TEST(NecEngineTest, CopperAndRealGroundChangeTheLoadAsTheyShould) {
    // A 20 m dipole at 10 m: over average ground its resistance differs from free space's,
    // and copper adds loss a lossless wire does not have.
    const NecBand band{14.0e6, 14.2e6, 3};
    const std::vector<double> freqs = BandFrequencies({&band, 1});
    const auto at14 = [&](NecGround ground, WireMaterial material) {
        AntennaTemplate a = thinLossless(ground);
        a.material = material;
        a.shape = DipoleTemplate{20.3, 10, 0, 0};
        const NecModel model = TemplateModel(a, band.fromHz, band.toHz);
        return ComputeNecCurve(DeckText(model, {&band, 1}), freqs, NecProcessEngine(), {})
            .samples[0]
            .z;
    };
    const TRectComplex free = at14(NecGround::FreeSpace, WireMaterial::Lossless);
    const TRectComplex copper = at14(NecGround::FreeSpace, WireMaterial::Copper);
    const TRectComplex ground = at14(NecGround::Average, WireMaterial::Lossless);
    EXPECT_GT(copper.Re, free.Re);
    EXPECT_LT(copper.Re - free.Re, 0.05 * free.Re);
    EXPECT_GT(std::abs(ground.Re - free.Re), 0.05 * free.Re);
}

TEST(NecEngineTest, EachTemplatesDeckRunsAndGivesTheLoadItsShapeHas) {
    // The load nearest resonance in the band: the sample with the smallest reactance.
    const auto nearestResonance = [](const LoadCurve& c) {
        return std::min_element(c.samples.begin(), c.samples.end(),
                                [](const LoadSample& a, const LoadSample& b) {
                                    return std::abs(a.z.Im) < std::abs(b.z.Im);
                                })
            ->z;
    };
    const auto run = [](const AntennaTemplate& a, const NecBand& band) {
        const NecModel model = TemplateModel(a, band.fromHz, band.toHz);
        return ComputeNecCurve(DeckText(model, {&band, 1}), BandFrequencies({&band, 1}),
                               NecProcessEngine(), {});
    };
    const NecBand band40{7.0e6, 7.3e6, 4};
    const NecBand band20{14.0e6, 14.35e6, 4};
    AntennaTemplate a; // copper over average ground
    struct Case {
        const char* what;
        decltype(AntennaTemplate::shape) shape;
        NecBand band;
        double rMin, rMax; // the resistance nearest resonance
    };
    const Case cases[] = {
        // Fed at a voltage maximum: kilohms.
        {"end-fed half wave", EndFedTemplate{20.5, 6, 9, 2}, band40, 2000, 8000},
        // A full-wave loop: a little over 100 ohms.
        {"horizontal loop", LoopTemplate{42.5, 11}, band40, 100, 250},
        // A quarter wave over four level radials: about 20 ohms.
        {"ground plane", VerticalTemplate{5.2, 4, 5.3, 5}, band20, 15, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a.shape = c.shape;
        const LoadCurve curve = run(a, c.band);
        ASSERT_EQ(curve.samples.size(), 4u);
        for (const LoadSample& s : curve.samples)
            EXPECT_GT(s.z.Re, 0);
        const TRectComplex z = nearestResonance(curve);
        EXPECT_GE(z.Re, c.rMin) << z.Re << " " << z.Im;
        EXPECT_LE(z.Re, c.rMax) << z.Re << " " << z.Im;
    }
    // Moving the feed off centre moves it towards the wire's high-impedance ends.
    a.shape = DipoleTemplate{20.3, 12, 30, 0};
    const double centre = nearestResonance(run(a, band40)).Re;
    a.shape = DipoleTemplate{20.3, 12, 30, 3.4};
    const double offCentre = nearestResonance(run(a, band40)).Re;
    EXPECT_GT(offCentre, 1.3 * centre) << offCentre << " against " << centre;
}

TEST(NecEngineTest, ProgressFollowsTheEngineFrequencyByFrequency) {
    // 400 frequencies of a 41-segment dipole: a tenth of a second or more of the engine's time,
    // over which the runner looks at the report every 10 ms.
    NecModel m;
    m.wires.push_back({1, 41, {0, -5.2, 0}, {0, 5.2, 0}, 0.001});
    m.feed = {1, 21};
    const NecBand band{13.0e6, 15.0e6, 400};
    std::vector<std::size_t> done;
    const LoadCurve curve =
        ComputeNecCurve(DeckText(m, {&band, 1}), BandFrequencies({&band, 1}), NecProcessEngine(),
                        {}, [&](std::size_t d, std::size_t total) {
                            EXPECT_EQ(total, 400u);
                            done.push_back(d);
                        });
    EXPECT_EQ(curve.samples.size(), 400u);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), 400u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    // Told while the engine was still at it, not only at the end.
    EXPECT_TRUE(std::any_of(done.begin(), done.end(), [](std::size_t d) { return d < 400; }));
}

TEST(NecEngineTest, AReopenedDesignsModelComputesTheCurveItWasSavedWith) {
    // A 40/20/15 m dipole: the model and its curve saved with a design, the design read back,
    // and the model computed again.
    const AntennaModel saved{AntennaTemplate{DipoleTemplate{20.3, 10, 0, 0}},
                             {{7.0e6, 7.3e6, 4}, {14.0e6, 14.35e6, 3}, {21.0e6, 21.45e6, 3}}};
    const LoadCurve curve = ComputeAntennaModel(saved, NecProcessEngine(), {});
    ASSERT_EQ(curve.samples.size(), 10u);
    TDesign design;
    design.points = {{7100000, {40, -10}}};
    design.options.emplace();
    design.options->measured = curve;
    design.options->otherKeys = AntennaModelKeys(saved);
    TDesign read = ParseDesignLines(DesignFileLines(design));
    ASSERT_TRUE(read.options && read.options->measured);
    const std::optional<AntennaModel> reopened = TakeAntennaModelKeys(read.options->otherKeys);
    ASSERT_TRUE(reopened);
    const LoadCurve again = ComputeAntennaModel(*reopened, NecProcessEngine(), {});
    EXPECT_EQ(again.samples, read.options->measured->samples);
    EXPECT_EQ(read.options->measured->source, "model");
}
