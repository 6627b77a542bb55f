#pragma once

#include <QString>

class QTableWidget;
class TParamAttrItem;

// The key/name/value grids of the calibration run's parameter editors: a
// hidden key column, a read-only name column and a value column edited as
// text or, for Boolean rows, as a check box whose value is "True"/"False".
namespace VekParamGrid {

enum { kKey = 0, kName = 1, kValue = 2 };

// Hides the key column and sets the widths of the name and value columns.
void Setup(QTableWidget* grid, int nameWidth, int valueWidth);
// A row for the item; every "[UNIT]" (only the first when firstOnly) in its
// display text becomes the unit sign.
void AddRow(QTableWidget* grid, const TParamAttrItem& item, const QString& sign, bool firstOnly, bool checkBox = false);
// The value cells from, and back into, the children of group with the rows' keys.
void Load(QTableWidget* grid, const TParamAttrItem& group);
void Store(const QTableWidget* grid, TParamAttrItem& group);
// The row with the key (letter case ignored); -1 when none has it.
int Row(const QTableWidget* grid, const QString& key);
QString Value(const QTableWidget* grid, int row);
void SetValue(QTableWidget* grid, int row, const QString& value);

} // namespace VekParamGrid
