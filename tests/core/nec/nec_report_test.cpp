// The engine's report read back: a real report of nec2c and reports cut or changed to show each
// fault the reader must name.
#include "core/model/errors.hpp"
#include "core/nec/nec_report.hpp"

#include "core/files/text_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Written by nec2c (the Debian package) from nec_dipole_3freq.nec beside it:
// `nec2c -i nec_dipole_3freq.nec -o nec_dipole_3freq.out`, with the title of the structure's
// section renamed "STRUCTURE DESCRIPTION" (the reader passes over every section but the
// input-parameter tables, whatever they are called).
std::string dipoleReport() {
    return ReadTextFile(KORVANE_TEST_DATA "/nec_dipole_3freq.out");
}

// Written by nec2c from nec_bad_card.nec, which has a card the engine does not know.
std::string failedReport() {
    return ReadTextFile(KORVANE_TEST_DATA "/nec_bad_card.out");
}

const char* const table = "                        --------- ANTENNA INPUT PARAMETERS ---------\n"
                          "  TAG   SEG       VOLTAGE (VOLTS)  ...\n"
                          "  No:   No:     REAL      IMAGINARY ...\n";
const char* const frequency = "                                FREQUENCY : 7.0000E+00 MHz\n";
const char* const source = "    1    11  1.0000E+00  0.0000E+00  1.3000E-02  1.0000E-03  "
                           "7.3000E+01 -4.2500E+01  1.3000E-02  1.0000E-03  6.0000E-03\n";

} // namespace

TEST(NecReportTest, ReadsEveryFrequencyOfARealReport) {
    const std::vector<NecInput> inputs = ReadNecReport(dipoleReport());
    ASSERT_EQ(inputs.size(), 3u);
    const double freqs[] = {13.5e6, 14.0e6, 14.5e6};
    const TRectComplex z[] = {{61.347, -79.611}, {68.174, -27.409}, {75.717, 24.454}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(inputs[i].freqHz, freqs[i]);
        EXPECT_DOUBLE_EQ(inputs[i].z.Re, z[i].Re);
        EXPECT_DOUBLE_EQ(inputs[i].z.Im, z[i].Im);
    }
}

TEST(NecReportTest, AFailedReportHasNoTableAndEndsWithTheEnginesWords) {
    const std::string report = failedReport();
    EXPECT_TRUE(ReadNecReport(report).empty());
    EXPECT_EQ(NecReportFault(report), "FAULTY DATA CARD LABEL AFTER GEOMETRY SECTION");
    // The fault told over two lines comes out as one.
    EXPECT_EQ(NecReportFault("\n\n  COMMAND DATA CARD ERROR:\n  CARD'S MNEMONIC CODE  TOO "
                             "SHORT OR MISSING."),
              "COMMAND DATA CARD ERROR: CARD'S MNEMONIC CODE TOO SHORT OR MISSING.");
    EXPECT_EQ(NecReportFault(""), "");
}

TEST(NecReportTest, ReadsNumbersTheEngineWritesWithoutASpaceBetween) {
    const std::string glued = std::string(frequency) + table +
                              "    1    11  1.0000E+00  0.0000E+00  1.3000E-02  1.0000E-03  "
                              "2.5000E+03-1.2500E+03  1.3000E-02  1.0000E-03  6.0000E-03\n\n";
    const std::vector<NecInput> inputs = ReadNecReport(glued);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_DOUBLE_EQ(inputs[0].z.Re, 2500.0);
    EXPECT_DOUBLE_EQ(inputs[0].z.Im, -1250.0);
    EXPECT_DOUBLE_EQ(inputs[0].freqHz, 7e6);
}

TEST(NecReportTest, NamesTheLineOfEachFault) {
    struct Case {
        const char* what;
        std::string report;
        const char* message;
    };
    const Case cases[] = {
        {"a table with no frequency", std::string(table) + source + "\n",
         "Report line 1: an input-parameter table with no frequency above it"},
        {"two sources", std::string(frequency) + table + source + source + "\n",
         "Report line 6: the model has more than one source"},
        {"a short source line", std::string(frequency) + table + "    1    11  1.0000E+00\n\n",
         "Report line 5: expected the eleven numbers"},
        {"text in the source line", std::string(frequency) + table + "    1    11  garbage\n",
         "Report line 5: expected the eleven numbers"},
        {"no source line", std::string(frequency) + table + "\n",
         "Report line 2: the input-parameter table has no source line"},
        {"a table cut in its heading",
         std::string(frequency) + "   ANTENNA INPUT PARAMETERS\n  TAG\n",
         "Report line 2: the input-parameter table ends in its heading"},
        {"a heading among the column names",
         std::string(frequency) + "  ANTENNA INPUT PARAMETERS\n" + table + source + "\n",
         "Report line 2: the input-parameter table ends in its heading"},
        {"a frequency on the heading's line",
         "  FREQUENCY : 7.0000E+00 MHz  ANTENNA INPUT PARAMETERS\n  TAG\n  No:\n" +
             std::string(source),
         "Report line 1: a frequency and a table heading on one line"},
        {"two headings on one line",
         std::string(frequency) +
             "  ANTENNA INPUT PARAMETERS  ANTENNA INPUT PARAMETERS\n  TAG\n  No:\n" + source,
         "Report line 2: two table headings on one line"},
        {"a frequency without its unit", "  FREQUENCY : 7.0000E+00\n",
         "Report line 1: expected a frequency in MHz"},
        {"an impedance that is not finite",
         std::string(frequency) + table +
             "    1    11  1.0  0.0  0.0  0.0  nan  0.0  0.0  0.0  0.0\n",
         "Report line 5: the engine gives no finite impedance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadNecReport(c.report);
            ADD_FAILURE() << "read without an error";
        } catch (const AppError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(NecReportTest, CountsTablesOfAGrowingReportOnceEach) {
    const std::string report = dipoleReport();
    // Whatever the point the report has reached when it is looked at, a heading cut there is
    // counted once the rest has come.
    for (std::size_t cut = 0; cut <= report.size(); cut += 7) {
        std::size_t from = 0;
        const std::size_t first = CountInputTables(std::string_view(report).substr(0, cut), from);
        const std::size_t rest = CountInputTables(report, from);
        ASSERT_EQ(first + rest, 3u) << "cut at " << cut;
    }
}
