#pragma once

#include "package/model/KeyDisplayValue.h"

// A quantity a test can drive on a controller (a load rate, a target): its
// unit type and the conversion of a value to the controller's base value.
// The base class converts nothing; the device's control channels derive.
class QUENDA_EXPORT TExportControlChannel : public TKeyDisplayValue, public virtual IExportControlChannel
{
public:
    TExportControlChannel();
    ~TExportControlChannel() override;

    IKeyDisplayValue* KDV() override { return this; }
    QString UnitType() const override { return m_unitType; }
    // None in the base class.
    IKeyDisplayValue* GetBaseDevice() override { return nullptr; }
    // The channel itself in the base class.
    IExportControlChannel* GetBaseECC() override { return this; }
    // The value unchanged in the base class.
    double ToBaseValue(double value) override { return value; }

    void SetUnitType(const QString& unitType) { m_unitType = unitType; }

    // Adds "unittype" where the element has it.
    bool LoadFrom(pugi::xml_node element) override;
    // Always writes "unittype".
    bool SaveTo(pugi::xml_node element) override;

private:
    QString m_unitType;
};
