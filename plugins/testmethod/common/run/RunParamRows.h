#pragma once

#include <QString>

#include <vector>

class TParamAttrItem;

namespace TestMethod {

// One row of the run panel's parameter grid.
struct TRunParamRow
{
    QString Key;   // PARAM key, or "SDKN" / "SP0".."SP2" (rows without an item)
    QString Name;  // "参数名称"
    QString Used;  // the item's "used" attribute
    int Index = 0; // display order
};

// The run panel's rows for a PARAM group, in display order: every child
// whose "used" reads true; after "SD" given in MPa a row "SDKN" (its name
// with the first "MPA" replaced by "kN"); after "SS" the rows "SP0".."SP2"
// named "--". Rows of equal index keep the document's order.
std::vector<TRunParamRow> RunParamRows(TParamAttrItem* params);

} // namespace TestMethod
