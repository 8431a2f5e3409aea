#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/tuner/tuner_file.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> manualT = {
    "# the T on the shelf", "name=Shack T 300 W", "topology=t",        "c1=10p:250p",
    "l = 0.3u : 28u",       "c2=10pF:250pF",      "q_l=20:120",        "q_c=2000",
    "l_turns=40",           "c1_rating_v=3k",     "c2_rating_v=3000V", "knob_colour=black",
};

TEST(TunerFile, ReadsEveryKeyWithItsPrefixes) {
    const TTuner t = ParseTunerLines(manualT, "shack.ktuner");
    EXPECT_EQ(t.name, "Shack T 300 W");
    EXPECT_EQ(t.topology, TTunerTopology::T);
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
    EXPECT_EQ(lines, (std::vector<std::string>{"name=Shack T 300 W", "topology=t", "c1=10p:250p",
                                               "l=0.3u:28u", "c2=10p:250p", "q_l=20:120", "q_c=2k",
                                               "l_turns=40", "c1_rating_v=3k", "c2_rating_v=3k",
                                               "knob_colour=black"}));
    // Other tuners, each exactly as it was after a write and a read.
    TTuner tapped;
    tapped.topology = TTunerTopology::Pi;
    tapped.c1 = {7e-12, 1.234567890123e-9, {}};
    tapped.l = {0, 0, {0.33e-6, 1.1e-6, 31.9e-6}};
    tapped.c2 = {0, 0, {100e-12, 220e-12, 470e-12, 1e-9}};
    tapped.qLMin = tapped.qLMax = 150;
    TTuner l;
    l.topology = TTunerTopology::L;
    l.c1 = {1e-12, 2.5e-9, {}};
    l.l = {1e-7, 2e-5, {}};
    l.otherKeys = {{"relays", "7+7"}, {"b", "= x"}};
    for (const TTuner& tuner : {t, tapped, l}) {
        const TTuner back = ParseTunerLines(TunerFileLines(tuner), "again.ktuner");
        EXPECT_EQ(back, tuner);
        EXPECT_EQ(TunerFileLines(back), TunerFileLines(tuner));
    }
    // Through a file on disk, written in place of an older one.
    char pattern[] = "/tmp/korvane-tuner-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string name = std::string(pattern) + "/box.ktuner";
    WriteTunerFile(name, l);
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
        ParseTunerLines({"topology=spc", "c1=10p:250p", "l=1u:20u"}, "t.ktuner");
        ADD_FAILURE() << "a tuner without C2 was read";
    } catch (const AppError& e) {
        EXPECT_STREQ(e.what(), "t.ktuner: the tuner needs c1=, l= and c2=");
    }
    // An L needs no C2.
    EXPECT_NO_THROW(ParseTunerLines({"topology=l", "c1=10p:2500p", "l=0.1u:20u"}, "l.ktuner"));
}

} // namespace
