/*
 * Tests the export channels against a TTestContext whose Tick advances the sample index and whose
 * tick field is the clock in milliseconds. The base channel computes at most once per sample
 * index, keeps a maximum and zeroes only when allowed. Its LoadFrom and SaveTo read and rewrite
 * only the attributes the element has. The time channel counts seconds from its start, and the
 * formula channel evaluates bracketed channel names, found case-insensitively through the context.
 * The control channel converts nothing.
 */
#include "tests/package/channels/test_channel_support.h"

#include "package/formula/ExpEvaluator.h"
#include "package/channels/ExportChannelExp.h"
#include "package/channels/ExportChannelTime.h"
#include "package/channels/ExportControlChannel.h"

#include <gtest/gtest.h>

namespace {

// The returned node belongs to doc, which must outlive it.
pugi::xml_node ParseElement(pugi::xml_document& doc, const char* xml)
{
    EXPECT_TRUE(doc.load_string(xml));
    return doc.first_child();
}

TEST(ExportChannel, ComputesOncePerSampleIndex)
{
    TTestContext context;
    TManualChannel channel(&context, 2);
    EXPECT_EQ(channel.CurrValue(), 0); // before the first tick nothing is computed
    context.Tick();
    EXPECT_EQ(channel.CurrValue(), 2);
    // The new value stays hidden until the next tick, because the channel has already computed for
    // this sample index.
    channel.next = 3;
    EXPECT_EQ(channel.CurrValue(), 2); // a second reader in the same tick
    // computed counts only the calls that passed IsNeedRefresh.
    EXPECT_EQ(channel.computed, 1);
    context.Tick();
    EXPECT_EQ(channel.CurrValue(), 3);
    EXPECT_EQ(channel.computed, 2);
}

TEST(ExportChannel, MaximumNeverFallsUntilZeroed)
{
    TTestContext context;
    TManualChannel channel(&context);
    // Each tick's value is read once so that the maximum sees it: after 1, 5, 3, -2 the maximum is
    // 5.
    for (double v : {1.0, 5.0, 3.0, -2.0}) {
        channel.next = v;
        context.Tick();
        channel.CurrValue();
    }
    EXPECT_EQ(channel.MaxValue(), 5);

    // ZeroMax clears only the maximum; the next computed 4 becomes the new one.
    channel.ZeroMax();
    EXPECT_EQ(channel.MaxValue(), 0);
    channel.next = 4;
    context.Tick();
    channel.CurrValue();
    EXPECT_EQ(channel.MaxValue(), 4);

    // zeroing acts only when allowed
    channel.Zero();
    EXPECT_EQ(channel.MaxValue(), 4);
    EXPECT_EQ(channel.CurrValue(), 4);
    channel.SetIsCanZero(true);
    channel.Zero();
    // An allowed Zero clears value and maximum at once, with no tick in between.
    EXPECT_EQ(channel.MaxValue(), 0);
    EXPECT_EQ(channel.CurrValue(), 0);
}

TEST(ExportChannel, LoadsAndSavesItsAttributes)
{
    pugi::xml_document doc;
    pugi::xml_node element =
        ParseElement(doc, R"(<EC key="EC00" chs="负荷" eng="Load" value="SP00" ectype="1" unittype="Force" iscanzero="True"/>)");
    TExportChannel channel;
    ASSERT_TRUE(channel.LoadFrom(element));
    EXPECT_EQ(channel.GetKey(), "EC00");
    EXPECT_EQ(channel.GetDisplay(), QString::fromUtf8("负荷"));
    EXPECT_EQ(channel.ECType(), 1);
    EXPECT_EQ(channel.UnitType(), "Force");
    EXPECT_TRUE(channel.IsCanZero());

    channel.SetECType(9);
    channel.SetUnitType("Time");
    channel.SetIsCanZero(false);
    // SaveTo rewrites the attributes the element has, and a Boolean stored as True or False is
    // written back in words.
    ASSERT_TRUE(channel.SaveTo(element));
    EXPECT_STREQ(element.attribute("ectype").value(), "9");
    EXPECT_STREQ(element.attribute("unittype").value(), "Time");
    EXPECT_STREQ(element.attribute("iscanzero").value(), "False");

    // attributes the element lacks are not added; a numeric Boolean keeps its style
    pugi::xml_document other;
    pugi::xml_node bare = ParseElement(other, R"(<EC key="T" iscanzero="0"/>)");
    channel.SetIsCanZero(true);
    ASSERT_TRUE(channel.SaveTo(bare));
    EXPECT_FALSE(bare.attribute("ectype"));
    EXPECT_FALSE(bare.attribute("unittype"));
    // This element held "0", so true is written as "1".
    EXPECT_STREQ(bare.attribute("iscanzero").value(), "1");
}

TEST(ExportChannel, MalformedKindIsRefusedAndChangesNothing)
{
    pugi::xml_document doc;
    pugi::xml_node element = ParseElement(doc, R"(<EC key="NEW" ectype="x2" unittype="Force"/>)");
    TExportChannel channel;
    channel.SetKey("OLD");
    EXPECT_THROW(channel.LoadFrom(element), EConvertError);
    // Although key="NEW" is valid, nothing is taken from the element: the key stays OLD and the
    // kind fields keep their defaults.
    EXPECT_EQ(channel.GetKey(), "OLD");
    EXPECT_EQ(channel.ECType(), 0);
    EXPECT_EQ(channel.UnitType(), "");
}

TEST(ExportChannelTime, ElapsedSecondsAndZeroing)
{
    TTestContext context;
    // The channel takes the clock reading at construction, 10000 ms, as its start.
    context.tick = 10000;
    TExportChannelTime time(&context);
    EXPECT_EQ(time.ECType(), 0);
    EXPECT_FALSE(time.IsCanZero());

    context.tick = 11500;
    context.Tick();
    EXPECT_DOUBLE_EQ(time.CurrValue(), 1.5);
    context.tick = 12000;
    EXPECT_DOUBLE_EQ(time.CurrValue(), 1.5); // same tick, same value

    time.Zero(); // not zeroable: ignored
    context.Tick();
    // The ignored Zero leaves the start at 10000, so the next tick at 12000 ms reads 2.0.
    EXPECT_DOUBLE_EQ(time.CurrValue(), 2.0);

    time.SetIsCanZero(true);
    time.Zero();
    context.tick = 12250;
    context.Tick();
    // Zero restarted the count at 12000 ms, so 250 ms later the value reads 0.25, and the maximum
    // restarted with it.
    EXPECT_DOUBLE_EQ(time.CurrValue(), 0.25);
    EXPECT_DOUBLE_EQ(time.MaxValue(), 0.25);
}

class ExportChannelExpTest : public ::testing::Test
{
protected:
    ExportChannelExpTest()
    {
        // TTestContext stores and finds keys in upper case, so a name in any case reaches these
        // channels.
        context.Register("DEV.EC00", &force);
        context.Register("APP.TIME", &time);
    }
    TTestContext context;
    TManualChannel force{&context};
    TManualChannel time{&context};
    TExportChannelExp formula{&context};
};

TEST_F(ExportChannelExpTest, ComputesTheFormulaOverChannels)
{
    EXPECT_EQ(formula.ECType(), 9);
    EXPECT_TRUE(formula.IsCanZero());
    // 30 / 2 + 30 = 45, and the lower-case name finds the same channel.
    formula.LoadSrcChannel("[DEV.EC00]/[APP.TIME]+[dev.ec00]");
    force.next = 30;
    time.next = 2;
    context.Tick();
    EXPECT_DOUBLE_EQ(formula.CurrValue(), 45);
}

TEST_F(ExportChannelExpTest, MissingChannelReadsZero)
{
    formula.LoadSrcChannel("[DEV.EC00]+[NO.SUCH]+1");
    force.next = 30;
    context.Tick();
    // The whole result is 0, not 30 + 0 + 1 = 31.
    EXPECT_EQ(formula.CurrValue(), 0);
}

// A force near zero is written with an exponent; the formula reads it back.
TEST_F(ExportChannelExpTest, TinySourceValuesDoNotBreakTheFormula)
{
    formula.LoadSrcChannel("[DEV.EC00]*1000000");
    // Each value must come back scaled exactly: 4e-6 gives 4 and 2e20 gives 2e26.
    for (double v : {4e-6, -3e-7, 1e-12, 0.0, 2e20}) {
        force.next = v;
        context.Tick();
        EXPECT_DOUBLE_EQ(formula.CurrValue(), v * 1000000) << v;
    }
}

TEST_F(ExportChannelExpTest, FormulaErrorsReachTheReader)
{
    formula.LoadSrcChannel("[DEV.EC00]/[APP.TIME]");
    force.next = 1;
    time.next = 0;
    context.Tick();
    // 1 / 0 throws out of CurrValue to the caller.
    EXPECT_THROW(formula.CurrValue(), EZeroDivide);
    EXPECT_EQ(formula.CurrValue(), 0); // the same tick is not computed again
}

TEST_F(ExportChannelExpTest, OwnNameAnswersThePreviousValue)
{
    // Reading its own name during computation gives the previous tick's value, so each tick adds
    // 1: 1, 2, 3.
    context.Register("APP.COUNT", &formula);
    formula.LoadSrcChannel("[APP.COUNT]+1");
    for (int n = 1; n <= 3; ++n) {
        context.Tick();
        EXPECT_EQ(formula.CurrValue(), n);
    }
}

TEST_F(ExportChannelExpTest, FormulaComesFromTheElementValue)
{
    pugi::xml_document doc;
    pugi::xml_node element = ParseElement(doc, R"(<EC key="EXP" value="[DEV.EC00]*2" ectype="9"/>)");
    ASSERT_TRUE(formula.LoadFrom(element));
    // The value attribute becomes the formula, with [DEV.EC00] as its only parameter: 21 * 2 = 42.
    ASSERT_EQ(formula.GetEvaluator().Params().Count(), 1);
    force.next = 21;
    context.Tick();
    EXPECT_EQ(formula.CurrValue(), 42);

    pugi::xml_node broken = ParseElement(doc, R"(<EC key="EXP" value="[DEV.EC00*2"/>)");
    // An unclosed bracket throws EExpressionError.
    EXPECT_THROW(formula.LoadFrom(broken), EExpressionError);
}

TEST(ExportControlChannel, BaseConvertsNothingAndSavesItsUnitType)
{
    TExportControlChannel channel;
    // The base control channel is its own KDV and its own base ECC, has no device, and ToBaseValue
    // returns its input.
    EXPECT_EQ(channel.KDV(), static_cast<IKeyDisplayValue*>(&channel));
    EXPECT_EQ(channel.GetBaseDevice(), nullptr);
    EXPECT_EQ(channel.GetBaseECC(), static_cast<IExportControlChannel*>(&channel));
    EXPECT_EQ(channel.ToBaseValue(12.5), 12.5);

    pugi::xml_document doc;
    pugi::xml_node element = ParseElement(doc, R"(<ECC key="ECC00" unittype="Speed"/>)");
    ASSERT_TRUE(channel.LoadFrom(element));
    EXPECT_EQ(channel.UnitType(), "Speed");
    // A fresh element without unittype still gets it written, unlike the SaveTo of TExportChannel.
    pugi::xml_node bare = doc.append_child("ECC");
    ASSERT_TRUE(channel.SaveTo(bare));
    EXPECT_STREQ(bare.attribute("unittype").value(), "Speed");
}

} // namespace
