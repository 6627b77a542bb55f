/*
 * Turns a unit type and unit pair into a display name taken from the UnitList table, which is read
 * lazily on the first Name call. Entries are keyed "type@unit" in upper case, so
 * Entry("Force","n") and Entry("FORCE","N") both look up "FORCE@N".
 */
#include "plugins/device/model/VekUnitNames.h"

#include "package/db/DataSet.h"
#include "package/intf/DBIntf.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"

namespace {

QString Entry(const QString& unitType, const QString& unit)
{
    return unitType + QLatin1Char('@') + unit;
}

} // namespace

TVekUnitNames::TVekUnitNames(QString connection)
    : m_connection(std::move(connection))
{
}

QString TVekUnitNames::Name(const QString& unitType, const QString& unit)
{
    if (!m_loaded)
        Load();
    const auto found = m_names.constFind(Entry(unitType, unit).toUpper());
    return found != m_names.constEnd() ? *found : QStringLiteral("单位不可识别:") + Entry(unitType, unit);
}

void TVekUnitNames::Load()
{
    // Set before the query, so a table that fails to read is not queried again on later calls, and
    // every name then reads as unrecognised.
    m_loaded = true;
    try {
        TDataSet rows;
        rows.SetConnection(m_connection.isEmpty() ? sys().SysDB()->ADOConnection() : m_connection);
        rows.SetSQL(QStringLiteral("SELECT utid, id, sign, chs FROM UnitList"));
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString entry = Entry(rows.FieldValue(QStringLiteral("utid")).toString(),
                                        rows.FieldValue(QStringLiteral("id")).toString())
                                      .toUpper();
            // When two rows share a key after upper-casing, the first row in table order keeps it.
            if (!m_names.contains(entry))
                m_names.insert(entry, rows.FieldValue(QStringLiteral("sign")).toString() + QLatin1Char('(')
                                          + rows.FieldValue(QStringLiteral("chs")).toString() + QLatin1Char(')'));
        }
    } catch (const std::exception& e) {
        qWarning("UnitList: %s", qUtf8Printable(ExceptionMessage(e)));
    }
}
