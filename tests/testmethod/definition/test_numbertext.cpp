// Parameter texts read as numbers and results written as texts.
#include "plugins/testmethod/common/definition/NumberText.h"

#include "package/files/SysFunction.h"

#include "package/registry/SysException.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TestMethod;

TEST(NumberText, SinglesPrintAsTheShortestTextThatReadsBackToThem)
{
    struct Case
    {
        float value;
        const char* text;
    } cases[] = {
        {31234.1f, "31234.1"}, // not 31234.099609375
        {33.3f, "33.3"},
        {0.1f, "0.1"},
        {30000.0f, "30000"},
        {-2.5f, "-2.5"},
        {0.0f, "0"},
        {1e15f, "1E15"},
        {123456789.0f, "123456790"}, // enough digits to find the single 123456792
        {0.00001f, "0.00001"},
        {0.000001f, "1E-6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.text)) << c.text;
}

// Doubles are rounded to 15 significant digits. 33.300000000000004 and 0.1 + 0.2 become 33.3 and
// 0.3, and 1/3 keeps fifteen threes. 1234567890123456 has 16 digits, so it is rounded to
// 1.23456789012346 and given an exponent.
TEST(NumberText, DoublesPrintWithAtMostFifteenSignificantDigits)
{
    struct Case
    {
        double value;
        const char* text;
    } cases[] = {
        {33.300000000000004, "33.3"},
        {0.1 + 0.2, "0.3"},
        {5000.0, "5000"},
        {1.0 / 3.0, "0.333333333333333"},
        {-11250.0, "-11250"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {2.5e-7, "2.5E-7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.text)) << c.text;
}

// The Text* readers return the given fallback on bad input, and the Str* readers throw
// EConvertError. Spaces around the text and an exponent are accepted, while a comma, a second
// point, inf, nan, a format string and a trailing unit are refused. 99999999999 is out of int
// range, and TextToBool reads "TRUE" and "0" but falls back on "yes".
TEST(NumberText, LenientReadingsFallBackAndStrictOnesRaise)
{
    EXPECT_EQ(TextToFloat(QStringLiteral(" 2.5 "), 0), 2.5);
    EXPECT_EQ(TextToFloat(QStringLiteral("1e3"), 0), 1000);
    for (const char* bad : {"", "abc", "1,5", "1.2.3", "inf", "nan", "%.1f", "5 kN"}) {
        EXPECT_EQ(TextToFloat(QString::fromLatin1(bad), -7), -7) << bad;
        EXPECT_THROW(StrToFloat(QString::fromLatin1(bad)), EConvertError) << bad;
    }
    EXPECT_EQ(TextToInt(QStringLiteral("90"), 0), 90);
    EXPECT_EQ(TextToInt(QStringLiteral("2.0"), 0), 0) << "a whole number has no point";
    EXPECT_THROW(StrToInt(QStringLiteral("99999999999")), EConvertError);
    EXPECT_TRUE(TextToBool(QStringLiteral("TRUE"), false));
    EXPECT_FALSE(TextToBool(QStringLiteral("0"), true));
    EXPECT_TRUE(TextToBool(QStringLiteral("yes"), true)) << "not a Boolean: the default";
    EXPECT_THROW(StrToBool(QStringLiteral("")), EConvertError);
}
