#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QString>

#include <vector>

// A unit type as the unit chooser's type box lists it.
struct TUnitTypeEntry
{
    QString Id;
    QString Name; // chs

    bool operator==(const TUnitTypeEntry&) const = default;
};

// One unit found, with its type's names: the texts of the columns chs_ut,
// chs, sign, eng_ut, id, utid, k and issys as the query gives them.
struct TUnitSearchRow
{
    QString TypeName;
    QString Name;
    QString Sign;
    QString TypeEngName;
    QString Id;
    QString TypeId;
    QString K;
    QString IsSys;
};

// The unit chooser's questions to the system tables UnitType and UnitList,
// on a Qt SQL connection (empty: the one of sys().SysDB()). Raises when the
// tables cannot be read.
class QUENDA_EXPORT TUnitSearch
{
public:
    explicit TUnitSearch(QString connection = {});

    // Every unit type, in table order.
    std::vector<TUnitTypeEntry> Types() const;
    // The units of the type (empty: of every type) whose Chinese name,
    // English name or sign contains the text (empty: any), in table order.
    // The text is matched as written: "%" and "_" are characters, not wildcards.
    std::vector<TUnitSearchRow> Find(const QString& unitTypeId, const QString& text) const;

private:
    QString Connection() const;

    QString m_connection;
};
