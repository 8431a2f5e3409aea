/*
 * Checks how a tuner is stored inside a design's options block. SetDesignTuner puts a parsed tuner
 * into the options, DesignFileLines writes it as prefixed lines, and ParseDesignLines with
 * DesignTuner brings it back. The tests cover a full write and read, setting and clearing a tuner,
 * and the errors for bad tuner lines. Those errors come from DesignTuner, after the design itself
 * has been parsed.
 */
#include "core/files/design_file.hpp"
#include "core/model/errors.hpp"
#include "core/tuner/design_tuner.hpp"
#include "core/tuner/tuner_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A design with a block of its own (a goal and a key this version does not know), so that the
// tuner's lines must find their place among others.
const std::vector<std::string> designLines = {
    "2",
    "1\t1\t1E-10\t0",
    "0\t0\t1E-6\t0",
    "2",
    "7000000\t12.5\t-30",
    "7200000\t14\t-20",
    "[korvane design]",
    "goal=50",
    "future-key=1",
};

// Built through the tuner parser, so its numbers come from the same text conversion as those read
// back from a design and can be compared for exact equality. The unknown knob_colour must survive
// the trip too.
TTuner shackT() {
    return ParseTunerLines({"name=Shack T", "topology=t", "c1=10p:250p", "l=0.3u:28u",
                            "c2=10p:250p", "q_l=20:120", "l_turns=40", "c1_rating_v=3k",
                            "knob_colour=black"},
                           "shack.ktuner");
}

TEST(DesignTuner, ADesignKeepsItsTunerThroughAWriteAndARead) {
    TDesign design = ParseDesignLines(designLines);
    ASSERT_TRUE(design.options);
    EXPECT_FALSE(DesignTuner(*design.options, "d.kelt"));
    SetDesignTuner(*design.options, shackT());
    const std::vector<std::string> written = DesignFileLines(design);
    // Each of the tuner's keys stands prefixed in the block; the key this version does not
    // know stays in the block.
    EXPECT_NE(std::find(written.begin(), written.end(), "tuner.c1=10p:250p"), written.end());
    EXPECT_NE(std::find(written.begin(), written.end(), "tuner.knob_colour=black"), written.end());
    EXPECT_NE(std::find(written.begin(), written.end(), "future-key=1"), written.end());

    const TDesign back = ParseDesignLines(written);
    ASSERT_TRUE(back.options);
    EXPECT_TRUE(back.readWarnings.empty());
    // An absent tuner would compare unequal here, so this checks both that one was found and that
    // it kept its values.
    EXPECT_EQ(DesignTuner(*back.options, "d.kelt"), shackT());
    EXPECT_EQ(back.options->otherKeys, design.options->otherKeys);
    EXPECT_EQ(back.network, design.network);
    EXPECT_EQ(DesignFileLines(back), written);
}

TEST(DesignTuner, ADesignWithoutATunerIsWrittenAsItWasRead) {
    // With a block and without one; setting a tuner and taking it away again leaves the lines
    // as they were.
    const std::vector<std::string> bare(designLines.begin(), designLines.begin() + 6);
    for (const std::vector<std::string>& lines : {designLines, bare}) {
        TDesign design = ParseDesignLines(lines);
        if (!design.options) {
            EXPECT_EQ(DesignFileLines(design), lines);
            // The bare design has no options to hold a tuner, so default ones are added first. The
            // baseline below is taken after this step, so the comparison sees only what setting
            // and clearing the tuner changes.
            design.options.emplace();
        }
        const std::vector<std::string> before = DesignFileLines(design);
        SetDesignTuner(*design.options, shackT());
        // For the bare design the options were just default-constructed, so the tuner alone must
        // make them count as changed.
        EXPECT_FALSE(DesignOptionsAtDefaults(*design.options));
        EXPECT_NE(DesignFileLines(design), before);
        SetDesignTuner(*design.options, std::nullopt);
        EXPECT_EQ(DesignFileLines(design), before);
        EXPECT_FALSE(DesignTuner(*design.options, "d.kelt"));
    }
}

TEST(DesignTuner, ABadTunerIsRefusedNamingItsLineInTheDesign) {
    struct Case {
        std::vector<std::string> tuner;
        std::string message;
    };
    const Case cases[] = {
        {{"tuner.topology=t", "tuner.c1=300p:250p", "tuner.l=1u:2u", "tuner.c2=10p:250p"},
         "d.kelt:11: tuner.c1: the range's minimum"},
        {{"tuner.topology=t", "tuner.c1=10p:250p", "tuner.l=1u:2u", "tuner.c2=10p:250p",
          "tuner.q_l=0"},
         "d.kelt:14: tuner.q_l: a Q of 0 or less"},
        {{"tuner.topology=pi", "tuner.c1=10p:250p", "tuner.l=2u,1u", "tuner.c2=10p:250p"},
         "d.kelt:12: tuner.l: switch positions must increase"},
        {{"tuner.c1=10p:250p", "tuner.l=1u:2u", "tuner.c2=10p:250p"},
         "d.kelt: the tuner: no topology= line"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = designLines;
        lines.insert(lines.end(), c.tuner.begin(), c.tuner.end());
        const TDesign design = ParseDesignLines(lines);
        ASSERT_TRUE(design.options);
        try {
            DesignTuner(*design.options, "d.kelt");
            ADD_FAILURE() << c.message;
        } catch (const AppError& e) {
            // Only the start of the message is compared; rfind with position 0 matches nowhere but
            // at the beginning.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

} // namespace
