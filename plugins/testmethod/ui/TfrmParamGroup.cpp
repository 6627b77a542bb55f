/*
 * Edits one child group of the test's parameters in a three-column grid and writes the edits back.
 * FillGrid copies each child's key, display name and value into a row, and turns keys the subclass
 * calls switches into check boxes. CellText and SetCellText read and write values by key, mapping
 * a check state to and from "True"/"False". Confirm gathers the rows and lets the subclass's Check
 * veto them. It then copies values onto the group's children by key, saves the group through the
 * test and runs the subclass's AfterSave, and it calls accept only when every step succeeds.
 */
#include "TfrmParamGroup.h"

#include "ui_TfrmParamGroup.h"

#include "MethodTest.h"
#include "TestText.h"

#include "files/XmlAttribute.h"
#include "model/ParamAttrItem.h"
#include "registry/Sys.h"

#include <QHeaderView>

namespace TestMethod {

namespace {
enum Column { gcKey = 0, gcName = 1, gcValue = 2 };
}

TfrmParamGroup::TfrmParamGroup(TMethodTest& test, const QString& groupKey, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmParamGroup>())
    , m_test(test)
    , m_groupKey(groupKey)
{
    ui->setupUi(this);
    // The hidden key column still holds the key that ValueCell and Rows look rows up by.
    ui->gtv->setColumnHidden(gcKey, true);
    ui->gtv->horizontalHeader()->setSectionResizeMode(gcName, QHeaderView::ResizeToContents);
    // Confirm's bool is dropped here; on failure it has already shown the error and left the
    // dialog open.
    connect(ui->btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmParamGroup::~TfrmParamGroup() = default;

void TfrmParamGroup::FillGrid()
{
    TParamAttrItem* group = m_test.ParamGroup(m_groupKey);
    // Without a group the grid stays empty and the title unchanged, so Rows later yields nothing.
    if (!group)
        return;
    setWindowTitle(group->GetDisplay());
    ui->gtv->setRowCount(group->Count());
    for (int r = 0; r < group->Count(); ++r) {
        TParamAttrItem* item = group->GetChild(r);
        ui->gtv->setItem(r, gcKey, new QTableWidgetItem(item->GetKey()));
        auto* name = new QTableWidgetItem(WithUnitSign(m_test, item->GetDisplay()));
        // Only the value column is editable; the name column is display only.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        ui->gtv->setItem(r, gcName, name);
        auto* value = new QTableWidgetItem();
        if (IsSwitch(item->GetKey())) {
            // Switch cells are checkable but not text-editable, so their value lives only in the
            // check state and their text stays empty.
            value->setFlags((value->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
            value->setCheckState(XmlBoolean(item->GetValue()) ? Qt::Checked : Qt::Unchecked);
        } else {
            value->setText(item->GetValue());
        }
        ui->gtv->setItem(r, gcValue, value);
    }
}

QTableWidgetItem* TfrmParamGroup::ValueCell(const QString& key) const
{
    // Keys match case-insensitively and the first matching row wins; an unknown key gives nullptr.
    for (int r = 0; r < ui->gtv->rowCount(); ++r)
        if (ui->gtv->item(r, gcKey)->text().compare(key, Qt::CaseInsensitive) == 0)
            return ui->gtv->item(r, gcValue);
    return nullptr;
}

QString TfrmParamGroup::CellText(const QString& key) const
{
    QTableWidgetItem* cell = ValueCell(key);
    if (!cell)
        return QString();
    // The check-state role is set only on switch cells (FillGrid), which is how a switch is told
    // from a text cell: a ticked switch reads "True".
    if (cell->data(Qt::CheckStateRole).isValid())
        return cell->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    return cell->text();
}

void TfrmParamGroup::SetCellText(const QString& key, const QString& text)
{
    QTableWidgetItem* cell = ValueCell(key);
    if (!cell)
        return;
    // An unknown key is ignored; a switch is ticked when XmlBoolean accepts the text.
    if (cell->data(Qt::CheckStateRole).isValid())
        cell->setCheckState(XmlBoolean(text) ? Qt::Checked : Qt::Unchecked);
    else
        cell->setText(text);
}

std::vector<TParamRow> TfrmParamGroup::Rows() const
{
    std::vector<TParamRow> rows;
    for (int r = 0; r < ui->gtv->rowCount(); ++r) {
        const QString key = ui->gtv->item(r, gcKey)->text();
        // The value goes through CellText so switches come out as "True"/"False".
        rows.push_back({key, ui->gtv->item(r, gcName)->text(), CellText(key)});
    }
    return rows;
}

bool TfrmParamGroup::Confirm()
{
    const std::vector<TParamRow> rows = Rows();
    // Every row is checked before any value is written, so one bad value stops the whole save.
    const QString error = Check(rows);
    if (!error.isEmpty()) {
        sys().Dialogs()->ShowError(error);
        return false;
    }
    try {
        // Rows whose key has no child in the group are skipped.
        TParamAttrItem* group = m_test.ParamGroup(m_groupKey);
        for (const TParamRow& row : rows)
            if (TParamAttrItem* item = group ? group->GetChildByKey(row.Key) : nullptr)
                item->SetValue(row.Value);
        m_test.SaveParamGroup(*m_test.UITestParam(), m_groupKey, QString());
    } catch (const std::exception& failure) {
        sys().Dialogs()->ShowError(failure);
        return false;
    }
    // The group is already saved here; a false AfterSave only keeps the dialog open.
    if (!AfterSave())
        return false;
    accept();
    return true;
}

// ---- SPEED ------------------------------------------------------------------------------------

TfrmSpeedParam::TfrmSpeedParam(TMethodTest& test, QWidget* parent)
    : TfrmParamGroup(test, QStringLiteral("SPEED"), parent)
{
    setObjectName(QStringLiteral("TfrmSpeedParam"));
    // FillGrid runs in the subclass constructor because it calls the pure virtual IsSwitch, which
    // the base constructor could not dispatch to this override.
    FillGrid();
}

bool TfrmSpeedParam::IsSwitch(const QString& key) const
{
    // Exact, case-sensitive keys, unlike the lookup in ValueCell.
    return key == QLatin1String("P00") || key == QLatin1String("P03") || key == QLatin1String("P06");
}

bool TfrmSpeedParam::AfterSave()
{
    try {
        // A throw from SetSpeedRing is shown and returns false, so the editor stays open.
        Test().SetSpeedRing(true);
        return true;
    } catch (const std::exception& failure) {
        sys().Dialogs()->ShowError(failure);
        return false;
    }
}

// ---- PROTECT ----------------------------------------------------------------------------------

TfrmProtectParam::TfrmProtectParam(TMethodTest& test, QWidget* parent)
    : TfrmParamGroup(test, QStringLiteral("PROTECT"), parent)
{
    setObjectName(QStringLiteral("TfrmProtectParam"));
    FillGrid();
}

bool TfrmProtectParam::AfterSave()
{
    // Only a false result from SendProtection shows the error; no exception is caught here.
    if (Test().SendProtection())
        return true;
    sys().Dialogs()->ShowError(Utf8("保护参数发送失败!"));
    return false;
}

} // namespace TestMethod
