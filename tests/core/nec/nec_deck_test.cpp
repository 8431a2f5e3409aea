// The deck writer and the templates: segments by the modelling rules at the highest frequency,
// the source where it belongs, joined wires that share their ends, the cards of each ground,
// and the rules a template refuses to break.
#include "core/model/errors.hpp"
#include "core/nec/antenna_templates.hpp"
#include "core/nec/nec_deck.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

double length(const NecWire& w) {
    return std::hypot(w.to.x - w.from.x, w.to.y - w.from.y, w.to.z - w.from.z);
}

bool samePoint(const NecPoint& a, const NecPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

int totalSegments(const NecModel& m) {
    int n = 0;
    for (const NecWire& w : m.wires)
        n += w.segments;
    return n;
}

const NecWire& fedWire(const NecModel& m) {
    for (const NecWire& w : m.wires)
        if (w.tag == m.feed.tag)
            return w;
    throw std::logic_error("no fed wire");
}

AntennaTemplate dipole(double len, double height, NecGround ground) {
    AntennaTemplate a;
    a.shape = DipoleTemplate{len, height, 0, 0};
    a.ground = ground;
    return a;
}

} // namespace

TEST(NecSegmentsTest, TakesTheFewestSegmentsWithinTheLimitOddForACentreSource) {
    struct Case {
        double length, maxSegment;
        bool odd;
        int segments;
    };
    const Case cases[] = {
        {10.0, 1.0, false, 10}, {10.0, 1.0, true, 11},
        {10.5, 1.0, false, 11}, {10.5, 1.0, true, 11},
        {0.3, 1.0, false, 1},   {0.3, 1.0, true, 1},
        {2.0, 1.0, true, 3},    {1e9, 1.0, false, MaxModelSegments + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentsFor(c.length, c.maxSegment, c.odd), c.segments)
            << c.length << " m in segments of " << c.maxSegment << " m, odd " << c.odd;
}

TEST(NecSegmentsTest, EveryTemplateKeepsTheRulesAtItsHighestFrequency) {
    struct Case {
        const char* what;
        AntennaTemplate antenna;
    };
    std::vector<Case> cases;
    cases.push_back({"dipole", dipole(20.3, 10, NecGround::Average)});
    AntennaTemplate v = dipole(20.3, 12, NecGround::Poor);
    v.shape = DipoleTemplate{20.3, 12, 30, 3.4};
    cases.push_back({"OCF inverted V", v});
    AntennaTemplate e;
    e.shape = EndFedTemplate{20.5, 6, 9, 2};
    e.ground = NecGround::VeryGood;
    cases.push_back({"end-fed", e});
    // Shorter than a twentieth of the wavelength: the source's segment still fits on it.
    e.shape = EndFedTemplate{20.5, 6, 9, 1.0};
    cases.push_back({"end-fed, short counterpoise", e});
    AntennaTemplate gp;
    gp.shape = VerticalTemplate{5.2, 4, 5.2, 5};
    gp.ground = NecGround::SeaWater;
    cases.push_back({"ground plane", gp});
    AntennaTemplate loop;
    loop.shape = LoopTemplate{42, 11};
    cases.push_back({"loop", loop});

    const double low = 7.0e6, high = 21.45e6;
    const double wavelength = SpeedOfLight / high;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NecModel m = TemplateModel(c.antenna, low, high);
        for (const NecWire& w : m.wires) {
            const double segment = length(w) / w.segments;
            EXPECT_LE(segment, (w.tag == m.feed.tag ? 0.05 : 0.1) * wavelength * (1 + 1e-12));
            EXPECT_GE(segment, 4 * w.radius);
            EXPECT_DOUBLE_EQ(w.radius, 0.001);
        }
        // Every end of a wire that meets another is the other's end, exactly.
        const NecWire& fed = fedWire(m);
        for (const NecWire& w : m.wires) {
            if (w.tag == fed.tag)
                continue;
            EXPECT_TRUE(samePoint(w.from, fed.from) || samePoint(w.from, fed.to) ||
                        std::any_of(m.wires.begin(), m.wires.end(),
                                    [&](const NecWire& o) {
                                        return o.tag != w.tag && samePoint(o.to, w.from);
                                    }))
                << "wire " << w.tag << " starts where no other wire ends";
        }
        // A higher top frequency asks for more, shorter segments.
        EXPECT_GT(totalSegments(TemplateModel(c.antenna, low, 2 * high)), totalSegments(m));
    }
}

TEST(NecSegmentsTest, ACentreFedDipoleHasItsSourceInTheMiddleAndAnOddCount) {
    const NecModel m = TemplateModel(dipole(10.2, 0, NecGround::FreeSpace), 13e6, 15e6);
    const NecWire& fed = fedWire(m);
    EXPECT_EQ(fed.segments, 1);
    EXPECT_DOUBLE_EQ((fed.from.y + fed.to.y) / 2, 0.0);
    EXPECT_EQ(totalSegments(m) % 2, 1);
    double span = 0;
    for (const NecWire& w : m.wires)
        span += length(w);
    EXPECT_NEAR(span, 10.2, 1e-12);

    // Off centre the source moves along the wire, and the lengths still add up.
    AntennaTemplate ocf = dipole(10.2, 0, NecGround::FreeSpace);
    ocf.shape = DipoleTemplate{10.2, 0, 0, 1.7};
    const NecModel o = TemplateModel(ocf, 13e6, 15e6);
    double minY = 0, maxY = 0;
    for (const NecWire& w : o.wires) {
        minY = std::min({minY, w.from.y, w.to.y});
        maxY = std::max({maxY, w.from.y, w.to.y});
    }
    EXPECT_NEAR(maxY, 10.2 / 2 - 1.7, 1e-12);
    EXPECT_NEAR(minY, -(10.2 / 2 + 1.7), 1e-12);
}

TEST(NecSegmentsTest, ATemplateThatBreaksARuleSaysWhichInsteadOfComputing) {
    struct Case {
        const char* what;
        AntennaTemplate antenna;
        double low, high;
        const char* reason;
    };
    std::vector<Case> cases;
    // 0.1 wavelength at 7 MHz is 4.28 m.
    cases.push_back({"low over real ground", dipole(20.3, 4, NecGround::Average), 7e6, 7.3e6,
                     "lower than a tenth of the wavelength at 7 MHz"});
    AntennaTemplate thick = dipole(5, 10, NecGround::FreeSpace);
    thick.wireDiameter = 0.3;
    cases.push_back(
        {"thick wire", thick, 28e6, 29.7e6, "shorter than four times the wire's radius"});
    AntennaTemplate ocf = dipole(10, 10, NecGround::FreeSpace);
    ocf.shape = DipoleTemplate{10, 10, 0, 4.9};
    cases.push_back({"offset past the end", ocf, 14e6, 14.35e6, "leaves a leg shorter"});
    AntennaTemplate free;
    free.shape = VerticalTemplate{5, 0, 0, 0};
    free.ground = NecGround::FreeSpace;
    cases.push_back({"vertical with nothing below", free, 14e6, 14.35e6, "in free space needs"});
    AntennaTemplate lying;
    lying.shape = VerticalTemplate{10, 8, 10, 0};
    cases.push_back({"radials on real ground", lying, 7e6, 7.3e6, "radials lying on real ground"});
    AntennaTemplate shortWire;
    shortWire.shape = EndFedTemplate{5, 2, 12, 2};
    shortWire.ground = NecGround::Perfect;
    cases.push_back({"wire shorter than its rise", shortWire, 14e6, 14.35e6, "cannot span"});
    cases.push_back({"a dipole on a perfect ground", dipole(10, 0, NecGround::Perfect), 14e6,
                     14.35e6, "Wire 1 lies on the ground"});
    AntennaTemplate none = dipole(0, 10, NecGround::Perfect);
    cases.push_back({"no length", none, 14e6, 14.35e6, "must be a positive number"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            TemplateModel(c.antenna, c.low, c.high);
            ADD_FAILURE() << "no rule broken";
        } catch (const AppError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // The height rule is NEC-2's over real ground only.
    EXPECT_NO_THROW(TemplateModel(dipole(20.3, 4, NecGround::Perfect), 7e6, 7.3e6));
}

TEST(NecSegmentsTest, CheckModelRulesRefusesAHandMadeModelWithCoarseSegments) {
    NecModel m;
    m.wires.push_back({1, 3, {0, -5, 10}, {0, 5, 10}, 0.001});
    m.wires.push_back({2, 5, {0, 5, 10}, {0, 15, 10}, 0.001});
    m.feed = {1, 2};
    // 14 MHz: wavelength 21.4 m. The fed wire's 3.33 m segments exceed a twentieth (1.07 m).
    try {
        CheckModelRules(m, 14e6, 14e6);
        ADD_FAILURE() << "coarse segments passed";
    } catch (const AppError& e) {
        EXPECT_NE(std::string(e.what()).find("Wire 1's segments"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("a twentieth"), std::string::npos) << e.what();
    }
    m.wires[0].segments = 11;
    m.feed = {1, 6};
    // The other wire's 2 m segments are within a tenth (2.14 m) at 14 MHz, not at 15 MHz.
    EXPECT_NO_THROW(CheckModelRules(m, 14e6, 14e6));
    EXPECT_THROW(CheckModelRules(m, 14e6, 15e6), AppError);
    m.feed = {1, 12};
    EXPECT_THROW(CheckModelRules(m, 14e6, 14e6), AppError);
    m.feed = {3, 1};
    EXPECT_THROW(CheckModelRules(m, 14e6, 14e6), AppError);
}

TEST(NecDeckTest, WritesTheCardsOfEachGroundAndMaterial) {
    struct Case {
        NecGround ground;
        WireMaterial material;
        bool onGround;
        std::vector<std::string> cards; // between the last GW and EX
    };
    const Case cases[] = {
        {NecGround::FreeSpace, WireMaterial::Lossless, false, {"GE 0", "GN -1", "PT -1"}},
        // In free space z = 0 is no plane to end on.
        {NecGround::FreeSpace, WireMaterial::Lossless, true, {"GE 0", "GN -1", "PT -1"}},
        {NecGround::Perfect, WireMaterial::Lossless, true, {"GE 1", "GN 1", "PT -1"}},
        {NecGround::Perfect,
         WireMaterial::Copper,
         false,
         {"GE 0", "GN 1", "LD 5 0 0 0 5.8e+07", "PT -1"}},
        {NecGround::Average,
         WireMaterial::Copper,
         true,
         {"GE 1", "GN 2 0 0 0 13 0.005", "LD 5 0 0 0 5.8e+07", "PT -1"}},
        {NecGround::Poor, WireMaterial::Lossless, false, {"GE 0", "GN 2 0 0 0 5 0.001", "PT -1"}},
        {NecGround::VeryGood,
         WireMaterial::Lossless,
         false,
         {"GE 0", "GN 2 0 0 0 20 0.0303", "PT -1"}},
        {NecGround::SeaWater, WireMaterial::Lossless, false, {"GE 0", "GN 2 0 0 0 81 5", "PT -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(GroundName(c.ground)));
        NecModel m;
        m.wires.push_back({1, 9, {0, 0, c.onGround ? 0.0 : 0.5}, {0, 0, 5.25}, 0.001});
        m.feed = {1, 1};
        m.ground = c.ground;
        m.material = c.material;
        m.comment = "a test\nof two lines";
        const NecBand bands[] = {{7.0e6, 7.3e6, 31}, {14.0e6, 14.0e6, 1}};
        std::vector<std::string> expected = {"CM a test of two lines", "CE",
                                             c.onGround ? "GW 1 9 0 0 0 0 0 5.25 0.001"
                                                        : "GW 1 9 0 0 0.5 0 0 5.25 0.001"};
        expected.insert(expected.end(), c.cards.begin(), c.cards.end());
        for (const char* rest :
             {"EX 0 1 1 0 1 0", "FR 0 31 0 0 7 0.01", "XQ", "FR 0 1 0 0 14 0", "XQ", "EN"})
            expected.push_back(rest);
        EXPECT_EQ(lines(DeckText(m, bands)), expected);
    }
}

TEST(NecDeckTest, BandFrequenciesEndExactlyAtEachBandsEnds) {
    const NecBand bands[] = {{7.0e6, 7.3e6, 31}, {3.5e6, 3.5e6, 1}, {14.0e6, 14.35e6, 3}};
    const std::vector<double> f = BandFrequencies(bands);
    ASSERT_EQ(f.size(), 35u);
    EXPECT_EQ(f[0], 7.0e6);
    EXPECT_DOUBLE_EQ(f[10], 7.1e6);
    EXPECT_EQ(f[30], 7.3e6);
    EXPECT_EQ(f[31], 3.5e6);
    EXPECT_EQ(f[32], 14.0e6);
    EXPECT_DOUBLE_EQ(f[33], 14.175e6);
    EXPECT_EQ(f[34], 14.35e6);
}

TEST(NecDeckTest, GroundNamesReadBackAndStrangersAreRefused) {
    for (NecGround g : {NecGround::FreeSpace, NecGround::Perfect, NecGround::Poor,
                        NecGround::Average, NecGround::VeryGood, NecGround::SeaWater})
        EXPECT_EQ(GroundFromName(GroundName(g)), g);
    EXPECT_EQ(GroundFromName("Sea-Water"), NecGround::SeaWater);
    EXPECT_EQ(GroundFromName("FREE-SPACE"), NecGround::FreeSpace);
    EXPECT_EQ(GroundFromName("avg"), std::nullopt);
    EXPECT_EQ(GroundFromName(""), std::nullopt);
}
