#include "core/parts/element_names.hpp"

#include "tests/support/test_elements.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ElementNames, CountFromTheTxEndWithTheKindsLetter) {
    // Index 0 is next to the load, so the schematic's leftmost element is the last one.
    const TLCNetwork network = {element(ctParallel, xtCapacitor, 1.2e-9),
                                element(ctSeries, xtInductor, 2.34e-6),
                                element(ctParallel, xtCapacitor, 220e-12)};
    EXPECT_EQ(ElementName(network, 2), "C1");
    EXPECT_EQ(ElementName(network, 1), "L2");
    EXPECT_EQ(ElementName(network, 0), "C3");
    EXPECT_EQ(ElementLabel(network, 2), "C1 220 pF");
    EXPECT_EQ(ElementLabel(network, 1), "L2 2.34 \u00B5H");
    EXPECT_EQ(ElementLabel(network, 0), "C3 1.20 nF");
    EXPECT_EQ(ElementNumber(network.size(), 0), 3u);
}

TEST(ElementNames, ValuesToThreeSignificantDigits) {
    struct Case {
        TXType type;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {xtInductor, 1.58e-6, "1.58 \u00B5H"}, // was "1.6uH"
        {xtInductor, 47e-9, "47.0 nH"},
        {xtInductor, 12.345e-6, "12.3 \u00B5H"},
        {xtInductor, 0.5e-9, "0.500 nH"}, // an inductor stays in nH
        {xtInductor, 1.5e-3, "1.50 mH"},
        {xtCapacitor, 220e-12, "220 pF"},
        {xtCapacitor, 4.7e-12, "4.70 pF"},
        {xtCapacitor, 0.5e-12, "0.500 pF"},  // a capacitor stays in pF
        {xtCapacitor, 999.7e-12, "1.00 nF"}, // rounding carries into the next prefix
        {xtCapacitor, 999.4e-12, "999 pF"},
        {xtCapacitor, 99.96e-12, "100 pF"},
        {xtCapacitor, 2.2e-6, "2.20 \u00B5F"},
        {xtCapacitor, 0, "0 pF"},
        {xtInductor, 0, "0 nH"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartValueText(c.type, c.value), c.text) << c.value;
}

} // namespace
