#pragma once

#include <Qt>

class QString;
class QTableWidgetItem;

// Cells of the device windows' parameter grids.
namespace GridCells {

// The cell's text alignment, vertically centred. Stored as a plain int: the
// plug-in is unloaded and loaded again, and a QFlags value would register a
// meta type whose description lives in the plug-in's memory and dangles
// once it is gone.
void SetAlignment(QTableWidgetItem* item, Qt::Alignment alignment);
// A cell that can be selected but not edited; the grid takes ownership.
QTableWidgetItem* ReadOnlyItem(const QString& text, Qt::Alignment alignment);

} // namespace GridCells
