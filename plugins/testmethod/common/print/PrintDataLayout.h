#pragma once

#include "package/model/KeyDisplayValue.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace TestMethod {

// One column of the report query's grid: the field it shows, its caption
// and its layout. The grid shows the columns ordered by ColIndex.
struct TQueryColumn
{
    QString Field; // the info column; the grid column's name is "gbc" + Field
    QString Caption;
    int BandIndex = 0;
    int ColIndex = 0;
    int LineCount = 1;
    int RowIndex = 0;
    int Width = 0; // pixels; 0: as wide as its caption needs
    bool Visible = true;
};

// One saved column layout, an ITEM of QUERYFIELD: key (the field), display
// (the caption), value, then bandindex, colindex, linecount, rowindex,
// width (integers) and visible (Boolean).
class TColumnItem : public TKeyDisplayValue
{
public:
    int BandIndex = 0;
    int ColIndex = 0;
    int LineCount = 0;
    int RowIndex = 0;
    int Width = 0;
    bool Visible = false;

    // The key/display/value attributes, then the six in the order above;
    // false at the first that is missing or malformed (those read before
    // keep their new values, the rest their old ones).
    bool LoadFrom(pugi::xml_node element) override;
    // The key/display/value attributes and the six; false without element.
    bool SaveTo(pugi::xml_node element) override;
};

// The grid's columns before any layout, in their first order: key, bm,
// zh, gg, sd, mb, bc, ss, ks, xs, lx, p00..p19, syy, syrq, syks, yxlz,
// yxqd, cp00..cp19. Visible are only the group number and the four columns
// every stored group fills (syy, syrq, syks, yxqd): the definition's items
// show theirs by "used" (ApplyQueryLayout), and a column no definition
// names would only be empty.
std::vector<TQueryColumn> DefaultQueryColumns();

// The column of that field (letter case ignored), or nullptr.
TQueryColumn* FindQueryColumn(std::vector<TQueryColumn>& columns, const QString& field);

// Applies the layout kept in the definition file to the columns: the
// saved ITEMs of QUERYFIELD (not their captions), then the captions of the
// GROUP and PARAM items (and, without a saved layout, their visibility from
// "used"), then the fixed captions of syy, yxqd, syrq and syks (visible
// without a saved layout). Nothing changes when the file does not exist.
// True when the file has a saved layout (QUERYFIELD with children).
bool ApplyQueryLayout(const QString& definitionFile, std::vector<TQueryColumn>& columns);

// Writes the columns, in the order given, as the children of QUERYFIELD
// under UITESTPARAM (made when missing) and saves the file packed. False
// when the file does not exist or has no UITESTPARAM; raises what saving raises.
bool SaveQueryLayout(const QString& definitionFile, const std::vector<TQueryColumn>& columns);

// The columns in the grid's order: by ColIndex, ties in their given order.
std::vector<TQueryColumn> OrderedColumns(std::vector<TQueryColumn> columns);

} // namespace TestMethod
