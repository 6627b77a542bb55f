#pragma once

#include <QLatin1String>
#include <QString>

// Keys of definitions, parameters, channels and tables are compared without
// regard to letter case everywhere.
inline bool SameKey(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

inline bool SameKey(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
