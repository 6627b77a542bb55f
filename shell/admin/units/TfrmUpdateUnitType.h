#pragma once

#include "package/ui/BaseForm.h"

#include <memory>
#include <utility>
#include <vector>

namespace Ui {
class TfrmUpdateUnitType;
}

// Renaming a unit type and choosing its base unit among the type's units.
class TfrmUpdateUnitType : public TfrmBaseForm
{
    Q_OBJECT
public:
    // units: (label, id) of the type's units in table order; the unit of
    // baseUnitId is chosen; systemType makes the chooser read-only.
    TfrmUpdateUnitType(const QString& typeName, const std::vector<std::pair<QString, QString>>& units,
                       const QString& baseUnitId, bool systemType, QWidget* parent = nullptr);
    ~TfrmUpdateUnitType() override;

    QString TypeName() const;
    // The chosen unit's id; empty when nothing is chosen.
    QString BaseUnitId() const;

private:
    std::unique_ptr<Ui::TfrmUpdateUnitType> ui;
};
