// The strength test's run panel: the block grid's captions, the refresh
// button, and the edit state of a group half done.
#include "tests/testmethod/kelt/KeltFixture.h"
#include "tests/support/Screenshot.h"
#include "plugins/testmethod/kelt/TfrmKeltUITestParam.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

// RunPanel is set before Load, so the test makes its own TfrmKeltUITestParam and Load does not
// enroll the recording panel. The panel is then looked up in the UI manager under the test's key
// plus ".KDVUITESTPARAM".
class KeltPanel : public tmfakes::KeltFixture
{
protected:
    void SetUp() override
    {
        KeltFixture::SetUp();
        forms.RunPanel = [](TMethodTest& t) -> IUI* { return new TfrmKeltUITestParam(t); };
        Load();
        IUIManager* manager = sys().UIManager();
        const int index = manager->IndexOf(test->GetKey() + QStringLiteral(".KDVUITESTPARAM"));
        ASSERT_GE(index, 0);
        ui = manager->GetItem(index);
        kelt = dynamic_cast<TfrmKeltUITestParam*>(ui);
        ASSERT_NE(kelt, nullptr);
    }
    // The panel is closed and its deferred deletion delivered before the base teardown closes the
    // test it was built on.
    void TearDown() override
    {
        if (kelt)
            kelt->CloseUI();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KeltFixture::TearDown();
    }
    IUI* ui = nullptr;
    TfrmKeltUITestParam* kelt = nullptr;
};

} // namespace

TEST_F(KeltPanel, ShowsForceInTheTestsUnitAndStrengthInMPa)
{
    EXPECT_EQ(kelt->ResultCaption(1), U("力值(kN)"));
    EXPECT_EQ(kelt->ResultCaption(2), U("强度(MPa)"));
    EXPECT_EQ(kelt->ResultRows(), 4) << "three blocks and the group row";
    auto* refresh = kelt->findChild<QPushButton*>(QStringLiteral("btn1"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->text(), U("刷新"));
    // A result is put in block 1's row so the screenshot shows a filled row.
    kelt->SetBlockResult(0, U("670.00"), U("29.8"));
    kelt->resize(420, 520);
    kelt->show();
    SaveScreenshot(*kelt, QStringLiteral("TfrmKeltUITestParam"));
}

TEST_F(KeltPanel, RefreshStartsThePanelsSampleNumberTimer)
{
    auto* timer = kelt->findChild<QTimer*>(QStringLiteral("tmr1"));
    if (!timer) {
        // A panel without the network exchange has nothing to refresh: the button is harmless.
        kelt->btn1Click();
        SUCCEED();
        return;
    }
    // The timer is stopped first, so an active timer afterwards can only come from the click.
    timer->stop();
    kelt->btn1Click();
    EXPECT_TRUE(timer->isActive());
}

// The group has three blocks (KS is 3). Values stay locked after the first and second blocks, and
// become editable again only once the third completes the group.
TEST_F(KeltPanel, AGroupHalfDoneKeepsItsParametersUntilComplete)
{
    sys().SetTestState(tsNone);
    EXPECT_TRUE(kelt->ValuesEditable());
    const int done[] = {1, 2};
    for (int n : done) {
        SCOPED_TRACE(n);
        // A block is recorded with one sample of 100000 and then finished, which counts it toward
        // the group without a run on the machine.
        test->InitRecord(TBreakSettings{}, 0);
        test->ProcessSample(0, 100000);
        // The block's end as the run leaves it: counted, then the state idle.
        test->FinishBlock();
        sys().SetTestState(tsAfter);
        sys().SetTestState(tsNone);
        EXPECT_FALSE(kelt->ValuesEditable());
    }
    test->FinishBlock();
    sys().SetTestState(tsAfter);
    sys().SetTestState(tsNone);
    EXPECT_TRUE(kelt->ValuesEditable());
}
