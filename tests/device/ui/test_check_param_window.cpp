// The window "参数核对" over a reconciliation with differences: its pages,
// columns and rows, and its buttons handing the operator's choices on.
#include "tests/device/VekFixture.h"

#include "plugins/device/ui/params/TfrmVekCheckParam.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include "tests/support/Screenshot.h"

namespace {

// Each test gets a simulator whose channel 0 MaxValve and channel 1 EntryValue differ from the
// definition. It also gets a check that has already read and compared both sides, and the window
// built over that check.
class CheckParamWindow : public VekFixture
{
protected:
    void SetUp() override
    {
        Open(SimWith({"0:MaxValve=25000", "1:EntryValue=20000"}));
        // The check works on the fixture's device, and the window on the check.
        check = std::make_unique<TVekParamCheck>(*device);
        ASSERT_TRUE(check->ReadAndCompare());
        form = std::make_unique<TfrmVekCheckParam>(*check);
    }
    void TearDown() override
    {
        // Torn down in reverse: the window before the check it was built over, and the check
        // before the base fixture releases the device.
        form.reset();
        check.reset();
        VekFixture::TearDown();
    }
    // Returns an empty string for a cell with no item, such as a calibration point past the
    // definition's table.
    QString Cell(int channel, int group, int row, int column)
    {
        QTableWidgetItem* item = form->Grid(channel, group)->item(row, column);
        return item ? item->text() : QString();
    }
    // Hidden columns, such as the key column 1, are left out.
    QStringList Headers(QTableWidget* grid)
    {
        QStringList headers;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                headers << grid->horizontalHeaderItem(c)->text();
        return headers;
    }
    void Click(const char* name) { form->findChild<QPushButton*>(QString::fromLatin1(name))->click(); }

    std::unique_ptr<TVekParamCheck> check;
    std::unique_ptr<TfrmVekCheckParam> form;
};

TEST_F(CheckParamWindow, ShowsEachChannelsGroupsSideBySide)
{
    EXPECT_EQ(form->windowTitle(), "参数核对");
    QTabWidget* channels = form->ChannelPages();
    ASSERT_EQ(channels->count(), 2);
    EXPECT_EQ(channels->tabText(0), "300kN通道");
    EXPECT_EQ(channels->tabText(1), "3000kN通道");
    QStringList groups;
    for (int g = 0; g < form->GroupPages(0)->count(); ++g)
        groups << form->GroupPages(0)->tabText(g);
    EXPECT_EQ(groups, QStringList({"阀口参数", "主要参数", "校准表", "PID参数"}));

    // In these grids column 2 is the name, 3 the program's value and 4 the device's.
    EXPECT_EQ(Headers(form->Grid(0, 0)), QStringList({"序号", "参数名称", "参数值", "设备值"}));
    EXPECT_EQ(Headers(form->Grid(0, 2)), QStringList({"序号", "参数名称", "值(kN)", "码", "设备值(kN)", "设备码"}));
    // CTRL has 7 rows, MASTER 2, the calibration table 15 points and PID 26.
    EXPECT_EQ(form->Grid(0, 0)->rowCount(), 7);
    EXPECT_EQ(form->Grid(0, 1)->rowCount(), 2) << "MASTER up to MASTER01";
    EXPECT_EQ(form->Grid(0, 2)->rowCount(), 15);
    EXPECT_EQ(form->Grid(0, 3)->rowCount(), 26);

    EXPECT_EQ(Cell(0, 0, 0, 0), "1");
    EXPECT_EQ(Cell(0, 0, 0, 2), "最大阀口");
    EXPECT_EQ(Cell(0, 0, 0, 3), "30000");
    EXPECT_EQ(Cell(0, 0, 0, 4), "25000");
    EXPECT_EQ(Cell(1, 1, 1, 2), "入口力值(kN)") << "[UNIT] becomes the channel's unit";
    // Device values are shown in the channel's unit: the simulator's 20000 reads "20" next to the
    // definition's 10.
    EXPECT_EQ(Cell(1, 1, 1, 3), "10");
    EXPECT_EQ(Cell(1, 1, 1, 4), "20");
    EXPECT_EQ(Cell(0, 2, 4, 1), "第5点");
    EXPECT_EQ(Cell(0, 2, 4, 2), "300");
    EXPECT_EQ(Cell(0, 2, 4, 3), "3000000");
    EXPECT_EQ(Cell(0, 2, 5, 4), "0") << "points past the controller's table read 0";
    EXPECT_EQ(Cell(0, 2, 5, 2), "") << "and past the definition's table are empty";

    QStringList buttons;
    // The buttons are listed in the window's order, by object name.
    for (const char* name : {"btn1", "btn2", "btn3", "btnOK", "btn5", "btn4"})
        buttons << form->findChild<QPushButton*>(QString::fromLatin1(name))->text();
    EXPECT_EQ(buttons, QStringList({"读取设备值", "数据以软件为准", "数据以设备为准", "确定", "取消", "注意事项"}));
}

TEST_F(CheckParamWindow, MarksTheRowsThatDifferAndThePagesHoldingThem)
{
    // The rows with a background of their own, as "channel group row", and
    // the pages whose caption is not in the window's text colour.
    const auto marked = [this] {
        QStringList rows;
        for (int c = 0; c < 2; ++c)
            for (int g = 0; g < 4; ++g) {
                QTableWidget* grid = form->Grid(c, g);
                for (int r = 0; r < grid->rowCount(); ++r)
                    if (grid->item(r, 3)->data(Qt::BackgroundRole).isValid())
                        rows << QStringLiteral("%1 %2 %3").arg(c).arg(g).arg(r + 1);
            }
        return rows;
    };
    const auto redPages = [this] {
        const QColor text = form->palette().color(QPalette::WindowText);
        QStringList pages;
        for (int c = 0; c < 2; ++c) {
            // A tab counts as marked when its caption colour differs from the palette's window
            // text colour.
            if (form->ChannelPages()->tabBar()->tabTextColor(c) != text)
                pages << form->ChannelPages()->tabText(c);
            for (int g = 0; g < 4; ++g)
                if (form->GroupPages(c)->tabBar()->tabTextColor(g) != text)
                    pages << form->GroupPages(c)->tabText(g);
        }
        return pages;
    };
    EXPECT_EQ(marked(), QStringList({"0 0 1", "1 1 2"})) << "CTRL00 of SP00, MASTER01 of SP01";
    EXPECT_EQ(redPages(), QStringList({"300kN通道", "阀口参数", "3000kN通道", "主要参数"}));
    // The device cell of a differing row is bold and has a tooltip; the equal row below it is not
    // bold.
    QTableWidgetItem* device = form->Grid(0, 0)->item(0, 4);
    EXPECT_TRUE(device->font().bold());
    EXPECT_FALSE(form->Grid(0, 0)->item(1, 4)->font().bold());
    EXPECT_FALSE(device->toolTip().isEmpty());
    form->resize(720, 600);
    SaveScreenshot(*form, QStringLiteral("TfrmVekCheckParam-marked"));

    // Taking the program's side makes both columns equal, so every mark and every coloured caption
    // goes.
    Click("btn2");
    EXPECT_EQ(marked(), QStringList()) << "both sides alike now";
    EXPECT_EQ(redPages(), QStringList());
}

TEST_F(CheckParamWindow, ConfirmingADifferenceShowsItsRowAndKeepsTheWindowOpen)
{
    form->ChannelPages()->setCurrentIndex(1);
    // Confirming with differences left reports the first one, as group and 1-based row, and brings
    // its channel, group and row forward.
    Click("btnOK");
    EXPECT_EQ(stand.dialog.calls, QStringList({"info: [阀口参数]中第1行不一致!"}));
    EXPECT_EQ(form->ChannelPages()->currentIndex(), 0) << "the channel of the row comes to the front";
    EXPECT_EQ(form->GroupPages(0)->currentIndex(), 0);
    EXPECT_EQ(form->Grid(0, 0)->currentRow(), 0);
    // The click did not accept the window, so its result is still 0.
    EXPECT_EQ(form->result(), 0) << "not closed";
}

TEST_F(CheckParamWindow, TheProgramSideTakenAndConfirmedClosesTheWindowWithOK)
{
    Click("btn2");
    // btn2 copies the program's values into the device column.
    EXPECT_EQ(Cell(0, 0, 0, 4), "30000");
    EXPECT_EQ(Cell(1, 1, 1, 4), "10");
    Click("btnOK");
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    // After OK nothing differs. btn1 then reads the controller again, and 30000 there shows that
    // confirming wrote the program side to it.
    EXPECT_EQ(check->DiffCount(), 0);
    Click("btn1");
    EXPECT_EQ(Cell(0, 0, 0, 4), "30000") << "read back from the controller";
}

TEST_F(CheckParamWindow, TheDeviceSideTakenFillsTheProgramColumn)
{
    Click("btn3");
    // btn3 copies the device value 25000 into the program column.
    EXPECT_EQ(Cell(0, 0, 0, 3), "25000");
    Click("btn5");
    EXPECT_EQ(form->result(), int(QDialog::Rejected));
    EXPECT_EQ(FileValue(file, QStringLiteral("SAMPLELIST/SP00/CTRL/CTRL00")), "30000") << "cancel saves nothing";
}

TEST_F(CheckParamWindow, RendersWithoutClippedCaptions)
{
    // Shown at no less than 720 by 600, so the layout gives the buttons real widths.
    form->resize(form->sizeHint().expandedTo(QSize(720, 600)));
    form->show();
    for (int group : {0, 2}) {
        form->GroupPages(0)->setCurrentIndex(group);
        SaveScreenshot(*form, QStringLiteral("TfrmVekCheckParam-%1").arg(group));
    }
    for (const char* name : {"btn1", "btn2", "btn3", "btnOK", "btn5", "btn4"}) {
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name));
        // A button narrower than its size hint would clip its caption.
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    }
    form->hide();
}

}  // namespace
