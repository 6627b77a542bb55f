/*
 * Moves rows of the system tables between data sets and item objects. TDBItem reads and writes the
 * id, chs and eng columns once HasRecord finds a record, and the unit and user items add their own
 * columns around it. Their LoadByKey locates the id in the shared UnitList or User query.
 * TDictionaryItem queries Dictionary by its three keys on a data set of its own and reports any
 * exception as false.
 */
#include "package/db/SysDataRows.h"

#include "package/db/DataSet.h"
#include "package/registry/Sys.h"
#include "package/files/SysFunction.h"
#include "package/intf/DBIntf.h"
#include "package/intf/SysDataIntf.h"

#include <charconv>

namespace {

const QString kId = QStringLiteral("id");

bool LoadByIdFrom(TDataSet* query, TDBItem& item, const QString& id)
{
    // Locate moves the shared query's cursor to the row, so LoadFrom reads that row. A closed
    // query or an unknown id gives false and leaves the item unchanged.
    if (!query || !query->Active() || !query->Locate(kId, id))
        return false;
    return item.LoadFrom(*query);
}

// A single-precision factor as the double that prints like it ("0.001", not 0.0010000000474974513).
double FactorToDouble(float k)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, k);
    return QString::fromLatin1(text, int(result.ptr - text)).toDouble();
}

} // namespace

bool TDBItem::HasRecord(const TDataSet& dataSet)
{
    // Insert or Edit state counts as a record even on an empty set, because the new or edited row
    // is the one written. Otherwise the cursor must sit on an existing row.
    return dataSet.State() == TDataSetState::Insert || dataSet.State() == TDataSetState::Edit
        || (dataSet.Active() && !dataSet.IsEmpty() && !dataSet.Eof());
}

bool TDBItem::LoadByKey()
{
    return LoadByKey(*sys().SysData());
}

bool TDBItem::LoadByKey(ISysData&)
{
    // The base item has no table of its own to look in.
    return false;
}

bool TDBItem::LoadFrom(const TDataSet& dataSet)
{
    if (!HasRecord(dataSet))
        return false;
    id = GetStr(dataSet, kId, QString());
    chs = GetStr(dataSet, QStringLiteral("chs"), QString());
    eng = GetStr(dataSet, QStringLiteral("eng"), QString());
    return true;
}

bool TDBItem::SaveTo(TDataSet& dataSet)
{
    if (!HasRecord(dataSet))
        return false;
    dataSet.SetFieldValue(kId, id);
    dataSet.SetFieldValue(QStringLiteral("chs"), chs);
    dataSet.SetFieldValue(QStringLiteral("eng"), eng);
    return true;
}

bool TUnitListItem::LoadByKey(ISysData& sysData)
{
    return LoadByIdFrom(sysData.UnitList(), *this, id);
}

bool TUnitListItem::LoadFrom(const TDataSet& dataSet)
{
    const bool read = TDBItem::LoadFrom(dataSet);
    if (read) {
        issys = GetBoolean(dataSet, QStringLiteral("issys"), false);
        k = float(GetFloat(dataSet, QStringLiteral("k"), 0));
        utid = GetStr(dataSet, QStringLiteral("utid"), QString());
        sign = GetStr(dataSet, QStringLiteral("sign"), QString());
    }
    return read;
}

bool TUnitListItem::SaveTo(TDataSet& dataSet)
{
    const bool wrote = TDBItem::SaveTo(dataSet);
    dataSet.SetFieldValue(QStringLiteral("issys"), issys ? 1 : 0);
    // The factor goes through FactorToDouble so the stored double matches the float's printed
    // digits.
    dataSet.SetFieldValue(QStringLiteral("k"), FactorToDouble(k));
    dataSet.SetFieldValue(QStringLiteral("utid"), utid);
    dataSet.SetFieldValue(QStringLiteral("sign"), sign);
    return wrote;
}

bool TUserItem::LoadByKey(ISysData& sysData)
{
    return LoadByIdFrom(sysData.User(), *this, id);
}

bool TUserItem::LoadFrom(const TDataSet& dataSet)
{
    const bool read = TDBItem::LoadFrom(dataSet);
    if (read) {
        roleid = GetStr(dataSet, QStringLiteral("roleid"), QString());
        zh = GetStr(dataSet, QStringLiteral("zh"), QString());
        pwd = GetStr(dataSet, QStringLiteral("pwd"), QString());
        issys = GetBoolean(dataSet, QStringLiteral("issys"), false);
        disable = GetBoolean(dataSet, QStringLiteral("disable"), false);
    }
    return read;
}

bool TUserItem::SaveTo(TDataSet& dataSet)
{
    const bool wrote = TDBItem::SaveTo(dataSet);
    dataSet.SetFieldValue(QStringLiteral("roleid"), roleid);
    dataSet.SetFieldValue(QStringLiteral("zh"), zh);
    dataSet.SetFieldValue(QStringLiteral("pwd"), pwd);
    dataSet.SetFieldValue(QStringLiteral("issys"), issys ? 1 : 0);
    dataSet.SetFieldValue(QStringLiteral("disable"), disable ? 1 : 0);
    return wrote;
}

bool TDictionaryItem::LoadByKey()
{
    return LoadByKey(*sys().SysDB());
}

bool TDictionaryItem::LoadByKey(IDB& db)
{
    TDataSet query;
    query.SetSQL(QStringLiteral("SELECT * FROM Dictionary WHERE did=? AND gid=? AND id=?"), {did, gid, id});
    // An open that fails or finds no row leaves the item's fields as they were.
    if (!db.OpenSQL(&query) || query.IsEmpty())
        return false;
    // First puts the cursor on the matching row before LoadFrom reads it.
    query.First();
    return LoadFrom(query);
}

bool TDictionaryItem::LoadFrom(const TDataSet& dataSet)
{
    // There is no HasRecord check here. A failing read is caught and reported as false, possibly
    // after the earlier fields were already overwritten.
    try {
        did = GetStr(dataSet, QStringLiteral("did"), QString());
        gid = GetStr(dataSet, QStringLiteral("gid"), QString());
        id = GetStr(dataSet, kId, QString());
        title = GetStr(dataSet, QStringLiteral("title"), QString());
        value = GetStr(dataSet, QStringLiteral("value"), QString());
        return true;
    } catch (...) {
        return false;
    }
}

bool TDictionaryItem::SaveTo(TDataSet& dataSet)
{
    try {
        dataSet.SetFieldValue(QStringLiteral("did"), did);
        dataSet.SetFieldValue(QStringLiteral("gid"), gid);
        dataSet.SetFieldValue(kId, id);
        dataSet.SetFieldValue(QStringLiteral("title"), title);
        dataSet.SetFieldValue(QStringLiteral("value"), value);
        return true;
    } catch (...) {
        return false;
    }
}
