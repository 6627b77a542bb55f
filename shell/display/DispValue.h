#pragma once

#include "shell/display/EXUIItem.h"

#include <QList>
#include <QString>

class IExportChannel;
class TDataSet;

// What a value frame shows of its display item, free of widgets: binds the
// item to its channel, chooses the unit from the system tables (UnitList,
// UnitType) and formats the current value and the maximum in it.
//
// A value is shown as channel value ÷ k of the used unit; for a speed
// channel (kind 2) also × k of the time unit. Without a unit (neither the
// item's unit nor the base unit of the channel's unit type is in UnitList)
// the value is shown unconverted and without unit text.
class TDispValue
{
public:
    // One entry of the unit menu; Time marks the time units of a speed channel.
    struct TUnitChoice
    {
        QString Id;
        QString Sign;
        bool Time = false;
    };

    // The item and the two shared queries are borrowed.
    TDispValue(TEXUIItem& item, TDataSet& unitList, TDataSet& unitType);

    // Binds the channel and chooses the units; false when no unit was found
    // (the channel stays bound, the value is shown unconverted).
    bool Bind(IExportChannel* channel);
    void Unbind();
    IExportChannel* Channel() const { return m_channel; }
    bool HasUnit() const { return m_hasUnit; }

    // The factor from the channel's unit to the shown one (1 without unit).
    double Factor() const;
    QString Title() const;
    QString ValueText() const;
    QString MaxText() const;
    QString UnitText() const;

    // The unit menu: the units of the channel's unit type, then for a speed
    // channel the time units, each in table order.
    QList<TUnitChoice> UnitChoices();
    // Takes the unit (or the time unit) of that id; false when UnitList has
    // no row of that id (the caller shows "ERROR UNIT").
    bool ChooseUnit(const QString& id);
    bool ChooseTimeUnit(const QString& id);

    // The value formatted by a pattern such as "%.2f" (locale-independent;
    // any other pattern shows as text).
    static QString FormatValue(const QString& pattern, double value);
    static bool IsSpeed(IExportChannel* channel);

private:
    // The text last made for a value: a value shown again is not formatted again.
    struct TShownText
    {
        double Value = 0;
        QString Pattern;
        QString Text;
    };
    static QString Shown(TShownText& shown, const QString& pattern, double value);

    bool LoadUnit(TUnitListItem& unit, const QString& id);
    void ChooseTimeUnitOnBind();

    TEXUIItem& m_item;
    TDataSet& m_unitList;
    TDataSet& m_unitType;
    IExportChannel* m_channel = nullptr; // borrowed from its owner
    bool m_hasUnit = false;
    mutable TShownText m_shownValue;
    mutable TShownText m_shownMax;
};
