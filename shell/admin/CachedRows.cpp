/*
 * Builds and opens one dataset for the administration editors and hands its ownership to the
 * caller.
 */
#include "shell/admin/CachedRows.h"

#include "package/db/DataSet.h"
#include "package/intf/DBIntf.h"

std::unique_ptr<TDataSet> OpenCachedRows(IDB& db, const QString& statement, const QVariantList& values)
{
    auto rows = std::make_unique<TDataSet>();
    rows->SetConnection(db.ADOConnection());
    rows->SetSQL(statement, values);
    // Set before Open, so the dataset opens in cached mode.
    rows->SetCachedUpdates(true);
    rows->Open();
    return rows;
}
