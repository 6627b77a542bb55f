// Timer and window settings as the main window reads them.
#include "shell/app/AppParams.h"

#include "package/registry/SysException.h"

#include <gtest/gtest.h>

// TimerInterval truncates seconds to whole milliseconds rather than rounding: "0.0019" gives 1,
// not 2, and "0.0005" gives 0. Spaces around the number are accepted. The cases show that an empty
// value, letters, a comma as the decimal mark and an out-of-range exponent each throw
// EConvertError.
TEST(AppParams, TimerIntervalIsTheWholeMillisecondsOfTime)
{
    const struct
    {
        const char* time;
        int ms;
    } cases[] = {{"0.2", 200}, {"0.5", 500}, {"1", 1000}, {"0.0005", 0}, {"0.0019", 1}, {" 2.5 ", 2500}};
    // The streamed c.time names the failing case in the gtest output, because the loop runs many
    // cases in one TEST.
    for (const auto& c : cases)
        EXPECT_EQ(AppParams::TimerInterval(c.time), c.ms) << c.time;
    for (const char* bad : {"", "abc", "0,5", "1e400"})
        EXPECT_THROW(AppParams::TimerInterval(bad), EConvertError) << bad;
}

// A value with a star is split into width and height, and a part that is not a number falls back
// to 1024 or 768: "x*600" gives 1024 by 600 and "1280*" gives 1280 by 768. Values without a star,
// numeric or not, are maximised.
TEST(AppParams, WindowSizeSplitsAtTheStar)
{
    const struct
    {
        const char* window;
        bool maximised;
        int width;
        int height;
    } cases[] = {
        {"1024*768", false, 1024, 768}, {"1280", true, 0, 0},       {"最大化", true, 0, 0},
        {"1280*abc", false, 1280, 768}, {"x*600", false, 1024, 600}, {"1280*", false, 1280, 768},
    };
    for (const auto& c : cases) {
        const AppParams::TWindowSize size = AppParams::WindowSize(QString::fromUtf8(c.window));
        EXPECT_EQ(size.maximised, c.maximised) << c.window;
        // A maximised result carries no size worth checking, so width and height are compared only
        // for the starred cases.
        if (!c.maximised) {
            EXPECT_EQ(size.width, c.width) << c.window;
            EXPECT_EQ(size.height, c.height) << c.window;
        }
    }
}

TEST(AppParams, CategoryCaptionsByName)
{
    // The indexes follow the number after the name, matched without letter case: "tc02" fills
    // index 2 and "TC00" fills index 0. Index 1 has no entry and comes back as an empty QString,
    // and "XX=1" fills none of indexes 0 to 2.
    const auto captions = AppParams::CategoryCaptions({"tc02=其他", "TC00=弹模", "XX=1"});
    EXPECT_EQ(captions[0], QString::fromUtf8("弹模"));
    EXPECT_EQ(captions[1], QString()) << "a missing name gives an empty caption";
    EXPECT_EQ(captions[2], QString::fromUtf8("其他"));
}
