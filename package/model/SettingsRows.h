#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

// One row of a parameter grid: the item's key, the name shown and the value
// typed ("True"/"False" for a switch).
struct TParamRow
{
    QString Key;
    QString Name;
    QString Value;
};

// One row of a settings grid: its key, the caption shown, and the value: the
// text to edit, or, when the row offers choices (caption, id), the id chosen.
struct TSettingsRow
{
    QString Key;
    QString Name;
    QString Value;
    QList<QPair<QString, QString>> Choices;
};

// The rows of one category of a settings grid, in the order shown.
struct TSettingsGroup
{
    QString Category;
    std::vector<TSettingsRow> Rows;
};
