#pragma once

// The message of what a call raised, to compare with the text the operator
// or the log would read.

#include "package/registry/SysException.h"

#include <QString>

#include <functional>

// The message of the exception of type E (the system's by default) that the
// call raised, or "<nothing raised>"; an exception of another type passes.
template <class E = Exception>
QString RaisedText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const E& e) {
        return ExceptionMessage(e);
    }
    return QStringLiteral("<nothing raised>");
}
