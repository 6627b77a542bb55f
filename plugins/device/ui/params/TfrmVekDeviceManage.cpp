/*
 * Edits a device definition file in two grids: settings rows come from ReadVekDefinitionRows, and
 * each channel row is built by AddChannelRow with a hidden unit type and unit id pair beside a
 * visible unit-name cell that has a chooser button. Load clears and refills both grids from
 * m_fileName. CheckData validates each setting through VekSettingValueError. SaveData rebuilds the
 * rows from cell texts and writes them with WriteVekDefinitionRows, so the file name must be set
 * before LoadData or SaveData. The unit chooser is a replaceable std::function, and every button
 * click goes through gbcCUnitNamePropertiesButtonClick.
 */
#include "plugins/device/ui/params/TfrmVekDeviceManage.h"

#include "ui_TfrmVekDeviceManage.h"

#include "package/registry/Sys.h"
#include "plugins/device/model/VekDefinitionRows.h"
#include "plugins/device/ui/params/TfrmUISPKeyValue.h"
#include "package/ui/TfrmUnitSelect.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Column indexes of g1. The key column is hidden, but its text is still what CheckData validates
// against and what SaveData writes back.
enum { kSetNo = 0, kSetKey = 1, kSetName = 2, kSetValue = 3 };
// Column indexes of g2. The unit type and unit columns are hidden but hold the ids SaveData
// writes. The unit-name column is shown through a cell widget.
enum { kChKey = 0, kChIndex = 1, kChName = 2, kChUnitType = 3, kChUnit = 4, kChUnitName = 5 };

// The flags leave out Qt::ItemIsEditable, so the cell can be selected but not edited. Only the
// setting value and channel name cells use default items, which the user can edit.
QTableWidgetItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Returns an empty string for a cell without an item, so readers never dereference a null item.
QString CellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

TfrmVekDeviceManage::TfrmVekDeviceManage(IKeyDisplayValue* deviceType, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmVekDeviceManage>())
    , m_deviceType(deviceType)
{
    ui->setupUi(this);
    SetFreeOnClose(true);
    // Hidden columns keep their items and texts; they are only not displayed.
    ui->g1->setColumnHidden(kSetKey, true);
    ui->g1->setColumnWidth(kSetNo, 40);
    ui->g1->setColumnWidth(kSetName, 180);
    ui->g2->setColumnHidden(kChUnitType, true);
    ui->g2->setColumnHidden(kChUnit, true);
    ui->g2->setColumnWidth(kChKey, 60);
    ui->g2->setColumnWidth(kChIndex, 70);
    ui->g2->setColumnWidth(kChName, 160);
    // The default chooser opens a modal unit dialog. On cancel it returns false and leaves both
    // out-parameters untouched, so the row is not changed.
    m_chooseUnit = [this](QString& unitType, QString& unit) {
        TfrmUnitSelect chooser(this);
        if (chooser.exec() != QDialog::Accepted)
            return false;
        unitType = chooser.UnitTypeId();
        unit = chooser.UnitId();
        return true;
    };
}

TfrmVekDeviceManage::~TfrmVekDeviceManage() = default;

QTabWidget* TfrmVekDeviceManage::Pages() const
{
    return ui->pc1;
}

QTableWidget* TfrmVekDeviceManage::SettingsGrid() const
{
    return ui->g1;
}

QTableWidget* TfrmVekDeviceManage::ChannelGrid() const
{
    return ui->g2;
}

QString TfrmVekDeviceManage::UnitName(const QString& unitType, const QString& unit)
{
    return m_units.Name(unitType, unit);
}

void TfrmVekDeviceManage::AddChannelRow(const QString& key, const QString& dataIndex, const QString& name,
                                        const QString& unitType, const QString& unit)
{
    QTableWidget* grid = ui->g2;
    // Appends at the end: the new row index equals the old count, so with 3 rows the new row is
    // row 3.
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, kChKey, ReadOnlyItem(key));
    grid->setItem(row, kChIndex, ReadOnlyItem(dataIndex));
    grid->setItem(row, kChName, new QTableWidgetItem(name));
    grid->setItem(row, kChUnitType, ReadOnlyItem(unitType));
    grid->setItem(row, kChUnit, ReadOnlyItem(unit));
    // This column gets both an item and a cell widget. The item text is what the grid's data
    // holds, and the widget set below is what the user sees over it.
    grid->setItem(row, kChUnitName, ReadOnlyItem(UnitName(unitType, unit)));
    // The unit cell: its name, read-only, with the chooser's button.
    auto* cell = new QWidget;
    // The layout is parented to the cell, and zero margins and spacing let the line edit and
    // button fill the cell exactly.
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* text = new QLineEdit(UnitName(unitType, unit));
    text->setReadOnly(true);
    text->setFrame(false);
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("gbcCUnitName"));
    button->setText(QStringLiteral("..."));
    layout->addWidget(text);
    layout->addWidget(button);
    // The grid takes ownership of the cell widget and deletes it with the row.
    grid->setCellWidget(row, kChUnitName, cell);
    // No row number is captured. On each click the current row is found by matching the button's
    // parent against every row's cell widget. Using this as the context ties the connection's
    // lifetime to the form.
    connect(button, &QToolButton::clicked, this, [this, button] {
        for (int r = 0; r < ui->g2->rowCount(); ++r)
            if (ui->g2->cellWidget(r, kChUnitName) == button->parentWidget())
                gbcCUnitNamePropertiesButtonClick(r);
    });
}

void TfrmVekDeviceManage::Load()
{
    // The file is read completely before the grids are touched, so the grids are cleared only once
    // reading has succeeded.
    const TVekDefinitionRows rows = ReadVekDefinitionRows(m_fileName);
    // Both grids are emptied so a repeated Load replaces the rows instead of appending duplicates.
    ui->g1->setRowCount(0);
    ui->g2->setRowCount(0);
    ui->pc1->setTabText(0, rows.SettingsCaption);
    ui->pc1->setTabText(1, rows.ChannelsCaption);
    for (int i = 0; i < int(rows.Settings.size()); ++i) {
        const TVekSettingRow& setting = rows.Settings[size_t(i)];
        ui->g1->insertRow(i);
        // The number column is 1-based, so the first setting shows 1.
        ui->g1->setItem(i, kSetNo, ReadOnlyItem(QString::number(i + 1)));
        ui->g1->setItem(i, kSetKey, ReadOnlyItem(setting.Key));
        ui->g1->setItem(i, kSetName, ReadOnlyItem(setting.Name));
        ui->g1->setItem(i, kSetValue, new QTableWidgetItem(setting.Value));
    }
    for (const TVekChannelRow& channel : rows.Channels)
        AddChannelRow(channel.Key, channel.DataIndex, channel.Name, channel.UnitType, channel.Unit);
    // Always returns to the settings page after loading.
    ui->pc1->setCurrentIndex(0);
}

bool TfrmVekDeviceManage::LoadData()
{
    // Only std::exception is caught. After the error is shown, false tells the caller that loading
    // failed.
    try {
        Load();
        return true;
    } catch (const std::exception& e) {
        sys().Dialogs()->ShowError(e);
        return false;
    }
}

void TfrmVekDeviceManage::gbcCUnitNamePropertiesButtonClick(int row)
{
    QString unitType;
    QString unit;
    // Nothing changes for an out-of-range row, a missing chooser, or a cancelled choice. The range
    // test comes first, so the chooser is never opened for an invalid row.
    if (row < 0 || row >= ui->g2->rowCount() || !m_chooseUnit || !m_chooseUnit(unitType, unit))
        return;
    // These items exist because AddChannelRow creates all six for every row.
    ui->g2->item(row, kChUnitType)->setText(unitType);
    ui->g2->item(row, kChUnit)->setText(unit);
    const QString name = UnitName(unitType, unit);
    ui->g2->item(row, kChUnitName)->setText(name);
    // The line edit covers the item, so without this update the user would still see the old unit
    // name.
    if (auto* text = ui->g2->cellWidget(row, kChUnitName)->findChild<QLineEdit*>())
        text->setText(name);
}

bool TfrmVekDeviceManage::CheckData()
{
    CommitOpenEdit(ui->g1);
    // Stops at the first setting whose reason text is non-empty: it switches to the settings page,
    // selects the value cell, and shows the setting's name with the reason.
    for (int row = 0; row < ui->g1->rowCount(); ++row) {
        const QString why = VekSettingValueError(CellText(ui->g1, row, kSetKey), CellText(ui->g1, row, kSetValue));
        if (why.isEmpty())
            continue;
        ui->pc1->setCurrentIndex(0);
        ui->g1->setCurrentCell(row, kSetValue);
        sys().Dialogs()->ShowError(CellText(ui->g1, row, kSetName) + QStringLiteral(" 输入有误!\n") + why);
        return false;
    }
    return true;
}

// The number and unit-name columns are not written; only key, name and value for settings, and
// key, index, name, unit type and unit id for channels. The result is whatever
// WriteVekDefinitionRows returns.
bool TfrmVekDeviceManage::SaveData()
{
    CommitOpenEdit(ui->g1);
    CommitOpenEdit(ui->g2);
    TVekDefinitionRows rows;
    for (int row = 0; row < ui->g1->rowCount(); ++row)
        rows.Settings.push_back({CellText(ui->g1, row, kSetKey), CellText(ui->g1, row, kSetName),
                                 CellText(ui->g1, row, kSetValue)});
    for (int row = 0; row < ui->g2->rowCount(); ++row)
        rows.Channels.push_back({CellText(ui->g2, row, kChKey), CellText(ui->g2, row, kChIndex),
                                 CellText(ui->g2, row, kChName), CellText(ui->g2, row, kChUnitType),
                                 CellText(ui->g2, row, kChUnit)});
    return WriteVekDefinitionRows(m_fileName, rows);
}

void TfrmVekDeviceManage::CloseUI()
{
    close();
}
