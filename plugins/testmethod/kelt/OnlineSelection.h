#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TParamAttrItem;

namespace TestMethod {

// What the online sample picker shows: one column per field the online
// module listed with the group numbers, one row per sample.
struct TOnlineSelection
{
    QStringList Keys;                // the field key of each column
    QStringList Captions;            // each column's caption
    std::vector<QStringList> Rows;   // Rows[i][j]: sample i's value of field j
    int Width = 0;                   // of the form, px
};

// The picker's content: column j shows field keys[j], its caption the display
// text of the ONLINE child with that key (the key itself without one); as
// many rows as the first field has values, cell (i, j) value i of field j
// (empty where field j has fewer values). Any number of fields. The form is
// 120 px a field wide, at least 500 and at most 800.
TOnlineSelection MakeOnlineSelection(const QStringList& keys, const std::vector<QStringList>& values,
                                     TParamAttrItem* online);

// The ONLINE children of the picker's columns whose source is a PARAM item
// ("type" "PARAM"): for each, the column and the PARAM key it fills.
struct TOnlineParamTarget
{
    int Column = 0;
    QString ParamKey;
};
std::vector<TOnlineParamTarget> OnlineParamTargets(const QStringList& keys, TParamAttrItem* online);

} // namespace TestMethod
