#pragma once

#include <QString>

#include <vector>

// One row of the display windows' background dialog, as the element
// DISPLAYBACKGROUND of App.xml lists it: its group ("cate"), the key of the
// value it edits and its label ("chs").
struct TDisplayBackgroundRow
{
    QString Category;
    QString Key;
    QString Label;

    bool operator==(const TDisplayBackgroundRow&) const = default;
};

// The rows of DISPLAYBACKGROUND in App.xml (appXml; empty: the one of the
// program folder), in file order. Raises "not found XML node name
// DISPLAYBACKGROUND" when the file has no such element, and the packed-file
// errors when it cannot be read.
std::vector<TDisplayBackgroundRow> ReadDisplayBackgroundRows(const QString& appXml = QString());
