// Loading, registering, activating, saving and closing a test of the
// elastic-modulus method, and the refusals of its type.
#include "plugins/testmethod/lumo/Lumo.h"
#include "tests/testmethod/LumoFixture.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/Raised.h"

#include "package/db/DataSet.h"
#include "package/files/SysFunction.h"
#include "package/registry/SysException.h"
#include "package/startup/OnTimeManager.h"
#include "package/startup/QueryManagers.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace TestMethod;
using tmfakes::LumoFixture;

namespace {

// Each dotted key is looked up in the UI, channel and control-channel managers; a key found in any
// of them counts once.
const QStringList kDottedKeys = {"LUMO01.KDVUITESTPARAM", "LUMO01.KDVUICHART", "LUMO01.ECTIME", "LUMO01.ECSTRENGTH",
                                 "LUMO01.ECCSTRENGTH"};

// What the test leaves registered anywhere, one line each.
QStringList Registered()
{
    TSys& s = sys();
    QStringList found;
    for (const QString& key : kDottedKeys) {
        if (s.UIManager()->IndexOf(key) >= 0 || s.ChannelManager()->IndexOf(key) >= 0
            || s.ControlChannelManager()->IndexOf(key) >= 0)
            found << key;
    }
    // The dynamic_cast gives null for any other manager type, and then no listener line is added.
    if (auto* onTime = dynamic_cast<TOnTimeManager*>(s.OnTimeManager()); onTime && onTime->Count() > 0)
        found << "on-time listener";
    if (auto* changed = dynamic_cast<TDelegateEvent*>(s.TestChangedState()); changed && changed->Count() > 0)
        found << "TestChangedState";
    // After one load the list holds seven lines: the five keys plus the on-time listener and the
    // TestChangedState handler.
    return found;
}

class LumoDefinition : public LumoFixture
{
protected:
    // The type as the plug-in registers it.
    TLumo& Type()
    {
        // The type is created on first use and given the key "Lumo.so", so every load in one test
        // goes through the same type object.
        if (!type) {
            type = std::make_unique<TLumo>();
            type->SetKey("Lumo.so");
        }
        return *type;
    }
    QString RaisedByType(const QString& fileName)
    {
        // RaisedText returns the text of what the call raised, or "<nothing raised>" if nothing
        // was raised.
        return RaisedText([&] { Type().LoadTest(fileName); });
    }
    void TearDown() override
    {
        // The type and its tests are released before the fixture's own teardown runs.
        type.reset();
        LumoFixture::TearDown();
    }
    std::unique_ptr<TLumo> type;
};

void InsertInfo(const QString& file, const QStringList& statements)
{
    {
        // A named SQLite connection writes rows straight into the file. The inner block ends the
        // connection and query objects before removeDatabase, as Qt requires that no QSqlDatabase
        // object still uses a connection being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "info-rows");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& s : statements)
            ASSERT_TRUE(q.exec(s)) << qPrintable(s);
    }
    QSqlDatabase::removeDatabase("info-rows");
}

} // namespace

TEST_F(LumoDefinition, TheTypeRefusesWhatIsNotOneOfItsTestsAndLeavesNothingBehind)
{
    const QString good = system->WriteDefinition();
    ASSERT_EQ(Type().LoadTest(good), 0);
    EXPECT_EQ(Registered().size(), 7);

    // A second load of the same file is refused because the key LUMO01 is already loaded.
    EXPECT_EQ(RaisedByType(good), "key exists LUMO01");
    EXPECT_EQ(Type().Count(), 1) << "the loaded test stays";

    const QString missing = system->Path("test/xml/none.xml");
    EXPECT_EQ(RaisedByType(missing), "not find file " + missing);

    // A definition naming another type's library is refused by this type.
    const QString kelt = system->WriteDefinition([](pugi::xml_node root) { root.attribute("value") = "Kelt.so"; },
                                                 "kelt.xml");
    EXPECT_EQ(RaisedByType(kelt), "TestType error Kelt.so");

    // A root node that is not TEST is refused, and the message names the file.
    const QString device = system->WriteDefinition([](pugi::xml_node root) { root.set_name("DEVICE"); }, "dev.xml");
    EXPECT_EQ(RaisedByType(device), "xml not find node name TEST " + device);

    Type().UnloadTest(0);
    EXPECT_EQ(Type().Count(), 0);
    EXPECT_EQ(Registered(), QStringList()) << "unloading undoes every registration";
    // No handler is left on either main-window event once the test is unloaded.
    EXPECT_EQ(system->window.protectEvent.Count(), 0);
    EXPECT_EQ(system->window.displayRefreshed.Count(), 0);
}

TEST_F(LumoDefinition, ATestWhoseActivationFailsIsReleasedWhole)
{
    const QString file = system->WriteDefinition();
    // Without the index template the index database cannot be made, so activation fails after the
    // keys are registered.
    QFile::remove(system->Path("test/index/Lumo.mdb"));
    EXPECT_EQ(RaisedByType(file), QString::fromUtf8("试验索引文件无法创建!"));
    EXPECT_EQ(Type().Count(), 0);
    EXPECT_EQ(Registered(), QStringList()) << "registered before the activation failed, undone since";
    EXPECT_EQ(system->window.protectEvent.Count(), 0);

    // A key another publisher holds already: refused by the manager, and the
    // keys registered before it are withdrawn again.
    struct Holder : IExportChannelQuery
    {
        IKeyDisplayValue* GetKDV(const QString&) override { return nullptr; }
        IExportChannel* GetChannel(const QString&) override { return nullptr; }
        IKeyDisplayValue* GetOwner() override { return nullptr; }
    } holder;
    // The registration is kept as a local, so the key still belongs to the holder during the
    // second load.
    TRegistration held = RegQuery(sys().ChannelManager(), QString("LUMO01.ECTIME"), &holder);
    EXPECT_NE(RaisedByType(file), "<nothing raised>");
    EXPECT_EQ(Registered(), QStringList{"LUMO01.ECTIME"}) << "only the other publisher's key";
    EXPECT_EQ(Type().Count(), 0);
}

TEST_F(LumoDefinition, RegisteredKeysAreDottedUnderTheTestKey)
{
    Load();
    TSys& s = sys();
    ASSERT_GE(s.UIManager()->IndexOf("LUMO01.KDVUITESTPARAM"), 0);
    EXPECT_EQ(s.UIManager()->GetKDV(s.UIManager()->IndexOf("LUMO01.KDVUITESTPARAM")), test->TestParamKDV());
    // A lower-case key finds the same entry, so lookups ignore case.
    EXPECT_EQ(s.UIManager()->GetKDV(s.UIManager()->IndexOf("lumo01.kdvuichart")), test->ChartKDV());
    EXPECT_EQ(s.ChannelManager()->GetItem(s.ChannelManager()->IndexOf("LUMO01.ECTIME")), test->TimeChannel());
    EXPECT_EQ(s.ChannelManager()->GetItem(s.ChannelManager()->IndexOf("LUMO01.ECSTRENGTH")),
              test->StrengthChannel());
    EXPECT_EQ(s.ControlChannelManager()->GetItem(s.ControlChannelManager()->IndexOf("LUMO01.ECCSTRENGTH")),
              test->ControlChannel());
    EXPECT_EQ(test->GetUI("LUMO01.KDVUITESTPARAM"), nullptr) << "the run panel comes from the plug-in's windows, not set up here";
    // One load adds one handler to each of the two window events.
    EXPECT_EQ(system->window.protectEvent.Count(), 1);
    EXPECT_EQ(system->window.displayRefreshed.Count(), 1);
}

TEST_F(LumoDefinition, ActivationBindsTheMachineAndPreparesTheGroup)
{
    Load();
    EXPECT_TRUE(QFile::exists(system->Path("index/LUMO01.mdb"))) << "made from the index template";
    EXPECT_TRUE(QFile::exists(system->Path("data/LUMO01.mdb")));
    QVariant count;
    EXPECT_TRUE(sys().DBData()->GetValue("select count(*) from param", count));
    EXPECT_TRUE(sys().DBIndex()->GetValue("select count(*) from info", count));

    EXPECT_EQ(test->LoadChannel(), &machine().force);
    EXPECT_EQ(test->StrengthChannel()->Source(), &machine().force);
    EXPECT_EQ(test->LoadDevice(), &machine().device);
    // The load channel index is 1, the number later used in "Up 1" and in the channels shown by
    // OnTime.
    EXPECT_EQ(test->LoadChannelIndex(), 1);
    EXPECT_EQ(test->ControlSource(), &machine().control);
    EXPECT_EQ(test->ControlChannel()->Source(), &machine().control);
    EXPECT_EQ(test->ControlDevice(), &machine().device);
    EXPECT_EQ(test->LoadSpeedChannel(), &machine().speed);
    // Activation leaves exactly one ring on the speed channel: disabled, per the definition's P00
    // False, with count 10 and span 5.
    ASSERT_EQ(machine().speed.rings.size(), 1u);
    EXPECT_FALSE(machine().speed.rings[0].Enabled) << "SPEED P00 False";
    EXPECT_EQ(machine().speed.rings[0].Count, 10);
    EXPECT_EQ(machine().speed.rings[0].Span, 5);

    EXPECT_TRUE(test->ProtectSent());
    ASSERT_EQ(machine().device.controller.protects.size(), 1u);
    const TProtectValue& p = machine().device.controller.protects[0];
    EXPECT_TRUE(p.Enabled0 && p.Enabled1);
    // The limits go out in newtons: 2000 kN as 2000000 and 50 kN/s as 50000.
    EXPECT_EQ(p.Value0, 2000000) << "2000 kN";
    EXPECT_EQ(p.Value1, 50000) << "50 kN/s";
    EXPECT_EQ(p.Value2, 0);

    EXPECT_EQ(test->AxisList()->Kind("TIME")->UnitType, "TIME");
    EXPECT_EQ(test->AxisList()->Kind("LOAD")->UnitType, "FORCE");
    EXPECT_EQ(test->AxisList()->Kind("STRENGTH")->UnitType, "STRESS");
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "0001") << "the next group number";
    EXPECT_EQ(test->Record().SampleCapacity(), 1024);
    EXPECT_EQ(sys().TestState(), tsNone);
    EXPECT_FLOAT_EQ(test->UnitItem().k, 1000);
    EXPECT_EQ(test->UnitItem().sign, "kN");

    // Main-window event 3 sends the limits again; a refusal is reported.
    machine().device.controller.answerProtect = false;
    system->window.protectEvent.Exec(nullptr);
    EXPECT_FALSE(test->ProtectSent());
    EXPECT_EQ(dialog().calls, QStringList{QString::fromUtf8("error: 保护参数发送失败!")});

    // Each OnTime call asks the device to show the load channel, 1.
    test->OnTime(nullptr);
    EXPECT_EQ(machine().device.shownChannels, QList<int>{1});
}

TEST_F(LumoDefinition, TheNewestStoredGroupGivesTheUsedParameters)
{
    Load();
    // The test is closed and released so the rows can be written into its data file, and then
    // loaded again from it.
    test->CloseTest();
    test.reset();
    // A9 is the newest row for LUMO01. The OTHER row is newer still but belongs to another key and
    // is passed over.
    InsertInfo(system->Path("data/LUMO01.mdb"),
               {"insert into info (key, bm, zh, ss, gg, sd, p00, p02, p05, syrq) values "
                "('LUMO01', 'A1', 'A1', '立方体100', '1', '0.6', '3', '12', '0.02', '2024-01-01T10:00:00')",
                "insert into info (key, bm, zh, ss, gg, sd, p00, p02, p05, syrq) values "
                "('LUMO01', 'A9', 'A9', '八角形', '2', '0.4', '4', '13', '0.03', '2024-03-01T10:00:00')",
                "insert into info (key, bm, zh, sd, syrq) values ('OTHER', 'Z9', 'Z9', '9', '2025-01-01T10:00:00')"});
    Load();
    // The next group number follows A9 as B0. Used parameters take the stored values, while GG
    // (not used) and an unknown shape name keep the definition's values.
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "B0") << "NextStr of the newest group's A9";
    EXPECT_EQ(test->ParamItem("SD")->GetValue(), "0.4") << "used: restored";
    EXPECT_EQ(test->ParamItem("P00")->GetValue(), "4");
    EXPECT_EQ(test->ParamItem("P02")->GetValue(), "13");
    EXPECT_EQ(test->ParamItem("P05")->GetValue(), "0.03");
    EXPECT_EQ(test->ParamItem("GG")->GetValue(), "22500") << "not used: the definition's value stays";
    EXPECT_EQ(test->ParamItem("SS")->GetValue(), QString::fromUtf8("立方体150")) << "not one of the shapes: kept";
}

TEST_F(LumoDefinition, AForceUnitMissingFromTheUnitListIsAUnitError)
{
    Load([](pugi::xml_node root) {
        // The SYS item S01 names a force unit that is not in the unit list.
        root.child("SYS").find_child_by_attribute("key", "S01").attribute("value") = "KGF";
    });
    EXPECT_FALSE(test->ProtectSent()) << "the limits cannot be converted";
    EXPECT_EQ(RaisedText([&] { test->UnitItem(); }), "UNIT ERROR");
    // A second lookup raises again, so the failed lookup is not cached.
    EXPECT_EQ(RaisedText([&] { test->UnitItem(); }), "UNIT ERROR") << "looked up again, not kept as found";
}

TEST_F(LumoDefinition, SavingWritesOneGroupOrTheParameterListIntoTheFile)
{
    Load();
    TParamAttrItem* speed = test->ParamGroup("SPEED");
    speed->GetChildByKey("P03")->SetValue("True");
    test->ParamItem("SD")->SetValue("0.8");
    // Only the SPEED group is written to the file. The SD change stays in memory, and the file
    // still reads 0.5 after the save.
    test->SaveParamGroup(*test->UITestParam(), "SPEED", QString());
    EXPECT_NE(RaisedText([&] { test->SaveParamGroup(*test->UITestParam(), "NOSUCH", QString()); }),
              "<nothing raised>");

    test->TestParams()->GetChildByKey("TP01")->SetValue("True");
    // Saving the test-parameter list also reads the TP01 flag back, so NoControlDevice is true
    // afterwards.
    test->SaveTestParamList(*test->TestParamList(), QString());
    EXPECT_TRUE(test->NoControlDevice());

    pugi::xml_document saved;
    ASSERT_TRUE(LoadXMLFile(saved, file));
    pugi::xml_node root = saved.document_element();
    EXPECT_STREQ(tmfakes::DefinitionItem(root, "SPEED", "P03").attribute("value").value(), "True");
    EXPECT_STREQ(tmfakes::DefinitionItem(root, "PARAM", "SD").attribute("value").value(), "0.5")
        << "only the saved group is written";
    EXPECT_STREQ(root.child("TESTPARAMLIST").first_child().find_child_by_attribute("key", "TP01")
                     .attribute("value").value(),
                 "True");
    EXPECT_TRUE(root.child("LAYOUT")) << "the other parts stay";
    EXPECT_TRUE(root.child("EX"));
}

TEST_F(LumoDefinition, ClosingUnbindsDisconnectsAndUnregisters)
{
    Load();
    // The state is set to tsStop before closing, and closing returns it to tsNone.
    sys().SetTestState(tsStop);
    // The rings are cleared first, so the single ring found afterwards is the one that closing
    // puts back.
    machine().speed.rings.clear();
    EXPECT_TRUE(test->CloseTest());
    EXPECT_EQ(Registered(), QStringList());
    EXPECT_EQ(sys().TestState(), tsNone);
    ASSERT_EQ(machine().speed.rings.size(), 1u) << "the speed channel back to its default ring";
    EXPECT_FALSE(machine().speed.rings[0].Enabled);
    EXPECT_EQ(test->LoadChannel(), nullptr);
    EXPECT_EQ(test->LoadDevice(), nullptr);
    QVariant count;
    EXPECT_THROW(sys().DBData()->GetValue("select count(*) from param", count), Exception) << "disconnected";
    EXPECT_EQ(test->UITestParam(), nullptr) << "parts freed";
    // A second close returns true as well.
    EXPECT_TRUE(test->CloseTest()) << "closing twice is harmless";
    test.reset();
}

TEST_F(LumoDefinition, ASpeedChannelItsPublisherTookBackIsNeverReachedAgain)
{
    Load();
    ASSERT_EQ(test->LoadSpeedChannel(), &machine().speed);
    // The display manager frees its speed channels before the test is closed.
    machine().UnpublishSpeed();
    const auto rings = machine().speed.rings.size();
    const auto dampings = machine().speed.dampings.size();
    EXPECT_EQ(test->LoadSpeedChannel(), nullptr);
    sys().SetTestState(tsTest);
    sys().SetTestState(tsNone); // editable again: the damping is switched off where there is one
    // The state changes, a new search and closing must leave the withdrawn channel's ring and
    // damping lists exactly as they were.
    test->FindSpeedChannels();
    EXPECT_TRUE(test->CloseTest());
    EXPECT_EQ(machine().speed.rings.size(), rings);
    EXPECT_EQ(machine().speed.dampings.size(), dampings);
    test.reset();
}

TEST_F(LumoDefinition, UpAndPositionOnlyWhenIdle)
{
    Load();
    // Up and Position succeed only while the state is tsNone; under tsTest both return false
    // without reaching the controller.
    EXPECT_TRUE(test->Up());
    EXPECT_TRUE(test->Position());
    sys().SetTestState(tsTest);
    EXPECT_FALSE(test->Up());
    EXPECT_FALSE(test->Position());
    // "SetProtect 1" comes from activation, before the two commands issued while idle.
    EXPECT_EQ(machine().device.controller.calls, (QStringList{"SetProtect 1", "Up 1", "Position 1"}));
    EXPECT_TRUE(test->EndTest());
    // EndTest ends with a Stop command to the controller.
    EXPECT_EQ(machine().device.controller.calls.last(), "Stop");
}
