// korvane-cli antenna run as a user would: the Touchstone file it writes holds what the core
// computes for the same template and reads back for import; --deck-only writes the deck that
// would run; a user's deck runs over the bands asked for; and each refusal says why.
#include "cli_runner.hpp"
#include "cli_temp_dir.hpp"

#include "analyzer/nec_runner.hpp"
#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/files/touchstone.hpp"
#include "core/nec/antenna_templates.hpp"
#include "core/nec/user_deck.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using CliAntenna = CliTempDirTest;

// The path is built by joining adjacent literals, so KORVANE_TEST_DATA must be a string literal
// with no slash at its end.
const std::string reportDeck = KORVANE_TEST_DATA "/nec_dipole_3freq.nec";
const std::string badDeck = KORVANE_TEST_DATA "/nec_bad_card.nec";

// The dipole of the example, as the core builds and computes it.
const NecBand band40{7.0e6, 7.3e6, 7};

// Material and wire diameter stay at the struct's defaults. The command lines compared with this
// template leave them out too, so the defaults of the command line and of the core must agree.
AntennaTemplate dipoleAt10m() {
    AntennaTemplate a;
    a.shape = DipoleTemplate{20.3, 10, 0, 0};
    a.ground = NecGround::Average;
    return a;
}

// The tolerance is relative to the magnitude of the computed impedance, not to each part, so a
// reactance near zero does not ask for impossible precision. For 68.174 - j27.409 the magnitude is
// about 73.5 ohms, and a tolerance of 1e-9 allows about 7.4e-8 ohm on either part.
void expectSameLoads(const LoadCurve& file, const LoadCurve& computed, double tolerance) {
    // A fatal failure here leaves only this helper, not the calling test; it keeps the loop from
    // indexing past the shorter curve.
    ASSERT_EQ(file.samples.size(), computed.samples.size());
    for (std::size_t i = 0; i < file.samples.size(); ++i) {
        SCOPED_TRACE(file.samples[i].freq);
        EXPECT_NEAR(file.samples[i].freq, computed.samples[i].freq, 1e-6);
        const double scale = std::hypot(computed.samples[i].z.Re, computed.samples[i].z.Im);
        EXPECT_NEAR(file.samples[i].z.Re, computed.samples[i].z.Re, tolerance * scale);
        EXPECT_NEAR(file.samples[i].z.Im, computed.samples[i].z.Im, tolerance * scale);
    }
}

} // namespace

TEST_F(CliAntenna, WritesTheCoresLoadAsATouchstoneFileThatImportReads) {
    const CliResult r = RunCli({"antenna", "--dipole", "20.3", "--height", "10", "--ground",
                                "average", "--band", "7M-7.3M:7", "-o", path("antenna.s1p")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Computed 7 frequencies from 7 MHz to 7.3 MHz with nec2c; wrote " +
                         path("antenna.s1p") + "\n");
    const LoadCurve file = ReadTouchstone(path("antenna.s1p"));
    // The model depends on the lowest and highest frequency of the run, so both band edges must be
    // those given to --band.
    const NecModel model = TemplateModel(dipoleAt10m(), band40.fromHz, band40.toHz);
    // The test runs the engine itself on the same deck, so nec2c must be installed where it runs.
    // Both curves come from the same computation, which is why the tolerance below can be as tight
    // as 1e-12.
    const LoadCurve computed = ComputeNecCurve(
        DeckText(model, {&band40, 1}), BandFrequencies({&band40, 1}), NecProcessEngine(), {});
    expectSameLoads(file, computed, 1e-12);
    // rfind with position 0 tries only the start of the text, so this is a test of the prefix.
    EXPECT_EQ(ReadTextFile(path("antenna.s1p")).rfind("! Korvane: model: dipole 20.3 m at 10 m", 0),
              0u);

    // Four points over 7 to 7.3 MHz fall at 7.0, 7.1, 7.2 and 7.3 MHz. The first is also the first
    // computed sample, so it can be compared directly.
    const CliResult imported =
        RunCli({"import", path("antenna.s1p"), "-o", path("antenna.kelt"), "--band", "7M-7.3M:4"});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    const TDesign design = ReadDesignFile(path("antenna.kelt"));
    ASSERT_EQ(design.points.size(), 4u);
    EXPECT_NEAR(design.points[0].z.Re, computed.samples[0].z.Re, 1e-9 * computed.samples[0].z.Re);
}

TEST_F(CliAntenna, DeckOnlyWritesTheDeckThatWouldRun) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        AntennaTemplate antenna;
    };
    AntennaTemplate v;
    v.shape = DipoleTemplate{20.3, 12, 25, 3.4};
    v.ground = NecGround::Poor;
    v.material = WireMaterial::Lossless;
    // The template holds metres: 0.0016 is the 1.6 given to --wire-mm.
    v.wireDiameter = 0.0016;
    AntennaTemplate efhw;
    efhw.shape = EndFedTemplate{20.5, 6, 9, 2.5};
    efhw.ground = NecGround::VeryGood;
    AntennaTemplate gp;
    gp.shape = VerticalTemplate{5.2, 4, 5.3, 5};
    gp.ground = NecGround::SeaWater;
    AntennaTemplate onPerfect;
    onPerfect.shape = VerticalTemplate{10.3, 0, 0, 0};
    onPerfect.ground = NecGround::Perfect;
    AntennaTemplate loop;
    loop.shape = LoopTemplate{42.5, 11};
    loop.ground = NecGround::FreeSpace;
    // Each row pairs a command line with the template it must produce. An option left out on the
    // left must match a default or a zero on the right.
    const Case cases[] = {
        {"dipole", {"--dipole", "20.3", "--height", "10", "--ground", "average"}, dipoleAt10m()},
        {"OCF inverted V",
         {"--dipole", "20.3", "--height", "12", "--droop", "25", "--feed-offset", "3.4", "--ground",
          "poor", "--lossless", "--wire-mm", "1.6"},
         v},
        {"end-fed",
         {"--end-fed", "20.5", "--height", "6", "--far-height", "9", "--counterpoise", "2.5",
          "--ground", "very-good"},
         efhw},
        {"ground plane",
         {"--vertical", "5.2", "--radials", "4", "--radial-length", "5.3", "--base-height", "5",
          "--ground", "sea-water"},
         gp},
        {"vertical on a perfect ground", {"--vertical", "10.3", "--ground", "perfect"}, onPerfect},
        {"loop", {"--loop", "42.5", "--height", "11", "--ground", "free-space"}, loop},
    };
    // These must repeat the two --band options below, in the same order.
    const NecBand bands[] = {{7.0e6, 7.3e6, 31}, {14.0e6, 14.35e6, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"antenna", "--band",        "7M-7.3M:31",
                                         "--band",  "14M-14.35M:8",  "--deck-only",
                                         "-o",      path("deck.nec")};
        // The options of the case go in right after the subcommand, ahead of the bands.
        args.insert(args.begin() + 1, c.args.begin(), c.args.end());
        const CliResult r = RunCli(args);
        // Every round writes the same deck.nec, so a failed run has to end the test here, or the
        // deck of the previous round would be compared.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // One model serves both bands, built for the whole span from 7 to 14.35 MHz. The texts are
        // compared exactly, so a change in how a number is written fails too.
        EXPECT_EQ(ReadTextFile(path("deck.nec")),
                  DeckText(TemplateModel(c.antenna, 7.0e6, 14.35e6), bands));
    }
}

TEST_F(CliAntenna, RunsAUsersDeckOverTheBandsAskedFor) {
    // The deck whose report is in tests/data, over its own three frequencies: the loads are the
    // report's, at its five digits.
    const CliResult r =
        RunCli({"antenna", "--nec", reportDeck, "--band", "13.5M-14.5M:3", "-o", path("deck.s1p")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const LoadCurve file = ReadTouchstone(path("deck.s1p"));
    LoadCurve report;
    report.samples = {
        {13.5e6, {61.347, -79.611}}, {14.0e6, {68.174, -27.409}}, {14.5e6, {75.717, 24.454}}};
    expectSameLoads(file, report, 1e-9);

    // This band differs from the deck's own frequencies, so copying the deck unchanged would not
    // pass.
    const NecBand other{14.0e6, 14.35e6, 8};
    const CliResult deck = RunCli({"antenna", "--nec", reportDeck, "--band", "14M-14.35M:8",
                                   "--deck-only", "-o", path("run.nec")});
    ASSERT_EQ(deck.exitCode, 0) << deck.err;
    EXPECT_EQ(ReadTextFile(path("run.nec")), DeckWithBands(ReadTextFile(reportDeck), {&other, 1}));
}

TEST_F(CliAntenna, RefusesWhatItCannotComputeAndSaysWhy) {
    // The temporary stream closes at the end of the statement, so the deck is complete on disk
    // before any run. Its EX cards are on the fourth and fifth lines, counted from one, as the
    // expected message says.
    std::ofstream(path("two_sources.nec"))
        << "CE\nGW 1 11 0 -5 0 0 5 0 0.001\nGE 0\nEX 0 1 6 0 1 0\nEX 0 1 5 0 1 0\nXQ\nEN\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // In these cases 2 means that the command line was refused, and 1 that the antenna, the
        // deck or the engine failed.
        int exitCode;
        std::string message; // the start of standard error
    };
    // The height case fails on the wavelength rule: at 7 MHz a wavelength is about 42.8 m, a tenth
    // of it about 4.3 m, and the wire is at 3 m.
    const std::vector<Case> cases = {
        {"two antennas",
         {"--dipole", "20", "--height", "10", "--loop", "40", "--band", "7M-7.3M:3"},
         2,
         "korvane-cli antenna: give one antenna"},
        {"an option of another template",
         {"--vertical", "5", "--droop", "20", "--ground", "perfect", "--band", "14M-14.3M:3"},
         2,
         "korvane-cli antenna: --droop does not go with --vertical"},
        {"a ground with a deck",
         {"--nec", reportDeck, "--ground", "average", "--band", "14M-14.3M:3"},
         2,
         "korvane-cli antenna: --ground does not go with --nec: the deck has its own"},
        {"an unknown ground",
         {"--dipole", "20", "--height", "10", "--ground", "clay", "--band", "7M-7.3M:3"},
         2,
         "korvane-cli antenna: --ground: give free-space, perfect, poor, average, very-good or "
         "sea-water, not 'clay'"},
        {"a band without its count",
         {"--dipole", "20", "--height", "10", "--band", "7M-7.3M"},
         2,
         "korvane-cli antenna: --band: '7M-7.3M' needs its number of frequencies"},
        {"no height",
         {"--dipole", "20", "--band", "7M-7.3M:3"},
         2,
         "korvane-cli antenna: --height: give the apex height in metres"},
        {"the deck as output",
         {"--nec", reportDeck, "--band", "14M-14.3M:3", "--deck-only", "-o", reportDeck},
         2,
         "korvane-cli antenna: -o: '" + reportDeck + "' is the deck"},
        {"a rule broken",
         {"--dipole", "20.3", "--height", "3", "--ground", "average", "--band", "7M-7.3M:3"},
         1,
         "Wire 1 comes down to 3 m, lower than a tenth of the wavelength at 7 MHz"},
        {"two sources",
         {"--nec", path("two_sources.nec"), "--band", "14M-14.3M:3"},
         1,
         "The deck has 2 EX cards (lines 4 and 5): Korvane reads the impedance of one source"},
        {"the engine's fault",
         {"--nec", badDeck, "--band", "14M-14.3M:3"},
         1,
         "nec2c ended with status 255: FAULTY DATA CARD LABEL AFTER GEOMETRY SECTION\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"antenna"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A case that names its own output keeps it; the others get out.s1p, whose absence is
        // checked after the run.
        if (std::find(args.begin(), args.end(), "-o") == args.end()) {
            args.push_back("-o");
            args.push_back(path("out.s1p"));
        }
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(path("out.s1p")));
    }
}

TEST_F(CliAntenna, CtrlCEndsTheEngineAndLeavesNoFolderBehind) {
    // A sweep that takes nec2c many seconds over real ground; the interrupt comes long before.
    // The runner's folders go where TMPDIR says, here the test's own.
    std::filesystem::create_directory(path("tmp"));
    const char* oldTmp = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldTmp ? oldTmp : "";
    // The child takes its environment when it starts, so TMPDIR is set before StartCli and put
    // back right after it, ahead of any assertion that could leave the test early.
    setenv("TMPDIR", path("tmp").c_str(), 1);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = StartCli({"antenna", "--dipole", "20.3", "--height", "10", "--band",
                                "7M-7.3M:3000", "-o", path("out.s1p")},
                               path("stdout"), path("stderr"));
    if (oldTmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    // This guards the kill below: a pid of 0 or -1 would signal a whole set of processes instead
    // of one.
    ASSERT_GT(pid, 0);
    // Once the engine's folder is there, the engine is running.
    while (std::filesystem::is_empty(path("tmp")) &&
           std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The folder may appear slightly before the engine is started in it; the pause lets the
    // interrupt land during the computation.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGINT);
    // An exit status of 1 means that the program handled the signal and ended by itself, with time
    // to remove its folder.
    EXPECT_EQ(WaitCli(pid), 1);
    // The clock started before the launch, so this also fails when the folder never appeared and
    // the loop above used up its 20 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(ReadTextFile(path("stderr")), "The computation was stopped\n");
    EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
    EXPECT_FALSE(std::filesystem::exists(path("out.s1p")));
}
