// The strength test's run on the fake machine: its single load step, the
// break watched on every sample, the block result and its storage, the R11
// question, the edit state of a group half done, a lost link.
#include "tests/testmethod/kelt/KeltFixture.h"

#include "plugins/testmethod/common/storage/TestStorage.h"

#include "package/db/DataSet.h"
#include "package/registry/Sys.h"
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::DefinitionItem;
using tmfakes::KeltFixture;
using tmfakes::SetAttr;

namespace {

class KeltRun : public KeltFixture
{
protected:
    // Returns the fake controller's recorded step list by reference, so a test can clear it before
    // each run and then read back exactly what that run sent.
    std::vector<TStepValue>& Steps() { return machine().device.controller.steps; }
    // Reads one value from the data database with bound parameters. A failed query fails the test
    // here, and the empty QVariant it returns makes the caller's comparison fail as well.
    QVariant Stored(const QString& sql, const QVariantList& values)
    {
        QVariant v;
        EXPECT_TRUE(sys().DBData()->GetValue(sql, v, values)) << sql.toStdString();
        return v;
    }
    QStringList Columns(IDB* db, const char* table)
    {
        TDataSet rows;
        // The table name is bound as a parameter, so the same statement serves every table name
        // passed in.
        rows.SetSQL(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {QString::fromLatin1(table)});
        db->OpenSQL(&rows);
        QStringList names;
        for (rows.First(); !rows.Eof(); rows.Next())
            names << rows.FieldValue(QStringLiteral("name")).toString().toLower();
        return names;
    }
};

// One load-step variant: the MB (target) and BC (hold) texts as typed, then the target flag and
// value, the hold flag and seconds, and the status text the run shows.
struct StepCase
{
    const char* name;
    const char* mb;
    const char* bc;
    bool target;
    // Expected target in newtons: "500" typed in kN becomes 500000. The kN factor is therefore
    // applied before the step reaches the controller.
    double targetN;
    bool hold;
    // Expected hold in seconds. With no hold entered the step still carries 65535, per the first
    // and third cases.
    int holdS;
    const char* status;
};

} // namespace

TEST_F(KeltRun, TheSingleStepCarriesRateTargetAndHoldAsEntered)
{
    const StepCase cases[] = {
        // Neither target nor hold: the controller holds until the break.
        {"none", "", "", false, 0, false, 65535, "预加载 加载速度:0.5MPa/s(11.25kN/s)"},
        // The hold goes out as it stands (the modulus program adds its margin; this one not).
        {"hold", "", "30", false, 0, true, 30, "预加载 加载速度:0.5MPa/s(11.25kN/s) 保持时间:30s"},
        {"target", "500", "", true, 500000, false, 65535, "预加载 加载速度:0.5MPa/s(11.25kN/s) 目标值:500kN"},
    };
    Load();
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the recorded steps and sets the state back to tsNone. Each run then
        // starts idle and leaves exactly one step to check, ending at tsBefore.
        Steps().clear();
        sys().SetTestState(tsNone);
        SetParam("MB", U(c.mb));
        SetParam("BC", U(c.bc));
        // If Run fails, the error dialog texts are joined with '|' into the failure message.
        ASSERT_TRUE(test->Run()) << Dialog("error").join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(Steps().size(), 1u);
        const TStepValue& step = Steps().front();
        EXPECT_EQ(step.Kind, 1);
        EXPECT_EQ(step.SpeedChannel, test->ControlSource());
        // The rate is the 0.5 MPa/s entry times the 22500 mm² of the default cube: 11250 N/s,
        // which the status shows as 11.25kN/s.
        EXPECT_DOUBLE_EQ(step.Speed, 0.5 * 22500);
        EXPECT_EQ(step.TargetChannel != nullptr, c.target);
        EXPECT_DOUBLE_EQ(step.Target, c.targetN);
        EXPECT_EQ(step.HoldChannel != nullptr, c.hold);
        EXPECT_EQ(step.Hold, c.holdS);
        EXPECT_EQ(sys().TestState(), tsBefore);
        EXPECT_EQ(Status(5), U(c.status));
        // The time channel takes the same rate in N/s as the step.
        EXPECT_DOUBLE_EQ(test->TimeChannel()->Rate, 0.5 * 22500);
    }
}

TEST_F(KeltRun, StepTextOfARateInForceAndATargetInStress)
{
    // The definition is edited before loading: SD is labelled in N/s with the value 12000, and MB
    // is labelled in MPa with its k attribute emptied.
    Load([](pugi::xml_node root) {
        SetAttr(DefinitionItem(root, "PARAM", "SD"), "chs", U("加载速度(N/s)"));
        SetAttr(DefinitionItem(root, "PARAM", "SD"), "value", "12000");
        SetAttr(DefinitionItem(root, "PARAM", "MB"), "chs", U("目标值(MPa)"));
        SetAttr(DefinitionItem(root, "PARAM", "MB"), "k", "");
    });
    // Expected text for a 20 MPa target: 12000 N/s reads 12kN/s, and 20 MPa × 22500 mm² = 450000 N
    // reads 450kN.
    SetParam("MB", "20");
    // The area is updated before the step text is built, since an MPa target is converted to force
    // through the current area.
    test->UpdateArea();
    test->LoadStepText();
    EXPECT_EQ(test->StepDescription(), U("加载速度:12kN/s 目标值:20MPa(450kN)"));
    // GG 0 together with a shape name that is not in the list leaves no usable area, so the text
    // becomes the area-error text.
    SetParam("GG", "0");
    SetParam("SS", U("不存在"));
    test->UpdateArea();
    test->LoadStepText();
    EXPECT_EQ(test->StepDescription(), U("面积有误")) << "a target in MPa needs an area";
}

TEST_F(KeltRun, ARefusedStepStopsTheMachineAndTheTestStaysIdle)
{
    Load();
    // The fake controller refuses steps from index 0, so the very first step is refused.
    machine().device.controller.refuseStepsFrom = 0;
    // Run's result is not checked here. What matters is the message, the state staying tsNone and
    // the Stop command sent to the machine.
    test->Run();
    EXPECT_EQ(Dialog("message"), QStringList{U("发送步骤失败!")});
    EXPECT_EQ(sys().TestState(), tsNone);
    EXPECT_TRUE(machine().device.controller.calls.contains(QStringLiteral("Stop")));
}

TEST_F(KeltRun, AGroupOfThreeBreaksIsStoredWithItsResultByItsRule)
{
    Load();
    // The break is watched from the first sample of the single step, with
    // the control device working (no program step to wait for).
    RunBlock(670);
    // 670 kN is 670000 N over 22500 mm², which is 29.78 MPa, printed with one decimal as 29.8.
    EXPECT_EQ(test->Block(0).Text1, U("670.00"));
    EXPECT_EQ(test->Block(0).Text2, U("29.8"));
    EXPECT_EQ(panel.Of(QStringLiteral("block")).first(), U("block 0 670.00|29.8"));
    EXPECT_EQ(panel.Of(QStringLiteral("edit")).last(), U("edit 0 0")) << "a group half done keeps its parameters";
    RunBlock(760);
    RunBlock(810);
    EXPECT_EQ(test->BlockCount(), 3);
    EXPECT_EQ(panel.Of(QStringLiteral("edit")).last(), U("edit 1 0")) << "a complete group may change";
    // R01 over 29.8, 33.8, 36.0: none beyond 15 % of the median, the mean.
    EXPECT_EQ(test->GroupText2(), U("33.2"));
    // The group's primary key is the bm value under which the info, param and data rows of this
    // group are stored.
    const QString code = test->Store().GroupPrimaryKey();
    EXPECT_EQ(Stored(QStringLiteral("SELECT yxqd FROM info WHERE [key]=? AND bm=?"), {test->GetKey(), code}).toString(),
              U("33.2"));
    // bmxh=2 selects the second block's row, the 760 kN break.
    EXPECT_EQ(Stored(QStringLiteral("SELECT yxlz FROM param WHERE [key]=? AND bm=? AND bmxh=2"), {test->GetKey(), code})
                  .toString(),
              U("760.00"));
    // One data row per block, three in all.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM data WHERE [key]=? AND bm=?"), {test->GetKey(), code}).toInt(),
              3);
    const std::vector<TTestSample> curve = TTestStorage(sys().DBIndex(), sys().DBData()).ReadCurve(test->GetKey(), code, 3);
    ASSERT_FALSE(curve.empty());
    // The info rows keep no program values: no column was added for them.
    for (IDB* db : {sys().DBIndex(), sys().DBData()})
        EXPECT_FALSE(Columns(db, "info").contains(QStringLiteral("p04")));
}

TEST_F(KeltRun, R11AsksWhereTheBreakLiesAndAStarredBlockIsJudgedByTheRule)
{
    // The RESULT group's value is set to R11 in the definition before loading, which turns on the
    // question asked after each break.
    Load([](pugi::xml_node root) { SetAttr(root.child("UITESTPARAM").find_child_by_attribute("key", "RESULT"), "value", "R11"); });
    RunBlock(670);
    dialog().answers = {false}; // block 2 broke outside the two loads
    RunBlock(700);
    RunBlock(720);
    EXPECT_EQ(Dialog("ask"), QStringList(3, U("系统提示|折断是否位于两个集中荷载之内?")));
    // 700000 N / 22500 mm² is 31.1 MPa. The "no" answer marks the block with a leading star.
    EXPECT_EQ(test->Block(1).Text2, U("*31.1"));
    // 720000 N / 22500 mm² is 32.0 MPa, unstarred.
    EXPECT_EQ(test->Block(2).Text2, U("32.0"));
    // The two others, 29.8 and 32.0, agree within 15 %: their mean.
    EXPECT_EQ(test->GroupText2(), U("30.9"));
    // The stored strength text keeps the star, so the mark survives in the param table.
    EXPECT_EQ(Stored(QStringLiteral("SELECT yxqd FROM param WHERE [key]=? AND bm=? AND bmxh=2"),
                     {test->GetKey(), test->Store().GroupPrimaryKey()})
                  .toString(),
              U("*31.1"));
}

TEST_F(KeltRun, ABlockWithoutAreaKeepsItsForce)
{
    // With SS not used, the area comes from GG alone.
    Load([](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "SS"), "used", "0"); });
    // The block is recorded directly without Run: six samples at times 0 to 5 with forces rising
    // by 100000 N, ending at 500000 N.
    test->InitRecord(TBreakSettings{}, 0);
    for (int i = 0; i <= 5; ++i)
        test->ProcessSample(float(i), 100000.0f * float(i));
    SetParam("GG", "0");
    test->UpdateArea();
    // Block 0's result is computed straight from the recorded samples. The force text stays 500.00
    // kN while the strength becomes the zero-area text.
    test->CalcBlockStrength(0);
    EXPECT_EQ(test->Block(0).Text1, U("500.00"));
    EXPECT_EQ(test->Block(0).Text2, U("面积为零"));
}

TEST_F(KeltRun, ALostLinkEndsTheBlockAsTheStopCommandDoes)
{
    Load();
    ASSERT_TRUE(test->Run());
    EnterLoading();
    Tick(100);
    // Error code 255 on the connection stands for the lost link. The next tick stops the block:
    // state tsStop, a Stop command and exactly one error dialog.
    machine().device.connect.errorCode = 255;
    Tick(110);
    EXPECT_EQ(sys().TestState(), tsStop);
    EXPECT_TRUE(machine().device.controller.calls.contains(QStringLiteral("Stop")));
    EXPECT_EQ(Dialog("error").size(), 1);
    // With the error cleared, the next tick finishes the stopped block and the state returns to
    // tsNone.
    machine().device.connect.errorCode = 0;
    EXPECT_EQ(Tick(0), tsNone);
    EXPECT_EQ(test->BlockCount(), 0) << "a block of under 5 s is not kept";
}
