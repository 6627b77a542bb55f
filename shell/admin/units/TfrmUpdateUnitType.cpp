/*
 * Dialog that renames a unit type and chooses its base unit from a combo filled with (label, id)
 * pairs, with the id kept as item data. The caller reads TypeName and BaseUnitId after an accepted
 * exec.
 */
#include "shell/admin/units/TfrmUpdateUnitType.h"

#include "ui_TfrmUpdateUnitType.h"

TfrmUpdateUnitType::TfrmUpdateUnitType(const QString& typeName, const std::vector<std::pair<QString, QString>>& units,
                                       const QString& baseUnitId, bool systemType, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmUpdateUnitType>())
{
    ui->setupUi(this);
    ui->edtUTDisplay->setText(typeName);
    for (const auto& [label, id] : units)
        ui->cbbbaseunitid->addItem(label, id);
    // The match is case-insensitive and the last match wins. With no match the combo stays at -1,
    // and BaseUnitId then returns empty.
    int current = -1;
    for (int i = 0; i < ui->cbbbaseunitid->count(); ++i) {
        if (ui->cbbbaseunitid->itemData(i).toString().compare(baseUnitId, Qt::CaseInsensitive) == 0)
            current = i;
    }
    ui->cbbbaseunitid->setCurrentIndex(current);
    // The base unit of a system type stays: the plug-ins convert through it.
    ui->cbbbaseunitid->setEnabled(!systemType);
}

TfrmUpdateUnitType::~TfrmUpdateUnitType() = default;

QString TfrmUpdateUnitType::TypeName() const
{
    return ui->edtUTDisplay->text();
}

QString TfrmUpdateUnitType::BaseUnitId() const
{
    const int index = ui->cbbbaseunitid->currentIndex();
    // A combo at -1 gives an empty id instead of reading item data.
    return index < 0 ? QString() : ui->cbbbaseunitid->itemData(index).toString();
}
