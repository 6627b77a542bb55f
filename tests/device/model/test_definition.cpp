// The device definition: settings, channel list, channel parameters with
// their calibration points and unit, the axis list, the save operations that
// rewrite only their own element, and the default definition of the installation.
#include "tests/support/ModelSupport.h"

#include "tests/support/Raised.h"
#include "package/files/SysFunction.h"
#include "plugins/device/model/AxisList.h"
#include "plugins/device/model/DeviceSettings.h"
#include "plugins/device/model/SampleList.h"
#include "package/registry/SysException.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {


// A definition with one channel; %1 is the CALI group's content.
QString OneChannel(const QString& cali, const QString& unit = QStringLiteral("KN"))
{
    // The two placeholders are filled in one arg call, so a % sign inside the CALI text is not
    // substituted again. With value="1" and key prefix SP, the list builds a single channel keyed
    // SP00; its display text comes from chs.
    return QStringLiteral(R"(<DEVICE key="D"><SAMPLELIST key="SP" value="1">
  <SAMPLEPARAM key="SP00" chs="通道1" dataindex="1" unittype="FORCE" usedunit="%2">
    <ITEM key="CALI" value="0">%1</ITEM>
  </SAMPLEPARAM></SAMPLELIST></DEVICE>)")
        .arg(cali, unit);
}

// Each test gets a fresh fixture: a new scratch folder and a new TUnitTables.
class Definition : public ::testing::Test
{
protected:
    // Lives as long as the test. The unit lookups made by the channels below run while it exists.
    TUnitTables units;
    // QTemporaryDir deletes the folder and everything written into it when the fixture is
    // destroyed, so files from one test never reach another.
    QTemporaryDir dir;

    // A packed copy of the default definition in the scratch folder.
    QString PackedCopy()
    {
        // Parses the default definition's source text and writes it with SaveXMLFile. Tests then
        // compare against this file through LoadXMLFile rather than as raw text.
        const QString file = dir.filePath(QStringLiteral("VEK01.xml"));
        pugi::xml_document document;
        ParseXml(document, DefaultDefinitionSource());
        SaveXMLFile(document, file);
        return file;
    }
    // The packed file's document as text.
    static QString Decoded(const QString& file)
    {
        // Reads the file back through LoadXMLFile and serializes the tree with XmlOf. Expected and
        // actual trees therefore go through the same serializer, and the comparison is by content,
        // not by file bytes.
        pugi::xml_document document;
        LoadXMLFile(document, file);
        return XmlOf(document);
    }
};

}  // namespace

// value="2" asks for two channels even though only SP00 has an element. Keys are the list key plus
// a two-digit index, so SP00 and SP01.
TEST_F(Definition, ListMakesEveryChannelEvenWithoutItsElement)
{
    TSampleList list;
    ASSERT_TRUE(LoadSampleList(list, QStringLiteral(R"(<DEVICE><SAMPLELIST key="SP" value="2">
        <SAMPLEPARAM key="SP00" dataindex="0" unittype="FORCE" usedunit="N"/></SAMPLELIST></DEVICE>)")))
        << list.LastError().toStdString();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Channel(0)->GetKey(), "SP00");
    EXPECT_EQ(list.Channel(0)->GetDataIndex(), 0);
    EXPECT_EQ(list.Channel(1)->GetKey(), "SP01");
    // SP01 is created from the count alone and gets no children.
    EXPECT_EQ(list.Channel(1)->Count(), 0) << "SP01 stays empty";
    // The lowercase "sp01" still finds index 1, so IndexOf matches keys without regard to case.
    EXPECT_EQ(list.IndexOf("sp01"), 1);
    EXPECT_EQ(list.GetItem(1), list.Channel(1));
    // Until editors are attached, GetUI yields null for a channel.
    EXPECT_EQ(list.GetUI(0), nullptr) << "no editors yet";
}

TEST_F(Definition, ListRefusesAMalformedCountOrChannel)
{
    // Each rejected count takes a different route: not a number, empty, a fraction, 101, and
    // negative. The error text always starts with the element name SAMPLELIST.
    for (const char* count : {"x", "", "2.5", "101", "-1"}) {
        TSampleList list;
        EXPECT_FALSE(LoadSampleList(list, QStringLiteral(R"(<DEVICE><SAMPLELIST key="SP" value="%1"/></DEVICE>)")
                                              .arg(QLatin1String(count))))
            << count;
        EXPECT_TRUE(list.LastError().startsWith("SAMPLELIST")) << list.LastError().toStdString();
    }
    TSampleList blank;
    EXPECT_FALSE(LoadSampleList(blank, QStringLiteral(R"(<DEVICE><SAMPLELIST key="SP" value=""/></DEVICE>)")));
    EXPECT_EQ(blank.LastError(), "SAMPLELIST value: '' is not a valid integer value");
    // A channel's key names its databases and report: a key that leaves the folder is refused.
    for (const char* prefix : {"../../../tmp/x", "a/b", ".."}) {
        TSampleList list;
        EXPECT_FALSE(LoadSampleList(list, QStringLiteral(R"(<DEVICE><SAMPLELIST key="%1" value="1"/></DEVICE>)")
                                              .arg(QLatin1String(prefix))))
            << prefix;
        EXPECT_EQ(list.LastError(), QStringLiteral("SAMPLELIST: the channel key \"%1\" is no plain file name")
                                        .arg(QLatin1String(prefix) + "00"));
        EXPECT_EQ(list.Count(), 0) << prefix;
    }
    TSampleList list;
    // A code written in exponent form is refused even though it stands for an integer. The error
    // path names channel, group and point: SP00/CALI/CALI00.
    EXPECT_FALSE(LoadSampleList(list, OneChannel(QStringLiteral(R"(<ITEM key="CALI00" value="10" code="1e3"/>)"))));
    EXPECT_EQ(list.LastError(), "SP00/CALI/CALI00 code: '1e3' is not a valid integer value");
    // Loading stops at the first bad point but does not roll back. SP00 was already created, so
    // the count stays 1.
    EXPECT_EQ(list.Count(), 1) << "the channel made before the error stays";
}

// With usedunit KN, each point's value is multiplied by the unit's k of 1000 before being stored.
// For example, 30.5 kN becomes 30500.
TEST_F(Definition, CalibrationPointsArePackedInBaseUnits)
{
    const struct
    {
        const char* what;
        const char* cali;
        std::vector<std::pair<float, qint32>> points;
    } cases[] = {
        {"values times k", R"(<ITEM key="CALI00" value="10" code="1000"/><ITEM key="CALI01" value="30.5" code="2000"/>)",
         {{10000, 1000}, {30500, 2000}}},
        {"an absent key is skipped, the next point takes its slot",
         R"(<ITEM key="CALI00" value="10" code="1000"/><ITEM key="CALI02" value="30" code="3000"/>)",
         {{10000, 1000}, {30000, 3000}}},
        {"an empty value ends the table",
         R"(<ITEM key="CALI00" value="10" code="1000"/><ITEM key="CALI01" value=" "/><ITEM key="CALI02" value="30" code="3000"/>)",
         {{10000, 1000}}},
        {"keys in any order are read by number",
         R"(<ITEM key="CALI01" value="20" code="2000"/><ITEM key="CALI00" value="10" code="-1000"/>)",
         {{10000, -1000}, {20000, 2000}}},
        {"value times k rounded once to single precision",
         R"(<ITEM key="CALI00" value="0.127" code="1000"/><ITEM key="CALI01" value="8192.011" code="2000"/>)",
         {{127, 1000}, {8192011, 2000}}},
        {"no point", "", {}},
    };
    // Each case loads a fresh list, so no points carry over from the previous case.
    for (const auto& c : cases) {
        TSampleList list;
        ASSERT_TRUE(LoadSampleList(list, OneChannel(QString::fromUtf8(c.cali)))) << c.what;
        // CaliPoints exposes fixed-size Values and Codes arrays plus a Count of the points in use.
        const TCaliPoints& p = list.Channel(0)->CaliPoints();
        ASSERT_EQ(p.Count, c.points.size()) << c.what;
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(p.Values[i], c.points[i].first) << c.what;
            EXPECT_EQ(p.Codes[i], c.points[i].second) << c.what;
        }
        // Slots past Count must still hold code 0. This catches points left over from a longer
        // table or from a skipped key.
        for (size_t i = c.points.size(); i < p.Values.size(); ++i)
            EXPECT_EQ(p.Codes[i], 0) << c.what << ": no stale point after the table";
    }
}

// A table is built from valid text first. Then a point is corrupted and RefreshCali is rerun to
// check what survives the failure.
TEST_F(Definition, AFailedRefreshLeavesNoTable)
{
    TSampleList list;
    ASSERT_TRUE(LoadSampleList(list, OneChannel(QStringLiteral(
        R"(<ITEM key="CALI00" value="10" code="1000"/><ITEM key="CALI01" value="20" code="2000"/>)"))));
    TSampleParam* channel = list.Channel(0);
    ASSERT_EQ(channel->CaliPoints().Count, 2);
    // The value is changed only in the parameter tree. The packed table is untouched until
    // RefreshCali runs.
    channel->GetChildByKey("CALI")->GetChildByKey("CALI01")->SetValue("twenty");
    // The failed parse raises an exception. After it, Count is 0 rather than the old 2, so a
    // half-built or stale table is never left behind.
    EXPECT_EQ(RaisedText([&] { channel->RefreshCali(); }), "SP00/CALI/CALI01: 'twenty' is not a valid floating point value");
    EXPECT_EQ(channel->CaliPoints().Count, 0);
    // With zero points, CheckCali reports that there are too few points. The message begins with
    // the channel's chs text, 通道1, not with its key.
    EXPECT_EQ(channel->CheckCali(), "通道1校准点不能小于2点") << "prefixed with the display text";
}

// FURLONG is not in the unit table, so loading fails with "UNIT ERROR". The channel is
// nevertheless kept in the list.
TEST_F(Definition, UnitComesFromTheSystemTableAndIsRetried)
{
    TSampleList list;
    ASSERT_FALSE(LoadSampleList(list, OneChannel(QStringLiteral(R"(<ITEM key="CALI00" value="1" code="1"/>)"),
                                                 QStringLiteral("FURLONG"))));
    EXPECT_EQ(list.LastError(), "UNIT ERROR");
    TSampleParam* channel = list.Channel(0);
    // The failed lookup is not cached: each GetUnit call tries the table again.
    EXPECT_EQ(RaisedText([&] { channel->GetUnit(); }), "UNIT ERROR");
    // "kn" resolves to the same unit as KN, sign kN with k 1000, so the unit name matches without
    // regard to case.
    channel->AttrList().GetParam(QStringLiteral("usedunit"))->SetValue("kn");
    EXPECT_EQ(channel->GetUnit().k, 1000.0f) << "the next use tries again";
    EXPECT_EQ(channel->GetUnit().sign, "kN");
    // The table must be rebuilt after the unit changes. Only then is the point value 1 kN stored
    // as 1000, so code 1 reads back as 1000 N.
    channel->RefreshCali();
    EXPECT_EQ(channel->CodeToValue(1), 1000.0) << "force in N";
}

TEST_F(Definition, SettingsGiveTheTimingStrictly)
{
    pugi::xml_document document;
    // Reads the settings straight from the default source text, without writing a file first.
    ParseXml(document, DefaultDefinitionSource());
    TDeviceSettings settings;
    ASSERT_TRUE(settings.LoadFrom(document.document_element().child("DEVICESETTINGS")));
    const TVekTiming t = settings.GetTiming();
    EXPECT_EQ(t.DS00, 1u);
    EXPECT_EQ(t.DS10, 500u);
    EXPECT_EQ(t.DS11, 3000u);
    EXPECT_EQ(t.DS12, 20u);
    EXPECT_EQ(t.DS13, 1000u);
    EXPECT_EQ(t.DS14, 500u);
    EXPECT_EQ(t.DS15, 10000u);
    EXPECT_EQ(settings.GetLink(), "UDP");
    EXPECT_EQ(settings.GetPort(), 5000);
    EXPECT_EQ(settings.GetSettings(), "127.0.0.1;127.0.0.1");

    // Each bad value is rejected by GetTiming, not by SetValue. The rejects are a fraction, empty,
    // a negative, one past the 32-bit unsigned maximum, and a trailing suffix.
    for (const char* bad : {"1.5", "", "-1", "4294967296", "12ms"}) {
        settings.GetChildByKey("DS14")->SetValue(QString::fromLatin1(bad));
        EXPECT_EQ(RaisedText([&] { settings.GetTiming(); }),
                  QStringLiteral("DEVICESETTINGS/DS14: '%1' is not a valid integer value").arg(QLatin1String(bad)));
    }
    // 4294967295 is the largest value that fits an unsigned 32-bit field, and it is accepted.
    settings.GetChildByKey("DS14")->SetValue("4294967295");
    EXPECT_EQ(settings.GetTiming().DS14, 4294967295u);
    // Once DS13 is deleted, the missing child is read as an empty value and reported like one.
    settings.Delete(settings.IndexOf("DS13"));
    EXPECT_EQ(RaisedText([&] { settings.GetTiming(); }), "DEVICESETTINGS/DS13: '' is not a valid integer value")
        << "a missing DS value";
    settings.SetPort(0);
    // The embedded space makes the whole port value invalid, so no leading digits are taken.
    settings.AttrList().GetParam(QStringLiteral("port"))->SetValue("50 00");
    EXPECT_EQ(RaisedText([&] { settings.GetPort(); }), "DEVICESETTINGS port: '50 00' is not a valid integer value");
}

TEST_F(Definition, SaveGroupRewritesOnlyThatGroup)
{
    // Works on a copy in the scratch folder, so the installed default definition is never written.
    const QString file = PackedCopy();
    pugi::xml_document document;
    LoadXMLFile(document, file);
    TSampleList list;
    // The list and the expected tree come from the same loaded document. The test then applies the
    // expected edit to that tree by hand.
    ASSERT_TRUE(list.LoadFrom(document.document_element().child("SAMPLELIST")));
    TSampleParam* channel = list.Channel(QStringLiteral("SP01"));
    // Only MASTER00 should reach the file, because SaveGroup below names MASTER.
    channel->GetChildByKey("MASTER")->GetChildByKey("MASTER00")->SetValue("2500");
    channel->GetChildByKey("CTRL")->GetChildByKey("CTRL00")->SetValue("1");  // not saved: another group

    channel->SaveGroup(QStringLiteral("MASTER"), file);

    // Finds SP01 inside SAMPLELIST and then its MASTER element. The same value is set there so the
    // whole expected tree can be compared with the file.
    pugi::xml_node master = FindNodeByAttr(FindNodeByAttr(document.document_element().child("SAMPLELIST"),
                                                          "key", "SP01"),
                                           "key", "MASTER");
    FindNodeByAttr(master, "key", "MASTER00").attribute("value").set_value("2500");
    EXPECT_EQ(Decoded(file), XmlOf(document)) << "the same tree but for MASTER00 of SP01";
    // A group the channel does not have raises an error rather than creating an element.
    EXPECT_EQ(RaisedText([&] { channel->SaveGroup(QStringLiteral("NOPE"), file); }), "找不到参数:NOPE");
}

TEST_F(Definition, SaveGroupMakesAMissingGroupElement)
{
    // The file holds one channel whose CALI group is empty and which has no SPEED element.
    const QString file = dir.filePath(QStringLiteral("small.xml"));
    pugi::xml_document document;
    ParseXml(document, OneChannel(QString()));
    SaveXMLFile(document, file);
    TSampleList list;
    ASSERT_TRUE(LoadSampleList(list, OneChannel(QString())));
    // SPEED exists only in memory. SaveGroup must create its element under SP00 in the file.
    TParamAttrItem* speed = list.Channel(0)->Append(QStringLiteral("SPEED"));
    speed->SetValue(QStringLiteral("1"));
    list.Channel(0)->SaveGroup(QStringLiteral("SPEED"), file);
    LoadXMLFile(document, file);
    const pugi::xml_node channel = document.document_element().child("SAMPLELIST").child("SAMPLEPARAM");
    EXPECT_STREQ(FindNodeByAttr(channel, "key", "SPEED").attribute("value").value(), "1");
    // Creating SPEED must not disturb the CALI element that was already there.
    EXPECT_TRUE(FindNodeByAttr(channel, "key", "CALI")) << "the other group stays";
}

TEST_F(Definition, SaveConnectionAndZeroCodeTouchOnlyTheirAttributes)
{
    const QString file = PackedCopy();
    pugi::xml_document expected;
    LoadXMLFile(expected, file);
    const pugi::xml_node root = expected.document_element();

    TDeviceSettings settings;
    ASSERT_TRUE(settings.LoadFrom(root.child("DEVICESETTINGS")));
    // The link, port and settings values are all changed before a single SaveConnection call.
    settings.SetLink(QStringLiteral("COM"));
    settings.SetPort(3);
    settings.SetSettings(QStringLiteral("115200,N,8,1"));
    settings.SaveConnection(file);
    // The same three attributes are edited on the expected tree. Nothing else in DEVICESETTINGS
    // may differ from the file.
    root.child("DEVICESETTINGS").attribute("link").set_value("COM");
    root.child("DEVICESETTINGS").attribute("port").set_value("3");
    root.child("DEVICESETTINGS").attribute("settings").set_value("115200,N,8,1");
    EXPECT_EQ(Decoded(file), XmlOf(expected));

    // SaveZeroCode takes no path argument. It writes to the File of the device the list was built
    // with, here a stub pointing at the scratch copy.
    TDeviceStub device;
    device.File = file;
    TSampleList list(&device);
    ASSERT_TRUE(list.LoadFrom(root.child("SAMPLELIST")));
    // The CALI group's own value is what SaveZeroCode writes. The change to CTRL must stay in
    // memory only.
    list.Channel(0)->GetChildByKey("CALI")->SetValue("-1234");
    list.Channel(0)->GetChildByKey("CTRL")->SetValue("not saved");
    list.Channel(0)->SaveZeroCode();
    // Only the value attribute of SP00's CALI element differs in the expected tree. The CALI
    // points under it remain as they were.
    FindNodeByAttr(FindNodeByAttr(root.child("SAMPLELIST"), "key", "SP00"), "key", "CALI")
        .attribute("value")
        .set_value("-1234");
    EXPECT_EQ(Decoded(file), XmlOf(expected));
}

TEST_F(Definition, SaveToFileWritesTheChannelAndMakesAMissingElement)
{
    const QString file = dir.filePath(QStringLiteral("empty.xml"));
    pugi::xml_document document;
    // SAMPLELIST has no SAMPLEPARAM child, and a sibling LAYOUT element is present to check that
    // it survives.
    ParseXml(document, QStringLiteral(R"(<DEVICE key="D"><SAMPLELIST key="SP" value="1"/><LAYOUT/></DEVICE>)"));
    SaveXMLFile(document, file);
    TSampleList list;
    ASSERT_TRUE(LoadSampleList(list, OneChannel(QStringLiteral(R"(<ITEM key="CALI00" value="10" code="1000"/>)"))));
    // The channel's element is missing, so SaveToFile creates it under SAMPLELIST with its key and
    // attributes. The CALI00 point and unit come from the loaded text, not from the file.
    list.Channel(0)->SaveToFile(file);
    LoadXMLFile(document, file);
    const pugi::xml_node channel = document.document_element().child("SAMPLELIST").child("SAMPLEPARAM");
    ASSERT_TRUE(channel) << "made with tag SAMPLEPARAM";
    EXPECT_STREQ(channel.attribute("key").value(), "SP00");
    EXPECT_STREQ(channel.attribute("dataindex").value(), "1");
    // The rest of the document is left in place.
    EXPECT_TRUE(document.document_element().child("LAYOUT"));

    const QString broken = dir.filePath(QStringLiteral("nolist.xml"));
    ParseXml(document, QStringLiteral("<DEVICE/>"));
    SaveXMLFile(document, broken);
    // Without a SAMPLELIST element there is nowhere to put the channel. The error text ends with
    // the file path.
    EXPECT_EQ(RaisedText([&] { list.Channel(0)->SaveToFile(broken); }),
              QStringLiteral("xml not find node name SAMPLELIST ") + broken);
    // SaveGroup without a path falls back to the owning device. This list was built without one,
    // so the call raises an error naming SP00.
    EXPECT_EQ(RaisedText([&] { list.Channel(0)->SaveGroup(QStringLiteral("CALI")); }), "通道SP00不属于任何设备");
}

TEST_F(Definition, AxisListHasTheFourKindsInOrder)
{
    pugi::xml_document document;
    ParseXml(document, DefaultDefinitionSource());
    TAxisList axes;
    // The load key selects which channel the force and speed axes belong to. SP01 yields the keys
    // SP01 and SP01@SPEED.
    axes.SetLoadKey(QStringLiteral("SP01"));
    ASSERT_TRUE(axes.LoadFrom(document.document_element().child("UICHARTAXIS")));
    ASSERT_EQ(axes.Count(), 4);
    // Each of the four axis kinds takes a different field of TTestData: TIME takes 1.5, the
    // channel takes 2000, VALVE takes 30, and the speed axis takes 400.
    const TTestData sample{1.5f, 2000.0f, 30.0f, 400.0f};
    const struct
    {
        const char* key;
        const char* unitType;
        const char* usedUnit;
        const char* value;
        double sampleValue;
    } expected[] = {
        {"TIME", "TIME", "S", "100", 1.5},
        {"SP01", "FORCE", "KN", "3000000", 2000},
        {"VALVE", "NONE", "EMPTY", "100", 30},
        {"SP01@SPEED", "FORCE", "KN", "100000", 400},
    };
    // Axes come in a fixed order: TIME, channel, VALVE, speed.
    for (int i = 0; i < 4; ++i) {
        const TAxisType* axis = axes.Axis(i);
        EXPECT_EQ(axis->GetKey(), expected[i].key);
        EXPECT_EQ(axis->UnitType, expected[i].unitType);
        EXPECT_EQ(axis->UsedUnit, expected[i].usedUnit);
        EXPECT_EQ(axis->GetValue(), expected[i].value);
        EXPECT_EQ(axis->SampleValue(sample), expected[i].sampleValue);
    }

    // Only VALVE has an element here. The other three are still created, and the ones checked come
    // back with empty values.
    TAxisList bare;
    bare.SetLoadKey(QStringLiteral("SP07"));
    ParseXml(document, QStringLiteral(R"(<UICHARTAXIS key="A"><ITEM key="VALVE" value="5"/></UICHARTAXIS>)"));
    ASSERT_TRUE(bare.LoadFrom(document.document_element()));
    ASSERT_EQ(bare.Count(), 4) << "a kind without element is added too";
    EXPECT_EQ(bare.Axis(QStringLiteral("SP07@SPEED"))->GetValue(), "");
    EXPECT_EQ(bare.Axis(QStringLiteral("VALVE"))->GetValue(), "5");
    // A plain TAxisType reads no field and returns 0 for any sample.
    TAxisType base(QStringLiteral("X"));
    EXPECT_EQ(base.SampleValue(sample), 0);
}

TEST_F(Definition, DefaultInstallationHasOneDeviceWithTwoUsableChannels)
{
    TKeyDisplayValue root;
    // GetRootKDV reads only the root's key and value. Here the key is the device key and the value
    // is the library it loads.
    ASSERT_TRUE(GetRootKDV(PackedDefaultDefinition(), QStringLiteral("DEVICE"), root));
    EXPECT_EQ(root.GetKey(), "VEK01");
    EXPECT_EQ(root.GetValue(), "Vek.so");

    pugi::xml_document document;
    LoadXMLFile(document, PackedDefaultDefinition());
    const pugi::xml_node device = document.document_element();
    TSampleList list;
    ASSERT_TRUE(list.LoadFrom(device.child("SAMPLELIST"))) << list.LastError().toStdString();
    ASSERT_EQ(list.Count(), 2);
    const struct
    {
        const char* key;
        int index;
        double forceAtTopCode;  // N at code 3000000
        const char* maxForce;   // kN
    } channels[] = {{"SP00", 0, 300000, "300"}, {"SP01", 1, 3000000, "3000"}};
    for (const auto& c : channels) {
        TSampleParam* channel = list.Channel(QString::fromLatin1(c.key));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->GetDataIndex(), c.index);
        // An empty string from CheckCali means the table passes. Both channels also have at least
        // three points.
        EXPECT_EQ(channel->CheckCali(), QString()) << c.key;
        EXPECT_GE(channel->CaliPoints().Count, 3) << c.key;
        EXPECT_EQ(channel->CodeToValue(3000000), c.forceAtTopCode) << c.key;
        EXPECT_EQ(channel->GetUnit().sign, "kN");
        EXPECT_EQ(channel->GetChildByKey("MASTER")->GetChildValue("MASTER00"), c.maxForce);
        // Every channel must have all eight groups. Otherwise SaveGroup on a missing one would
        // create an element, or raise an error for a group the channel lacks.
        for (const char* group : {"CALI", "CTRL", "MASTER", "PID", "TEST", "PARAM", "PROTECT", "SPEED"})
            EXPECT_NE(channel->GetChildByKey(QString::fromLatin1(group)), nullptr) << c.key << " " << group;
        // Each channel key must also appear in LAYOUT.
        EXPECT_TRUE(FindNodeByAttr(device.child("LAYOUT"), "key", c.key)) << "a screen for " << c.key;
    }
    for (const char* key : {"EC00", "EC01", "ECTIME"})
        EXPECT_TRUE(FindNodeByAttr(device.child("EXPORTCHANNEL"), "key", key)) << key;
    for (const char* key : {"ECC00", "ECC01"})
        EXPECT_TRUE(FindNodeByAttr(device.child("EXPORTCONTROLCHANNEL"), "key", key)) << key;
    for (const char* key : {"KDVUIBAR", "KDVUITESTPARAM", "KDVUICHART"})
        EXPECT_TRUE(FindNodeByAttr(device.child("KDVUI"), "key", key)) << key;
    for (const char* key : {"TIME", "SP00", "SP01", "VALVE", "SP00@SPEED", "SP01@SPEED"})
        EXPECT_TRUE(FindNodeByAttr(device.child("UICHARTAXIS"), "key", key)) << key;
}

TEST_F(Definition, PackingKeepsADefinitionThatIsThere)
{
    const QString target = dir.filePath(QStringLiteral("device/xml/VEK01.xml"));
    // Runs the packing tool as a separate process, and the exit code is the result. The target's
    // device/xml folders do not exist yet.
    auto pack = [&] {
        return QProcess::execute(QStringLiteral(PACKXML_PATH), {QStringLiteral(OSTRANA_DEFAULT_DEVICE), target});
    };
    ASSERT_EQ(pack(), 0);
    TKeyDisplayValue root;
    ASSERT_TRUE(GetRootKDV(target, QStringLiteral("DEVICE"), root)) << "packed, folder made";
    pugi::xml_document changed;
    // Replaces the packed file with one whose root key is CHANGED. A second run must leave it as
    // it is.
    ParseXml(changed, QStringLiteral(R"(<DEVICE key="CHANGED" value="Vek.so"/>)"));
    SaveXMLFile(changed, target);
    ASSERT_EQ(pack(), 0);
    ASSERT_TRUE(GetRootKDV(target, QStringLiteral("DEVICE"), root));
    EXPECT_EQ(root.GetKey(), "CHANGED") << "never overwritten";
    // A missing source gives a nonzero exit, and no output file is created.
    EXPECT_NE(QProcess::execute(QStringLiteral(PACKXML_PATH), {dir.filePath("missing.xml"), dir.filePath("x.xml")}), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.xml")));
}
