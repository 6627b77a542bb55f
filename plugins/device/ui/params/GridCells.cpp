/*
 * Makes grid cells with a set alignment; read-only cells stay selectable but lack the editable
 * flag.
 */
#include "plugins/device/ui/params/GridCells.h"

#include <QTableWidgetItem>

namespace GridCells {

void SetAlignment(QTableWidgetItem* item, Qt::Alignment alignment)
{
    // Left alignment, for example, becomes left and vertically centred.
    item->setData(Qt::TextAlignmentRole, (alignment | Qt::AlignVCenter).toInt());
}

QTableWidgetItem* ReadOnlyItem(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    SetAlignment(item, alignment);
    return item;
}

} // namespace GridCells
