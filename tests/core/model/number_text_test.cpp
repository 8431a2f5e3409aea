#include "core/model/errors.hpp"
#include "core/model/number_text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(NumberText, DisplayPatterns) {
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"#0.0", 0.0, "0.0"},
        {"#0.0", 50, "50.0"},
        {"#0.0", 7.26, "7.3"},
        {"#0.0", 0.05, "0.1"},
        {"#0.0", 0.25, "0.3"},
        {"#0.0", -0.25, "-0.3"},
        {"#0.0", 0.35, "0.3"},
        {"#0.0", 9.96, "10.0"},
        {"#0.0", -3, "-3.0"},
        {"#0.0", -0.04, "0.0"},
        {"#0.0", 1999998.99994, "1999999.0"},
        {"#0.0", 1234567.25, "1234567.3"},
        {"#0", 999.6, "1000"},
        {"#0", 0.4, "0"},
        {"#0", 2.5, "3"},
        {"#0", -2.5, "-3"},
        {"#0", 10000, "10000"},
        {"#0", 1e20, "100000000000000000000"},
        {"#0.00", 1.005, "1.00"},
        {"#0.00", 0.125, "0.13"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

TEST(NumberText, DisplayPatternsOfHugeValuesShowEveryDigit) {
    // A double's integer part, however long, is printed digit for digit.
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"#0", 1e61, "9999999999999999493871352970740188669636450110134100730839040"},
        {"#0.0", 0x1p200, "1606938044258990275541962092341162602522202993782792835301376.0"},
        {"#0", -1.2345678901234567e75,
         "-1234567890123456682221775175149232370324340528743713737806071454453114863616"},
        {"#0", 1e100,
         "10000000000000000159028911097599180468360808563945281389781327557747838772170381060813469"
         "985856815104"},
        {"#0.00", std::numeric_limits<double>::max(),
         "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
         "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
         "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
         "168738177180919299881250404026184124858368.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

TEST(NumberText, GeneralRealText) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {50, "50"},
        {12.5, "12.5"},
        {-0.3, "-0.3"},
        {0.0001, "0.0001"},
        {1e-5, "1E-5"},
        {4.7e-12, "4.7E-12"},
        {2.2e-7, "2.2E-7"},
        {1.5e20, "1.5E20"},
        {0, "0"},
        {1e15, "1E15"},
        {999999999999999, "999999999999999"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456.789012345678, "123456.789012346"},
        {-6.02214076e23, "-6.02214076E23"},
        {0.00012345, "0.00012345"},
        {0.000099999, "9.9999E-5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
}

TEST(NumberText, GeneralRealTextAlwaysReadsBack) {
    // Rounded to 15 digits, the values nearest the double range's end would name a number
    // beyond it (1.79769313486232E308); their text is cut at 15 digits instead.
    constexpr double max = std::numeric_limits<double>::max();
    EXPECT_EQ(FloatToStr(max), "1.79769313486231E308");
    EXPECT_EQ(FloatToStr(-max), "-1.79769313486231E308");
    EXPECT_EQ(FloatToStr(1.79769313486231e308), "1.79769313486231E308");
    EXPECT_EQ(FloatToStr(1.79769313486230e308), "1.7976931348623E308");
    EXPECT_EQ(FloatToStr(9.99999999999999e307), "9.99999999999999E307");
    EXPECT_EQ(FloatToStr(9.999999999999996e307), "1E308");
    // Every text reads back, to a value whose text is the same again, from the top of the
    // range down past the last value that rounds up.
    for (double v : {max, -max, std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::min()}) {
        for (int step = 0; step < 3000; ++step, v = std::nextafter(v, 0.0)) {
            const std::string text = FloatToStr(v);
            double back = 0;
            ASSERT_NO_THROW(back = StrToFloat(text)) << text;
            ASSERT_EQ(FloatToStr(back), text);
            ASSERT_LE(std::fabs(back - v), 1e-14 * std::fabs(v)) << text;
        }
    }
}

// The exact form keeps the 15-digit text where it reads back as the same double, and adds
// the digits it takes where it does not, up to 17 at the ends of the range.
TEST(NumberText, ExactRealTextReadsBackToTheSameDouble) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {50, "50"},
        {4.7e-12, "4.7E-12"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {46.545276787394203, "46.5452767873942"},
        {std::nextafter(46.545276787394203, 100.0), "46.54527678739421"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToStrExact(c.value), c.text) << c.value;
        EXPECT_EQ(StrToFloat(FloatToStrExact(c.value)), c.value) << c.text;
    }
}

// The general text takes a short route (the value rounded to two more digits decides the
// rounding) and the whole decimal expansion only where that cannot decide. Both must give the
// same bytes: on ties and near-ties of the 15th, 16th and 17th digit, at every power of ten and
// beside it, at the ends of the range, and on random doubles of every exponent.
TEST(NumberText, GeneralTextAgreesWithTheWholeExpansionByteForByte) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  1.79769313486231e308,
                                  std::nextafter(1.79769313486231e308, 0.0),
                                  std::nextafter(1.79769313486231e308, inf),
                                  0.0001,
                                  std::nextafter(0.0001, 0.0),
                                  999999999999999.5,
                                  1e15 - 0.5};
    for (int e = -324; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, inf)});
    }
    // Exact ties: whole numbers of 16 digits ending in 5, and halves of 15-digit ones.
    for (std::int64_t n = 1000000000000005; n < 9000000000000000; n += 123456789012340)
        values.insert(values.end(), {static_cast<double>(n), static_cast<double>(n / 10) + 0.5});
    // Near-ties: the doubles nearest a 15-, 16- and 17-digit decimal ending in 5, and their
    // neighbours, at exponents across the range.
    std::mt19937_64 random(20270104);
    for (int k = 0; k < 3000; ++k) {
        const int digits = 15 + k % 3;
        std::string text = std::to_string(1 + random() % 9) + ".";
        for (int d = 1; d < digits; ++d)
            text += static_cast<char>('0' + random() % 10);
        text += "5e" + std::to_string(static_cast<int>(random() % 610) - 305);
        const double v = std::strtod(text.c_str(), nullptr);
        values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, inf)});
    }
    // Random doubles: any bit pattern (subnormals included), and values of the sizes parts and
    // loads have.
    for (int k = 0; k < 12000; ++k) {
        double v = 0;
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
        values.push_back(std::ldexp(static_cast<double>(random() >> 11), -53 - k % 60));
    }
    std::size_t differ = 0;
    for (const double v : values) {
        const std::string text = FloatToStr(v);
        std::string exact = FloatToStrThroughAllDigits(v, 15);
        for (int digits = 16; digits <= 17 && StrToFloat(exact) != v; ++digits)
            exact = FloatToStrThroughAllDigits(v, digits);
        if (text != FloatToStrThroughAllDigits(v, 15) || FloatToStrExact(v) != exact)
            if (++differ <= 10)
                ADD_FAILURE() << std::hexfloat << v << ": " << text << " / "
                              << FloatToStrThroughAllDigits(v, 15) << ", exact "
                              << FloatToStrExact(v) << " / " << exact;
    }
    EXPECT_EQ(differ, 0u) << "of " << values.size();
    EXPECT_GT(values.size(), 30000u);
}

TEST(NumberText, RealConversions) {
    struct Case {
        const char* text;
        double value;
    } ok[] = {{"50", 50},   {"12.5", 12.5},  {"-0.3", -0.3},    {"4.7E-12", 4.7e-12},
              {"1e5", 1e5}, {".5", 0.5},     {"5.", 5},         {" 7 ", 7},
              {"+2", 2},    {"1E-400", 0.0}, {"-1.5e+3", -1500}};
    for (const Case& c : ok)
        EXPECT_EQ(StrToFloat(c.text), c.value) << c.text;
    for (const char* bad :
         {"", "-", "12,5", "1e", "abc", "1.2.3", "nan", "inf", "1e400", "0x10", "1 2", "e5"}) {
        try {
            StrToFloat(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(bad) + "' is not a valid floating point value");
        }
    }
}

TEST(NumberText, TypedPartValuesTakeAnSiPrefixAndTheUnit) {
    struct Case {
        const char* text;
        char unit;
        double value;
    } cases[] = {
        {"220", 'F', 220 * 1e-12}, // a plain number is in the asked unit, here pF
        {" 47 ", 'H', 47 * 1e-9},  // and here nH
        {"-500", 'H', -500 * 1e-9},
        {"1e3", 'F', 1e3 * 1e-12},
        {"1.2u", 'H', 1.2 * 1e-6},
        {"220p", 'F', 220 * 1e-12},
        {"4.7n", 'F', 4.7 * 1e-9},
        {"4.7nF", 'F', 4.7 * 1e-9},
        {"4.7 n F", 'F', 4.7 * 1e-9},
        {"2.2\u00B5H", 'H', 2.2 * 1e-6},
        {"2.2\u03BC", 'H', 2.2 * 1e-6},
        {"3m", 'H', 3 * 1e-3},
        {"1.5k", 'F', 1.5 * 1e3},
        {"2M", 'F', 2 * 1e6},
        {"1G", 'H', 1 * 1e9},
        {"2H", 'H', 2.0},
        {"1e-3u", 'H', 1e-3 * 1e-6},
        // Small is not zero: a value below the normal doubles is still that value, and a
        // zero stays zero however it is written.
        {"1e-300p", 'F', 1e-300 * 1e-12},
        {"0e-400p", 'F', 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToPrefixedFloat(c.text, c.unit, c.unit == 'F' ? 1e-12 : 1e-9), c.value)
            << c.text;

    for (const char* text : {"1,5", "", "n", "F", "nF", "4.7nH", "4.7 x", "4.7f", "4.7U", "4.7pp",
                             "1.2un", "u1.2", "1e308G", "1e", "--2n",
                             // A number that is not zero would come out as 0.
                             "1e-320p", "-1e-320p", "1e-320", "1e-400", "1e-400n", "2e-320u"})
        try {
            StrToPrefixedFloat(text, 'F', 1e-12);
            ADD_FAILURE() << text << " was taken";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid floating point value");
        }
}

TEST(NumberText, IntegerConversions) {
    EXPECT_EQ(StrToInt("14200000"), 14200000);
    EXPECT_EQ(StrToInt("-3"), -3);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
    for (const char* bad : {"", "50.5", "2147483648", "1e3", "abc", "-", "12 "}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.what(), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

// A refusal quotes the whole text: a NUL would end what() early and a control byte would act on
// the terminal, so each is an escape (and a backslash doubled, to keep the quote exact);
// printable text, UTF-8 too, stays as typed.
TEST(NumberText, RefusalsQuoteEveryByteOfTheText) {
    struct Case {
        std::string text;
        bool integer;
        const char* message;
    } cases[] = {
        {std::string("1E-6\0x", 6), false, "'1E-6\\x00x' is not a valid floating point value"},
        {std::string("\0", 1), false, "'\\x00' is not a valid floating point value"},
        {std::string("7\0", 2), true, "'7\\x00' is not a valid integer value"},
        {"12\t5\r\n", false, "'12\\x095\\x0D\\x0A' is not a valid floating point value"},
        {"\x1B[31m5", true, "'\\x1B[31m5' is not a valid integer value"},
        {"5\x7F", false, "'5\\x7F' is not a valid floating point value"},
        {"1\\x00", false, "'1\\\\x00' is not a valid floating point value"},
        {"2,2\u00B5", false, "'2,2\u00B5' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        try {
            if (c.integer)
                StrToInt(c.text);
            else
                StrToPrefixedFloat(c.text, 'H', 1e-9);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const ConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(NumberText, IndependentOfADecimalCommaLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(FormatFloat("#0.0", 12.34), "12.3");
    EXPECT_EQ(FloatToStr(4.7e-12), "4.7E-12");
    EXPECT_EQ(FloatToStr(12.5), "12.5");
    EXPECT_EQ(StrToFloat("50.5"), 50.5);
    EXPECT_THROW(StrToFloat("50,5"), ConvertError);
    std::setlocale(LC_ALL, previous.c_str());
}

} // namespace
