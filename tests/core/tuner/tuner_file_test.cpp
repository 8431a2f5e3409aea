/*
 * Checks the tuner file format in both directions: ParseTunerLines turns key=value lines into a
 * TTuner, and TunerFileLines writes one back in a normal form. Round trips compare both the tuner
 * and its lines, so a field lost on either side shows up. Manual tuners with ranges or switch
 * positions and relay tuners with banks are covered, as are the exact messages for refused input.
 * One test also goes through a real file with WriteTunerFile and ReadTunerFile.
 */
#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/tuner/tuner_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The spellings vary on purpose: a comment line, spaces around the equals sign and the colon,
// values with and without a unit, and 2000 beside 3k.
const std::vector<std::string> manualT = {
    "# the T on the shelf", "name=Shack T 300 W", "topology=t",        "c1=10p:250p",
    "l = 0.3u : 28u",       "c2=10pF:250pF",      "q_l=20:120",        "q_c=2000",
    "l_turns=40",           "c1_rating_v=3k",     "c2_rating_v=3000V", "knob_colour=black",
};

TEST(TunerFile, ReadsEveryKeyWithItsPrefixes) {
    const TTuner t = ParseTunerLines(manualT, "shack.ktuner");
    EXPECT_EQ(t.name, "Shack T 300 W");
    EXPECT_EQ(t.topology, TTunerTopology::T);
    // Exact equality holds because the expected value goes through the same text conversion. The
    // limits below are compared with C++ literals, which may differ in the last bits, hence
    // EXPECT_DOUBLE_EQ.
    EXPECT_EQ(t.c1.min, StrToPrefixedFloat("10p", 'F', 1));
    EXPECT_DOUBLE_EQ(t.c1.max, 250e-12);
    EXPECT_FALSE(t.c1.stepped());
    EXPECT_DOUBLE_EQ(t.l.min, 0.3e-6);
    EXPECT_DOUBLE_EQ(t.l.max, 28e-6);
    EXPECT_DOUBLE_EQ(t.c2.max, 250e-12);
    EXPECT_EQ(t.qLMin, 20);
    EXPECT_EQ(t.qLMax, 120);
    EXPECT_EQ(t.qC, 2000);
    EXPECT_EQ(t.lTurns, 40);
    EXPECT_EQ(t.c1RatingV, 3000);
    EXPECT_EQ(t.c2RatingV, 3000);
    ASSERT_EQ(t.otherKeys.size(), 1u);
    EXPECT_EQ(t.otherKeys[0], (std::pair<std::string, std::string>("knob_colour", "black")));
}

TEST(TunerFile, WritesWhatItReadsAndReadsWhatItWrites) {
    const TTuner t = ParseTunerLines(manualT, "shack.ktuner");
    const std::vector<std::string> lines = TunerFileLines(t);
    // The values are kept, not the text: the comment line is dropped, spaces and units go, and
    // 2000 and 3000V come out as 2k and 3k. Keys the parser does not know are kept and written.
    EXPECT_EQ(lines, (std::vector<std::string>{"name=Shack T 300 W", "topology=t", "c1=10p:250p",
                                               "l=0.3u:28u", "c2=10p:250p", "q_l=20:120", "q_c=2k",
                                               "l_turns=40", "c1_rating_v=3k", "c2_rating_v=3k",
                                               "knob_colour=black"}));
    // Other tuners, each exactly as it was after a write and a read.
    TTuner tapped;
    tapped.topology = TTunerTopology::Pi;
    // Thirteen significant digits: a writer that rounded to fewer would fail the exact comparison
    // below.
    tapped.c1 = {7e-12, 1.234567890123e-9, {}};
    // With switch positions the minimum and maximum stay 0 and the list alone describes the part.
    tapped.l = {0, 0, {0.33e-6, 1.1e-6, 31.9e-6}};
    tapped.c2 = {0, 0, {100e-12, 220e-12, 470e-12, 1e-9}};
    tapped.qLMin = tapped.qLMax = 150;
    TTuner l;
    l.topology = TTunerTopology::L;
    l.c1 = {1e-12, 2.5e-9, {}};
    l.l = {1e-7, 2e-5, {}};
    // The value that itself starts with an equals sign requires a split at the first one in the
    // line. The two keys are not in alphabetical order, so sorting them would break the round
    // trip.
    l.otherKeys = {{"relays", "7+7"}, {"b", "= x"}};
    for (const TTuner& tuner : {t, tapped, l}) {
        const TTuner back = ParseTunerLines(TunerFileLines(tuner), "again.ktuner");
        EXPECT_EQ(back, tuner);
        EXPECT_EQ(TunerFileLines(back), TunerFileLines(tuner));
    }
    // Through a file on disk, written in place of an older one.
    char pattern[] = "/tmp/korvane-tuner-test-XXXXXX";
    // mkdtemp overwrites the X characters with a unique suffix, so the pattern must be a writable
    // array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string name = std::string(pattern) + "/box.ktuner";
    WriteTunerFile(name, l);
    // The second write must replace the first file whole: a line left over from the L tuner would
    // change what is read.
    WriteTunerFile(name, tapped);
    EXPECT_EQ(ReadTunerFile(name), tapped);
    std::filesystem::remove_all(pattern);
}

TEST(TunerFile, RefusesWhatNoTunerHasNamingTheLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"c1=250p:10p", "t.ktuner:2: c1: the range's minimum 2.5E-10 is above its maximum 1E-11"},
        {"l=1u,3u,2u", "t.ktuner:2: l: switch positions must increase (2E-6 after 3E-6)"},
        {"l=1u,1u", "t.ktuner:2: l: switch positions must increase (1E-6 after 1E-6)"},
        {"q_l=0", "t.ktuner:2: q_l: a Q of 0 or less ('0')"},
        {"q_l=20:-5", "t.ktuner:2: q_l: a Q of 0 or less ('-5')"},
        {"q_c=-1", "t.ktuner:2: q_c: a Q of 0 or less ('-1')"},
        {"c2=0:250p", "t.ktuner:2: c2: a value of 0 or less ('0')"},
        {"c1=10p:25x", "t.ktuner:2: c1: '25x' is no number"},
        {"c1=10p:20p:30p", "t.ktuner:2: c1: a range is MIN:MAX"},
        {"topology=t", "t.ktuner:2: topology is given twice"},
        {"c2_rating_v=0", "t.ktuner:2: c2_rating_v: a rating of 0 or less ('0')"},
        {"just text", "t.ktuner:2: not a key=value line: 'just text'"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = {"topology=t", c.line, "c1=10p:250p", "l=1u:20u",
                                                "c2=10p:250p"};
        SCOPED_TRACE(c.line);
        try {
            ParseTunerLines(lines, "t.ktuner");
            ADD_FAILURE() << "read without an error";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    try {
        // A missing key belongs to no line, so this message carries the file name without a line
        // number.
        ParseTunerLines({"topology=spc", "c1=10p:250p", "l=1u:20u"}, "t.ktuner");
        ADD_FAILURE() << "a tuner without C2 was read";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "t.ktuner: the tuner needs c1=, l= and c2=");
    }
    // An L needs no C2.
    EXPECT_NO_THROW(ParseTunerLines({"topology=l", "c1=10p:2500p", "l=0.1u:20u"}, "l.ktuner"));
}

// A relay tuner's keys: its banks, a Q per coil or one for all, the residual and stray
// values and its target, read as written and written as read.
TEST(TunerFile, RelayTunerKeysRoundTrip) {
    const std::vector<std::string> file = {"topology=relay-l",
                                           "relay_l=0.05u,0.1u,0.2u,0.4u",
                                           "relay_c=10p,20p,20p,40p",
                                           "q_l=150,140,130,120",
                                           "q_c=1000",
                                           "l_residual=20n",
                                           "c_stray=5p",
                                           "target_swr=1.2"};
    const TTuner t = ParseTunerLines(file, "auto.ktuner");
    EXPECT_TRUE(t.relay());
    EXPECT_FALSE(t.hasC2());
    EXPECT_EQ(t.relayL.size(), 4u);
    EXPECT_DOUBLE_EQ(t.relayL[3], 0.4e-6);
    EXPECT_DOUBLE_EQ(t.relayC[2], 20e-12); // two equal capacitors are a bank
    EXPECT_EQ(t.relayQL, (std::vector<double>{150, 140, 130, 120}));
    EXPECT_DOUBLE_EQ(t.lResidual, 20e-9);
    EXPECT_DOUBLE_EQ(t.cStray, 5e-12);
    EXPECT_EQ(t.targetSwr, 1.2);
    // The masks' sums and the coil's Q: 0.2 µH at Q 130 with the residual at the first Q.
    EXPECT_DOUBLE_EQ(RelayInductance(t, 0b0100), 0.22e-6);
    // Bit k of a mask closes relay k, counted from the smallest part. Bits 0 and 3 give 10 + 40
    // pF, and the 5 pF stray makes 55 pF.
    EXPECT_DOUBLE_EQ(RelayCapacitance(t, 0b1001), 55e-12);
    // Each coil's loss resistance is proportional to its inductance over its Q, and these add in
    // series. The total of 0.22 µH over that sum gives a Q of about 131.6, not a plain average of
    // 130 and 150.
    EXPECT_NEAR(RelayCoilQ(t, 0b0100), 0.22e-6 / (0.2e-6 / 130 + 0.02e-6 / 150), 1e-9);
    TTuner defaults = ParseTunerLines({"topology=relay-l", "relay_l=1u", "relay_c=100p"}, "d");
    EXPECT_EQ(defaults.targetSwr, 1.1);
    // The second tuner gives only the required keys, so this also checks that fields left at their
    // defaults come back the same.
    for (const TTuner& tuner : {t, defaults}) {
        const TTuner back = ParseTunerLines(TunerFileLines(tuner), "again.ktuner");
        EXPECT_EQ(back, tuner);
        EXPECT_EQ(TunerFileLines(back), TunerFileLines(tuner));
    }
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    };
    // Faults within one value name its line; those that depend on several keys, such as a missing
    // bank or three Q values for two coils, name only the file. Several cases sit just past a
    // limit: nine relays where eight are allowed, and a target SWR of exactly 1, which must be
    // above 1.
    const Case cases[] = {
        {{"topology=relay-l", "relay_l=1u"}, "r: a relay tuner needs relay_l= and relay_c="},
        {{"topology=relay-l", "relay_l=2u,1u", "relay_c=1p"},
         "r:2: relay_l: a bank lists its parts from the smallest up (1E-6 after 2E-6)"},
        {{"topology=relay-l", "relay_l=1u", "relay_c=1p,2p,3p,4p,5p,6p,7p,8p,9p"},
         "r:3: relay_c: a bank has at most 8 relays, not 9"},
        {{"topology=relay-l", "relay_l=1u,2u", "relay_c=1p", "q_l=100,90,80"},
         "r: q_l= gives 3 Q values for 2 coils"},
        {{"topology=relay-l", "relay_l=1u", "relay_c=1p", "target_swr=1"},
         "r:4: target_swr: a target SWR above 1, not '1'"},
        {{"topology=relay-l", "relay_l=1u", "relay_c=1p", "c_stray=-1p"},
         "r:4: c_stray: a value below 0 ('-1p')"},
        {{"topology=t", "c1=1p:2p", "l=1u:2u", "c2=1p:2p", "q_l=100,90"},
         "r: a list of Q values in q_l= is for a relay tuner's coils"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ParseTunerLines(c.lines, "r");
            ADD_FAILURE() << "read without an error";
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
