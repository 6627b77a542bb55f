/*
 * Picks the units of one type out of the shared UnitList query in code, and finds one of them by
 * id.
 */
#include "package/db/UnitsOfType.h"

#include "package/db/DataSet.h"
#include "package/intf/SysDataIntf.h"
#include "package/registry/Sys.h"

std::vector<TUnitListItem> UnitsOfType(const QString& unitType)
{
    std::vector<TUnitListItem> units;
    TDataSet& list = *sys().SysData()->UnitList();
    // Switching off any filter a previous user left keeps rows from being skipped; the loop leaves
    // the shared cursor at the end.
    list.SetFiltered(false);
    for (list.First(); !list.Eof(); list.Next()) {
        TUnitListItem unit;
        if (unit.LoadFrom(list) && unit.utid.compare(unitType, Qt::CaseInsensitive) == 0)
            units.push_back(unit);
    }
    return units;
}

bool FindUnit(const QString& id, const QString& unitType, TUnitListItem& unit)
{
    try {
        for (const TUnitListItem& candidate : UnitsOfType(unitType))
            if (candidate.id.compare(id, Qt::CaseInsensitive) == 0) {
                unit = candidate;
                return true;
            }
    } catch (const std::exception&) {
        // no system tables: no unit
    }
    return false;
}
