#pragma once

#include "package/db/SysDataRows.h"

#include <memory>
#include <vector>

class IDB;
class TDataSet;

// The error definitions of one device type (Dictionary rows with did
// "DEVICE" and gid the type key) edited in a batch: changes wait in the data
// set until Save writes them in one transaction; dropping the editor
// without saving discards them. Rows are addressed by their position in id
// order as read (new rows at the end).
class TDErrorEditor
{
public:
    TDErrorEditor(IDB& db, const QString& typeKey);
    ~TDErrorEditor();

    const QString& TypeKey() const { return m_typeKey; }
    std::vector<TDictionaryItem> Rows() const;
    // A new item of the type (did and gid set, no id).
    TDictionaryItem NewItem() const;
    // Empty when the item may be stored at the row (-1: a new row), else the
    // reason: an error number must be a whole number, given once per type.
    QString Check(const TDictionaryItem& item, int row) const;
    // Append and Change raise the reason Check gives; the number is stored in plain decimal.
    void Append(const TDictionaryItem& item);
    void Change(int row, const TDictionaryItem& item);
    void Delete(int row);
    bool Pending() const;
    // Raises when the write fails; every change then stays pending.
    void Save();

private:
    TDictionaryItem Checked(const TDictionaryItem& item, int row) const;
    bool MoveTo(int row) const;

    QString m_typeKey;
    std::unique_ptr<TDataSet> m_rows;
};
