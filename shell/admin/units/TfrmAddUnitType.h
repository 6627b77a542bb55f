#pragma once

#include "package/ui/BaseForm.h"

#include <memory>

namespace Ui {
class TfrmAddUnitType;
}

// A new unit type with its base unit: type name, base unit name and sign.
class TfrmAddUnitType : public TfrmBaseForm
{
    Q_OBJECT
public:
    explicit TfrmAddUnitType(QWidget* parent = nullptr);
    ~TfrmAddUnitType() override;

    QString TypeName() const;
    QString BaseName() const;
    QString BaseSign() const;

private:
    std::unique_ptr<Ui::TfrmAddUnitType> ui;
};
