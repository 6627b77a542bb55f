#pragma once
// U("…"): a QString of UTF-8 text written in a test's source, as the
// program's Chinese captions and messages are.
#include <QString>

inline QString U(const char* text)
{
    return QString::fromUtf8(text);
}
