// Faults of a strength group that the other cases do not reach: the group
// result of a group that is not three blocks under the median rule (its
// fallback is the strength mean, in the "qd" pattern), and the hand-over of
// the finished blocks to the network programs when the group completes
// (each block once).
#include "tests/testmethod/kelt/KeltFixture.h"
#include "tests/testmethod/network/NetworkFixture.h"

#include "plugins/testmethod/kelt/StrengthResult.h"
#include "plugins/testmethod/kelt/TfrmKeltUITestParam.h"

#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/startup/QueryManagers.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::DefinitionItem;
using tmfakes::KeltFixture;
using tmfakes::NetworkFolder;
using tmfakes::SetAttr;

namespace {

class KeltGroupFaults : public KeltFixture
{
protected:
    void TearDown() override
    {
        if (runPanel)
            runPanel->CloseUI();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        network.reset();
        KeltFixture::TearDown();
    }
    std::unique_ptr<NetworkFolder> network;
    QPointer<TfrmKeltUITestParam> runPanel;
};

} // namespace

// R01 falls back to R00 when the group is not three of three. For the
// strength test R00 is the strength mean in the "qd" pattern, not the
// modulus mean rounded to whole MPa over the blocks above 0.
TEST(KeltRuleFallback, R01OnTwoBlocksIsTheStrengthMean)
{
    std::vector<TQDData> blocks{{U("661.50"), U("29.4"), false}, {U("670.50"), U("29.8"), false}};
    TGroupRuleSettings settings;
    settings.Rule = QStringLiteral("R01");
    settings.Lz = QStringLiteral("%.2f");
    settings.Qd = QStringLiteral("%.1f");
    settings.KS = 3;
    const TGroupResult result = StrengthGroupRule(settings, blocks);
    EXPECT_EQ(result.Text1, U("666.00"));
    EXPECT_EQ(result.Text2, U("29.6")) << "not the modulus mean \"%.f\"";
}

// The same through the run: a group of three ended after two blocks.
TEST_F(KeltGroupFaults, AGroupEndedEarlyKeepsTheStrengthPattern)
{
    Load();
    RunBlock(670);
    RunBlock(680);
    ASSERT_TRUE(test->EndGroup(false));
    EXPECT_EQ(test->GroupText2(), U("30.0")) << "mean of 29.8 and 30.2 in \"%.1f\"";
}

// Every block reaches the outside program once: completing the group shows
// the blocks again on the panel, which must not hand them over again.
TEST_F(KeltGroupFaults, EachBlockIsHandedOverOnce)
{
    Load();
    network = std::make_unique<NetworkFolder>(TSysRootIntfObj::ProgramFolder());
    runPanel = new TfrmKeltUITestParam(*test);
    NetworkFolder::SampleRows(U("7|S-001|X1|0|2|G1|150x150|K1")); // two tests to do
    runPanel->FetchSampleNumbers();
    ASSERT_EQ(runPanel->ResultRows(), 3);
    const auto handedOver = [this] { return network->Log().filter(QStringLiteral("SaveData.exe")).size(); };
    RunBlock(670);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handedOver() >= 1; }, 5000)) << "the first block handed over";
    RunBlock(680);
    // The second block's hand-over, then whatever else has come due by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handedOver() >= 2; }, 5000)) << "the second block handed over";
    QCoreApplication::processEvents();
    const QStringList log = network->Log().filter(QStringLiteral("SaveData.exe"));
    EXPECT_EQ(log.size(), 2) << log.join('\n').toStdString();
}

namespace {

// A speed channel published after the test was activated (as a screen's
// display channels are), found by the first run.
class LateSpeedChannel : public virtual IExportChannelQuery
{
public:
    explicit LateSpeedChannel(IExportChannel* speed)
        : m_speed(speed)
    {
        reg = RegQuery(sys().ChannelManager(), QStringLiteral("VEK01.EC01@SPEED"),
                                static_cast<IExportChannelQuery*>(this));
    }
    IKeyDisplayValue* GetKDV(const QString&) override { return nullptr; }
    IExportChannel* GetChannel(const QString&) override { return m_speed; }
    IKeyDisplayValue* GetOwner() override { return nullptr; }

private:
    IExportChannel* m_speed;
    TRegistration reg;
};

// The machine without its speed channel when the test is activated.
class KeltWithoutSpeedChannel : public KeltFixture
{
protected:
    void SetUp() override
    {
        system = std::make_unique<tmfakes::TestSystem>();
        auto manual = std::make_unique<fakes::ManualClock>();
        clock = manual.get();
        sys().SetClock(std::move(manual));
        system->InstallMachine(false);
        appTime = std::make_unique<AppTime>();
    }
};

} // namespace

// A run that fails after its step reached the controller stops the machine:
// here the speed ring's settings, read strictly once the speed channel is
// found, are not numbers.
TEST_F(KeltWithoutSpeedChannel, AFailureAfterTheStepWasSentStopsTheMachine)
{
    Load([](pugi::xml_node root) { SetAttr(DefinitionItem(root, "SPEED", "P01"), "value", QString()); });
    LateSpeedChannel late(&machine().speed);
    bool raised = false;
    try {
        test->Run();
    } catch (const std::exception&) {
        raised = true;
    }
    ASSERT_EQ(machine().device.controller.steps.size(), 1u) << "the step was sent";
    EXPECT_TRUE(raised);
    EXPECT_TRUE(machine().device.controller.calls.contains(QStringLiteral("Stop")))
        << "the machine is left loading in state " << int(sys().TestState());
}
