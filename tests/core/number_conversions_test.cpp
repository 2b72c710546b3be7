// Numbers read and written with "." whatever the locale, and integers held to their type's range.
#include "core/db/NumberConversions.h"
#include "core/engine/CVariant.h"
#include "core/filter/RechenFunktionen.h"
#include "core/port/CScriptedInteractionNC.h"

#include "GermanLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>

namespace nc::test {

TEST(NumberConversions, ReadDouble) {
    struct Case {
        std::string text;
        NumberRead read;
        double value;
    };
    // A point is the only decimal mark. Signs, a bare leading or trailing point and exponents are
    // read, but commas, surrounding spaces, inf, nan and hexadecimal are not. Overflow is
    // OutOfRange, while underflow reads as Ok with 0.
    const Case cases[] = {
        {"-22.5", NumberRead::Ok, -22.5},
        {"10.25", NumberRead::Ok, 10.25},
        {".5", NumberRead::Ok, 0.5},
        {"-.5", NumberRead::Ok, -0.5},
        {"1.", NumberRead::Ok, 1.0},
        {"+3", NumberRead::Ok, 3.0},
        {"2e3", NumberRead::Ok, 2000.0},
        {"1,5", NumberRead::NoNumber, 0},
        {"", NumberRead::NoNumber, 0},
        {"-", NumberRead::NoNumber, 0},
        {".", NumberRead::NoNumber, 0},
        {" 1", NumberRead::NoNumber, 0},
        {"1 ", NumberRead::NoNumber, 0},
        {"inf", NumberRead::NoNumber, 0},
        {"nan", NumberRead::NoNumber, 0},
        {"0x10", NumberRead::NoNumber, 0},
        {"1e400", NumberRead::OutOfRange, 0},
        {"-1e400", NumberRead::OutOfRange, 0},
        {std::string(400, '9'), NumberRead::OutOfRange, 0},
        {"1e-400", NumberRead::Ok, 0.0},
        {"0." + std::string(400, '0') + "1", NumberRead::Ok, 0.0},
    };
    for (const auto& c : cases) {
        // 42 marks the untouched value: ReadDouble must write d only when it returns Ok.
        double d = 42;
        EXPECT_EQ(ReadDouble(c.text, d), c.read) << c.text;
        EXPECT_EQ(d, c.read == NumberRead::Ok ? c.value : 42) << c.text;
    }
}

TEST(NumberConversions, ReadIntegerKeepsToTheRangeOfItsType) {
    struct Case {
        const char* text;
        NumberRead as16, as32, as64;
    };
    constexpr auto Ok = NumberRead::Ok, No = NumberRead::NoNumber, Out = NumberRead::OutOfRange;
    // Each row is read into all three widths: 32768 is one past int16, 2147483648 one past int32,
    // and 9223372036854775808 one past int64.
    const Case cases[] = {
        {"32767", Ok, Ok, Ok},
        {"-32768", Ok, Ok, Ok},
        {"32768", Out, Ok, Ok},
        {"2147483647", Out, Ok, Ok},
        {"2147483648", Out, Out, Ok},
        {"4294967297", Out, Out, Ok},
        {"-2147483649", Out, Out, Ok},
        {"9223372036854775808", Out, Out, Out},
        {"+7", Ok, Ok, Ok},
        {"1.5", No, No, No},
        {"12abc", No, No, No},
        {"", No, No, No},
        {"-", No, No, No},
    };
    for (const auto& c : cases) {
        int16_t a = 0;
        int32_t b = 0;
        int64_t d = 0;
        EXPECT_EQ(ReadInteger(c.text, a), c.as16) << c.text;
        EXPECT_EQ(ReadInteger(c.text, b), c.as32) << c.text;
        EXPECT_EQ(ReadInteger(c.text, d), c.as64) << c.text;
    }
    int32_t v = 0;
    // The lowest int32 reads Ok, so the lower bound is inclusive, while 2147483648 above is out of
    // range.
    ASSERT_EQ(ReadInteger("-2147483648", v), NumberRead::Ok);
    EXPECT_EQ(v, INT32_MIN);
}

TEST(NumberConversions, WritingNeverUsesAnExponent) {
    struct Case {
        double value;
        const char* shortest;
    };
    // The shortest text that reads back to the same double, written without an exponent, so 1e22
    // comes out as all of its digits.
    const Case cases[] = {
        {10.25, "10.25"},
        {-22.5, "-22.5"},
        {0.1, "0.1"},
        {0.0005, "0.0005"},
        {-20.01, "-20.01"},
        {1e22, "10000000000000000000000"},
        {1.5e-7, "0.00000015"},
        {-22.345678912345678, "-22.34567891234568"},
        {0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoubleText(c.value), c.shortest);
        double back = 0;
        ASSERT_EQ(ReadDouble(DoubleText(c.value), back), NumberRead::Ok) << c.shortest;
        EXPECT_EQ(back, c.value) << c.shortest;
    }
    // 5e-324 is written as "0.", then 323 zeros and a 5: 2 + 324 = 326 characters.
    EXPECT_EQ(DoubleText(5e-324).size(), 326u); // the smallest double, still plain
    EXPECT_EQ(FixedText(0.0, 6), "0.000000");
    // The double nearest -1.005 lies just above it, nearer zero, so two decimals give -1.00.
    EXPECT_EQ(FixedText(-1.005, 2), "-1.00");
    // Twenty significant digits show the binary value of 0.1, while 2.5 below asks for more digits
    // than it has and its trailing zeros are dropped.
    EXPECT_EQ(GeneralText(0.1, 20), "0.10000000000000000555");
    EXPECT_EQ(GeneralText(2.5, 15), "2.5");
}

TEST(NumbersUnderAGermanLocale, ReadAndWriteWithAPoint) {
    // german.ok tells whether the locale could be set.
    GermanLocale german;
    if (!german.ok) {
        // The ctest entry that generates the locale asks for it; elsewhere it may be missing.
        if (std::getenv("NC_REQUIRE_DE_LOCALE")) FAIL() << "the locale de_DE.UTF-8 cannot be set";
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    }
    // Writes 1.5 through the C library so that the assertion below shows the locale is in force;
    // without that, the reads below would prove nothing.
    char comma[16];
    std::snprintf(comma, sizeof comma, "%.2f", 1.5);
    ASSERT_STREQ(comma, "1,50"); // the locale really writes a comma

    double d = 0;
    ASSERT_EQ(ReadDouble("-22.5", d), NumberRead::Ok);
    EXPECT_EQ(d, -22.5);
    // A comma is still no number under the German locale.
    EXPECT_EQ(ReadDouble("-22,5", d), NumberRead::NoNumber);
    EXPECT_EQ(DoubleText(10.25), "10.25");
    EXPECT_EQ(FixedText(1.5, 2), "1.50");
    EXPECT_EQ(GeneralText(0.5, 20), "0.5");
    // CVariant reads text with a point as well.
    EXPECT_EQ(CVariant::FromText("2.75").AsDouble(), 2.75);

    CScriptedInteractionNC port;
    EXPECT_EQ(VariantToText(port, CVariant::FromDouble(2.5)), "2.5");
    // The request holds the text, its value class and the allowed range, here -90 to 90.
    CheckTypedValueRequest r{"-22.5", ValueClass::RATIONAL, -90, 90};
    EXPECT_TRUE(CheckTypedValue(port, r));
    r.text = "95.5";
    EXPECT_FALSE(CheckTypedValue(port, r));
    // The refusal message writes both values with six decimals and a point.
    EXPECT_EQ(port.LastText(), "95.500000 value greater than 90.000000");
    r.text = "-90.5"; // read as -90 under a comma locale, it would pass
    EXPECT_FALSE(CheckTypedValue(port, r));
    EXPECT_EQ(port.LastText(), "-90.500000 value lesser than -90.000000");
}

} // namespace nc::test
