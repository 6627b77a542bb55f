// The run state machine of a test tick by tick on the fake machine with the
// system's manual clock: the start checks, the entry wait, loading, the
// break and the stored block, the stop rules, a lost controller link, the
// automatic restart and the end of a group.
#include "tests/testmethod/RunFixture.h"

#include "plugins/testmethod/common/storage/TestStorage.h"
#include "tests/support/Raised.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::DefinitionItem;
using tmfakes::RunFixture;
using tmfakes::SetAttr;

namespace {

// Adds nothing to RunFixture; its helpers (LoadRun, Tick, SetParam, Dialog, Status) drive the test
// and the fake machine.
class Run : public RunFixture
{
};

// One refused start: a trace name, the parameter key that gets the bad value, that value, and the
// exact error dialog text expected.
struct InputCase
{
    const char* name;
    const char* key;
    const char* value;
    const char* error;
};

} // namespace

TEST_F(Run, EachStartCheckRefusesTheRunWithItsMessage)
{
    const InputCase cases[] = {
        {"no group number", "ZH", "", "组号不能为空!"},
        {"zero area", "GG", "0", "面积输入有误!"},
        {"negative area", "GG", "-22500", "面积输入有误!"},
        {"rate not a number", "SD", "abc", "速度输入有误!"},
        {"no blocks", "KS", "0", "试验块数输入有误(块数范围1~100)!"},
        {"too many blocks", "KS", "101", "试验块数输入有误(块数范围1~100)!"},
    };
    // The definition is loaded once with its PARAM item SS marked unused, and every case then runs
    // on the same loaded test.
    LoadRun([](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "SS"), "used", "0"); });
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog log is cleared for each case so that Dialog("error") holds only this case's
        // message.
        system->window.dialog.calls.clear();
        // The previous value is kept and put back at the end of the case, so each case breaks
        // exactly one input while all the others stay valid.
        const QString before = test->ParamItem(c.key)->GetValue();
        SetParam(c.key, U(c.value));
        EXPECT_FALSE(test->Run());
        EXPECT_EQ(Dialog("error"), QStringList{U(c.error)});
        EXPECT_EQ(sys().TestState(), tsNone);
        SetParam(c.key, before);
    }
    // Every input is back after the loop, so each refusal above came from its own bad value alone.
    EXPECT_TRUE(test->Run()) << "the same inputs restored start the run";
    EXPECT_EQ(sys().TestState(), tsBefore);
}

namespace {

// edit changes the XML definition before loading (and may be empty), call triggers the strict
// read, named is the group/key path printed after the file name, and message is the conversion
// error.
struct MalformedCase
{
    const char* name;
    std::function<void(pugi::xml_node)> edit;
    std::function<void(TLumoTest&)> call;
    const char* named; // where the value stands, after the file
    const char* message;
};

} // namespace

// A value of the definition read strictly that is no number says where it
// stands: the file, the group and the key, then what was wrong with it.
TEST_F(Run, AMalformedValueNamesItsFileGroupAndKey)
{
    const MalformedCase cases[] = {
        {"run parameter missing", [](pugi::xml_node root) {
             // Removing TP30 entirely makes the strict read see an empty value, hence the '' in
             // the expected message.
             pugi::xml_node tp30 = root.child("TESTPARAMLIST").first_child().find_child_by_attribute("key", "TP30");
             tp30.parent().remove_child(tp30);
         }, [](TLumoTest& t) { t.Run(); }, "TESTPARAMLIST/TP30", "'' is not a valid floating point value"},
        {"run parameter no Boolean", [](pugi::xml_node root) { SetTp(root, "TP34", "ja"); },
         [](TLumoTest& t) { t.Run(); }, "TESTPARAMLIST/TP34", "'ja' is not a valid boolean value"},
        {"entry wait", [](pugi::xml_node root) { SetTp(root, "TP21", "1 min"); },
         [](TLumoTest& t) { t.Run(); }, "TESTPARAMLIST/TP21", "'1 min' is not a valid floating point value"},
        {"block count", [](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "KS"), "value", "abc"); },
         [](TLumoTest& t) { t.CanEditParam("SS"); }, "PARAM/KS", "'abc' is not a valid integer value"},
        {"factor of a key", [](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "P02"), "value", "x"); },
         [](TLumoTest& t) { t.GetParamValue("P02"); }, "PARAM/P02", "'x' is not a valid floating point value"},
        {"speed ring", {}, [](TLumoTest& t) {
             // This case breaks the loaded parameter instead of the definition, which is why its
             // edit is empty.
             t.ParamGroup("SPEED")->GetChildByKey("P01")->SetValue("");
             t.SetSpeedRing(true);
         }, "SPEED/P01", "'' is not a valid integer value"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads its own edited definition; the TearDown/SetUp pair at the end rebuilds
        // the fixture so one case's edit never reaches the next.
        LoadRun(c.edit);
        // The exception text must be exactly the file name, ": ", the group/key path, ": " and the
        // conversion message.
        EXPECT_EQ(RaisedText<EConvertError>([&] { c.call(*test); }),
                  test->FileName() + ": " + c.named + ": " + c.message);
        EXPECT_EQ(sys().TestState(), tsNone);
        TearDown();
        SetUp();
    }
}

TEST_F(Run, ANewGroupWhoseRecordCodeIsStoredDoesNotStart)
{
    LoadRun();
    // Storing the group record first makes Run find the group's key already present and refuse
    // with a message dialog instead of an error.
    ASSERT_TRUE(test->Store().SaveInfo());
    EXPECT_FALSE(test->Run());
    EXPECT_EQ(Dialog("message"), QStringList{U("组号 ") + test->Store().GroupPrimaryKey() + U(" 已存在!")});
    EXPECT_EQ(sys().TestState(), tsNone);
}

TEST_F(Run, ABlockGoesFromStartThroughEntryAndLoadingToItsStoredResult)
{
    LoadRun([](pugi::xml_node root) { SetTp(root, "TP23", "3"); });
    ASSERT_TRUE(test->Run());
    // Three rising readings are asked for ("TP23"); the newest three are kept.
    EXPECT_EQ(Tick(1), tsBefore);
    // Tick values are kN; right after Run the entry wait counts down from its default of 60 s.
    EXPECT_EQ(Status(5), U("运行等待时间还剩余:60s"));
    EXPECT_EQ(Tick(5), tsBefore) << "armed at the entry force";
    EXPECT_TRUE(test->BlockRun().EntryWait().Armed());
    EXPECT_EQ(Tick(6), tsBefore);
    EXPECT_EQ(Tick(7), tsBefore) << "three readings kept; the check runs from the next";
    EXPECT_EQ(Tick(6.5), tsBefore) << "6, 7, 6.5 do not rise";
    EXPECT_EQ(Tick(8), tsBefore) << "7, 6.5, 8 do not rise";
    // 6.5, 8 and 9 rise strictly and the oldest of them, 6.5, is above 5 kN, so the entry is
    // declared on this tick.
    EXPECT_EQ(Tick(9), tsEntry) << "6.5, 8, 9 rise and the oldest is above 5 kN";
    // LastSample 2 means samples 0 to 2: the three kept readings become the record's first
    // samples, with loads in N (6.5 kN is stored as 6500).
    EXPECT_EQ(test->Record().LastSample(), 2) << "the three readings are the first samples";
    EXPECT_FLOAT_EQ(test->Record().Sample(0).Time, 0);
    EXPECT_FLOAT_EQ(test->Record().Sample(2).Time, 0.2f) << "times from the first of them";
    EXPECT_FLOAT_EQ(test->Record().Sample(0).Load, 6500);
    EXPECT_EQ(Tick(10), tsTest);
    EXPECT_EQ(test->Record().LastSample(), 3) << "the next tick records on";
    EXPECT_NEAR(test->Record().Sample(3).Time, 0.3, 1e-3) << "the block clock continues from the replay";

    // Loads the block until it breaks at 300 kN.
    LoadToBreak(300);
    EXPECT_EQ(ControllerCalls().count("Stop"), 1) << "the break stops the machine";
    EXPECT_EQ(Tick(0), tsNone) << "the block is stored on the next tick";
    EXPECT_EQ(test->BlockCount(), 1);
    EXPECT_EQ(panel.Of("block"), QStringList{U("block 0 %1|%2").arg(test->Block(0).Text1, test->Block(0).Text2)});
    // 300000 N over 150 mm × 150 mm = 22500 mm² gives 13.33, shown as 13.3.
    EXPECT_EQ(test->Block(0).Text1, "13.3") << "300 kN over 150 mm × 150 mm";
    EXPECT_TRUE(panel.calls.contains("edit 1 0"));
    EXPECT_TRUE(test->Store().GroupExists(test->Store().GroupPrimaryKey()));
    // A separate storage opened on the same databases reads block 1's curve, so the curve really
    // reached the database rather than only memory.
    TTestStorage storage(sys().DBIndex(), sys().DBData());
    EXPECT_FALSE(storage.ReadCurve(test->GetKey(), test->Store().GroupPrimaryKey(), 1).empty());
    EXPECT_EQ(Dialog("error"), QStringList());
    EXPECT_FALSE(test->BlockRun().RestartPending()) << "LX 0: the next block waits for the operator";
}

TEST_F(Run, TheEntryWaitRunsOutAndStopsTheMachine)
{
    // TP21 = 2 s entry wait; the ticks of 1000, 1000 and 100 ms reach 2.1 s in total.
    LoadRun([](pugi::xml_node root) { SetTp(root, "TP21", "2"); });
    ASSERT_TRUE(test->Run());
    EXPECT_EQ(Tick(1, 1000), tsBefore);
    EXPECT_EQ(Status(5), U("运行等待时间还剩余:1s"));
    EXPECT_EQ(Tick(1, 1000), tsBefore);
    // At 2.0 s the run still waits; only the first tick past TP21, here at 2.1 s, ends the wait.
    EXPECT_EQ(Tick(1, 100), tsStop);
    EXPECT_EQ(Status(5), U("超出运行等待时间,试验停止!"));
    EXPECT_TRUE(ControllerCalls().contains("Stop"));
    // The stopped run reaches tsNone on the following tick, and no block is stored.
    EXPECT_EQ(Tick(1), tsNone);
    EXPECT_EQ(test->BlockCount(), 0);
}

TEST_F(Run, AStoppedBlockIsKeptOnlyFromFiveSecondsAndWhenTheOperatorSaysSo)
{
    const struct
    {
        int ticks; // 100 ms loading ticks before the stop
        bool answer;
        bool asked;
        int blocks;
    } cases[] = {
        {30, true, false, 0},  // under 5 s: discarded without asking
        {60, false, true, 0},  // 5 s and more: asked, no
        {60, true, true, 1},   // asked, yes: stored
    };
    // TP23 0 asks for no rising readings, so the 6 kN tick enters loading at once.
    LoadRun([](pugi::xml_node root) { SetTp(root, "TP23", "0"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        system->window.dialog.calls.clear();
        // The queued answer is what the fake dialog returns to a save question, if one is asked.
        system->window.dialog.answers = {c.answer};
        const int before = test->BlockCount();
        ASSERT_TRUE(test->Run());
        EXPECT_EQ(Tick(6), tsEntry) << "no rising readings asked: the entry force starts the loading";
        // Loading ticks are 100 ms, so 30 ticks are 3 s, under the 5 s limit, and 60 ticks are 6
        // s, over it.
        for (int i = 0; i < c.ticks; ++i)
            Tick(10 + i * 0.5);
        ASSERT_EQ(sys().TestState(), tsTest);
        EXPECT_TRUE(test->Stop());
        EXPECT_EQ(sys().TestState(), tsStop);
        EXPECT_EQ(Status(5), U("试验停止"));
        EXPECT_EQ(Dialog("ask").contains(U("提示|是否保存试验数据?")), c.asked);
        EXPECT_EQ(test->BlockCount(), before + c.blocks);
        // The same loaded test serves every case, which is why the block count is compared with
        // its value before the case.
        EXPECT_EQ(Tick(0), tsNone);
    }
}

TEST_F(Run, StoppingWhileTheBreakIsHandledStoresTheBlock)
{
    LoadRun();
    ASSERT_TRUE(test->Run());
    EnterLoading();
    LoadToBreak();
    // A stop after the break but before the next tick keeps the block without asking, and that
    // next tick must not store it a second time.
    EXPECT_TRUE(test->Stop());
    EXPECT_EQ(test->BlockCount(), 1);
    EXPECT_EQ(Dialog("ask"), QStringList());
    EXPECT_EQ(Tick(0), tsNone);
    EXPECT_EQ(test->BlockCount(), 1) << "stored once";
}

TEST_F(Run, ALostControllerLinkEndsTheRunAsTheStopCommandDoes)
{
    // Code 255 on a connected link is a link without frames; a dropped connection reports code 0.
    const struct
    {
        const char* name;
        bool loading; // lost while loading (else while waiting for the entry force)
        bool connected;
        int code;
    } cases[] = {
        {"no frames while waiting", false, true, 255},
        {"no frames while loading", true, true, 255},
        {"disconnected while loading", true, false, 0},
    };
    LoadRun();
    tmfakes::FakeConnect& link = machine().device.connect;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        system->window.dialog.calls.clear();
        machine().device.controller.calls.clear();
        // The link is made healthy again before each case's Run, since the previous case left it
        // broken.
        link.connected = true;
        link.errorCode = 0;
        ASSERT_TRUE(test->Run());
        if (c.loading)
            EnterLoading();
        link.connected = c.connected;
        link.errorCode = c.code;
        // The very next tick after the link is lost ends the run as a lost link and sends Stop.
        EXPECT_EQ(Tick(12), tsStop);
        EXPECT_TRUE(ControllerCalls().contains("Stop")) << "the machine is told to stop";
        ASSERT_EQ(Dialog("error").size(), 1);
        EXPECT_TRUE(Dialog("error")[0].contains(U("与控制器失去联系"))) << qPrintable(Dialog("error")[0]);
        EXPECT_EQ(Tick(12), tsNone);
        // EnterLoading loads for well under 5 s, so the lost link discards the block without
        // asking.
        EXPECT_EQ(test->BlockCount(), 0) << "under 5 s of loading nothing is kept";
    }
}

TEST_F(Run, TheNextBlockStartsByItselfAfterLXSecondsButNeverAfterTheLast)
{
    // LX 2 s between blocks, and KS 2 blocks in the group.
    LoadRun([](pugi::xml_node root) {
        SetAttr(DefinitionItem(root, "PARAM", "LX"), "value", "2");
        SetAttr(DefinitionItem(root, "PARAM", "KS"), "value", "2");
    });
    ASSERT_TRUE(test->Run());
    EnterLoading();
    LoadToBreak();
    EXPECT_EQ(Tick(0), tsNone);
    EXPECT_TRUE(test->BlockRun().RestartPending());
    // 1000 ms after the first block is stored, 1 s of the LX wait is left; 1100 ms more makes 2.1
    // s and the next block starts without Run.
    EXPECT_EQ(Tick(0, 1000), tsNone);
    EXPECT_EQ(Status(5), U("等待运行剩余时间:1s"));
    EXPECT_EQ(Tick(0, 1100), tsBefore) << "started by itself";
    EnterLoading();
    LoadToBreak();
    EXPECT_EQ(Tick(0), tsNone);
    EXPECT_EQ(test->BlockCount(), 2);
    // After the KS-th block no restart is pending, and the group result row is shown.
    EXPECT_FALSE(test->BlockRun().RestartPending()) << "the group is complete";
    EXPECT_EQ(panel.Of("row").size(), 1) << "the group result is shown";
    // Waiting a further 5 s starts nothing once the group is complete.
    EXPECT_EQ(Tick(0, 5000), tsNone);

    // The next run: the group's record exists, so without a new group no run starts.
    EXPECT_FALSE(test->Run());
    EXPECT_EQ(Dialog("message").last(), U("组号 ") + test->Store().GroupPrimaryKey() + U(" 已存在!"));
    // A new group number opens a new group, and Run clears the panel and the block count.
    SetParam("ZH", "0002");
    EXPECT_TRUE(test->Run()) << "another group number starts a new group";
    EXPECT_EQ(test->BlockCount(), 0);
    EXPECT_TRUE(panel.calls.contains("clear"));
}

TEST_F(Run, ABlockKeptAtAStopNeverStartsTheNextByItself)
{
    LoadRun([](pugi::xml_node root) {
        SetTp(root, "TP23", "0");
        SetAttr(DefinitionItem(root, "PARAM", "LX"), "value", "2");
        SetAttr(DefinitionItem(root, "PARAM", "KS"), "value", "3");
    });
    // Stopped while the break is handled, then after 6 s of loading with the block kept.
    for (const bool atBreak : {true, false}) {
        SCOPED_TRACE(atBreak ? "at the break" : "kept when asked");
        // Yes is queued for the save question of the case that stops after 6 s of loading.
        system->window.dialog.answers = {true};
        const int before = test->BlockCount();
        ASSERT_TRUE(test->Run());
        EnterLoading();
        if (atBreak)
            LoadToBreak();
        else
            for (int i = 0; i < 60; ++i)
                Tick(10 + i * 0.5);
        // The count of steps sent before Stop; it must be unchanged 5 s later, proving no program
        // was sent for a next block.
        const size_t steps = machine().device.controller.steps.size();
        EXPECT_TRUE(test->Stop());
        EXPECT_EQ(test->BlockCount(), before + 1) << "the block is kept";
        EXPECT_FALSE(test->BlockRun().RestartPending());
        EXPECT_EQ(Tick(0), tsNone);
        EXPECT_EQ(Tick(0, 5000), tsNone) << "the operator starts the next block";
        EXPECT_EQ(machine().device.controller.steps.size(), steps) << "no program sent";
    }
}

TEST_F(Run, EndingAGroupEarlyStoresTheMissingBlocksAndTheGroupResult)
{
    LoadRun();
    // With no block stored yet, EndGroup returns true without asking anything.
    EXPECT_TRUE(test->EndGroup()) << "no block: nothing to end";
    EXPECT_EQ(Dialog("ask"), QStringList());
    ASSERT_TRUE(test->Run());
    EnterLoading();
    LoadToBreak();
    Tick(0);
    ASSERT_EQ(test->BlockCount(), 1);

    // No to NewTest's question keeps the current group and its one block.
    system->window.dialog.answers = {false};
    EXPECT_FALSE(test->NewTest()) << "the operator keeps the group";
    EXPECT_EQ(test->BlockCount(), 1);
    EXPECT_TRUE(test->EndGroup());
    // NewTest and EndGroup each asked the same question once; EndGroup then went on to end the
    // group.
    EXPECT_EQ(Dialog("ask"), (QStringList{U("提示|确定结束本组试验?"), U("提示|确定结束本组试验?")}));
    // EndGroup filled the group up to three blocks, so the result row reads invalid.
    EXPECT_EQ(test->BlockCount(), 3);
    EXPECT_EQ(panel.Of("row"), QStringList{U("row 1 3 |结果无效")});
    QVariant missing;
    // Counts the group's rows stored with '--' in both yxlz and yxqd, the marks the never-run
    // blocks get.
    ASSERT_TRUE(sys().DBData()->GetValue(
        QStringLiteral("SELECT COUNT(*) FROM param WHERE bm = ? AND yxlz = '--' AND yxqd = '--'"), missing,
        {test->Store().GroupPrimaryKey()}));
    EXPECT_EQ(missing.toInt(), 2) << "blocks 2 and 3 stored as never run";
    system->window.dialog.calls.clear();
    // With the group complete, neither EndGroup nor NewTest asks.
    EXPECT_TRUE(test->EndGroup()) << "a complete group: nothing to end";
    EXPECT_TRUE(test->NewTest());
    EXPECT_EQ(Dialog("ask"), QStringList());
}

TEST_F(Run, UpAndPositionOnlyBetweenRuns)
{
    LoadRun();
    ASSERT_TRUE(test->Run());
    // During a run both Up and Position are refused; after Stop and one tick both are accepted.
    EXPECT_FALSE(test->Up());
    EXPECT_FALSE(test->Position());
    EXPECT_TRUE(test->Stop());
    Tick(0);
    EXPECT_TRUE(test->Up());
    EXPECT_TRUE(test->Position());
    EXPECT_TRUE(ControllerCalls().contains("Up 1"));
}

TEST_F(Run, IdleProtectionIsClearedAfterABlock)
{
    LoadRun();
    ASSERT_TRUE(test->Run());
    EnterLoading();
    LoadToBreak();
    // The fake link reports code 1 as the block ends; the tick that stores the block clears it
    // with ClearError 1 0.
    machine().device.connect.errorCode = 1;
    Tick(0);
    EXPECT_EQ(machine().device.connect.clears, QStringList{"ClearError 1 0"});
}

TEST_F(Run, WithAControlDeviceTheBlockLoadsAlongItsProgram)
{
    LoadRun([](pugi::xml_node root) {
        // With TP01 False the test drives the block along a program, sending the first step
        // already at Run.
        SetTp(root, "TP01", "False");
        SetTp(root, "TP23", "0");
    });
    ASSERT_TRUE(test->Run());
    EXPECT_EQ(sys().TestState(), tsBefore) << "the program's first step sent";
    ASSERT_EQ(machine().device.controller.steps.size(), 1u);
    EXPECT_TRUE(Status(5).startsWith(U("预加载 "))) << qPrintable(Status(5));
    EXPECT_EQ(Tick(6), tsEntry);
    EXPECT_TRUE(Status(5).startsWith(U("试验加载中 加载速度:"))) << qPrintable(Status(5));
    // The status names the target of the step being loaded, here 11.25 kN.
    EXPECT_TRUE(Status(5).contains(U("目标值:11.25kN"))) << "the step being loaded";
    EXPECT_EQ(Tick(8), tsTest);
    EXPECT_TRUE(test->Stop());
    EXPECT_TRUE(ControllerCalls().contains("Stop"));
    EXPECT_EQ(Tick(0), tsNone);
}

TEST_F(Run, AProgramTheControllerRefusesLeavesNoRunBehind)
{
    LoadRun([](pugi::xml_node root) { SetTp(root, "TP01", "False"); });
    // The controller refuses the very first step.
    machine().device.controller.refuseStepsFrom = 0;
    test->Run();
    EXPECT_EQ(Dialog("message"), QStringList{U("发送步骤失败!")});
    // Stop is sent once even though the step was refused.
    EXPECT_EQ(ControllerCalls().count("Stop"), 1) << "the unanswered step may have reached the controller";
    EXPECT_EQ(sys().TestState(), tsNone);
    // No entry wait is left running, so a tick at the entry force still finds tsNone.
    EXPECT_EQ(Tick(6), tsNone) << "no entry wait without a program";
}

TEST_F(Run, ATestClosedDuringARunStopsTheMachine)
{
    LoadRun();
    ASSERT_TRUE(test->Run());
    EnterLoading();
    // CloseTest during loading sends Stop and leaves the test state at tsNone without waiting for
    // a tick.
    EXPECT_TRUE(test->CloseTest());
    EXPECT_TRUE(ControllerCalls().contains("Stop"));
    EXPECT_EQ(sys().TestState(), tsNone);
}

TEST_F(Run, AFailingTickDuringLoadingStopsTheMachineBeforeTheErrorGoesOn)
{
    LoadRun();
    ASSERT_TRUE(test->Run());
    EnterLoading();
    machine().force.fails = true;
    // Execute is called directly after refreshing the sample index so that the exception from the
    // failing force channel reaches the test instead of the Tick helper.
    sys().RefreshSampleIndex();
    EXPECT_THROW(test->Execute(), std::exception);
    // The run is already at tsStop and Stop has gone to the controller when the exception leaves
    // Execute.
    EXPECT_EQ(sys().TestState(), tsStop);
    EXPECT_TRUE(ControllerCalls().contains("Stop"));
    machine().force.fails = false;
    // Once the channel works again, a single tick finishes the stop.
    EXPECT_EQ(Tick(0), tsNone);
}
