// The antenna model's keys in the design file: every template and its bands read back to the
// same deck through a saved and reopened design, and keys that are not the model's own form
// stay as they were read, with no model.
#include "core/nec/antenna_model.hpp"

#include "core/files/design_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using OtherKey = TDesignOptions::OtherKey;

AntennaModel model(AntennaTemplate antenna) {
    return {std::move(antenna), {{7.0e6, 7.3e6, 31}, {14.0e6, 14.35e6, 8}, {21.0e6, 21.45e6, 1}}};
}

// The model saved with a design (beside a key of a newer version) and the design read back.
TDesignOptions savedAndRead(const AntennaModel& m, const std::string& otherKey) {
    TDesign design;
    design.points = {{7100000, {40, -10}}};
    design.options.emplace();
    design.options->otherKeys = {{otherKey, {}}};
    for (OtherKey& k : AntennaModelKeys(m))
        design.options->otherKeys.push_back(std::move(k));
    TDesign read = ParseDesignLines(DesignFileLines(design));
    EXPECT_TRUE(read.readWarnings.empty());
    EXPECT_EQ(DesignFileLines(read), DesignFileLines(design)) << "written back as read";
    return *read.options;
}

} // namespace

TEST(AntennaModelTest, EveryTemplateReadsBackToTheSameDeck) {
    AntennaTemplate ocf{DipoleTemplate{20.3, 10, 0, 3.4}};
    AntennaTemplate invertedV{DipoleTemplate{41.1, 12.5, 20, 0}};
    invertedV.material = WireMaterial::Lossless;
    invertedV.wireDiameter = 0.0016;
    AntennaTemplate endFed{EndFedTemplate{40.5, 5, 11.25, 2.5}, 0.001, WireMaterial::Copper,
                           NecGround::Poor};
    AntennaTemplate vertical{VerticalTemplate{10.1, 4, 10.3, 5}, 0.003, WireMaterial::Copper,
                             NecGround::SeaWater};
    AntennaTemplate loop{LoopTemplate{42.7, 13.1}, 0.002, WireMaterial::Copper,
                         NecGround::VeryGood};
    for (const AntennaTemplate& antenna : {ocf, invertedV, endFed, vertical, loop}) {
        SCOPED_TRACE(TemplateSummary(antenna));
        const AntennaModel saved = model(antenna);
        TDesignOptions read = savedAndRead(saved, "rotator.future=1");
        const std::optional<AntennaModel> taken = TakeAntennaModelKeys(read.otherKeys);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(AntennaModelKeys(*taken), AntennaModelKeys(saved));
        EXPECT_EQ(AntennaModelDeck(*taken), AntennaModelDeck(saved));
        EXPECT_EQ(AntennaModelFrequencies(*taken), AntennaModelFrequencies(saved));
        // Only the model's keys were taken.
        EXPECT_EQ(read.otherKeys, (std::vector<OtherKey>{{"rotator.future=1", {}}}));
    }
}

TEST(AntennaModelTest, KeysNotInTheModelsFormStayAsReadWithoutAModel) {
    const std::vector<OtherKey> good = AntennaModelKeys(model(AntennaTemplate{}));
    const auto replaced = [&](const std::string& name, const std::string& line) {
        std::vector<OtherKey> keys = good;
        for (OtherKey& k : keys)
            if (k.line.starts_with("antenna." + name + "="))
                k.line = line;
        return keys;
    };
    std::vector<OtherKey> missing = good;
    missing.erase(missing.begin() + 1);
    std::vector<OtherKey> twice = good;
    twice.push_back(good[1]);
    std::vector<OtherKey> withData = good;
    withData[2].data = {"12"};
    const std::vector<std::pair<const char*, std::vector<OtherKey>>> cases{
        {"a kind this version does not know", replaced("kind", "antenna.kind=yagi")},
        {"a length that is no number", replaced("length", "antenna.length=20m")},
        {"a ground it does not know", replaced("ground", "antenna.ground=clay")},
        {"a material it does not know", replaced("material", "antenna.material=steel")},
        {"a band of two numbers", replaced("bands", "antenna.bands=7000000 7300000")},
        {"a band of no points", replaced("bands", "antenna.bands=7000000 7300000 0")},
        {"no bands", replaced("bands", "antenna.bands=")},
        {"a key of another kind", replaced("droop", "antenna.radials=4")},
        {"a number missing", missing},
        {"a key twice", twice},
        {"lines under a key", withData},
    };
    for (const auto& [why, keys] : cases) {
        SCOPED_TRACE(why);
        std::vector<OtherKey> left = keys;
        EXPECT_FALSE(TakeAntennaModelKeys(left).has_value());
        EXPECT_EQ(left, keys);
    }
    std::vector<OtherKey> none{{"rotator.future=1", {}}};
    EXPECT_FALSE(TakeAntennaModelKeys(none).has_value());
}

TEST(AntennaModelTest, TheDeckCoversEveryBandAndRefusesWhatBreaksARule) {
    AntennaModel m = model(AntennaTemplate{DipoleTemplate{20.3, 10, 0, 0}});
    const std::string deck = AntennaModelDeck(m);
    EXPECT_NE(deck.find("FR 0 31 0 0 7 0.01\n"), std::string::npos) << deck;
    EXPECT_NE(deck.find("FR 0 1 0 0 21 0\n"), std::string::npos) << deck;
    // Segmented for 21.45 MHz: the tightest rule holds at the highest band.
    EXPECT_NO_THROW(CheckModelRules(TemplateModel(m.antenna, 7.0e6, 21.45e6), 7.0e6, 21.45e6));
    m.bands.clear();
    EXPECT_THROW(AntennaModelDeck(m), AppError);
    // A wire 1 m over average ground is far below a tenth of 40 m's wavelength.
    m = model(AntennaTemplate{DipoleTemplate{20.3, 1, 0, 0}});
    EXPECT_THROW(AntennaModelDeck(m), AppError);
}
