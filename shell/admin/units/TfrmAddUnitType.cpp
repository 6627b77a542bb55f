/*
 * Plain input dialog for a new unit type and its base unit; it checks nothing, and the caller
 * reads the three fields after an accepted exec.
 */
#include "shell/admin/units/TfrmAddUnitType.h"

#include "ui_TfrmAddUnitType.h"

TfrmAddUnitType::TfrmAddUnitType(QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmAddUnitType>())
{
    ui->setupUi(this);
}

TfrmAddUnitType::~TfrmAddUnitType() = default;

QString TfrmAddUnitType::TypeName() const
{
    return ui->edtUTDisplay->text();
}

QString TfrmAddUnitType::BaseName() const
{
    return ui->edtULDisplay->text();
}

QString TfrmAddUnitType::BaseSign() const
{
    return ui->edtULSign->text();
}
