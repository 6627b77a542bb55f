#pragma once

#include "package/model/SettingsRows.h"
#include "package/registry/QuendaGlobal.h"

#include <vector>

class QTableWidget;
class QToolButton;
class TParamAttrItem;

// The key/name/value grids of the parameter editors: a hidden key column, a
// read-only name column and a value column edited as text or, for a
// switch, as a check box whose value reads "True"/"False". Rows are found
// by key without regard to letter case.
namespace ParamGrid {

enum { kKey = 0, kName = 1, kValue = 2 };

// Hides the key column and sizes the name column to its texts; widths
// above 0 set the starting widths of the name and value columns.
QUENDA_EXPORT void Setup(QTableWidget* grid, int nameWidth = 0, int valueWidth = 0);
// A row at the end; answers its index.
QUENDA_EXPORT int AddRow(QTableWidget* grid, const QString& key, const QString& name, bool isSwitch = false);
// The row's value shown read-only beside a button "…" (object name given)
// that opens the row's editor; the caller connects the button.
QUENDA_EXPORT QToolButton* AddButton(QTableWidget* grid, int row, const QString& buttonName);
// The row with the key; -1 when none has it.
QUENDA_EXPORT int Row(const QTableWidget* grid, const QString& key);
QUENDA_EXPORT QString Value(const QTableWidget* grid, int row);
// Types the value; a switch is ticked by a text that reads as true (XmlBoolean).
QUENDA_EXPORT void SetValue(QTableWidget* grid, int row, const QString& value);
// Every row, in order.
QUENDA_EXPORT std::vector<TParamRow> Rows(const QTableWidget* grid);
// The value cells from, and back into, the children of group with the rows' keys.
QUENDA_EXPORT void Load(QTableWidget* grid, const TParamAttrItem& group);
QUENDA_EXPORT void Store(const QTableWidget* grid, TParamAttrItem& group);

} // namespace ParamGrid
