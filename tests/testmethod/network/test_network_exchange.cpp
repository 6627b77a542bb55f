// The exchange with the outside sample service through the stand-in
// programs and a real exchange database: the samples read once Getsynum.exe
// has ended, its failures changing nothing, the hand-over rows with bound
// values, a failed delivery keeping its rows, and what a chosen sample does
// to the test's parameters.
#include "tests/testmethod/LumoFixture.h"
#include "tests/testmethod/network/NetworkFixture.h"
#include "plugins/testmethod/common/network/NetworkSamples.h"
#include "tests/support/Raised.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/IntfObj.h"
#include "package/registry/SysException.h"
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::NetworkFolder;

namespace {

// Runs each case on a loaded Lumo test, inside the program folder the registry reports.
// NetworkFolder and TNetworkSamples both work in that folder.
class Network : public tmfakes::LumoFixture
{
protected:
    void SetUp() override
    {
        LumoFixture::SetUp();
        folder = TSysRootIntfObj::ProgramFolder();
    }
    // The message the call raised, of any exception.
    static QString Raised(const std::function<void()>& call) { return RaisedText<std::exception>(call); }
    QString folder;
};

} // namespace

// No NetworkFolder is made here, so the exchange database is absent. Neither constructing
// TNetworkSamples nor checking Connected may create the file. A read through the exchange then
// raises a non-empty message rather than nothing.
TEST_F(Network, ModeNeedsTheExchangeDatabaseWhichIsNeverMade)
{
    EXPECT_FALSE(TNetworkExchange::Present(folder));
    TNetworkSamples samples(folder);
    EXPECT_FALSE(samples.Connected());
    EXPECT_FALSE(TNetworkExchange::Present(folder)) << "connecting made no file";
    const QString message = Raised([&] { samples.Exchange().ReadSampleNumbers(); });
    EXPECT_TRUE(message != "<nothing raised>" && !message.isEmpty())
        << "a read without the database fails with the database's message";
}

TEST_F(Network, TheSamplesAreReadOnceGetsynumHasEnded)
{
    Load();
    NetworkFolder network(folder);
    // Rows are separated by ";" and fields by "|". The fields are, in order, id, synum, xmid,
    // Curorder, testcount, grou_table, guige and keynum, as the checks on the first row below bear
    // out.
    NetworkFolder::SampleRows(QStringLiteral("7|S-001|X1|1|3|G1|150x150|K1;8|S-002|X2|0|6|G2|100x100|K2"));
    NetworkFolder::GetsynumExit(0, 300); // longer than the 100 ms a fixed wait would give it
    TNetworkSamples samples(folder);
    ASSERT_TRUE(samples.Connected());
    samples.Fetch(*test);
    ASSERT_EQ(samples.Rows().size(), 2u);
    const TSampleNumber& first = samples.Rows()[0];
    EXPECT_EQ(first.Id, "7");
    EXPECT_EQ(first.Synum, "S-001");
    EXPECT_EQ(first.Curorder, 1);
    EXPECT_EQ(first.Testcount, 3);
    EXPECT_EQ(first.Guige, "150x150");
    EXPECT_EQ(samples.Selected(), 0) << "the first row is chosen";

    // A second fetch with no rows empties the list and leaves no row chosen.
    NetworkFolder::SampleRows(QString());
    NetworkFolder::GetsynumExit(0);
    samples.Fetch(*test);
    EXPECT_TRUE(samples.Rows().empty());
    EXPECT_EQ(samples.Current(), nullptr) << "an empty table chooses none";
}

TEST_F(Network, AFailingGetsynumIsReportedAndChangesNothing)
{
    Load();
    NetworkFolder network(folder);
    NetworkFolder::SampleRows(QStringLiteral("7|S-001|X1|1|3|G1|150x150|K1"));
    TNetworkSamples samples(folder);
    // This first fetch sets the baseline: list S-001, row 0 chosen, ZH filled. Every failing case
    // below must leave that baseline as it is.
    samples.Fetch(*test);

    // Only the time-limit case has a short limit: a program that ends by
    // itself may take a while to start on a busy machine.
    struct Case
    {
        const char* name;
        int exitCode;
        int sleepMs;
        int limitMs;
        bool remove;
        const char* message;
    };
    const Case cases[] = {
        {"exit code", 3, 0, 60000, false, "运行失败(退出码3)"},
        {"time limit", 0, 5000, 500, false, "在1秒内没有结束, 已终止"},
        {"missing", 0, 0, 60000, true, "file not exists "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        samples.Exchange().SetTimeLimits(c.limitMs, c.limitMs);
        // Each case offers a different row, OTHER. A fetch that wrongly took effect after a
        // failure would therefore show up as a changed list.
        NetworkFolder::SampleRows(QStringLiteral("9|OTHER|X9|0|1|G9|x|K9"));
        NetworkFolder::GetsynumExit(c.exitCode, c.sleepMs);
        // Removing the program makes its start fail. It is not copied back, since this is the last
        // case.
        if (c.remove)
            QFile::remove(network.Program("Getsynum.exe"));
        const QString message = Raised([&] { samples.Fetch(*test); });
        EXPECT_TRUE(message.contains(U(c.message))) << message.toStdString();
        // Every failure message names the program's full path, not only the reason.
        EXPECT_TRUE(message.contains(network.Program("Getsynum.exe"))) << "the program is named";
        ASSERT_EQ(samples.Rows().size(), 1u);
        EXPECT_EQ(samples.Rows()[0].Synum, "S-001") << "the list stays";
        EXPECT_EQ(samples.Selected(), 0);
        EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "S-001") << "the parameters stay";
    }
}

TEST_F(Network, AGroupUnderWayKeepsItsSample)
{
    Load();
    // Probe only makes the protected SetBlockCount reachable, so a group can be set as partly or
    // fully done without running blocks.
    struct Probe : TLumoTest
    {
        using TMethodTest::SetBlockCount;
    };
    NetworkFolder network(folder);
    NetworkFolder::SampleRows(QStringLiteral("7|S-001|X1|0|3|G1|a|K1;8|S-002|X2|0|2|G2|b|K2"));
    TNetworkSamples samples(folder);
    samples.Fetch(*test);
    // With 1 of KS 3 blocks done, the group is under way. Choosing another row and fetching are
    // both refused, and the chosen row, ZH, KS and the block count all stay.
    static_cast<Probe*>(test.get())->SetBlockCount(1);
    const QString refused = U("该组试验未结束,不能修改组号!");
    EXPECT_EQ(Raised([&] { samples.Choose(*test, 1); }), refused);
    EXPECT_EQ(Raised([&] { samples.Fetch(*test); }), refused) << "refused before the program runs";
    EXPECT_EQ(samples.Selected(), 0);
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "S-001");
    EXPECT_EQ(test->ParamItem("KS")->GetValue(), "3");
    EXPECT_EQ(test->BlockCount(), 1);

    // With 3 of 3 blocks done, the group is complete. Choosing row 1 resets the block count to 0
    // and takes S-002, whose KS is 2 - 0 = 2.
    static_cast<Probe*>(test.get())->SetBlockCount(3);
    samples.Choose(*test, 1);
    EXPECT_EQ(test->BlockCount(), 0) << "a complete group is closed: the new sample's blocks start a new one";
    EXPECT_EQ(test->ParamItem("ZH")->GetValue(), "S-002");
    EXPECT_EQ(test->ParamItem("KS")->GetValue(), "2");
}

TEST_F(Network, AChosenSampleFillsTheParameters)
{
    Load();
    NetworkFolder network(folder);
    struct Case
    {
        const char* rows;
        const char* ks;
    };
    // KS is testcount minus Curorder, floored at 0. For the first case that is 3 - 1 = 2. For the
    // second, 3 - 5 = -2, which becomes 0.
    for (const Case& c : {Case{"7|S-001|X1|1|3|G1|150x150|K1", "2"}, Case{"7|S-002|X1|5|3|G1|150x150|K1", "0"}}) {
        NetworkFolder::SampleRows(QString::fromLatin1(c.rows));
        TNetworkSamples samples(folder);
        // Fetch returns the keys it filled, in order. Keys the definition lacks are left out.
        const QStringList keys = samples.Fetch(*test);
        EXPECT_EQ(keys, (QStringList{"ZH", "P00", "P02", "P03", "P04", "P05", "KS"}))
            << "P01 is not in the definition: skipped";
        EXPECT_EQ(test->ParamItem("ZH")->GetValue(), samples.Current()->Synum);
        EXPECT_EQ(test->ParamItem("P00")->GetValue(), "X1");
        EXPECT_EQ(test->ParamItem("P02")->GetValue(), "3") << "testcount";
        EXPECT_EQ(test->ParamItem("P04")->GetValue(), "150x150") << "guige";
        EXPECT_EQ(test->ParamItem("KS")->GetValue(), QString::fromLatin1(c.ks)) << "testcount - Curorder, never below 0";
    }
    // A TNetworkSamples that never fetched has no chosen row, so ApplyTo sets nothing and returns
    // an empty list.
    TNetworkSamples none(folder);
    EXPECT_EQ(none.ApplyTo(*test), QStringList()) << "no row chosen: nothing changes";
}

TEST_F(Network, EachBlockIsHandedOverWithBoundValuesAndTheGroupsLastMarked)
{
    Load();
    // The quote in the user id and in the synum below checks that the values are passed as they
    // are. The log shows them verbatim, and testnum still has exactly one row afterwards.
    sys().SetUserID(QStringLiteral("operator'1"));
    test->ParamItem("P06")->SetValue(QStringLiteral("SB-9"));
    NetworkFolder network(folder);
    const QString hostile = QStringLiteral("S' OR '1'='1' --");
    NetworkFolder::SampleRows(QStringLiteral("7|%1|X1|0|3|G1|150x150|K1").arg(hostile));
    TNetworkSamples samples(folder);
    samples.Fetch(*test);
    ASSERT_EQ(test->BlockTarget(), 3);

    // The order number is the block index plus 1. Recomputing block 1 sends a second row with the
    // same number 2, and a strength that is not a number goes out as 0. Only order 3, which equals
    // KS 3, is marked "!"; the others are marked "#".
    samples.HandOverBlock(*test, 0, QStringLiteral("13.3"));
    samples.HandOverBlock(*test, 1, QStringLiteral("面积有误"));
    samples.HandOverBlock(*test, 1, QStringLiteral("14.1")); // recomputed: same order number
    samples.HandOverBlock(*test, 2, QStringLiteral("12.5"));
    const QString head = QStringLiteral("SaveData.exe ") + hostile;
    // Each logged line is the program name, then synum, order, maxload, mark, the P06 value, the
    // user, xmid, keynum and grou_table.
    EXPECT_EQ(network.Log(), (QStringList{head + "|1|13.3|#|SB-9|operator'1|X1|K1|G1",
                                          head + "|2|0|#|SB-9|operator'1|X1|K1|G1",
                                          head + "|2|14.1|#|SB-9|operator'1|X1|K1|G1",
                                          head + "|3|12.5|!|SB-9|operator'1|X1|K1|G1"}))
        << "maxload = strength x k (1000 for kN) x 0.001; the last block of KS 3 is marked";
    // The local copy's Curorder follows the last order sent, while testnum is never written.
    EXPECT_EQ(samples.Current()->Curorder, 3) << "advanced in the local copy";
    EXPECT_EQ(network.Count("testnum"), 1) << "the outside table is only read";
    EXPECT_EQ(network.Count("testdata"), 0) << "the delivered rows are gone";
}

TEST_F(Network, AFailedDeliveryKeepsItsRowForTheNext)
{
    Load();
    NetworkFolder network(folder);
    NetworkFolder::SampleRows(QStringLiteral("7|S-001|X1|0|3|G1|150x150|K1"));
    TNetworkSamples samples(folder);
    samples.Fetch(*test);

    // With SaveData.exe exiting with code 2, the hand-over raises with that code. The row stays in
    // testdata, and order number 1 counts as used.
    NetworkFolder::SaveDataExit(2);
    EXPECT_TRUE(Raised([&] { samples.HandOverBlock(*test, 0, "13.3"); }).contains(U("运行失败(退出码2)")));
    EXPECT_EQ(network.Count("testdata"), 1) << "the row waits";
    EXPECT_EQ(samples.Current()->Curorder, 1) << "the row was written: its order number is taken";

    // Without the program, the start fails. The second row also waits, so testdata now holds 2
    // rows.
    QFile::remove(network.Program("SaveData.exe"));
    EXPECT_TRUE(Raised([&] { samples.HandOverBlock(*test, 1, "13.4"); }).startsWith("file not exists"));
    EXPECT_EQ(network.Count("testdata"), 2);

    ASSERT_TRUE(QFile::copy(QStringLiteral(TESTMETHOD_FIXTURES "/Network/SaveData.exe"), network.Program("SaveData.exe")));
    NetworkFolder::SaveDataExit(0);
    network.Log(); // the failed run's lines
    // Lines already logged are counted so that only this delivery's lines are compared.
    const int logged = int(network.Log().size());
    samples.HandOverBlock(*test, 2, "13.5");
    const QStringList delivered = network.Log().mid(logged);
    // One successful run delivers the two waiting rows and the new one, in order, and then empties
    // testdata.
    ASSERT_EQ(delivered.size(), 3) << "the waiting rows go with the next delivery";
    EXPECT_TRUE(delivered[0].contains("|1|13.3|#|"));
    EXPECT_TRUE(delivered[1].contains("|2|13.4|#|"));
    EXPECT_TRUE(delivered[2].contains("|3|13.5|!|"));
    EXPECT_EQ(network.Count("testdata"), 0);
}
