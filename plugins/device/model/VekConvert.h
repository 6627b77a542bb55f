#pragma once

// Strict conversions of definition texts to numbers. A text that is not a
// number of the kind asked for raises EConvertError with the text in the
// message; nothing falls back to a default here.

#include "package/files/SysFunction.h"
#include "package/registry/SysException.h"

#include <QString>
#include <QtGlobal>

namespace Vek {

// Whole numbers within qint32 and decimal numbers: the library's routines.
using ::StrToFloat;
using ::StrToInt;
// A whole number for the unsigned 32-bit timing values: an optional sign and
// decimal digits within 0 .. 4294967295, blanks around it ignored.
quint32 StrToUInt(const QString& text);

// What convert answers; an EConvertError it raises is raised again with the
// key of the value before its message ("DS14: '' is not a valid integer value").
template <class Convert>
auto ConvertKey(const QString& key, Convert&& convert) -> decltype(convert())
{
    try {
        return convert();
    } catch (const EConvertError& e) {
        throw EConvertError(key + QStringLiteral(": ") + e.Message());
    }
}

// value rounded to the nearest integer, halves to even. Raises EConvertError
// (naming what) for NaN, infinities and magnitudes no integer code can hold.
qint64 RoundCode(double value, const QString& what);

}  // namespace Vek
