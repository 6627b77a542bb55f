#pragma once

#include "package/db/SysDataRows.h"
#include "package/model/KeyDisplayValue.h"

// One value shown on the test screen: the channel it shows (by key), the
// unit it is shown in and the number formats of the current value and of the
// maximum. Stored below a display window's element of the test definition
// with the key/display/value attributes and "index", "refeckey", "usedunit",
// "format", "maxformat", "timeunit".
class TEXUIItem : public TKeyDisplayValue
{
public:
    TEXUIItem();

    // Reads each of the six attributes the element has.
    bool LoadFrom(pugi::xml_node element) override;
    // Writes all six.
    bool SaveTo(pugi::xml_node element) override;

    void SetChannelKey(const QString& key) { m_channelKey = key; }
    void SetFormat(const QString& format) { m_format = format; }
    void SetMaxFormat(const QString& format) { m_maxFormat = format; }
    void SetPosition(int position) { m_position = position; }

    const QString& ChannelKey() const { return m_channelKey; }
    const QString& Format() const { return m_format; }
    const QString& MaxFormat() const { return m_maxFormat; }
    int Position() const { return m_position; }

    // The unit the value is shown in (id empty until chosen) and, for a speed
    // channel, the time unit of the rate.
    TUnitListItem UsedUnit;
    TUnitListItem TimeUnit;

private:
    int m_position = -1;  // the frame's left or top coordinate when saved
    QString m_channelKey; // "refeckey"
    QString m_format = QStringLiteral("%.2f");
    QString m_maxFormat = QStringLiteral("%.1f");
};
