/*
 * Helpers behind the parameter dialog, each finding the children of the passed configuration item
 * by key. Rows reads up to three fixed children, Apply writes values back by the same keys,
 * WindowEntries builds the WINDOW list, and WriteCategoryButtons copies the category names into
 * SysParam and then closes the shared SysParam data set.
 */
#include "shell/admin/settings/AppParamSettings.h"

#include "package/db/DataSet.h"
#include "package/intf/DBIntf.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/Sys.h"

namespace AppParamSettings {

std::vector<TRow> Rows(const TParamAttrItem& tree)
{
    std::vector<TRow> rows;
    // Fixed order; a missing key is skipped, so with no WINDOW the rows are TIME, TESTCATEGORY.
    for (const char* key : {"TIME", "WINDOW", "TESTCATEGORY"}) {
        if (const TParamAttrItem* item = tree.GetChildByKey(QString::fromLatin1(key)))
            rows.push_back({item->StoredKey(), item->GetDisplay(), item->GetValue()});
    }
    return rows;
}

QStringList WindowChoices(const TParamAttrItem& tree)
{
    QStringList choices;
    if (const TParamAttrItem* window = tree.GetChildByKey(QStringLiteral("WINDOW"))) {
        // Each child's value is one choice; no WINDOW item gives an empty list.
        for (int i = 0; i < window->Count(); ++i)
            choices << window->GetChild(i)->GetValue();
    }
    return choices;
}

QStringList WindowEntries(const TParamAttrItem& tree, const QString& stored)
{
    QStringList entries = WindowChoices(tree);
    // Choices {A, B} with stored "C" give {C, A, B}; stored "A" or an empty stored value leaves
    // {A, B}.
    if (!stored.isEmpty() && !entries.contains(stored))
        entries.prepend(stored);
    return entries;
}

void Apply(TParamAttrItem& tree, const std::vector<TRow>& rows)
{
    for (const TRow& row : rows) {
        // A row whose key the tree lacks is skipped.
        if (TParamAttrItem* item = tree.GetChildByKey(row.key))
            item->SetValue(row.value);
    }
}

void WriteCategoryButtons(IDB& db, const TParamAttrItem& categories)
{
    TDataSet rows;
    rows.SetConnection(db.ADOConnection());
    // Each _ matches one character, so ids of this shape are read, among them DISPLAYBUTTON_01TC0
    // to DISPLAYBUTTON_01TC2.
    rows.SetSQL(QStringLiteral("SELECT * FROM SysParam WHERE id LIKE 'DISPLAYBUTTON_01TC_' ORDER BY id"));
    rows.Open();
    // i picks the row and the child together: i = 1 gives row DISPLAYBUTTON_01TC1 the value of
    // child TC01; a missing row is skipped, never created.
    for (int i = 0; i < 3; ++i) {
        if (!rows.Locate(QStringLiteral("id"), QStringLiteral("DISPLAYBUTTON_01TC%1").arg(i)))
            continue;
        rows.Edit();
        rows.SetFieldValue(QStringLiteral("chs"), categories.GetChildValue(QStringLiteral("TC0%1").arg(i)));
        rows.Post();
    }
    // The shared SysParam rows read the new names on next use.
    sys().SysData()->SysParam()->Close();
}

} // namespace AppParamSettings
