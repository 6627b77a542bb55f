#pragma once

// Strict conversions of definition texts to numbers. A text that is not a
// number of the kind asked for raises EConvertError with the text in the
// message; nothing falls back to a default here.

#include <QString>
#include <QtGlobal>

namespace Vek {

// A whole number: an optional sign and decimal digits, blanks around it
// ignored. Anything else, or a number outside qint32, raises EConvertError.
qint32 StrToInt(const QString& text);
// The same for the unsigned 32-bit timing values: 0 .. 4294967295.
quint32 StrToUInt(const QString& text);
// A decimal number with an optional sign, point and exponent, blanks around
// it ignored. Anything else, infinities and NaN included, raises EConvertError.
double StrToFloat(const QString& text);

// value rounded to the nearest integer, halves to even. Raises EConvertError
// (naming what) for NaN, infinities and magnitudes no integer code can hold.
qint64 RoundCode(double value, const QString& what);

}  // namespace Vek
