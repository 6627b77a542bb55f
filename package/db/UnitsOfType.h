#pragma once

#include "package/db/SysDataRows.h"

#include <vector>

// The units of a unit type in table order, read from the shared UnitList
// query of sys() with its filter switched off (letter case of the type
// ignored). Raises when the system tables cannot be read.
QUENDA_EXPORT std::vector<TUnitListItem> UnitsOfType(const QString& unitType);
// The unit of that type with the id (letter case ignored); false when there
// is none or the system tables cannot be read.
QUENDA_EXPORT bool FindUnit(const QString& id, const QString& unitType, TUnitListItem& unit);
