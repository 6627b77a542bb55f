/*
 * Shows the test's parameter list split across four grids on tab pages and writes edits back.
 * FillGrids places each child of the test parameters on the page TestParamPage gives. LoadData
 * then copies values in by key. Keys TP03 to TP05 get a read-only cell with a button that opens a
 * group editor through the member OpenGroupEditor. CheckData validates the rows of every grid
 * together; SaveData then copies the values of all rows except the button rows onto the children
 * and saves the list through the test, showing any error.
 */
#include "TfrmUITestParamList.h"

#include "ui_TfrmUITestParamList.h"

#include "MethodTest.h"
#include "TfrmLumoCustomParamName.h"
#include "TfrmParamGroup.h"

#include "files/XmlAttribute.h"
#include "model/ParamAttrItem.h"
#include "registry/Sys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>

namespace TestMethod {

namespace {
enum Column { gcKey = 0, gcName = 1, gcValue = 2 };

bool IsButtonParam(const QString& key)
{
    return key == QLatin1String("TP03") || key == QLatin1String("TP04") || key == QLatin1String("TP05");
}
} // namespace

TfrmUITestParamList::TfrmUITestParamList(TMethodTest& test, QWidget* parent)
    : QWidget(parent)
    , OpenGroupEditor(&TfrmUITestParamList::OpenEditor)
    , ui(std::make_unique<Ui::TfrmUITestParamList>())
    , m_test(test)
{
    // Closing, including through CloseUI, deletes the widget.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    // The order here is the page numbering TestParamPage indexes into: 0 is gtvSys, 3 is gtvBreak.
    m_grids = {ui->gtvSys, ui->gtvReport, ui->gtvWait, ui->gtvBreak};
    for (QTableWidget* grid : m_grids) {
        grid->setColumnHidden(gcKey, true);
        grid->horizontalHeader()->setSectionResizeMode(gcName, QHeaderView::ResizeToContents);
    }
    // Rows must exist before LoadData, since SetCellText finds cells by key.
    FillGrids();
    LoadData();
    ui->pcMain->setCurrentWidget(ui->tsBreak);
}

TfrmUITestParamList::~TfrmUITestParamList() = default;

void TfrmUITestParamList::FillGrids()
{
    TTestParam* params = m_test.TestParams();
    for (int i = 0; params && i < params->Count(); ++i) {
        TParamAttrItem* item = params->GetChild(i);
        const int page = TestParamPage(item->GetKey());
        // A negative page keeps the parameter off every grid.
        if (page >= 0)
            AddRow(m_grids[size_t(page)], item->GetKey(), WithUnitSign(m_test, item->GetDisplay()));
    }
}

void TfrmUITestParamList::AddRow(QTableWidget* grid, const QString& key, const QString& name)
{
    const int r = grid->rowCount();
    grid->setRowCount(r + 1);
    grid->setItem(r, gcKey, new QTableWidgetItem(key));
    auto* nameCell = new QTableWidgetItem(name);
    nameCell->setFlags(nameCell->flags() & ~Qt::ItemIsEditable);
    grid->setItem(r, gcName, nameCell);
    auto* value = new QTableWidgetItem();
    if (IsSwitchParam(key)) {
        value->setFlags((value->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        // Switches start unchecked; LoadData sets their real state.
        value->setCheckState(Qt::Unchecked);
    }
    grid->setItem(r, gcValue, value);
    if (!IsButtonParam(key))
        return;
    // A read-only field with the button opening the group's editor.
    value->setFlags(value->flags() & ~Qt::ItemIsEditable);
    // The stretch pushes the button to the right; the cell widget covers the item, which stays in
    // place for key and value lookups.
    auto* holder = new QWidget(grid);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    auto* button = new QToolButton(holder);
    button->setObjectName(QStringLiteral("btn") + key);
    button->setText(QStringLiteral("..."));
    layout->addWidget(button);
    grid->setCellWidget(r, gcValue, holder);
    // The key is captured by value, so each button opens its own group.
    connect(button, &QToolButton::clicked, this, [this, key] { OpenGroupEditor(m_test, key); });
}

void TfrmUITestParamList::OpenEditor(TMethodTest& test, const QString& key)
{
    // The editors are modal, parented to the active window and destroyed after exec; any other key
    // does nothing.
    QWidget* parent = QApplication::activeWindow();
    if (key == QLatin1String("TP03"))
        TfrmLumoCustomParamName(test, parent).exec();
    else if (key == QLatin1String("TP04"))
        TfrmSpeedParam(test, parent).exec();
    else if (key == QLatin1String("TP05"))
        TfrmProtectParam(test, parent).exec();
}

int TfrmUITestParamList::RowOf(QTableWidget* grid, const QString& key) const
{
    for (int r = 0; grid && r < grid->rowCount(); ++r)
        if (grid->item(r, gcKey)->text() == key)
            return r;
    return -1;
}

QTableWidget* TfrmUITestParamList::GridOf(const QString& key) const
{
    // Every grid is scanned on each lookup, and the first grid holding the key wins.
    for (QTableWidget* grid : m_grids)
        if (RowOf(grid, key) >= 0)
            return grid;
    return nullptr;
}

QString TfrmUITestParamList::CellText(const QString& key) const
{
    QTableWidget* grid = GridOf(key);
    if (!grid)
        return QString();
    QTableWidgetItem* cell = grid->item(RowOf(grid, key), gcValue);
    if (cell->data(Qt::CheckStateRole).isValid())
        return cell->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    return cell->text();
}

void TfrmUITestParamList::SetCellText(const QString& key, const QString& text)
{
    QTableWidget* grid = GridOf(key);
    if (!grid)
        return;
    QTableWidgetItem* cell = grid->item(RowOf(grid, key), gcValue);
    if (cell->data(Qt::CheckStateRole).isValid())
        cell->setCheckState(XmlBoolean(text) ? Qt::Checked : Qt::Unchecked);
    else
        cell->setText(text);
}

int TfrmUITestParamList::CurrentPage() const
{
    return ui->pcMain->currentIndex();
}

bool TfrmUITestParamList::LoadData()
{
    TTestParam* params = m_test.TestParams();
    // Children with no row are ignored by SetCellText.
    for (int i = 0; params && i < params->Count(); ++i)
        SetCellText(params->GetChild(i)->GetKey(), params->GetChild(i)->GetValue());
    return true;
}

std::vector<TParamRow> TfrmUITestParamList::Rows() const
{
    std::vector<TParamRow> rows;
    for (QTableWidget* grid : m_grids)
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QString key = grid->item(r, gcKey)->text();
            // Rows come out grid by grid in page order, each value through CellText.
            rows.push_back({key, grid->item(r, gcName)->text(), CellText(key)});
        }
    return rows;
}

bool TfrmUITestParamList::CheckData()
{
    // All rows from every page are checked together; the error is shown and false returned.
    const QString error = CheckTestParamRows(Rows());
    if (error.isEmpty())
        return true;
    sys().Dialogs()->ShowError(error);
    return false;
}

bool TfrmUITestParamList::SaveData()
{
    if (!CheckData())
        return false;
    TTestParam* params = m_test.TestParams();
    for (const TParamRow& row : Rows())
        if (TParamAttrItem* item = params ? params->GetChildByKey(row.Key) : nullptr)
            if (!IsButtonParam(row.Key))
                item->SetValue(row.Value);
    try {
        // The children already hold the new values here, even if this save throws.
        m_test.SaveTestParamList(*m_test.TestParamList(), QString());
    } catch (const std::exception& failure) {
        sys().Dialogs()->ShowError(failure);
        return false;
    }
    return true;
}

void TfrmUITestParamList::CloseUI()
{
    // The widget deletes itself on close.
    close();
}

} // namespace TestMethod
