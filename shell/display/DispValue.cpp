/*
 * Turns a display item and its bound channel into the texts a value frame shows. Bind picks the
 * used unit, and for speed channels the time unit, from the UnitList and UnitType tables and
 * writes them back into the item. Factor derives the conversion from their k values, and ValueText
 * and MaxText format through a per-text cache so a repeated value is not formatted again. The unit
 * menu and the Choose methods move the shared UnitList's cursor and filter, so each turns the
 * filter off before reading.
 */
#include "shell/display/DispValue.h"

#include "package/db/DataSet.h"
#include "package/files/Format.h"
#include "package/intf/BaseIntf.h"
#include "package/channels/ExportChannel.h"

namespace {

const QString kId = QStringLiteral("id");
const QString kTimeType = QStringLiteral("TIME");

} // namespace

TDispValue::TDispValue(TEXUIItem& item, TDataSet& unitList, TDataSet& unitType)
    : m_item(item)
    , m_unitList(unitList)
    , m_unitType(unitType)
{
}

bool TDispValue::IsSpeed(IExportChannel* channel)
{
    return channel && channel->ECType() == kECTypeSpeed;
}

bool TDispValue::LoadUnit(TUnitListItem& unit, const QString& id)
{
    if (id.isEmpty() || !m_unitList.Locate(kId, id))
        return false;
    return unit.LoadFrom(m_unitList);
}

bool TDispValue::Bind(IExportChannel* channel)
{
    m_channel = channel;
    m_hasUnit = false;
    if (!channel)
        return false;
    const QString unitType = channel->UnitType();
    TUnitListItem stored;
    // The item's stored unit is kept only if its utid matches the channel's unit type, letter case
    // ignored; otherwise the base unit of that type is taken.
    if (LoadUnit(stored, m_item.UsedUnit.id) && stored.utid.compare(unitType, Qt::CaseInsensitive) == 0) {
        m_item.UsedUnit = stored;
    } else {
        if (!m_unitType.Locate(kId, unitType))
            return false;
        const QString baseId = m_unitType.FieldValue(QStringLiteral("baseunitid")).toString();
        if (!LoadUnit(m_item.UsedUnit, baseId))
            return false;
    }
    // A unit with k of zero counts as no unit, so Factor never divides by zero.
    m_hasUnit = m_item.UsedUnit.k != 0;
    // The time unit is chosen only after a unit was found; the earlier false returns skip it.
    if (IsSpeed(channel))
        ChooseTimeUnitOnBind();
    return m_hasUnit;
}

void TDispValue::ChooseTimeUnitOnBind()
{
    m_unitList.SetFilter(QStringLiteral("utid='") + kTimeType + QLatin1Char('\''));
    m_unitList.SetFiltered(true);
    // The item's time unit is tried first, then the row of id S; both lookups run with UnitList
    // filtered to utid TIME, and the filter goes off again either way.
    const bool found = LoadUnit(m_item.TimeUnit, m_item.TimeUnit.id) || LoadUnit(m_item.TimeUnit, QStringLiteral("S"));
    m_unitList.SetFiltered(false);
    if (found)
        return;
    // With neither row present a built-in seconds unit with k 1 is used, so the time factor leaves
    // values unchanged.
    m_item.TimeUnit = TUnitListItem();
    m_item.TimeUnit.id = QStringLiteral("S");
    m_item.TimeUnit.utid = kTimeType;
    m_item.TimeUnit.k = 1.0f;
    m_item.TimeUnit.sign = QStringLiteral("s");
    m_item.TimeUnit.issys = true;
}

void TDispValue::Unbind()
{
    m_channel = nullptr;
    m_hasUnit = false;
}

double TDispValue::Factor() const
{
    if (!m_hasUnit)
        return 1.0;
    // Example: a used unit with k 1000 and a channel value of 2500 give 2.5; for a speed channel
    // whose time unit has k 60, the same value shows 150.
    double factor = 1.0 / double(m_item.UsedUnit.k);
    if (IsSpeed(m_channel) && m_item.TimeUnit.k != 0)
        factor *= double(m_item.TimeUnit.k);
    return factor;
}

QString TDispValue::Title() const
{
    return m_channel ? m_channel->KDV()->GetDisplay() : QString();
}

QString TDispValue::FormatValue(const QString& pattern, double value)
{
    // "%.2f", the displays' own pattern, straight to its fixed text.
    if (pattern.size() == 4 && pattern[0] == u'%' && pattern[1] == u'.' && pattern[2] >= u'0' && pattern[2] <= u'9'
        && pattern[3] == u'f')
        return FormatFixed(value, pattern[2].unicode() - u'0');
    return Format(pattern, {value});
}

QString TDispValue::Shown(TShownText& shown, const QString& pattern, double value)
{
    // A null pattern marks a cache never filled, and value and pattern must both match; a NaN
    // never equals itself, so it is formatted each time.
    if (!shown.Pattern.isNull() && value == shown.Value && pattern == shown.Pattern)
        return shown.Text;
    shown = {value, pattern, FormatValue(pattern, value)};
    return shown.Text;
}

QString TDispValue::ValueText() const
{
    return m_channel ? Shown(m_shownValue, m_item.Format(), m_channel->CurrValue() * Factor()) : QString();
}

QString TDispValue::MaxText() const
{
    return m_channel ? Shown(m_shownMax, m_item.MaxFormat(), m_channel->MaxValue() * Factor()) : QString();
}

QString TDispValue::UnitText() const
{
    if (!m_channel || !m_hasUnit)
        return QString();
    if (IsSpeed(m_channel))
        return m_item.UsedUnit.sign + QLatin1Char('/') + m_item.TimeUnit.sign;
    return m_item.UsedUnit.sign;
}

QList<TDispValue::TUnitChoice> TDispValue::UnitChoices()
{
    QList<TUnitChoice> choices;
    if (!m_channel)
        return choices;
    // Each pass clears the filter and walks the whole table, so the choices keep table order and
    // the cursor is left at the end.
    auto collect = [this, &choices](const QString& unitType, bool time) {
        m_unitList.SetFiltered(false);
        for (m_unitList.First(); !m_unitList.Eof(); m_unitList.Next()) {
            if (m_unitList.FieldValue(QStringLiteral("utid")).toString().compare(unitType, Qt::CaseInsensitive) == 0)
                choices.append({m_unitList.FieldValue(kId).toString(), m_unitList.FieldValue(QStringLiteral("sign")).toString(), time});
        }
    };
    collect(m_channel->UnitType(), false);
    if (IsSpeed(m_channel))
        collect(kTimeType, true);
    return choices;
}

bool TDispValue::ChooseUnit(const QString& id)
{
    TUnitListItem unit;
    m_unitList.SetFiltered(false);
    if (!LoadUnit(unit, id))
        return false;
    m_item.UsedUnit = unit;
    // A row with k zero is still taken, but the value then shows unconverted and without unit
    // text.
    m_hasUnit = unit.k != 0;
    return true;
}

bool TDispValue::ChooseTimeUnit(const QString& id)
{
    TUnitListItem unit;
    m_unitList.SetFiltered(false);
    if (!LoadUnit(unit, id))
        return false;
    m_item.TimeUnit = unit;
    return true;
}
