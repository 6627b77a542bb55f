/*
 * Shows a test's used GROUP items in a table, one row per item, ordered by their "index"
 * attribute. Only the value column can be edited, and the key and index columns are hidden. Every
 * lookup maps between grid and items through the hidden key text rather than a stored pointer.
 * This applies to LoadData, SaveData, CellText and SetCellText alike. SaveData copies the cell
 * texts into the items, then has the test write GROUP, and shows any exception instead of passing
 * it on. Confirm accepts the dialog only after that succeeds.
 */
#include "plugins/testmethod/ui/run/TfrmLumoCustomParam.h"

#include "ui_TfrmLumoCustomParam.h"

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"

#include <QHeaderView>

#include <algorithm>

namespace TestMethod {

namespace {
// The key column is the one every row lookup reads, even though it is hidden.
enum Column { gcKey = 0, gcName = 1, gcValue = 2, gcIndex = 3 };

// Pairs each item with its parsed index for sorting only; it is discarded after FillGrid.
struct TEnvRow
{
    TParamAttrItem* Item;
    // A non-numeric "index" parses as 0, so such items sort first.
    int Index;
};
} // namespace

TfrmLumoCustomParam::TfrmLumoCustomParam(TMethodTest& test, bool embedded, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmLumoCustomParam>())
    , m_test(test)
{
    ui->setupUi(this);
    for (int column : {gcKey, gcIndex})
        ui->gtv->setColumnHidden(column, true);
    ui->gtv->horizontalHeader()->setStretchLastSection(true);
    // OK goes through Confirm, so the dialog closes only after a successful save.
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmLumoCustomParam::Confirm);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (embedded) {
        // A host places it as a plain widget and closes it; it goes then.
        setWindowFlags(Qt::Widget);
        // close(), also reached through CloseUI, then deletes the widget.
        setAttribute(Qt::WA_DeleteOnClose);
        // The strip's height is read before it is hidden, so the window shrinks by exactly that
        // much.
        const int strip = ui->pnlButtons->sizeHint().height();
        ui->pnlButtons->hide();
        resize(width(), height() - strip);
    }
    // The cells start with the items' values as they are at construction.
    FillGrid();
}

TfrmLumoCustomParam::~TfrmLumoCustomParam() = default;

void TfrmLumoCustomParam::FillGrid()
{
    TParamAttrItem* group = m_test.ParamGroup(QStringLiteral("GROUP"));
    std::vector<TEnvRow> rows;
    for (int i = 0; group && i < group->Count(); ++i) {
        TParamAttrItem* item = group->GetChild(i);
        // A missing or unreadable "used" reads as false and leaves the item out.
        if (TextToBool(item->GetAttrValue(QStringLiteral("used")), false))
            rows.push_back({item, TextToInt(item->GetAttrValue(QStringLiteral("index")), 0)});
    }
    // Example: indexes 3, 1, 3 come out as 1 and then both 3s in group order.
    std::stable_sort(rows.begin(), rows.end(), [](const TEnvRow& a, const TEnvRow& b) { return a.Index < b.Index; });
    ui->gtv->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        TParamAttrItem* item = rows[size_t(r)].Item;
        // The table takes ownership of each item once setItem places it.
        const auto cell = [this, r](int column, const QString& text, bool editable) {
            auto* cell = new QTableWidgetItem(text);
            cell->setFlags(editable ? cell->flags() | Qt::ItemIsEditable : cell->flags() & ~Qt::ItemIsEditable);
            ui->gtv->setItem(r, column, cell);
        };
        cell(gcKey, item->GetKey(), false);
        cell(gcName, item->GetDisplay(), false);
        cell(gcValue, item->GetValue(), true);
        // The index text is shown as stored, not as parsed.
        cell(gcIndex, item->GetAttrValue(QStringLiteral("index")), false);
    }
    ui->gtv->resizeColumnToContents(gcName);
}

// The match is case-insensitive and returns the first row. It relies on FillGrid having set a key
// cell in every row.
int TfrmLumoCustomParam::RowOf(const QString& key) const
{
    for (int r = 0; r < ui->gtv->rowCount(); ++r)
        if (ui->gtv->item(r, gcKey)->text().compare(key, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

QStringList TfrmLumoCustomParam::Keys() const
{
    QStringList keys;
    for (int r = 0; r < ui->gtv->rowCount(); ++r)
        keys << ui->gtv->item(r, gcKey)->text();
    return keys;
}

// Returns empty for a key that has no row.
QString TfrmLumoCustomParam::CellText(const QString& key) const
{
    const int r = RowOf(key);
    return r < 0 ? QString() : ui->gtv->item(r, gcValue)->text();
}

void TfrmLumoCustomParam::SetCellText(const QString& key, const QString& text)
{
    const int r = RowOf(key);
    if (r >= 0)
        ui->gtv->item(r, gcValue)->setText(text);
}

// A row whose key is no longer in GROUP keeps its text. The result is true even when there is no
// GROUP.
bool TfrmLumoCustomParam::LoadData()
{
    TParamAttrItem* group = m_test.ParamGroup(QStringLiteral("GROUP"));
    for (int r = 0; group && r < ui->gtv->rowCount(); ++r)
        if (TParamAttrItem* item = group->GetChildByKey(ui->gtv->item(r, gcKey)->text()))
            ui->gtv->item(r, gcValue)->setText(item->GetValue());
    return true;
}

bool TfrmLumoCustomParam::SaveData()
{
    // A cell still being edited counts: leaving it commits the editor.
    ui->gtv->setCurrentIndex(QModelIndex());
    try {
        TParamAttrItem* group = m_test.ParamGroup(QStringLiteral("GROUP"));
        for (int r = 0; group && r < ui->gtv->rowCount(); ++r)
            if (TParamAttrItem* item = group->GetChildByKey(ui->gtv->item(r, gcKey)->text()))
                item->SetValue(ui->gtv->item(r, gcValue)->text());
        m_test.SaveParamGroup(*m_test.UITestParam(), QStringLiteral("GROUP"), QString());
    } catch (const std::exception& failure) {
        // The dialog stays open with the grid as edited, so the operator can retry or cancel.
        sys().Dialogs()->ShowError(failure);
        return false;
    }
    return true;
}

void TfrmLumoCustomParam::Confirm()
{
    if (SaveData())
        accept();
}

} // namespace TestMethod
