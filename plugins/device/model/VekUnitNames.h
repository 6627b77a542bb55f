#pragma once

#include <QHash>
#include <QString>

// The names the device editor shows for a channel's unit: "sign(chs)" of the
// UnitList row with that unit type and id (letter case ignored; the first
// row of a pair in table order), read from the system database at the first
// question. A table that cannot be read names no unit (and says so in the
// log); an unknown pair is "单位不可识别:type@id".
class TVekUnitNames
{
public:
    // connection: the Qt SQL connection of the system database; empty: the one of sys().
    explicit TVekUnitNames(QString connection = {});

    QString Name(const QString& unitType, const QString& unit);

private:
    void Load();

    QString m_connection;
    bool m_loaded = false;
    QHash<QString, QString> m_names; // "UTID@ID" -> "sign(chs)"
};
