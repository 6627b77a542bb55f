/*
 * Names a parameter row by putting the unit sign in place of [UNIT], then adds the row through
 * ParamGrid::AddRow under the item's stored key.
 */
#include "plugins/device/ui/calibration/VekParamGrid.h"

#include "package/model/ParamAttrItem.h"

namespace VekParamGrid {

QString RowName(const TParamAttrItem& item, const QString& sign, bool firstOnly)
{
    QString name = item.GetDisplay();
    const QString marker = QStringLiteral("[UNIT]");
    if (!firstOnly)
        name.replace(marker, sign);
    else if (const int at = name.indexOf(marker); at >= 0)
        name.replace(at, marker.size(), sign);
    return name;
}

void AddRow(QTableWidget* grid, const TParamAttrItem& item, const QString& sign, bool firstOnly, bool isSwitch)
{
    ParamGrid::AddRow(grid, item.StoredKey(), RowName(item, sign, firstOnly), isSwitch);
}

} // namespace VekParamGrid
