#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class IDB;
class TParamAttrItem;

// The logic of the system-parameter dialog over the APPCONFIG tree of
// App.xml: its rows, the WINDOW choices, writing the values back into the
// tree, and the category names carried into the quick bar's SysParam rows.
namespace AppParamSettings {

// One row of the parameter grid.
struct TRow
{
    QString key; // TIME, WINDOW or TESTCATEGORY as the tree spells it
    QString display;
    QString value;
};

// The rows TIME, WINDOW, TESTCATEGORY in this order, those the tree has.
std::vector<TRow> Rows(const TParamAttrItem& tree);
// The values of WINDOW's children: the entries of its choice list.
QStringList WindowChoices(const TParamAttrItem& tree);
// The entries the WINDOW editor offers: a stored value that is none of the
// choices first (so that it shows and OK keeps it), then the choices.
QStringList WindowEntries(const TParamAttrItem& tree, const QString& stored);
// Every row's value into the tree's child of that key (in memory).
void Apply(TParamAttrItem& tree, const std::vector<TRow>& rows);
// The names of the three categories (children TC00..TC02 of the
// TESTCATEGORY item) as chs of the SysParam rows DISPLAYBUTTON_01TC0..2
// that exist; written at once, values bound. Raises when the write fails.
void WriteCategoryButtons(IDB& db, const TParamAttrItem& categories);

} // namespace AppParamSettings
