/*
 * Unit settings dialog over a TUnitEditor that holds the pending types and units. Tree nodes and
 * grid cells carry their record's id under kIdRole. SelectedType and FocusedUnit use that id to
 * find the current node or row in the editor's data, so the display order does not matter. Each
 * action edits through the editor and then calls TypeSelected, which rebuilds the base label and
 * the grid from the editor. Save runs SaveOrReport and rebuilds the grid only when it succeeds.
 */
#include "shell/admin/units/TfrmUnitSettings.h"
#include "shell/admin/SaveOrReport.h"

#include "ui_TfrmUnitSettings.h"

#include "shell/admin/units/TfrmAddUnitList.h"
#include "shell/admin/units/TfrmAddUnitType.h"
#include "shell/admin/units/TfrmUpdateUnitType.h"
#include "package/files/Format.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"
#include "package/ui/Guarded.h"

#include <QHeaderView>

namespace {

// The item-data role that stores ids on tree nodes and grid cells.
const int kIdRole = Qt::UserRole;

// The node that takes the place of a removed one: its next sibling, else its previous one.
QTreeWidgetItem* Neighbour(QTreeWidget* tree, int removedIndex)
{
    const int count = tree->topLevelItemCount();
    if (count == 0)
        return nullptr;
    // Removing row 2 of 3 leaves a count of 2, so row 1 (the previous sibling) is returned.
    // Removing row 0 of 3 returns row 0, the former next sibling.
    return tree->topLevelItem(removedIndex < count ? removedIndex : count - 1);
}

} // namespace

TfrmUnitSettings::TfrmUnitSettings(IDB& db, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUnitSettings>())
    , m_editor(std::make_unique<TUnitEditor>(db))
{
    ui->setupUi(this);
    const std::pair<QToolButton*, QAction*> tools[] = {
        {ui->tbtn_act1, ui->act1}, {ui->tbtn_act2, ui->act2}, {ui->tbtn_act3, ui->act3}, {ui->tbtn_act4, ui->act4},
        {ui->tbtn_act5, ui->act5}, {ui->tbtn_act6, ui->act6}, {ui->tbtn_act7, ui->act7}, {ui->tbtn_act8, ui->act8}};
    for (const auto& [button, action] : tools)
        button->setDefaultAction(action);
    const std::pair<QAction*, void (TfrmUnitSettings::*)()> handlers[] = {
        {ui->act1, &TfrmUnitSettings::act1Click}, {ui->act2, &TfrmUnitSettings::act2Click},
        {ui->act3, &TfrmUnitSettings::act3Click}, {ui->act4, &TfrmUnitSettings::act4Click},
        {ui->act5, &TfrmUnitSettings::act5Click}, {ui->act6, &TfrmUnitSettings::act6Click},
        {ui->act7, &TfrmUnitSettings::act7Click}, {ui->act8, &TfrmUnitSettings::act8Click}};
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler, this); });

    QHeaderView* header = ui->grdUnit->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    ui->grdUnit->verticalHeader()->hide();
    ui->splitter1->setStretchFactor(1, 1);
    ui->splitter1->setSizes({180, 520});
    // One node per type, in the editor's order; the selection handler is connected after the tree
    // is filled.
    for (const TUnitType& type : m_editor->Types())
        AddNode(type);
    connect(ui->tvLX, &QTreeWidget::currentItemChanged, this, [this] { Guarded(&TfrmUnitSettings::TypeSelected, this); });
}

TfrmUnitSettings::~TfrmUnitSettings() = default;

QTreeWidgetItem* TfrmUnitSettings::AddNode(const TUnitType& type)
{
    auto* node = new QTreeWidgetItem(ui->tvLX, QStringList{type.chs});
    node->setData(0, kIdRole, type.id);
    return node;
}

bool TfrmUnitSettings::SelectedType(TUnitType& type) const
{
    QTreeWidgetItem* node = ui->tvLX->currentItem();
    if (!node)
        return false;
    // Linear search by id. It returns false when no node is current or when the id is no longer
    // among the editor's types, and it writes type only on success.
    const QString id = node->data(0, kIdRole).toString();
    for (const TUnitType& candidate : m_editor->Types()) {
        if (candidate.id == id) {
            type = candidate;
            return true;
        }
    }
    return false;
}

bool TfrmUnitSettings::FocusedUnit(TUnitData& unit) const
{
    const int row = ui->grdUnit->currentRow();
    if (row < 0 || !ui->grdUnit->item(row, 0))
        return false;
    // Every cell of a row holds the unit id, and column 0 is read. The unit is searched only among
    // the selected type's units.
    const QString id = ui->grdUnit->item(row, 0)->data(kIdRole).toString();
    TUnitType type;
    if (!SelectedType(type))
        return false;
    for (const TUnitData& candidate : m_editor->Units(type.id)) {
        if (candidate.id == id) {
            unit = candidate;
            return true;
        }
    }
    return false;
}

void TfrmUnitSettings::TypeSelected()
{
    TUnitType type;
    const bool selected = SelectedType(type);
    // With no type selected, the label is empty and the grid shrinks to zero rows.
    m_baseLabel = selected ? m_editor->BaseUnitLabel(type.baseunitid) : QString();
    const std::vector<TUnitData> units = selected ? m_editor->Units(type.id) : std::vector<TUnitData>{};
    // The old row is kept so that focus stays close after the rebuild. For example, focus on row 5
    // with 3 units left gives qBound(0, 5, 2) = 2, and no focus (-1) gives row 0.
    const int focused = ui->grdUnit->currentRow();
    ui->grdUnit->setRowCount(int(units.size()));
    for (int r = 0; r < int(units.size()); ++r) {
        const TUnitData& unit = units[size_t(r)];
        const QString cells[] = {unit.chs, unit.sign, TUnitEditor::FactorText(unit.k), m_baseLabel};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Each column stores the unit id, so a row can be traced back to its unit whichever
            // cell is current.
            item->setData(kIdRole, unit.id);
            ui->grdUnit->setItem(r, c, item);
        }
    }
    if (!units.empty())
        ui->grdUnit->setCurrentCell(qBound(0, focused, int(units.size()) - 1), 0);
}

void TfrmUnitSettings::act1Click()
{
    TfrmAddUnitType editor(this);
    editor.setWindowTitle(ui->act1->text());
    if (editor.exec() != QDialog::Accepted)
        return;
    // AddType returns the new type; making its node current fires currentItemChanged, which calls
    // TypeSelected.
    const TUnitType type = m_editor->AddType(editor.TypeName(), editor.BaseName(), editor.BaseSign());
    ui->tvLX->setCurrentItem(AddNode(type));
}

void TfrmUnitSettings::act2Click()
{
    TUnitType type;
    if (!SelectedType(type)) {
        sys().Dialogs()->ShowMessage(QStringLiteral("请先选择单位类型!"));
        return;
    }
    std::vector<std::pair<QString, QString>> choices;
    for (const TUnitData& unit : m_editor->Units(type.id))
        choices.emplace_back(m_editor->BaseUnitLabel(unit.id), unit.id);
    TfrmUpdateUnitType editor(type.chs, choices, type.baseunitid, type.issys, this);
    editor.setWindowTitle(ui->act2->text());
    if (editor.exec() != QDialog::Accepted)
        return;
    // For a system type, the old base unit id is passed whatever the chooser holds.
    m_editor->ChangeType(type.id, editor.TypeName(), type.issys ? type.baseunitid : editor.BaseUnitId());
    // The node text is updated in place. TypeSelected reloads the base label and the grid, because
    // the base unit may have changed.
    ui->tvLX->currentItem()->setText(0, editor.TypeName());
    TypeSelected();
}

void TfrmUnitSettings::act3Click()
{
    TUnitType type;
    if (!SelectedType(type)) {
        sys().Dialogs()->ShowMessage(QStringLiteral("请先选择单位类型!"));
        return;
    }
    // A non-empty message from CheckDeleteType refuses the delete before the user is asked.
    const QString refused = TUnitEditor::CheckDeleteType(type);
    if (!refused.isEmpty()) {
        sys().Dialogs()->ShowMessage(refused);
        return;
    }
    if (!sys().Dialogs()->Ask(QStringLiteral("提示"), Format(QStringLiteral("确定删除单位类型[%s]?"), {type.chs})))
        return;
    m_editor->DeleteType(type.id);
    // The row is read before the node is deleted, so that Neighbour can pick the node that takes
    // its place.
    const int index = ui->tvLX->indexOfTopLevelItem(ui->tvLX->currentItem());
    delete ui->tvLX->currentItem();
    ui->tvLX->setCurrentItem(Neighbour(ui->tvLX, index));
    // Called explicitly so the grid is rebuilt even when no node remains.
    TypeSelected();
}

void TfrmUnitSettings::act4Click()
{
    TUnitType type;
    if (!SelectedType(type)) {
        sys().Dialogs()->ShowMessage(QStringLiteral("请先选择单位类型!"));
        return;
    }
    TfrmAddUnitList editor(m_baseLabel, this);
    editor.setWindowTitle(ui->act4->text());
    if (editor.exec() != QDialog::Accepted)
        return;
    // The factor already passed ValidFactor in the dialog before StrToFloat converts it.
    // Afterwards the grid is rebuilt and focus moves to its last row.
    m_editor->AddUnit(type.id, editor.UnitName(), editor.UnitSign(), StrToFloat(editor.Factor()));
    TypeSelected();
    ui->grdUnit->setCurrentCell(ui->grdUnit->rowCount() - 1, 0);
}

void TfrmUnitSettings::act5Click()
{
    TUnitType type;
    if (!SelectedType(type)) {
        sys().Dialogs()->ShowMessage(QStringLiteral("请先选择单位!"));
        return;
    }
    TUnitData unit;
    if (!FocusedUnit(unit))
        return;
    TfrmAddUnitList editor(m_baseLabel, this);
    editor.setWindowTitle(ui->act5->text());
    // The factor is locked when the unit's id matches the type's base unit id case-insensitively.
    editor.SetUnit(unit.chs, unit.sign, TUnitEditor::FactorText(unit.k), unit.id.compare(type.baseunitid, Qt::CaseInsensitive) == 0);
    if (editor.exec() != QDialog::Accepted)
        return;
    m_editor->ChangeUnit(unit.id, editor.UnitName(), editor.UnitSign(), StrToFloat(editor.Factor()));
    TypeSelected();
}

void TfrmUnitSettings::act6Click()
{
    TUnitData unit;
    if (!FocusedUnit(unit))
        return;
    const QString refused = TUnitEditor::CheckDeleteUnit(unit);
    if (!refused.isEmpty()) {
        sys().Dialogs()->ShowMessage(refused);
        return;
    }
    // The question names the unit as sign(name); for example, sign m and name metre give m(metre).
    const QString label = unit.sign + QLatin1Char('(') + unit.chs + QLatin1Char(')');
    if (!sys().Dialogs()->Ask(QStringLiteral("提示"), Format(QStringLiteral("确定删除单位 %s?"), {label})))
        return;
    m_editor->DeleteUnit(unit.id);
    TypeSelected();
}

bool TfrmUnitSettings::Save()
{
    // Returns false when SaveOrReport fails, and the grid is reloaded only after a successful
    // save.
    if (!SaveOrReport(*m_editor))
        return false;
    TypeSelected();
    return true;
}

void TfrmUnitSettings::act7Click()
{
    // The confirmation is shown only when the save succeeded.
    if (Save())
        sys().Dialogs()->ShowInfo(QStringLiteral("保存成功!"));
}

void TfrmUnitSettings::act8Click()
{
    // A failed save keeps the dialog open with its changes.
    if (Save())
        accept();
}
