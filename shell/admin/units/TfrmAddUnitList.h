#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmAddUnitList;
}

// A unit of measure: name, sign, factor and (read-only) the base unit of its
// type. OK accepts only a factor that is a number other than 0.
class TfrmAddUnitList : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmAddUnitList(const QString& baseUnitLabel, QWidget* parent = nullptr);
    ~TfrmAddUnitList() override;

    // Fills the fields from a unit; fixedFactor: the factor cannot be edited
    // (the unit is its type's base unit).
    void SetUnit(const QString& chs, const QString& sign, const QString& factor, bool fixedFactor);
    QString UnitName() const;
    QString UnitSign() const;
    QString Factor() const;

    // OK: closes the dialog when the factor is valid, else "单位系数输入有问题!".
    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmAddUnitList> ui;
};
