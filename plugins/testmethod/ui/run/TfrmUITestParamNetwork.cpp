// The run panel in network mode: the sample box filled from testnum through
// Network/Getsynum.exe, the chosen sample's values in the parameters, and the
// hand-over of each finished block through testdata and Network/SaveData.exe.
#include "plugins/testmethod/ui/run/TfrmUITestParam.h"

#include "ui_TfrmUITestParam.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/network/NetworkSamples.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

namespace TestMethod {

namespace {
// The sample box's columns: caption and width.
struct TSampleColumn
{
    const char* Caption;
    int Width;
};
// Column 0 is the text the box shows and returns as currentText. Column 2 (current order) is the
// cell HandOverBlock updates. The widths are summed again for the view's minimum width, so a
// change here must be made there too.
constexpr TSampleColumn kSampleColumns[] = {{"样品编号", 120}, {"样品信息", 150}, {"当前序号", 30}, {"试验次数", 30}};
} // namespace

void TfrmUITestParam::BuildNetwork()
{
    const QString folder = TSysRootIntfObj::ProgramFolder();
    // Without the exchange database the strip is hidden and m_network stays null, so NetworkMode
    // is false and every network method returns at once.
    if (!TNetworkExchange::Present(folder)) {
        ui->pnlSH->hide();
        return;
    }
    m_network = std::make_unique<TNetworkSamples>(folder);
    // The model and the table view are children of the combo box and are freed with it.
    auto* model = new QStandardItemModel(0, int(std::size(kSampleColumns)), ui->cbbSH);
    auto* view = new QTableView(ui->cbbSH);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    ui->cbbSH->setModel(model);
    ui->cbbSH->setView(view);
    ui->cbbSH->setModelColumn(0);
    for (int c = 0; c < int(std::size(kSampleColumns)); ++c) {
        model->setHorizontalHeaderItem(c, new QStandardItem(Utf8(kSampleColumns[c].Caption)));
        view->setColumnWidth(c, kSampleColumns[c].Width);
    }
    view->setMinimumWidth(120 + 150 + 30 + 30 + 4);
    connect(ui->btnSH, &QPushButton::clicked, this, &TfrmUITestParam::FetchSampleNumbers);
    auto* reread = new QTimer(this);
    reread->setObjectName(QStringLiteral("tmr1"));
    reread->setSingleShot(true);
    // The timer is single-shot, so each start gives exactly one reread of testnum 100 ms later.
    reread->setInterval(100);
    connect(reread, &QTimer::timeout, this, &TfrmUITestParam::RefreshSampleNumbers);
    // A user's choice reaches ChooseSample through this signal. FillSampleBox and ChooseSample
    // block the signal when they set the index themselves, so setting it does not run ChooseSample
    // again.
    connect(ui->cbbSH, &QComboBox::currentIndexChanged, this, &TfrmUITestParam::ChooseSample);
}

void TfrmUITestParam::FillSampleBox()
{
    auto* model = static_cast<QStandardItemModel*>(ui->cbbSH->model());
    // Without the blocker, clearing and refilling the rows would fire ChooseSample and apply a
    // sample that nobody chose.
    const QSignalBlocker quiet(ui->cbbSH);
    model->removeRows(0, model->rowCount());
    for (const TSampleNumber& row : m_network->Rows()) {
        QList<QStandardItem*> cells;
        for (const QString& text :
             {row.Synum, row.Guige, QString::number(row.Curorder), QString::number(row.Testcount)})
            cells << new QStandardItem(text);
        // The sample's Id is kept in the first cell's user role and is not shown in the box.
        cells.first()->setData(row.Id, Qt::UserRole);
        model->appendRow(cells);
    }
    // When Selected is -1, the box is left with no current row.
    ui->cbbSH->setCurrentIndex(m_network->Selected());
}

void TfrmUITestParam::FetchSampleNumbers()
{
    if (!m_network || !m_test)
        return;
    IWaitForm* wait = sys().WaitForm();
    // The handle is 0 when there is no wait form. The wait window is closed after Command returns,
    // whether the fetch succeeded or failed.
    const quint32 handle = wait ? wait->ShowWait(ui->btnSH->text(), 1) : 0;
    Command([this] {
        // Fetch returns the keys of the parameters it changed. ShowSample refreshes only those
        // rows and does nothing when the list is empty.
        const QStringList keys = m_network->Fetch(*m_test);
        FillSampleBox();
        ShowSample(keys);
    });
    if (wait)
        wait->CloseWait(handle);
}

void TfrmUITestParam::RefreshSampleNumbers()
{
    if (!m_network || !m_test)
        return;
    Command([this] {
        const QStringList keys = m_network->Read(*m_test);
        FillSampleBox();
        ShowSample(keys);
    });
}

void TfrmUITestParam::ChooseSample(int index)
{
    if (!m_network || !m_test)
        return;
    Command([this, index] { ShowSample(m_network->Choose(*m_test, index)); });
    // A refused choice puts the box back on the group's sample.
    const QSignalBlocker quiet(ui->cbbSH);
    // Whether the choice is taken or refused, the box ends on the network's selected row. For a
    // choice that was taken, this changes nothing.
    ui->cbbSH->setCurrentIndex(m_network->Selected());
}

void TfrmUITestParam::ShowSample(const QStringList& keys)
{
    if (keys.isEmpty())
        return;
    for (const QString& key : keys)
        SetRowValue(key, m_test->ParamItem(key)->GetValue());
    ResizeResults();
}

void TfrmUITestParam::HandOverBlock(int block)
{
    if (!m_network || !m_test)
        return;
    // The block number is also the result grid's row, and column 1 holds the text sent as the
    // block's strength.
    const QString strength = ResultText(block, 1);
    Command([this, block, &strength] { m_network->HandOverBlock(*m_test, block, strength); });
    // The order number advances once the row is written, even when the
    // delivery failed (the row waits in testdata for the next one).
    if (TParamAttrItem* order = m_test->ParamItem(QStringLiteral("P01")))
        SetRowValue(order->GetKey(), order->GetValue());
    if (const TSampleNumber* row = m_network->Current()) {
        auto* model = static_cast<QStandardItemModel*>(ui->cbbSH->model());
        // There is no item when Selected is -1, and then the cell is not updated.
        if (QStandardItem* cell = model->item(m_network->Selected(), 2))
            cell->setText(QString::number(row->Curorder));
    }
}

QStringList TfrmUITestParam::SampleTexts() const
{
    QStringList texts;
    for (int i = 0; i < ui->cbbSH->count(); ++i)
        texts << ui->cbbSH->itemText(i);
    return texts;
}

int TfrmUITestParam::SampleIndex() const
{
    return ui->cbbSH->currentIndex();
}

void TfrmUITestParam::RunCommand()
{
    // In network mode a run needs a chosen sample with a non-empty number. Outside network mode
    // this check is skipped.
    if (m_network && (ui->cbbSH->currentIndex() < 0 || ui->cbbSH->currentText().isEmpty())) {
        sys().Dialogs()->ShowError(Utf8("请先选择样品编号"));
        ui->cbbSH->setFocus();
        return;
    }
    // Nothing runs when there is no current test.
    if (ITest* current = sys().Test())
        current->Run();
}

} // namespace TestMethod
