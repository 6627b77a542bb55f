/*
 * Dialog for a unit's name, sign and factor, with the type's base unit shown as a label. Callers
 * read the fields after exec. OK closes only when TUnitEditor::ValidFactor accepts the trimmed
 * factor text.
 */
#include "shell/admin/units/TfrmAddUnitList.h"

#include "ui_TfrmAddUnitList.h"

#include "shell/admin/units/UnitEditor.h"
#include "package/registry/Sys.h"

TfrmAddUnitList::TfrmAddUnitList(const QString& baseUnitLabel, QWidget* parent)
    : TfrmBaseForm(parent)
    , ui(std::make_unique<Ui::TfrmAddUnitList>())
{
    ui->setupUi(this);
    ui->edtBaseUnit->setText(baseUnitLabel);
    connect(ui->btnOK, &QPushButton::clicked, this, &TfrmAddUnitList::btnOKClick);
}

TfrmAddUnitList::~TfrmAddUnitList() = default;

void TfrmAddUnitList::SetUnit(const QString& chs, const QString& sign, const QString& factor, bool fixedFactor)
{
    ui->edtULDisplay->setText(chs);
    ui->edtULSign->setText(sign);
    ui->edtULK->setText(factor);
    // For a type's base unit, the factor is shown but cannot be edited.
    ui->edtULK->setReadOnly(fixedFactor);
}

QString TfrmAddUnitList::UnitName() const
{
    return ui->edtULDisplay->text();
}

QString TfrmAddUnitList::UnitSign() const
{
    return ui->edtULSign->text();
}

QString TfrmAddUnitList::Factor() const
{
    // The text is trimmed, so surrounding spaces neither fail validation nor reach the caller's
    // StrToFloat.
    return ui->edtULK->text().trimmed();
}

void TfrmAddUnitList::btnOKClick()
{
    if (!TUnitEditor::ValidFactor(Factor())) {
        sys().Dialogs()->ShowMessage(QStringLiteral("单位系数输入有问题!"));
        return;
    }
    accept();
}
