#pragma once

#include "package/ui/ParamGrid.h"

#include <QString>

class QTableWidget;
class TParamAttrItem;

// The calibration run's parameter grids (see ParamGrid): a row's name is
// the item's display text with "[UNIT]" standing for the channel's unit sign.
namespace VekParamGrid {

// The display text with every "[UNIT]" (only the first when firstOnly) replaced by the sign.
QString RowName(const TParamAttrItem& item, const QString& sign, bool firstOnly);
// A row for the item under its stored key.
void AddRow(QTableWidget* grid, const TParamAttrItem& item, const QString& sign, bool firstOnly, bool isSwitch = false);

} // namespace VekParamGrid
