#include "core/files/design_file.hpp"
#include "core/files/text_file.hpp"
#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"
#include "core/parts/winding.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DesignFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("korvane-design-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }
    std::string path(const char* name) const { return (m_dir / name).string(); }

    static std::string readBytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static ino_t inodeOf(const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    static void writeBytes(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }

    fs::path m_dir;
};

const TLCItem exampleNetwork[] = {{ctSeries, xtInductor, 1e-6, false},
                                  {ctParallel, xtCapacitor, 1e-10, true}};
const TMatchPoint examplePoints[] = {{14200000, {50, -12.5}}};

TEST_F(DesignFile, WritesTheExactBytes) {
    WriteDesignFile(path("a.kelt"), exampleNetwork, examplePoints);
    EXPECT_EQ(readBytes(path("a.kelt")),
              "2\r\n0\t0\t1E-6\t0\r\n1\t1\t1E-10\t1\r\n1\r\n14200000\t50\t-12.5\r\n");
    WriteCsvFile(path("a.csv"), examplePoints);
    EXPECT_EQ(readBytes(path("a.csv")), "14200000;50;-12.5\r\n");
    WriteDesignFile(path("empty.kelt"), {}, {});
    EXPECT_EQ(readBytes(path("empty.kelt")), "0\r\n0\r\n");
    const TDesign empty = ReadDesignFile(path("empty.kelt"));
    EXPECT_TRUE(empty.network.empty());
    EXPECT_TRUE(empty.points.empty());
}

TEST_F(DesignFile, RoundTripKeepsFifteenDigits) {
    const TLCNetwork net = {{ctParallel, xtCapacitor, 1.0 / 3.0 * 1e-10, true},
                            {ctSeries, xtInductor, 2.718281828459045e-6, false},
                            {ctSeries, xtCapacitor, 4.7e-12, true}};
    const std::vector<TMatchPoint> points = {{-5, {123456.789012345678, -0.000012345678901234}},
                                             {2147483647, {1.5e20, 0}}};
    WriteDesignFile(path("r.kelt"), net, points);
    const TDesign d = ReadDesignFile(path("r.kelt"));
    ASSERT_EQ(d.network.size(), net.size());
    ASSERT_EQ(d.points.size(), points.size());
    for (std::size_t i = 0; i < net.size(); ++i) {
        EXPECT_EQ(d.network[i].conn, net[i].conn);
        EXPECT_EQ(d.network[i].xtype, net[i].xtype);
        EXPECT_EQ(d.network[i].locked, net[i].locked);
        EXPECT_EQ(FloatToStr(d.network[i].value), FloatToStr(net[i].value));
        EXPECT_NEAR(d.network[i].value, net[i].value, std::abs(net[i].value) * 1e-14);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(d.points[i].freq, points[i].freq);
        EXPECT_NEAR(d.points[i].z.Re, points[i].z.Re, std::abs(points[i].z.Re) * 1e-14);
        EXPECT_NEAR(d.points[i].z.Im, points[i].z.Im, std::abs(points[i].z.Im) * 1e-14);
    }
}

TEST_F(DesignFile, LinesRoundTripWithTheirCable) {
    TLCItem feed{ctSeries, xtLine, 25, true};
    feed.line = {50, 0.66, 0.1896, 0.00139, false};
    TLCItem stub{ctParallel, xtLine, 1.0 / 3.0, false};
    stub.line = {75, 0.82, 0, 0, true};
    const TLCNetwork net = {feed, {ctSeries, xtInductor, 1e-6, false}, stub};
    WriteDesignFile(path("line.kelt"), net, examplePoints);
    const std::string text = readBytes(path("line.kelt"));
    EXPECT_EQ(text, "3\r\n"
                    "0\t2\t25\t1\t50\t0.66\t0.1896\t0.00139\t0\r\n"
                    "0\t0\t1E-6\t0\r\n"
                    "1\t2\t0.333333333333333\t0\t75\t0.82\t0\t0\t1\r\n"
                    "1\r\n14200000\t50\t-12.5\r\n");
    const TDesign d = ReadDesignFile(path("line.kelt"));
    ASSERT_EQ(d.network.size(), 3u);
    EXPECT_EQ(d.network[0], feed);
    EXPECT_EQ(d.network[1], net[1]);
    EXPECT_EQ(d.network[2].line, stub.line);
    EXPECT_NEAR(d.network[2].value, stub.value, 1e-15);
    // A series section's end field is kept as written, so a save gives the same text.
    WriteDesignFile(path("again.kelt"), d.network, d.points);
    EXPECT_EQ(readBytes(path("again.kelt")), text);
}

TEST_F(DesignFile, ValuesAtTheEndOfTheDoubleRangeSurviveASave) {
    constexpr double max = std::numeric_limits<double>::max();
    const TLCItem net[] = {{ctSeries, xtInductor, max, false},
                           {ctParallel, xtCapacitor, -max, true}};
    const TMatchPoint points[] = {{1000000, {max, -max}}, {7000000, {-max, max}}};
    WriteDesignFile(path("max.kelt"), net, points);
    const std::string text = readBytes(path("max.kelt"));
    TDesign d;
    ASSERT_NO_THROW(d = ReadDesignFile(path("max.kelt"))) << text;
    ASSERT_EQ(d.network.size(), 2u);
    ASSERT_EQ(d.points.size(), 2u);
    EXPECT_NEAR(d.network[0].value, max, max * 1e-14);
    EXPECT_NEAR(d.network[1].value, -max, max * 1e-14);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(d.points[i].z.Re, points[i].z.Re, max * 1e-14);
        EXPECT_NEAR(d.points[i].z.Im, points[i].z.Im, max * 1e-14);
    }
    // Saved once more, the design gives the same text.
    WriteDesignFile(path("again.kelt"), d.network, d.points);
    EXPECT_EQ(readBytes(path("again.kelt")), text);
}

TEST_F(DesignFile, ReadsEveryEncodingAndLineEnd) {
    // One element line with extra fields, a point line with an extra field, a trailing line
    // after the last point, and all three line ends, in four encodings.
    auto utf16 = [](const std::string& s, bool be) {
        std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : s) {
            out += be ? std::string{'\0', c} : std::string{c, '\0'};
        }
        return out;
    };
    const std::string body = "1\r\n0\t1\t4.7E-12\t1\t9\n1\r7000000\t12.5\t-3\textra\r\nignored";
    for (const std::string& bytes :
         {body, "\xEF\xBB\xBF" + body, utf16(body, false), utf16(body, true)}) {
        const TDesign d = ParseDesignLines(SplitTextLines(bytes));
        ASSERT_EQ(d.network.size(), 1u);
        EXPECT_EQ(d.network[0].xtype, xtCapacitor);
        EXPECT_EQ(d.network[0].value, 4.7e-12);
        EXPECT_TRUE(d.network[0].locked);
        ASSERT_EQ(d.points.size(), 1u);
        EXPECT_EQ(d.points[0].freq, 7000000);
        EXPECT_EQ(d.points[0].z.Im, -3.0);
    }
}

TEST_F(DesignFile, ThreeFieldElementsLoadUnlocked) {
    const TDesign d = ParseDesignLines({"2", "0\t0\t1E-6", "1\t1\t1E-10\t-7", "0"});
    EXPECT_FALSE(d.network[0].locked);
    EXPECT_TRUE(d.network[1].locked); // any integer other than 0 locks
}

TEST_F(DesignFile, MalformedFilesFailWithTheirMessages) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    } cases[] = {
        {{}, "List index out of bounds (0)"},
        {{"1"}, "List index out of bounds (1)"},
        {{"2", "0\t0\t1E-6\t0", "0"}, "Line 3: an element needs at least three fields, found 1"},
        {{"1", "0\t0\t1E-6\t0"}, "List index out of bounds (2)"},
        {{"0", "2", "7000000\t50\t0"}, "List index out of bounds (3)"},
        {{"2000000000", "0\t0\t1E-6\t0"}, "List index out of bounds (2)"},
        {{"0", "2000000000", "7000000\t50\t0"}, "List index out of bounds (3)"},
        // The first error in file order wins over lines missing further on.
        {{"2000000000", "0"}, "Line 2: an element needs at least three fields, found 1"},
        {{"3", "0\t0\tabc\t0"}, "'abc' is not a valid floating point value"},
        {{"2", "0\t0\t1E-6\t0", "0\t3\t1E-6\t0"},
         "Line 3: the element kind must be 0, 1 or 2, not 3"},
        {{"0", "5", "7000000\t50\t0", "70OO\t50\t0"}, "'70OO' is not a valid integer value"},
        {{"1", "0\t0\t1E-6\t0", "x"}, "'x' is not a valid integer value"},
        {{"14200000;50;-12.5"}, "'14200000;50;-12.5' is not a valid integer value"},
        {{"1", "0\t0\t12,5\t0", "0"}, "'12,5' is not a valid floating point value"},
        {{"0", "1", "7000000\t12,5\t0"}, "'12,5' is not a valid floating point value"},
        {{"0", "1", "7.5\t50\t0"}, "'7.5' is not a valid integer value"},
        {{"-1", "0"}, "Line 1: the element count -1 is negative"},
        {{"0", "-2"}, "Line 2: the match point count -2 is negative"},
        {{"1", "0\t0", "0"}, "Line 2: an element needs at least three fields, found 2"},
        {{"1", "2\t0\t1E-6\t0", "0"}, "Line 2: the connection must be 0 or 1, not 2"},
        {{"1", "0\t-1\t1E-6\t0", "0"}, "Line 2: the element kind must be 0, 1 or 2, not -1"},
        // Lines: every field is needed, and a cable the model cannot take is refused.
        {{"1", "0\t2\t25\t1", "0"}, "Line 2: a line needs nine fields, found 4"},
        {{"1", "0\t2\t25\t1\t50\t0.66\t0.19\t0.0014", "0"},
         "Line 2: a line needs nine fields, found 8"},
        {{"1", "0\t2\t25\t1\t50\tabc\t0.19\t0.0014\t0", "0"},
         "'abc' is not a valid floating point value"},
        {{"1", "0\t2\t25\t1\t50\t0.66\t0.19\t0.0014\t", "0"}, "'' is not a valid integer value"},
        {{"1", "0\t2\t0\t1\t50\t0.66\t0.19\t0.0014\t0", "0"},
         "Line 2: a line's length must be more than 0 m, not 0"},
        {{"1", "0\t2\t-3\t1\t50\t0.66\t0.19\t0.0014\t0", "0"},
         "Line 2: a line's length must be more than 0 m, not -3"},
        {{"1", "0\t2\t25\t1\t0\t0.66\t0.19\t0.0014\t0", "0"},
         "Line 2: A line's Z0 must be more than 0 ohms, not 0"},
        {{"1", "0\t2\t25\t1\t50\t1.2\t0.19\t0.0014\t0", "0"},
         "Line 2: A line's velocity factor must be more than 0 and at most 1, not 1.2"},
        {{"1", "0\t2\t25\t1\t50\t0\t0.19\t0.0014\t0", "0"},
         "Line 2: A line's velocity factor must be more than 0 and at most 1, not 0"},
        {{"1", "0\t2\t25\t1\t50\t0.66\t-0.19\t0.0014\t0", "0"},
         "Line 2: A line's loss constants k1 and k2 must not be negative, not -0.19 and 0.0014"},
        {{"1", "1\t2\t25\t1\t50\t0.66\t0.19\t0.0014\t2", "0"},
         "Line 2: the stub end must be 0 or 1, not 2"},
        {{"0", "1", "7000000\t50"}, "Line 3: a match point needs three fields, found 2"},
    };
    for (const Case& c : cases) {
        try {
            ParseDesignLines(c.lines);
            ADD_FAILURE() << "accepted, expected " << c.message;
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Every option away from its default, a measured curve and a key of a newer program.
TDesign designWithOptions() {
    TDesign d{{exampleNetwork[0], exampleNetwork[1]},
              {examplePoints[0], {3650000, {14.5, -48}}},
              TDesignOptions{}};
    TDesignOptions& o = *d.options;
    o.goal = "25";
    TComponentSettings& s = o.settings;
    s.MinCapacitance = 1e-11;
    s.MaxCapacitance = 2.2e-9;
    s.MinInductance = 1e-7;
    s.MaxInductance = 4.7e-6;
    s.AllowChangeLC = false;
    s.AllowChangeSeriesParallel = false;
    s.MaxInductorCount = 2;
    s.InductorPhysicalModel = true;
    s.InductorQ = 150;
    s.InductorQFrequency = 1.4e7;
    s.CapacitorPhysicalModel = true;
    s.CapacitorQ = 800;
    s.CapacitorQFrequency = 7e6;
    s.SwrWeight = 4.5;
    s.UseEstimatedCoilQ = true;
    s.RatingMargin = 3;
    s.SearchMethod = TSearchMethod::Thorough;
    d.network[0].winding = ParseCoilWinding("air 50.8 2.54");
    o.measured =
        LoadCurve{{{3.5e6, {30, -40}}, {3650000.5, {45, -5}}, {3.8e6, {70, 35}}}, "dipole 80m.s1p"};
    o.otherKeys.push_back({"winding-1=closewound", {"1\t2"}});
    return d;
}

TEST_F(DesignFile, OptionsBlockFollowsThePointsAndReadsBack) {
    const TDesign d = designWithOptions();
    WriteDesignFile(path("o.kelt"), d);
    const std::string text = readBytes(path("o.kelt"));
    const std::string plain = "2\r\n0\t0\t1E-6\t0\r\n1\t1\t1E-10\t1\r\n2\r\n14200000\t50\t-12.5\r\n"
                              "3650000\t14.5\t-48\r\n";
    EXPECT_EQ(text, plain + "[korvane design]\r\ngoal=25\r\nmin-capacitance=1E-11\r\n"
                            "max-capacitance=2.2E-9\r\nmin-inductance=1E-7\r\n"
                            "max-inductance=4.7E-6\r\nallow-change-lc=0\r\n"
                            "allow-change-series-parallel=0\r\nmax-inductor-count=2\r\n"
                            "inductor-physical-model=1\r\ninductor-q=150\r\n"
                            "inductor-q-frequency=14000000\r\ncapacitor-physical-model=1\r\n"
                            "capacitor-q=800\r\ncapacitor-q-frequency=7000000\r\n"
                            "swr-weight=4.5\r\nuse-estimated-coil-q=1\r\nrating-margin=3\r\n"
                            "search-method=thorough\r\nwindings=0 air 50.8 2.54\r\n"
                            "measured-source=dipole 80m.s1p\r\nmeasured-samples=3\r\n"
                            "3500000\t30\t-40\r\n3650000.5\t45\t-5\r\n3800000\t70\t35\r\n"
                            "winding-1=closewound\r\n1\t2\r\n");

    const TDesign back = ReadDesignFile(path("o.kelt"));
    EXPECT_EQ(back.network, d.network);
    EXPECT_EQ(back.points, d.points);
    ASSERT_TRUE(back.options);
    const TDesignOptions& o = *back.options;
    EXPECT_EQ(o.goal, "25");
    EXPECT_EQ(DesignFileLines(back), DesignFileLines(d));
    EXPECT_EQ(o.settings.SearchMethod, TSearchMethod::Thorough);
    EXPECT_EQ(o.settings.MaxInductorCount, 2);
    EXPECT_FALSE(o.settings.AllowChangeLC);
    EXPECT_EQ(o.settings.CapacitorQFrequency, 7e6);
    EXPECT_TRUE(o.settings.UseEstimatedCoilQ);
    EXPECT_EQ(o.settings.RatingMargin, 3);
    EXPECT_EQ(back.network[0].winding.diameterM, 0.0508);
    ASSERT_TRUE(o.measured);
    EXPECT_EQ(o.measured->samples, d.options->measured->samples);
    EXPECT_EQ(o.measured->source, "dipole 80m.s1p");
    EXPECT_EQ(o.otherKeys, d.options->otherKeys);

    // Cut at the last point line, the same file is a plain design with the same network and
    // points (its coils unwound); a reader that stops there sees nothing else.
    const TDesign cut = ParseDesignLines(SplitTextLines(plain));
    EXPECT_EQ(cut.network[0].value, d.network[0].value);
    EXPECT_EQ(cut.network[1], d.network[1]);
    EXPECT_EQ(cut.points, d.points);
    EXPECT_FALSE(cut.options);
}

// A measured curve converted from S-parameters has values that 15 digits do not name; a saved
// design must give the same numbers as the file it was imported from, to the last bit.
TEST_F(DesignFile, MeasuredSamplesReadBackExactly) {
    TDesign d = designWithOptions();
    d.options->measured->samples = {{3500000.25, {0.1 + 0.2, -1.0 / 3.0}},
                                    {3.6e6, {46.545276787394203, 5e-324}}};
    WriteDesignFile(path("exact.kelt"), d);
    const TDesign back = ReadDesignFile(path("exact.kelt"));
    ASSERT_TRUE(back.options && back.options->measured);
    EXPECT_EQ(back.options->measured->samples, d.options->measured->samples);
}

// The curve measured at the built network's input goes beside the antenna's, after it, and
// each reads back as its own; a file without it is the one above.
TEST_F(DesignFile, AsBuiltCurveReadsBackBesideTheMeasuredOne) {
    TDesign d = designWithOptions();
    d.options->asBuilt =
        LoadCurve{{{3.5e6, {48.5, 6.25}}, {3.8e6, {0.1 + 0.2, -1.0 / 3.0}}}, "box input.s1p"};
    WriteDesignFile(path("b.kelt"), d);
    const std::string text = readBytes(path("b.kelt"));
    EXPECT_NE(text.find("3800000\t70\t35\r\nas-built-source=box input.s1p\r\n"
                        "as-built-samples=2\r\n3500000\t48.5\t6.25\r\n"),
              std::string::npos)
        << text;
    const TDesign back = ReadDesignFile(path("b.kelt"));
    ASSERT_TRUE(back.options && back.options->asBuilt && back.options->measured);
    EXPECT_EQ(back.options->asBuilt->samples, d.options->asBuilt->samples);
    EXPECT_EQ(back.options->asBuilt->source, "box input.s1p");
    EXPECT_EQ(back.options->measured->samples, d.options->measured->samples);
    EXPECT_EQ(back.options->otherKeys, d.options->otherKeys);
    EXPECT_EQ(DesignFileLines(back), DesignFileLines(d));

    d.options->asBuilt.reset();
    EXPECT_EQ(DesignFileLines(d), DesignFileLines(designWithOptions()));
}

TEST_F(DesignFile, DefaultOptionsWriteNoBlock) {
    TDesign d{{exampleNetwork[0], exampleNetwork[1]}, {examplePoints[0]}, TDesignOptions{}};
    EXPECT_TRUE(DesignOptionsAtDefaults(*d.options));
    const std::string plain =
        "2\r\n0\t0\t1E-6\t0\r\n1\t1\t1E-10\t1\r\n1\r\n14200000\t50\t-12.5\r\n";
    // The callers leave the block out at the defaults; without options the text is as ever.
    d.options.reset();
    WriteDesignFile(path("d.kelt"), d);
    EXPECT_EQ(readBytes(path("d.kelt")), plain);

    // Any one change is no longer the defaults.
    const auto changed = [](auto change) {
        TDesignOptions o;
        change(o);
        return DesignOptionsAtDefaults(o);
    };
    EXPECT_FALSE(changed([](TDesignOptions& o) { o.goal = "75"; }));
    EXPECT_FALSE(changed([](TDesignOptions& o) { o.settings.CapacitorQ = 400; }));
    EXPECT_FALSE(changed([](TDesignOptions& o) { o.settings.AllowChangeLC = false; }));
    EXPECT_FALSE(
        changed([](TDesignOptions& o) { o.settings.SearchMethod = TSearchMethod::Thorough; }));
    EXPECT_FALSE(changed([](TDesignOptions& o) { o.measured = LoadCurve{}; }));
    EXPECT_FALSE(changed([](TDesignOptions& o) { o.asBuilt = LoadCurve{}; }));
    EXPECT_FALSE(changed([](TDesignOptions& o) { o.otherKeys.push_back({"x=1", {}}); }));
    // Other defaults: the window's track bar starts at another weight.
    TDesignOptions window;
    window.settings.SwrWeight = 4.5;
    EXPECT_FALSE(DesignOptionsAtDefaults(window));
    EXPECT_TRUE(DesignOptionsAtDefaults(window, window));
}

TEST_F(DesignFile, OptionsBlockReadsKeysInAnyOrderAndRefusesBadValues) {
    const std::vector<std::string> head = {"0", "1", "7000000\t50\t0", "[korvane design]"};
    const auto parse = [&](std::vector<std::string> block) {
        std::vector<std::string> lines = head;
        lines.insert(lines.end(), block.begin(), block.end());
        return ParseDesignLines(lines);
    };
    // Missing keys keep their defaults; blank lines and unknown keys are no error.
    const TDesign d = parse({"", "inductor-q=90", "future=1", "", "goal=12.5"});
    ASSERT_TRUE(d.options);
    EXPECT_EQ(d.options->settings.InductorQ, 90);
    EXPECT_EQ(d.options->settings.CapacitorQ, 500);
    EXPECT_EQ(d.options->goal, "12.5");
    EXPECT_FALSE(d.options->measured);
    // Lines after the points that do not open the block are ignored, as every reader of the
    // format ignores them.
    EXPECT_FALSE(ParseDesignLines({"0", "1", "7000000\t50\t0", "goal=12", "junk"}).options);

    struct Case {
        std::vector<std::string> block;
        const char* message;
    } cases[] = {
        {{"inductor-q=high"}, "'high' is not a valid floating point value"},
        {{"allow-change-lc=2"}, "Line 5: the allow-change-lc must be 0 or 1, not 2"},
        {{"search-method=fast"},
         "Line 5: the search method must be classic or thorough, not \"fast\""},
        {{"stray"}, "Line 5: \"stray\" is neither key=value nor follows a key"},
        {{"measured-samples=2", "1000\t50\t0"}, "List index out of bounds (6)"},
        {{"measured-samples=1", "1000\t50"},
         "Line 6: a measured sample needs three fields, frequency, R and X"},
        {{"measured-samples=2", "2000\t50\t0", "1000\t50\t0"},
         "Line 7: the measured samples must rise in frequency"},
        {{"measured-samples=1", "1000\t50\t0", "2000\t50\t0"},
         "Line 7: more measured samples than the count 1"},
        {{"measured-source=a.s1p"}, "Line 5: a measured source without measured samples"},
        {{"as-built-samples=1", "1000\t50"},
         "Line 6: a measured sample needs three fields, frequency, R and X"},
        {{"as-built-samples=1", "1000\t50\t0", "2000\t50\t0"},
         "Line 7: more measured samples than the count 1"},
        {{"as-built-source=in.s1p"}, "Line 5: an as-built source without as-built samples"},
    };
    for (const Case& c : cases) {
        try {
            parse(c.block);
            ADD_FAILURE() << "accepted, expected " << c.message;
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A block a person has edited is still the block: its goal and settings hold, what the reader
// passed over on the way is named with its line, and a save writes the block as the program
// always writes it.
TEST(DesignFileBlock, TheMarkerIsFoundHoweverItWasTyped) {
    const std::vector<std::string> points = {"0", "2", "7000000\t50\t0", "14000000\t50\t0"};
    const std::vector<std::string> keys = {"goal=75", "swr-weight=3"};
    const auto withBlock = [&](const std::vector<std::string>& between) {
        std::vector<std::string> lines = points;
        lines.insert(lines.end(), between.begin(), between.end());
        lines.insert(lines.end(), keys.begin(), keys.end());
        return lines;
    };
    const std::vector<std::string> written =
        DesignFileLines(ParseDesignLines(withBlock({"[korvane design]"})));
    const std::string leftOut = "the line is not read: the count on line 2 ends the match points "
                                "before it; if it is a match point, correct the count";
    struct Case {
        std::vector<std::string> between; // from the last point line to the first key
        std::vector<DesignWarning> warnings;
    } cases[] = {
        {{"", "[korvane design]"}, {}},
        {{" \t", "", "[korvane design] "}, {}},
        {{"\t[korvane design]\t"}, {}},
        {{"[Korvane Design]"}, {}},
        {{"[ KORVANE  design ]"}, {}},
        // The count one short: the last point line stands before the block.
        {{"21000000\t50\t0", "", "[korvane design]"}, {{5, leftOut}}},
        {{"21000000\t50\t0", "28000000\t50\t0", "[korvane design]"}, {{5, leftOut}, {6, leftOut}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.between.back());
        const TDesign d = ParseDesignLines(withBlock(c.between));
        ASSERT_TRUE(d.options);
        EXPECT_EQ(d.options->goal, "75");
        EXPECT_EQ(d.options->settings.SwrWeight, 3);
        EXPECT_EQ(d.points.size(), 2u);
        EXPECT_EQ(d.readWarnings, c.warnings);
        // The lines passed over are written back where they stood, blank ones aside, so that
        // a save loses nothing the file held and the next read names them again.
        std::vector<std::string> expected = written;
        std::vector<std::string> kept;
        for (const DesignWarning& w : c.warnings)
            kept.push_back(c.between[w.line - 1 - points.size()]);
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(points.size()), kept.begin(),
                        kept.end());
        EXPECT_EQ(d.options->passedOver, kept);
        EXPECT_EQ(DesignFileLines(d), expected);
        const TDesign again = ParseDesignLines(DesignFileLines(d));
        EXPECT_EQ(again.readWarnings, c.warnings);
        EXPECT_EQ(DesignFileLines(again), expected);
    }
    // A block of windings only gives no options, unless a line before it must be kept.
    const TDesign wound =
        ParseDesignLines({"1", "0\t0\t1E-6\t0", "1", "7000000\t50\t0", "14000000\t50\t0",
                          "[korvane design]", "windings=0 air 50.8 2.54"});
    ASSERT_TRUE(wound.options);
    EXPECT_FALSE(DesignOptionsAtDefaults(*wound.options));
    EXPECT_EQ(wound.options->passedOver, std::vector<std::string>{"14000000\t50\t0"});
    EXPECT_EQ(DesignFileLines(ParseDesignLines(DesignFileLines(wound))), DesignFileLines(wound));
    EXPECT_EQ(ParseDesignLines(DesignFileLines(wound)).network[0].winding,
              wound.network[0].winding);
    // Without a marker the lines after the points are no block, and a reader of the format
    // passes over them in silence, as it always has.
    for (const char* notMarker : {"[korvane]", "korvane design", "[korvane design",
                                  "[korvane design] x", "[korvanedesign]"}) {
        const TDesign d = ParseDesignLines(withBlock({notMarker}));
        EXPECT_FALSE(d.options) << notMarker;
        EXPECT_TRUE(d.readWarnings.empty()) << notMarker;
    }
}

// A key given again takes the place of the first one, and a key that is no known one is kept
// for a newer program; both are named when that may have lost what the user meant.
TEST(DesignFileBlock, KeysGivenAgainOrMistypedAreNamed) {
    const std::vector<std::string> head = {"1", "0\t0\t1E-6\t0", "1", "7000000\t50\t0",
                                           "[korvane design]"}; // the block's keys from line 6
    const auto again = [](const char* key, std::size_t first) {
        return std::string("\"") + key + "\" is given again (first on line " +
               std::to_string(first) + "); the value on this line is used";
    };
    const auto mistyped = [](const char* key, const char* known) {
        return std::string("the key \"") + key +
               "\" is not known and is kept as written; write \"" + known + "\" if that is meant";
    };
    struct Case {
        std::vector<std::string> block;
        std::vector<DesignWarning> warnings;
        std::function<void(const TDesign&)> holds;
    } cases[] = {
        {{"goal=75", "goal=60"},
         {{7, again("goal", 6)}},
         [](const TDesign& d) { EXPECT_EQ(d.options->goal, "60"); }},
        {{"inductor-q=300", "swr-weight=3", "inductor-q=100"},
         {{8, again("inductor-q", 6)}},
         [](const TDesign& d) { EXPECT_EQ(d.options->settings.InductorQ, 100); }},
        {{"measured-samples=1", "1000\t50\t0", "measured-samples=1", "2000\t60\t0"},
         {{8, again("measured-samples", 6)}},
         [](const TDesign& d) { EXPECT_EQ(d.options->measured->samples.at(0).freq, 2000); }},
        {{"windings=0 air 50 1", "goal=50", "windings=0 toroid T-130-2 1"},
         {{8, "element 0 is wound again (first on line 6); the winding on this line is used"}},
         [](const TDesign& d) { EXPECT_EQ(d.network[0].winding.kind, TCoilWinding::Toroid); }},
        {{"swr-weigth=3"},
         {{6, mistyped("swr-weigth", "swr-weight")}},
         [](const TDesign& d) { EXPECT_EQ(d.options->settings.SwrWeight, 2); }},
        {{"Goal=75", "inductor_q=90", "goal =60", "measured-sample=1"},
         {{6, mistyped("Goal", "goal")},
          {7, mistyped("inductor_q", "inductor-q")},
          {8, mistyped("goal ", "goal")},
          {9, mistyped("measured-sample", "measured-samples")}},
         [](const TDesign& d) { EXPECT_EQ(d.options->otherKeys.size(), 4u); }},
        // A newer program's keys, and keys given once, are no reason to say anything.
        {{"winding-1=closewound", "future=1", "goal=50", "inductor-q=90", "windings=0 air 50 1"},
         {},
         [](const TDesign& d) { EXPECT_EQ(d.options->otherKeys.size(), 2u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block.back());
        std::vector<std::string> lines = head;
        lines.insert(lines.end(), c.block.begin(), c.block.end());
        const TDesign d = ParseDesignLines(lines);
        ASSERT_TRUE(d.options);
        EXPECT_EQ(d.readWarnings, c.warnings);
        c.holds(d);
        // Saved, a key given again is there once; a mistyped key is kept, and named again.
        const TDesign back = ParseDesignLines(DesignFileLines(d));
        ASSERT_TRUE(back.options);
        EXPECT_EQ(back.options->otherKeys, d.options->otherKeys);
        const auto isMistyped = [](const DesignWarning& w) {
            return w.problem.starts_with("the key");
        };
        EXPECT_EQ(std::count_if(back.readWarnings.begin(), back.readWarnings.end(), isMistyped),
                  std::count_if(c.warnings.begin(), c.warnings.end(), isMistyped));
        EXPECT_EQ(back.readWarnings.size(), static_cast<std::size_t>(std::count_if(
                                                c.warnings.begin(), c.warnings.end(), isMistyped)));
    }
}

// A line far longer than the searches may make one is read as it stands and warned about at its
// own line, against the design's longest line or the default one.
TEST(DesignFileLines, LinesFarBeyondTheLongestInOptionsAreWarnedAtTheirLine) {
    struct Case {
        double length;  // m
        double longest; // the block's max-line-length; 0 for a file without the block
        bool warned;
    } cases[] = {
        {100, 0, false},   {1000, 0, false},  {1000.5, 0, true}, {1e6, 0, true},
        {1e6, 2e5, false}, {3000, 200, true}, {25, 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " m against " + std::to_string(c.longest));
        TLCItem feed{ctSeries, xtLine, c.length, true};
        const TLCNetwork net = {{ctParallel, xtCapacitor, 1e-10, false}, feed};
        TDesign d{net, {examplePoints[0]}, std::nullopt};
        if (c.longest > 0) {
            d.options.emplace();
            d.options->settings.MaxLineLength = c.longest;
        }
        const std::vector<std::string> lines = DesignFileLines(d);
        const TDesign back = ParseDesignLines(lines);
        ASSERT_EQ(back.network.size(), 2u);
        EXPECT_EQ(back.network[1].value, c.length);
        if (!c.warned) {
            EXPECT_TRUE(back.readWarnings.empty());
            continue;
        }
        ASSERT_EQ(back.readWarnings.size(), 1u);
        const DesignWarning& w = back.readWarnings[0];
        EXPECT_EQ(lines[w.line - 1], lines[2]);
        EXPECT_NE(w.problem.find(FloatToStr(c.length) + " m"), std::string::npos) << w.problem;
        EXPECT_NE(w.problem.find("(" + FloatToStr(c.longest > 0 ? c.longest : 100) + " m)"),
                  std::string::npos)
            << w.problem;
    }
}

// The line lengths are written only away from their defaults, so that a file without them
// reads and writes back byte for byte.
TEST_F(DesignFile, LineLengthsAreWrittenOnlyAwayFromTheirDefaults) {
    const std::string head = "2\r\n0\t0\t1E-6\t0\r\n1\t1\t1E-10\t1\r\n1\r\n14200000\t50\t-12.5\r\n";
    const std::string block = "[korvane design]\r\ngoal=25\r\nmin-capacitance=5E-12\r\n"
                              "max-capacitance=1E-8\r\nmin-inductance=2E-7\r\n"
                              "max-inductance=3E-5\r\nallow-change-lc=1\r\n"
                              "allow-change-series-parallel=1\r\nmax-inductor-count=0\r\n"
                              "inductor-physical-model=0\r\ninductor-q=200\r\n"
                              "inductor-q-frequency=0\r\ncapacitor-physical-model=0\r\n"
                              "capacitor-q=500\r\ncapacitor-q-frequency=0\r\nswr-weight=2\r\n"
                              "use-estimated-coil-q=0\r\nrating-margin=2\r\n"
                              "search-method=classic\r\n";
    writeBytes(path("old.kelt"), head + block);
    const TDesign old = ReadDesignFile(path("old.kelt"));
    ASSERT_TRUE(old.options);
    EXPECT_EQ(old.options->settings.MinLineLength, TComponentSettings{}.MinLineLength);
    EXPECT_EQ(old.options->settings.MaxLineLength, TComponentSettings{}.MaxLineLength);
    WriteDesignFile(path("again.kelt"), old);
    EXPECT_EQ(readBytes(path("again.kelt")), head + block);

    struct Case {
        double minLine, maxLine;
        const char* lines; // what follows the method
    } cases[] = {
        {0.5, 25, "min-line-length=0.5\r\nmax-line-length=25\r\n"},
        {0.5, 100, "min-line-length=0.5\r\n"},
        {0.01, 12.75, "max-line-length=12.75\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        TDesign d = old;
        d.options->settings.MinLineLength = c.minLine;
        d.options->settings.MaxLineLength = c.maxLine;
        WriteDesignFile(path("lines.kelt"), d);
        EXPECT_EQ(readBytes(path("lines.kelt")), head + block + c.lines);
        const TDesign back = ReadDesignFile(path("lines.kelt"));
        ASSERT_TRUE(back.options);
        EXPECT_EQ(back.options->settings.MinLineLength, c.minLine);
        EXPECT_EQ(back.options->settings.MaxLineLength, c.maxLine);
        EXPECT_FALSE(DesignOptionsAtDefaults(*back.options, *old.options));
    }

    // The window's time limit is no part of the design: never written, and alone it leaves the
    // options at their defaults.
    TDesign timed = old;
    timed.options->settings.RunTimeLimit = 60;
    WriteDesignFile(path("timed.kelt"), timed);
    EXPECT_EQ(readBytes(path("timed.kelt")), head + block);
    TDesignOptions limitOnly;
    limitOnly.settings.RunTimeLimit = 60;
    EXPECT_TRUE(DesignOptionsAtDefaults(limitOnly));
}

// A save killed on its way leaves its temporary file behind, as big as the design; the next
// save to that folder removes such files of our own name, but none that a save in progress
// holds or has just made, and nothing else.
TEST_F(DesignFile, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
    const auto make = [&](const char* name, bool old) {
        writeBytes(path(name), "3\r\nhalf a design");
        if (old) {
            const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
        }
    };
    make(".korvane-0badf00d.tmp", true);
    make(".korvane-12345678.tmp", true);
    make(".korvane-9abcdef0.tmp", false); // a save has just made it
    make(".korvane-notes.tmp", true);
    make(".korvane-1234567.tmp", true);
    make("korvane-87654321.tmp", true);
    make(".korvane-ABCDEF12.tmp", true);
    make("design.kelt.tmp", true);
    fs::create_directory(m_dir / "other");
    make("other/.korvane-00000001.tmp", true);
    fs::create_symlink("other/.korvane-00000001.tmp", m_dir / ".korvane-00000002.tmp");
    // A save in progress holds its temporary file locked.
    const int held = ::open(path(".korvane-12345678.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    WriteDesignFile(path("design.kelt"), exampleNetwork, examplePoints);
    ::close(held);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_dir))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{
                        ".korvane-00000002.tmp", ".korvane-1234567.tmp", ".korvane-12345678.tmp",
                        ".korvane-9abcdef0.tmp", ".korvane-ABCDEF12.tmp", ".korvane-notes.tmp",
                        "design.kelt", "design.kelt.tmp", "korvane-87654321.tmp", "other"}));
    EXPECT_TRUE(fs::exists(m_dir / "other" / ".korvane-00000001.tmp"));
    EXPECT_EQ(ReadDesignFile(path("design.kelt")).points.size(), 1u);
}

TEST_F(DesignFile, FailedSaveLeavesTheOldFileIntact) {
    WriteDesignFile(path("keep.kelt"), exampleNetwork, examplePoints);
    const std::string before = readBytes(path("keep.kelt"));
    const std::vector<TMatchPoint> many(2000, TMatchPoint{7000000, {1.0 / 3, 2.0 / 3}});

    // A file-size limit makes the write itself fail, which no permission bit can do for root.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
        WriteDesignFile(path("keep.kelt"), {}, many);
        ADD_FAILURE() << "the save should have failed";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file \"" + path("keep.kelt") + "\"."),
                  std::string::npos)
            << e.what();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(readBytes(path("keep.kelt")), before);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator{}), 1);

    // A folder that does not exist.
    EXPECT_THROW(WriteDesignFile(path("missing/x.kelt"), exampleNetwork, examplePoints), FileError);
    // A read-only folder, where permissions apply (not for root).
    if (::geteuid() != 0) {
        fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(WriteDesignFile(path("keep.kelt"), {}, {}), FileError);
        fs::permissions(m_dir, fs::perms::owner_all);
        EXPECT_EQ(readBytes(path("keep.kelt")), before);
    }
}

TEST_F(DesignFile, SaveThroughSymbolicLinksReplacesTheirTarget) {
    // A relative link, a chain through another folder and an absolute link: each stays a
    // link, and the file at the end of it gets the new content.
    fs::create_directories(m_dir / "sub");
    writeBytes(path("real.kelt"), "old");
    fs::permissions(path("real.kelt"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real.kelt", path("rel.kelt"));
    fs::create_symlink("../real.kelt", path("sub/up.kelt"));
    fs::create_symlink("sub/up.kelt", path("chain.kelt"));
    fs::create_symlink(path("real.kelt"), path("abs.kelt"));
    const TMatchPoint other[] = {{7000000, {25, 3}}};
    std::string expected = "0\r\n1\r\n7000000\t25\t3\r\n";
    for (const char* link : {"rel.kelt", "chain.kelt", "abs.kelt"}) {
        const ino_t before = inodeOf(path("real.kelt"));
        WriteDesignFile(path(link), {}, other);
        EXPECT_TRUE(fs::is_symlink(path(link))) << link;
        // Replaced by a new file, not rewritten in place.
        EXPECT_NE(inodeOf(path("real.kelt")), before) << link;
        EXPECT_EQ(readBytes(path("real.kelt")), expected) << link;
        EXPECT_EQ(fs::status(path("real.kelt")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << link;
        WriteDesignFile(path(link), exampleNetwork, examplePoints);
        EXPECT_EQ(readBytes(path("real.kelt")), readBytes(path(link)));
        EXPECT_NE(readBytes(path("real.kelt")), expected);
    }
    EXPECT_TRUE(fs::is_symlink(path("sub/up.kelt")));
    // A link to a file that does not exist yet creates that file.
    fs::create_symlink("new.kelt", path("dangling.kelt"));
    WriteDesignFile(path("dangling.kelt"), {}, other);
    EXPECT_TRUE(fs::is_symlink(path("dangling.kelt")));
    EXPECT_EQ(readBytes(path("new.kelt")), expected);
    // No temporary file is left in either folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator{}), 7);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "sub"), fs::directory_iterator{}), 1);
    // Links in a loop fail with the system's reason and change nothing.
    fs::create_symlink("loop2.kelt", path("loop1.kelt"));
    fs::create_symlink("loop1.kelt", path("loop2.kelt"));
    try {
        WriteDesignFile(path("loop1.kelt"), {}, {});
        ADD_FAILURE() << "saved through a loop of links";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path("loop1.kelt") +
                                             "\". Too many levels of symbolic links");
    }
    EXPECT_TRUE(fs::is_symlink(path("loop1.kelt")));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator{}), 9);
}

TEST_F(DesignFile, SaveUnderTheLongestFileName) {
    // The temporary file must fit the folder's name limit whatever the final name's length.
    const long nameMax = ::pathconf(m_dir.c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 8);
    const std::string name = std::string(static_cast<std::size_t>(nameMax) - 5, 'n') + ".kelt";
    WriteDesignFile(path(name.c_str()), exampleNetwork, examplePoints);
    WriteDesignFile(path(name.c_str()), {}, examplePoints);
    EXPECT_EQ(readBytes(path(name.c_str())), "0\r\n1\r\n14200000\t50\t-12.5\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator{}), 1);
}

TEST_F(DesignFile, MissingFileNamesTheFile) {
    try {
        ReadDesignFile(path("nope.kelt"));
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open file \"" + path("nope.kelt") + "\". No such file or directory");
    }
}

TEST_F(DesignFile, OnlyRegularFilesLoad) {
    auto openError = [](const std::string& name) -> std::string {
        try {
            ReadDesignFile(name);
            return "loaded";
        } catch (const AppError& e) {
            return e.what();
        }
    };
    EXPECT_EQ(openError(m_dir.string()),
              "Cannot open file \"" + m_dir.string() + "\". Is a directory");
    EXPECT_EQ(openError("/dev/null"), "Cannot open file \"/dev/null\". Not a regular file");

    // A FIFO without a writer: opening it for reading would wait for one.
    const std::string fifo = path("fifo.kelt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, openError, fifo);
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "reading a FIFO hangs";
        // Release the reader with a writer that goes away at once.
        ::close(::open(fifo.c_str(), O_WRONLY));
    }
    EXPECT_EQ(reading.get(), "Cannot open file \"" + fifo + "\". Not a regular file");
}

TEST_F(DesignFile, SaveKeepsThePermissionsOfTheFileItReplaces) {
    writeBytes(path("p.kelt"), "old");
    fs::permissions(path("p.kelt"), fs::perms::owner_read | fs::perms::owner_write);
    WriteDesignFile(path("p.kelt"), exampleNetwork, examplePoints);
    EXPECT_EQ(fs::status(path("p.kelt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

namespace {

// Each kind of winding goes out and comes back on its own inductor: a core of the table, a
// size with a typed AL and an air coil. A design whose only option is its windings writes
// nothing else, so that a reader's defaults (not the core's) still hold for the rest.
TEST(DesignFileWindings, EachKindRoundTripsOnItsOwnInductor) {
    const TLCItem coil(ctSeries, xtInductor, 1.2e-5);
    TDesign d{{coil, TLCItem(ctParallel, xtCapacitor, 1e-10), coil, coil},
              {{3650000, {14.5, -48}}},
              std::nullopt};
    d.network[0].winding = ParseCoilWinding("toroid T-130-2 1");
    d.network[2].winding = ParseCoilWinding("toroid t130 0.8 al 105");
    d.network[3].winding = ParseCoilWinding("air 50.8 2.54");
    const std::vector<std::string> lines = DesignFileLines(d);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "[korvane design]");
    EXPECT_EQ(lines[8], "windings=0 toroid T-130-2 1; 2 toroid T-130 0.8 al 105; 3 air 50.8 2.54");

    const TDesign back = ParseDesignLines(lines);
    EXPECT_FALSE(back.options);
    EXPECT_TRUE(back.readWarnings.empty());
    EXPECT_EQ(back.network, d.network);
    const TWindingChoice typed = WindingChoiceOf(back.network[2].winding);
    EXPECT_EQ(typed.core.name, "T-130");
    EXPECT_EQ(typed.core.al, 105);
    EXPECT_EQ(typed.core.mix, 0);
    EXPECT_EQ(typed.wireM, 0.0008);
    // 12 µH on T-130-2 (AL 110): 100·√(12/110) = 33.03, 33 turns.
    EXPECT_EQ(SummarizeWinding(1.2e-5, WindingChoiceOf(back.network[0].winding), {}).turns, 33);
}

// A winding this version cannot take is named with its line and left off its coil; the rest
// of the design, and the other windings, are read.
// The bytes of a damaged file are quoted whole in its messages, a NUL as an escape: what() is a
// C string, which a NUL would end.
TEST(DesignFileMessages, QuoteANulByteAsAnEscape) {
    const auto withNul = [](std::string text) {
        std::replace(text.begin(), text.end(), '@', '\0');
        return text;
    };
    const struct {
        std::vector<std::string> lines;
        const char* message;
    } refused[] = {
        {{"1", withNul("0\t0\t1E-6@x\t0"), "0"},
         "'1E-6\\x00x' is not a valid floating point value"},
        {{"0", "0", "[korvane design]", withNul("@junk")},
         "Line 4: \"\\x00junk\" is neither key=value nor follows a key"},
        {{"0", "0", "[korvane design]", withNul("search-method=classic@")},
         "Line 4: the search method must be classic or thorough, not \"classic\\x00\""},
    };
    for (const auto& c : refused) {
        try {
            ParseDesignLines(c.lines);
            ADD_FAILURE() << "read: " << c.message;
        } catch (const AppError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    const TDesign d = ParseDesignLines(
        {"1", "0\t0\t1E-6\t0", "0", "[korvane design]", withNul("windings=0 air 5@ 1")});
    ASSERT_EQ(d.readWarnings.size(), 1u);
    EXPECT_EQ(d.readWarnings[0].problem, "the winding \"0 air 5\\x00 1\" is not used: the coil "
                                         "diameter \"5\\x00\" is no positive number");
}

TEST(DesignFileWindings, ADamagedWindingWarnsAndTheCoilGoesUnwound) {
    const std::vector<std::string> head = {"2",      "0\t0\t1E-6\t0",  "1\t1\t1E-10\t0",
                                           "1",      "7000000\t50\t0", "[korvane design]",
                                           "goal=25"};
    struct Case {
        const char* windings;
        const char* warning;
    } cases[] = {
        {"0 toroid T-999-2 1", "the winding \"0 toroid T-999-2 1\" is not used: \"T-999-2\" is no "
                               "core of the table"},
        {"0 air 2 2", "the winding \"0 air 2 2\" is not used: the wire must be thinner than the "
                      "coil"},
        {"0 air fifty 1", "the winding \"0 air fifty 1\" is not used: the coil diameter \"fifty\" "
                          "is no positive number"},
        {"1 air 50 1", "the winding \"1 air 50 1\" is not used: element 1 is no inductor of the "
                       "network"},
        {"7 air 50 1", "the winding \"7 air 50 1\" is not used: element 7 is no inductor of the "
                       "network"},
        {"0 spiral", "the winding \"0 spiral\" is not used: \"spiral\" is neither \"toroid "
                     "CORE WIRE_MM\" nor \"air D_MM WIRE_MM\""},
        // Millimetres that are 0 m would be written back as 0, which no reader takes.
        {"0 toroid T-130-2 1e-322", "the winding \"0 toroid T-130-2 1e-322\" is not used: the "
                                    "wire diameter \"1e-322\" is too small a length to keep"},
        {"0 air 1e-322 1e-323", "the winding \"0 air 1e-322 1e-323\" is not used: the coil "
                                "diameter \"1e-322\" is too small a length to keep"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = head;
        lines.push_back(std::string("windings=") + c.windings);
        const TDesign d = ParseDesignLines(lines);
        ASSERT_TRUE(d.options) << c.windings;
        EXPECT_EQ(d.options->goal, "25");
        EXPECT_EQ(d.network[0].winding.kind, TCoilWinding::None) << c.windings;
        ASSERT_EQ(d.readWarnings.size(), 1u) << c.windings;
        EXPECT_EQ(d.readWarnings[0], (DesignWarning{8, c.warning}));
    }
    // The good entries of a list still hold beside a bad one.
    std::vector<std::string> lines = head;
    lines.push_back("windings=1 air 50 1;0 air 50 1");
    const TDesign d = ParseDesignLines(lines);
    EXPECT_EQ(d.network[0].winding.kind, TCoilWinding::Air);
    EXPECT_EQ(d.readWarnings.size(), 1u);
}

} // namespace
