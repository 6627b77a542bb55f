#pragma once

#include <QString>

namespace TestMethod {

// A text the plug-in hands to the rest of the system (status line, dialogs,
// exceptions, keys). It is built at run time, never a QStringLiteral, whose
// characters would stay in the plug-in's library and be gone once it is freed.
inline QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace TestMethod
