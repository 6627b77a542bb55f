/*
 * Holds grid helpers shared by the parameter editors and a generic editor for one key/value group,
 * shaped by a TKeyValueLayout. Fill builds one row for each accepted child and keeps the child's
 * key in a hidden column. LoadData, SaveData and CheckData later match rows to children by that
 * key, not by position. The row whose key matches CheckBoxKey holds its value as a check state,
 * and RowValue and SetRowValue convert between that state and "True"/"False". The three subclasses
 * only supply fixed layouts.
 */
#include "plugins/device/ui/params/TfrmUISPKeyValue.h"

#include "ui_TfrmUISPKeyValue.h"

#include "package/files/SysFunction.h"
#include "plugins/device/model/ParamValueCheck.h"
#include "plugins/device/model/SampleParam.h"
#include "package/registry/Sys.h"
#include "plugins/device/ui/params/GridCells.h"

#include <QHeaderView>
#include <QTableWidget>

using GridCells::ReadOnlyItem;

namespace {

// The hidden key column holds the child key that LoadData, SaveData and CheckData look up.
enum { kColNo = 0, kColKey = 1, kColName = 2, kColValue = 3 };

// Shows an error dialog, or logs the text when the dialog service throws.
void ShowPanelError(const QString& text)
{
    try {
        sys().Dialogs()->ShowError(text);
    } catch (const std::exception&) {
        qWarning("%s", qUtf8Printable(text));
    }
}

}  // namespace

void CommitOpenEdit(QAbstractItemView* view)
{
    if (!view)
        return;
    // An open cell editor is a child of the viewport; the view ignores
    // widgets that are no editor of its own.
    const auto children = view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* editor : children) {
        if (!editor->isVisible())
            continue;
        // Emitting commitData and then closeEditor through the view's delegate makes the view
        // write the editor's text into its item, as pressing Enter would.
        emit view->itemDelegate()->commitData(editor);
        emit view->itemDelegate()->closeEditor(editor);
    }
}

QString ChannelUnitSign(TSampleParam& channel)
{
    try {
        // A std::exception from GetUnit gives an empty sign instead of reaching the caller.
        return channel.GetUnit().sign;
    } catch (const std::exception&) {
        return {};
    }
}

QString WithUnitSign(const QString& text, const QString& sign)
{
    QString result = text;
    // Example: "力[UNIT]" with sign "kN" becomes "力kN"; an empty sign just removes the marker.
    return result.replace(QStringLiteral("[UNIT]"), sign, Qt::CaseSensitive);
}

TfrmUISPKeyValue::TfrmUISPKeyValue(TSampleParam& channel, TKeyValueLayout layout, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUISPKeyValue>())
    , m_channel(channel)
    , m_layout(std::move(layout))
{
    ui->setupUi(this);
    // The object name follows the group, e.g. "TfrmUISPPID" for the group PID.
    setObjectName(QStringLiteral("TfrmUISP") + m_layout.GroupKey);
    SetFreeOnClose(true);
    QTableWidget* grid = ui->gb;
    // The key stays in the grid for lookups, but the user never sees it.
    grid->setColumnHidden(kColKey, true);
    grid->setColumnWidth(kColNo, 30);
    grid->setColumnWidth(kColName, m_layout.NameWidth);
    grid->setColumnWidth(kColValue, m_layout.ValueWidth);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->setFixedWidth(12);  // the row indicator
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Fill();
}

TfrmUISPKeyValue::~TfrmUISPKeyValue() = default;

QTableWidget* TfrmUISPKeyValue::Grid() const
{
    return ui->gb;
}

TParamAttrItem* TfrmUISPKeyValue::Group() const
{
    return m_channel.GetChildByKey(m_layout.GroupKey);
}

void TfrmUISPKeyValue::Fill()
{
    QTableWidget* grid = ui->gb;
    // The grid is rebuilt from scratch; without a group it stays empty.
    grid->setRowCount(0);
    const TParamAttrItem* group = Group();
    if (!group)
        return;
    // The sign is looked up once per fill, and only when names take it.
    const QString sign = m_layout.ReplaceUnit ? ChannelUnitSign(m_channel) : QString();
    for (int i = 0; i < group->Count(); ++i) {
        const TParamAttrItem* child = group->GetChild(i);
        const QString key = child->StoredKey();
        // Byte order, letter case significant: "MASTER01" passes, "MASTER02" and "master00" do not.
        if (!m_layout.LastKey.isEmpty() && key.toUtf8() > m_layout.LastKey.toUtf8())
            continue;
        // Rows are numbered consecutively from 1, whatever children were skipped.
        const int row = grid->rowCount();
        grid->insertRow(row);
        grid->setVerticalHeaderItem(row, new QTableWidgetItem(QString()));
        grid->setItem(row, kColNo, ReadOnlyItem(QString::number(row + 1), Qt::AlignCenter));
        grid->setItem(row, kColKey, ReadOnlyItem(key, Qt::AlignLeft));
        const QString name = m_layout.ReplaceUnit ? WithUnitSign(child->GetDisplay(), sign) : child->GetDisplay();
        grid->setItem(row, kColName, ReadOnlyItem(name, Qt::AlignRight));
        auto* value = new QTableWidgetItem;
        // IsCheckBoxRow can read this row's key because the key cell was set above; without
        // ItemIsEditable the check-box value changes only by toggling.
        if (IsCheckBoxRow(row))
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        grid->setItem(row, kColValue, value);
        // SetRowValue writes into the existing item, so the value item must be placed first.
        SetRowValue(row, child->GetValue());
    }
}

bool TfrmUISPKeyValue::IsCheckBoxRow(int row) const
{
    const QTableWidgetItem* key = ui->gb->item(row, kColKey);
    // The comparison ignores letter case, so "dp10" matches "DP10"; an empty CheckBoxKey means no
    // check-box row at all.
    return !m_layout.CheckBoxKey.isEmpty() && key
        && key->text().compare(m_layout.CheckBoxKey, Qt::CaseInsensitive) == 0;
}

QString TfrmUISPKeyValue::RowValue(int row) const
{
    const QTableWidgetItem* item = ui->gb->item(row, kColValue);
    if (!item)
        return {};
    if (IsCheckBoxRow(row))
        return item->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
    return item->text();
}

void TfrmUISPKeyValue::SetRowValue(int row, const QString& value)
{
    QTableWidgetItem* item = ui->gb->item(row, kColValue);
    if (IsCheckBoxRow(row))
        item->setCheckState(StrToBool(value) ? Qt::Checked : Qt::Unchecked);
    else
        item->setText(value);
}

bool TfrmUISPKeyValue::LoadData()
{
    try {
        const TParamAttrItem* group = Group();
        // A key with no child any more loads an empty value, not the old one.
        for (int row = 0; row < ui->gb->rowCount(); ++row) {
            const TParamAttrItem* child = group ? group->GetChildByKey(ui->gb->item(row, kColKey)->text()) : nullptr;
            SetRowValue(row, child ? child->GetValue() : QString());
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TfrmUISPKeyValue::SaveData()
{
    try {
        TParamAttrItem* group = Group();
        // Rows whose key has no child are skipped; no child is created.
        for (int row = 0; group && row < ui->gb->rowCount(); ++row)
            if (TParamAttrItem* child = group->GetChildByKey(ui->gb->item(row, kColKey)->text()))
                child->SetValue(RowValue(row));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TfrmUISPKeyValue::CheckData()
{
    QTableWidget* grid = ui->gb;
    // Commits an open editor so that the current on-screen values are checked.
    CommitOpenEdit(grid);
    double factor = 1;
    try {
        factor = m_channel.UnitFactor();
    } catch (const std::exception&) {
        factor = 1;  // the send itself refuses a channel without unit, before any write
    }
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Check-box rows hold only True/False and are not validated.
        if (IsCheckBoxRow(row))
            continue;
        const QString key = grid->item(row, kColKey)->text();
        const QString name = grid->item(row, kColName)->text();
        // The last row of CTRL is left free, unless the controller is sent it.
        if (m_layout.SkipLastRow && row == grid->rowCount() - 1 && !IsWireKey(m_layout.GroupKey, key))
            continue;
        // Group and key let CheckGroupValue pick the field's limits, scaled by the unit factor; a
        // non-empty message marks the row as invalid.
        const QString message = CheckGroupValue(m_layout.GroupKey, key, RowValue(row), name, factor);
        if (!message.isEmpty()) {
            grid->setCurrentCell(row, kColValue);
            ShowPanelError(message);
            return false;
        }
    }
    return true;
}

void TfrmUISPKeyValue::CloseUI()
{
    close();
}

TfrmUISPMASTER::TfrmUISPMASTER(TSampleParam& channel, QWidget* parent)
    : TfrmUISPKeyValue(channel, {QStringLiteral("MASTER"), 120, 80, true, QStringLiteral("MASTER01"), false, {}}, parent)
{
}

TfrmUISPPID::TfrmUISPPID(TSampleParam& channel, QWidget* parent)
    : TfrmUISPKeyValue(channel, {QStringLiteral("PID"), 150, 100, true, {}, false, {}}, parent)
{
}

TfrmUISPCTRL::TfrmUISPCTRL(TSampleParam& channel, QWidget* parent)
    : TfrmUISPKeyValue(channel, {QStringLiteral("CTRL"), 150, 100, false, {}, true, QStringLiteral("DP10")}, parent)
{
}
