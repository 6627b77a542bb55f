// The run panel in network mode, over the stand-ins for the outside
// programs: the sample strip only with the exchange database, a run refused
// without a sample, a fetched sample filling the group, every finished
// block handed over, and the strip locked while a block runs.
#include "tests/testmethod/LumoFixture.h"
#include "tests/testmethod/network/NetworkFixture.h"
#include "plugins/testmethod/common/network/NetworkSamples.h"
#include "tests/support/Screenshot.h"
#include "plugins/testmethod/ui/run/TfrmUITestParam.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/IntfObj.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::NetworkFolder;

namespace {

// Opens a run panel over a loaded test, with or without a network folder in the program folder.
// The folder is created before the panel, so the panel finds it when it is built and starts in
// network mode.
class PanelNetwork : public tmfakes::LumoFixture
{
protected:
    // The panel is closed and its deferred deletion flushed before the network folder and the base
    // fixture go, so no live panel outlives the folder it was opened over.
    void TearDown() override
    {
        if (panel)
            panel->CloseUI();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        network.reset();
        LumoFixture::TearDown();
    }
    void Open(bool networkMode)
    {
        Load();
        if (networkMode)
            network = std::make_unique<NetworkFolder>(TSysRootIntfObj::ProgramFolder());
        panel = new TfrmUITestParam(*test);
        panel->resize(320, 760);
    }
    // These lookups by object name return null when nothing matches, and the tests dereference the
    // result at once, so a renamed widget crashes the test instead of failing an assertion.
    QWidget* Child(const char* name) { return panel->findChild<QWidget*>(QString::fromLatin1(name)); }
    QAction* Action(const char* name) { return panel->findChild<QAction*>(QString::fromLatin1(name)); }

    std::unique_ptr<NetworkFolder> network;
    QPointer<TfrmUITestParam> panel;
};

} // namespace

TEST_F(PanelNetwork, WithoutTheExchangeDatabaseThereIsNoSampleStrip)
{
    Open(false);
    panel->show();
    EXPECT_FALSE(panel->NetworkMode());
    EXPECT_FALSE(Child("pnlSH")->isVisible());
    Action("actRun")->trigger();
    EXPECT_FALSE(dialog().calls.contains(U("error: 请先选择样品编号"))) << "running needs no sample number";
}

TEST_F(PanelNetwork, ARunNeedsASample)
{
    Open(true);
    panel->show();
    ASSERT_TRUE(panel->NetworkMode());
    EXPECT_TRUE(Child("pnlSH")->isVisible());
    Action("actRun")->trigger();
    EXPECT_EQ(dialog().calls, QStringList{U("error: 请先选择样品编号")});
    EXPECT_EQ(sys().TestState(), tsNone) << "no run started";
}

TEST_F(PanelNetwork, AFetchedSampleFillsTheGroup)
{
    Open(true);
    // Rows are separated by ';' and fields by '|', in the column order of the testnum table
    // written below: id, synum, xmid, Curorder, testcount, grou_table, guige, keynum. S-001 has
    // done 1 of 5 tests, S-002 0 of 2, and S-003 all 4 of 4.
    NetworkFolder::SampleRows(U("7|S-001|X1|1|5|G1|150x150|K1;8|S-002|X2|0|2|G2|100x100|K2;9|S-003|X3|4|4|G3|x|K3"));
    NetworkFolder::GetsynumExit(0, 200);
    static_cast<QAbstractButton*>(Child("btnSH"))->click();
    EXPECT_EQ(panel->SampleTexts(), (QStringList{"S-001", "S-002", "S-003"}));
    EXPECT_EQ(panel->SampleIndex(), 0);
    EXPECT_EQ(panel->RowValue("ZH"), "S-001") << "the group number";
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "S-001");
    // KS is the tests still to run: 5 minus the 1 done gives 4. The grid holds one row per block
    // plus the group row, so it has 5.
    EXPECT_EQ(panel->RowValue("KS"), "4");
    EXPECT_EQ(panel->ResultRows(), 5) << "the result grid follows KS";
    EXPECT_EQ(panel->RowValue("P04"), "150x150");
    panel->show();
    SaveScreenshot(*panel, QStringLiteral("TfrmUITestParam-network"));

    // Choosing S-002 reloads the group: 2 minus 0 done gives KS 2, and so 3 grid rows.
    static_cast<QComboBox*>(Child("cbbSH"))->setCurrentIndex(1);
    EXPECT_EQ(panel->RowValue("ZH"), "S-002");
    EXPECT_EQ(panel->ResultRows(), 3);

    // Probe only brings the protected SetBlockCount into reach and adds no members. A block count
    // of 1 makes the group look started, which must block a change of sample.
    struct Probe : TLumoTest
    {
        using TMethodTest::SetBlockCount;
    };
    static_cast<Probe*>(test.get())->SetBlockCount(1);
    static_cast<QComboBox*>(Child("cbbSH"))->setCurrentIndex(0);
    EXPECT_EQ(dialog().calls, QStringList{U("error: 该组试验未结束,不能修改组号!")});
    EXPECT_EQ(panel->SampleIndex(), 1) << "the box stays on the group's sample";
    EXPECT_EQ(panel->RowValue("ZH"), "S-002");
    static_cast<Probe*>(test.get())->SetBlockCount(0);

    dialog().calls.clear();
    // S-003 has done all 4 of its 4 tests, so KS becomes 0, which falls outside the block range
    // and raises the range error.
    static_cast<QComboBox*>(Child("cbbSH"))->setCurrentIndex(2);
    EXPECT_EQ(test->ParamItem("KS")->GetValue(), "0") << "all its tests done";
    EXPECT_EQ(dialog().calls, QStringList{U("error: 试验块数输入有误(块数范围1~100)!")});
    EXPECT_EQ(panel->ResultRows(), 3) << "the grid keeps its rows";

    dialog().calls.clear();
    // With the fetch program removed, the next fetch fails with a missing-file error, and the list
    // already loaded is kept.
    QFile::remove(network->Program("Getsynum.exe"));
    panel->FetchSampleNumbers();
    ASSERT_EQ(dialog().calls.size(), 1);
    EXPECT_TRUE(dialog().calls[0].startsWith("error: file not exists")) << dialog().calls[0].toStdString();
    EXPECT_EQ(panel->SampleTexts().size(), 3) << "the list stays";
}

TEST_F(PanelNetwork, TheRereadTimerReadsTheTableAgain)
{
    Open(true);
    // The row is written straight into the table, so the timer can find it only by reading the
    // table itself.
    network->Exec({"INSERT INTO testnum (id, synum, xmid, Curorder, testcount, grou_table, guige, keynum) "
                   "VALUES (3, 'S-100', 'X', 0, 2, 'G', 'g', 'K')"});
    auto* reread = panel->findChild<QTimer*>("tmr1");
    reread->start();
    ASSERT_TRUE(QTest::qWaitFor([reread] { return !reread->isActive(); }, 5000)) << "the timer ran out";
    EXPECT_EQ(panel->SampleTexts(), QStringList{"S-100"});
    EXPECT_EQ(panel->RowValue("ZH"), "S-100");
    EXPECT_TRUE(network->Log().isEmpty()) << "no program ran";
}

TEST_F(PanelNetwork, EveryFinishedBlockIsHandedOver)
{
    Open(true);
    NetworkFolder::SampleRows(U("7|S-001|X1|0|2|G1|150x150|K1"));
    panel->FetchSampleNumbers();
    ASSERT_EQ(panel->ResultRows(), 3);
    // Each block result set this way is handed to SaveData. The log line carries the sample, the
    // block number counted from 1, the result and a flag: '#' for a block inside the group, '!'
    // for the group's last block. The last block also moves Curorder to 2.
    panel->SetBlockResult(0, "13.3", "30500");
    panel->SetBlockResult(1, "12.9", "30100");
    panel->SetResultRow(2, 2, "13.1", "30300"); // the group row: no hand-over
    // Both blocks' hand-overs, then whatever else has come due by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return network->Log().size() >= 2; }, 5000)) << "handed over";
    // Runs anything else already due, so an extra hand-over would show up in the size check.
    QCoreApplication::processEvents();
    const QStringList log = network->Log();
    ASSERT_EQ(log.size(), 2) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].startsWith("SaveData.exe S-001|1|13.3|#|"));
    EXPECT_TRUE(log[1].startsWith("SaveData.exe S-001|2|12.9|!|")) << "the group's last block";
    EXPECT_EQ(panel->Network()->Current()->Curorder, 2);

    dialog().calls.clear();
    // SaveData now exits with code 4, so handing block 1 over again reports that exit code in a
    // single error.
    NetworkFolder::SaveDataExit(4);
    panel->HandOverBlock(1);
    ASSERT_EQ(dialog().calls.size(), 1);
    EXPECT_TRUE(dialog().calls[0].contains(U("运行失败(退出码4)")));
    EXPECT_EQ(network->Count("testdata"), 1) << "kept for the next delivery";
}

TEST_F(PanelNetwork, TheSampleStripIsLockedWhileABlockRuns)
{
    Open(true);
    panel->show();
    // With the system's test state set to running, both the sample box and the fetch button are
    // locked. Setting tsNone again unlocks them.
    sys().SetTestState(tsTest);
    EXPECT_FALSE(Child("cbbSH")->isEnabled());
    EXPECT_FALSE(Child("btnSH")->isEnabled());
    SaveScreenshot(*panel, QStringLiteral("TfrmUITestParam-network-running"));
    sys().SetTestState(tsNone);
    EXPECT_TRUE(Child("cbbSH")->isEnabled());
    EXPECT_TRUE(Child("btnSH")->isEnabled());
}
