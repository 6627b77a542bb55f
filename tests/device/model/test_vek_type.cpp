// The device type and the device's definition: what the type refuses to
// open, the registrations a device makes and withdraws, a loading that fails
// half way, the connection settings and the record's values.
#include "tests/device/VekFixture.h"

#include "tests/support/Raised.h"
#include "package/files/SysFunction.h"
#include "package/startup/OnTimeManager.h"

#include <QFile>


namespace {

// Fixture whose helper gathers what a device has registered across all managers.
class VekType : public VekFixture
{
protected:
    // Keys registered with each manager that a device uses.
    QStringList Registered()
    {
        // One list covering the UI, channel and control-channel managers, plus the listener count,
        // lets a single comparison check every registration at once.
        QStringList keys;
        TSys& s = sys();
        for (int i = 0; i < s.UIManager()->Count(); ++i)
            keys << QStringLiteral("ui ") + s.UIManager()->GetKDV(i)->GetKey();
        for (int i = 0; i < s.ChannelManager()->Count(); ++i)
            keys << QStringLiteral("channel ") + s.ChannelManager()->GetKDV(i)->GetKey();
        for (int i = 0; i < s.ControlChannelManager()->Count(); ++i)
            keys << QStringLiteral("control ") + s.ControlChannelManager()->GetKDV(i)->GetKey();
        // The listener count is only reachable through the concrete manager, hence the cast from
        // the interface.
        keys << QStringLiteral("listeners %1").arg(dynamic_cast<TOnTimeManager*>(s.OnTimeManager())->Count());
        return keys;
    }
};

TEST_F(VekType, RefusesDefinitionsItCannotOpenWithTheirMessages)
{
    // The link and type are built without Open so that LoadDevice can be fed crafted files. The
    // good file is loaded first, so loading "same" afterwards collides with its key VEK01.
    link = std::make_unique<TSimCommunication>(clock);
    type = std::make_unique<TVek>(Env());
    const QString good = stand.Definition(QStringLiteral("good.xml"), [](pugi::xml_document& d) { FastTiming(d); }, GetDeviceTypeKey());
    ASSERT_EQ(type->LoadDevice(good), 0);
    const QString missing = stand.Folder() + QStringLiteral("/missing.xml");
    const QString test = stand.Definition(
        QStringLiteral("test.xml"), [](pugi::xml_document& d) { d.document_element().set_name("TEST"); },
        GetDeviceTypeKey());
    const QString other = stand.Definition(QStringLiteral("other.xml"), {}, QStringLiteral("Other.so"));
    // Same content as good.xml, so it carries the same device key and must be refused.
    const QString same = stand.Definition(QStringLiteral("same.xml"), [](pugi::xml_document& d) { FastTiming(d); }, GetDeviceTypeKey());
    const struct
    {
        QString file;
        QString message;
    } cases[] = {
        {missing, QStringLiteral("not find file ") + missing},
        {test, QStringLiteral("xml not find node name DEVICE ") + test},
        {other, QStringLiteral("DeviceType error Other.so")},
        {same, QStringLiteral("key exists VEK01")},
    };
    // RaisedText catches the exception thrown by LoadDevice and returns its text for comparison.
    for (const auto& c : cases)
        EXPECT_EQ(RaisedText([&] { type->LoadDevice(c.file); }), c.message);
    EXPECT_EQ(type->Count(), 1) << "nothing more was loaded";
}

TEST_F(VekType, ADeviceRegistersItsPartsUnderItsKeyAndWithdrawsThemWhenUnloaded)
{
    Open({}, {}, false);
    // Every key is prefixed with the device key: one UI bar, two load channels, two control
    // channels, and one timer listener.
    EXPECT_EQ(Registered(), QStringList({"ui VEK01.KDVUIBAR", "channel VEK01.EC00", "channel VEK01.EC01",
                                         "control VEK01.ECC00", "control VEK01.ECC01", "listeners 1"}));
    IExportChannel* force = sys().ChannelManager()->GetItem(1);
    ASSERT_TRUE(force);
    // The registered channel is the device's own LoadChannel(1) object, not a copy.
    EXPECT_EQ(force, static_cast<IExportChannel*>(&device->LoadChannel(1)));
    EXPECT_EQ(force->UnitType(), "FORCE");
    EXPECT_EQ(Supports<IExportChannelDev>(force)->GetChannelIndex(), 1);
    EXPECT_EQ(sys().ControlChannelManager()->GetItem(0)->GetBaseDevice(), static_cast<IDevice*>(device));
    // A lowercase key finds the device, so IndexOf ignores case.
    EXPECT_EQ(type->IndexOf(QStringLiteral("vek01")), 0);

    // Unloading withdraws every registration, leaving only the listener count at 0.
    type->UnloadDevice(0);
    EXPECT_EQ(Registered(), QStringList({"listeners 0"}));
    EXPECT_EQ(type->Count(), 0);
}

TEST_F(VekType, ALoadingThatFailsAfterRegisteringLeavesNothingBehind)
{
    link = std::make_unique<TSimCommunication>(clock);
    type = std::make_unique<TVek>(Env());
    const struct
    {
        const char* ds;
        const char* value;
    } cases[] = {{"DS13", "abc"}, {"DS11", "0"}, {"DS14", "-1"}};
    for (const auto& c : cases) {
        // The same file name is rewritten on each pass, with one setting spoiled each time.
        const QString bad = stand.Definition(QStringLiteral("bad.xml"), [&](pugi::xml_document& d) {
            NodeByKeys(d, QStringLiteral("DEVICESETTINGS/") + c.ds).attribute("value").set_value(c.value);
        }, GetDeviceTypeKey());
        EXPECT_THROW(type->LoadDevice(bad), Exception) << c.ds << "=" << c.value;
        // After every failure the type holds no device and every manager is empty again.
        EXPECT_EQ(type->Count(), 0);
        EXPECT_EQ(Registered(), QStringList({"listeners 0"})) << c.ds << "=" << c.value;
    }
    const QString unbound = stand.Definition(QStringLiteral("unbound.xml"), [](pugi::xml_document& d) {
        // EC01 is bound to SP07, a channel that the sample list does not contain.
        NodeByKeys(d, QStringLiteral("EXPORTCHANNEL/EC01")).attribute("value").set_value("SP07");
    }, GetDeviceTypeKey());
    EXPECT_EQ(RaisedText([&] { type->LoadDevice(unbound); }), "VekDevice SampleList can not find SP07");
    EXPECT_EQ(Registered(), QStringList({"listeners 0"}));
}

TEST_F(VekType, ADefinitionWithoutControlChannelsLoadsAndRegistersThemAnyway)
{
    Open({}, [](pugi::xml_document& d) { d.document_element().remove_child("EXPORTCONTROLCHANNEL"); }, false);
    EXPECT_TRUE(Registered().contains("control VEK01.ECC00"));
    // With EXPORTCONTROLCHANNEL removed, the control channels are still registered, but with no
    // parameter bound.
    EXPECT_EQ(device->ControlChannel(0).Param(), nullptr) << "its defaults: bound to no channel";
    EXPECT_EQ(device->SampleParamOf(&device->ControlChannel(0)), nullptr);
    EXPECT_EQ(device->GetKDV(QStringLiteral("VEK01.KDVUIBAR"))->GetDisplay(), QString())
        << "the parts after the missing one keep their defaults";
}

TEST_F(VekType, ConnectTakesTheStoredSettingsAndWritesOnlyChangedOnes)
{
    Open({}, {}, false);
    // The raw bytes are read so that any rewrite of the file shows, not just changed values.
    const auto contents = [this] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray before = contents();
    ASSERT_TRUE(device->Connect(QString(), 0, QString()));
    // "UDP" equals the stored link, so nothing changes and the file stays byte for byte the same.
    ASSERT_TRUE(device->Connect(QStringLiteral("UDP"), 0, QString()));
    EXPECT_EQ(contents(), before) << "the stored settings again: the file is not rewritten";
    EXPECT_TRUE(device->IsConnected());

    // An empty link text keeps the stored link, which is why "UDP" is still in the file
    // afterwards.
    ASSERT_TRUE(device->Connect(QString(), 5001, QStringLiteral("127.0.0.1;127.0.0.2")));
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "port"), "5001");
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "settings"), "127.0.0.1;127.0.0.2");
    EXPECT_EQ(FileValue(file, QStringLiteral("DEVICESETTINGS"), "link"), "UDP");

    // A failed try leaves the device disconnected, not in its earlier connected state.
    link->TryResult = false;
    EXPECT_FALSE(device->Connect(QString(), 0, QString()));
    EXPECT_FALSE(device->IsConnected());
}

TEST_F(VekType, TheRecordGivesTheChannelValuesAndTheTimeInSeconds)
{
    Open({}, [](pugi::xml_document& d) {
        // DS00 = 10 scales the record's time. A Time of 300 reads as 300 * 10 * 0.001 = 3 s.
        NodeByKeys(d, QStringLiteral("DEVICESETTINGS/DS00")).attribute("value").set_value("10");
    });
    Ticks(3);
    const TRealtimeRecord record = device->Link().Record();
    ASSERT_GT(record.Time, 0) << "real-time frames arrive after the initialisation";
    double value = 0;
    ASSERT_TRUE(device->GetChannelValue(-1, value));
    EXPECT_DOUBLE_EQ(value, record.Time * 10 * 0.001);
    const struct
    {
        int code;
        double expected;
    } cases[] = {{-10, double(record.Status)}, {-2, double(record.Valve)}, {0, double(record.Code0)},
                 {1, double(record.Code1)}};
    for (const auto& c : cases) {
        ASSERT_TRUE(device->GetChannelValue(c.code, value)) << c.code;
        EXPECT_EQ(value, c.expected) << c.code;
    }
    EXPECT_FALSE(device->GetChannelValue(2, value));
    EXPECT_FALSE(device->GetChannelValue(-3, value));
}

TEST_F(VekType, ADeviceWritesItselfIntoItsDefinitionWhichLoadsAgain)
{
    Open({}, {}, false);
    // Load channel 1 is rebound to SP00, and channel 1's PID25 is set to 7, so the reload can show
    // that both survived.
    device->LoadChannel(1).SetValue(QStringLiteral("SP00"));
    device->Samples().Channel(1)->GetChildByKey("PID")->GetChildByKey("PID25")->SetValue(QStringLiteral("7"));
    pugi::xml_document document;
    LoadXMLFile(document, file);
    // The control-channel part is removed so that SaveTo must build it again.
    document.document_element().remove_child("EXPORTCONTROLCHANNEL");
    ASSERT_TRUE(device->SaveTo(document.document_element()));
    EXPECT_TRUE(document.document_element().child("KDVUI")) << "parts the device does not write stay";
    EXPECT_TRUE(document.document_element().child("LAYOUT"));
    EXPECT_EQ(QString::fromUtf8(NodeByKeys(document, QStringLiteral("EXPORTCONTROLCHANNEL/ECC01")).name()), "ITEM")
        << "a missing part is made";

    const QString copy = stand.Folder() + QStringLiteral("/copy.xml");
    ASSERT_TRUE(SaveXMLFile(document, copy));
    type->UnloadDevice(0);
    // The device is reloaded from the copy, so every value checked below comes from what SaveTo
    // wrote.
    device = type->Device(type->LoadDevice(copy));
    EXPECT_EQ(device->GetDisplay(), "压力试验机");
    EXPECT_EQ(device->LoadChannel(1).Param(), device->Samples().Channel(0)) << "bound as it was saved";
    EXPECT_EQ(device->ControlChannel(1).Param(), device->Samples().Channel(1));
    EXPECT_EQ(device->Samples().Channel(1)->GetChildByKey("PID")->GetChildValue("PID25"), "7");
    EXPECT_EQ(device->ControllerObject().Adapter().Timing().DS11, 200u);
}

TEST_F(VekType, StatusCodesHaveTheirTexts)
{
    Open({}, {}, false);
    const struct
    {
        int code;
        const char* text;
    } cases[] = {{0, ""}, {1, "空闲保护"}, {2, "速度保护"}, {3, "最大力值保护"}, {4, "最大阀口保护"},
                 {5, "传感器断开"}, {6, "通信断开"}, {7, "传感器接反"}, {8, ""},
                 {252, ""}, {253, "读数超出校准表范围, 请校准该通道"}, {254, "与控制器指令不一致"},
                 {255, "与控制器失去联系"}};
    for (const auto& c : cases)
        EXPECT_EQ(device->GetErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
}

}  // namespace
