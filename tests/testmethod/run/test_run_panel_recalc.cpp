// Gauge length and deformations entered on the run panel after a block:
// the last block's modulus is computed again, shown and stored, and a
// complete group's result with it, over the test's real databases.
#include "tests/testmethod/RunFixture.h"
#include "plugins/testmethod/ui/run/TfrmUITestParam.h"

#include "package/model/ParamAttrItem.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace TestMethod;
using tmfakes::DefinitionItem;
using tmfakes::SetAttr;

namespace {

class PanelRecalc : public tmfakes::RunFixture
{
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        LoadRun([](pugi::xml_node root) {
            for (const char* key : {"P05", "P06"})
                SetAttr(DefinitionItem(root, "PARAM", key), "used", QStringLiteral("1"));
        });
        SetParam("P05", QStringLiteral("0.01"));
        SetParam("P06", QStringLiteral("0.05"));
        runPanel = new TfrmUITestParam(*test);
    }
    void TearDown() override
    {
        if (runPanel)
            runPanel->CloseUI();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RunFixture::TearDown();
    }
    void RunBlock(double peak = 300)
    {
        ASSERT_TRUE(test->Run());
        EnterLoading();
        LoadToBreak(peak);
        ASSERT_EQ(Tick(0), tsNone);
    }
    // The entered value reaches the test as the cell editor hands it over,
    // and the recompute runs on its timer: the last block's modulus changes.
    void Enter(const char* key, const char* value)
    {
        const int last = test->BlockCount() - 1;
        const QString before = test->Block(last).Text2;
        runPanel->ValueEdited(QString::fromLatin1(key), QString::fromLatin1(value));
        EXPECT_TRUE(QTest::qWaitFor([&] { return test->Block(last).Text2 != before; }, 5000))
            << key << " recomputed nothing";
    }
    QString Stored(const char* column, int bmxh)
    {
        QVariant v;
        EXPECT_TRUE(sys().DBData()->GetValue(
            QStringLiteral("SELECT %1 FROM param WHERE bm=? AND bmxh=?").arg(QLatin1String(column)), v,
            {test->Store().GroupPrimaryKey(), bmxh}));
        return v.toString();
    }
    QString StoredGroup(IDB* db)
    {
        QVariant v;
        EXPECT_TRUE(db->GetValue(QStringLiteral("SELECT yxqd FROM info WHERE bm=?"), v, {test->Store().GroupPrimaryKey()}));
        return v.toString();
    }

    QPointer<TfrmUITestParam> runPanel;
};

} // namespace

TEST_F(PanelRecalc, TheDeformationsOfTheLastBlockRecomputeAndStoreItAndTheGroup)
{
    for (int b = 0; b < 3; ++b)
        RunBlock();
    ASSERT_EQ(test->BlockCount(), 3);
    EXPECT_EQ(test->Block(2).Text2, "35625") << "(225 - 11.25) kN / 22500 mm² x 150 mm / 0.04 mm";
    EXPECT_EQ(runPanel->ResultText(3, 2), test->GroupText2());

    Enter("P06", "0.06");
    EXPECT_EQ(test->Block(2).Text2, "28500") << "9.5 MPa x 150 / 0.05";
    EXPECT_EQ(test->Block(2).Text1, "13.3");
    EXPECT_EQ(runPanel->ResultText(2, 2), "28500");
    EXPECT_EQ(Stored("yxqd", 3), "28500");
    EXPECT_EQ(Stored("yxqd", 2), "35625") << "earlier blocks stay";
    EXPECT_EQ(runPanel->ResultText(3, 2), test->GroupText2()) << "the group shown again";
    EXPECT_EQ(StoredGroup(sys().DBData()), test->GroupText2());
    EXPECT_EQ(StoredGroup(sys().DBIndex()), test->GroupText2()) << "in both databases";

    Enter("P04", "300");
    EXPECT_EQ(test->Block(2).Text2, "57000") << "the gauge length counts too";
    EXPECT_EQ(Stored("yxqd", 3), "57000");
}

TEST_F(PanelRecalc, ABlockStoppedAfterTheLastKeepsTheLastBlocksStrength)
{
    RunBlock(300);
    ASSERT_EQ(test->Block(0).Text1, "13.3");
    // The next block is stopped early and not kept: its samples stay in the record.
    ASSERT_TRUE(test->Run());
    EnterLoading();
    Tick(50);
    test->Stop();
    ASSERT_EQ(test->BlockCount(), 1);

    Enter("P06", "0.06");
    EXPECT_EQ(test->Block(0).Text2, "28500");
    EXPECT_EQ(test->Block(0).Text1, "13.3") << "not the stopped block's peak";
    EXPECT_EQ(Stored("yxlz", 1), "13.3");
}
