#pragma once

#include "package/registry/QuendaGlobal.h"

// The utility routines every deliverable calls. This header brings their
// parts along: packed XML files, XML attributes and formatting.
#include "package/files/ClearLists.h"
#include "package/files/FileRoutines.h"
#include "package/files/Format.h"
#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <vector>

class TDataSet;

// ---- "@"-joined parameter strings -------------------------------------------
// The part before the first "@" is the head; the parts after it are numbered from 0.

// True for "key", "chs", "eng" and "value", without regard to case.
QUENDA_EXPORT bool IsDefault(const QString& name);
// The number of "@" characters.
QUENDA_EXPORT int ParamsCount(const QString& text);
QUENDA_EXPORT QString AddParam(const QString& text, const QString& part);
// index < 0: the head (all of the text without "@"); index >= 0: the part
// after the (index+1)-th "@"; empty when there are fewer.
QUENDA_EXPORT QString GetParam(const QString& text, int index);

// ---- text and numbers -------------------------------------------------------------

// Digits with an optional leading "-" (a lone "-" passes); false when empty.
QUENDA_EXPORT bool IsInteger(const QString& text);
// Digits, an optional leading "-" and at most one "."; false when empty.
QUENDA_EXPORT bool IsFloat(const QString& text);

// Strict conversions, for values that must be given: each raises
// EConvertError ("'x' is not a valid integer value") on a text that is empty
// or malformed. Blanks around the text are ignored; nothing else is.
// A decimal number with an optional sign, point and exponent ("-1.5", "2e3",
// ".5"); no thousands separators, "inf" or "nan"; out of the double range raises.
QUENDA_EXPORT double StrToFloat(const QString& text);
// A whole decimal number with an optional sign, within -2147483648..2147483647.
QUENDA_EXPORT int StrToInt(const QString& text);
// "True" or "False" in any case, or a number as StrToFloat reads it (true when not 0).
QUENDA_EXPORT bool StrToBool(const QString& text);

// Splits at the separator; an empty text gives no piece, a trailing separator an empty last piece.
QUENDA_EXPORT void StrToList(const QString& text, const QString& separator, QStringList& list);
// The items joined by the separator; empty for an empty list.
QUENDA_EXPORT QString ListToStr(const QStringList& list, const QString& separator);
// Each byte as two upper-case hexadecimal digits: "A1" gives "4131".
QUENDA_EXPORT QString StrToCode(const QByteArray& bytes);
// Each pair of hexadecimal digits (either case) as one byte. Raises
// EConvertError "'<code>' is not a valid hexadecimal code" on an odd length
// or a pair that is not two hexadecimal digits.
QUENDA_EXPORT QByteArray CodeToStr(const QString& code);
// The text without the character at its start and end, however often it is there.
QUENDA_EXPORT QString TrimChr(const QString& text, QChar c);
// The text filled up on the right with the character to length characters;
// a text as long or longer stays as it is.
QUENDA_EXPORT QString FillStr(const QString& text, int length, QChar c);
// A new GUID: 36 upper-case characters without braces.
QUENDA_EXPORT QString NewGuid();
// The next code of a group: 0 -> 1, A9 -> B0, 9 -> 00, Z -> AA, Z9 -> A0A.
// A character that is neither an ASCII letter nor a digit ends a carry as the
// start of the text does ("X-9" -> "X-00"); a text ending in such a character
// gets "1" appended ("A-" -> "A-1"); an empty text gives "0".
QUENDA_EXPORT QString NextStr(const QString& text);
// The next code of the same length: the rightmost ASCII letter or digit goes
// up by one, a carry passes over other characters, and a carry out of the
// first one wraps round (9 -> 0, Zz -> Aa, A-9 -> B-0). A text without any
// ASCII letter or digit gets "1" appended.
QUENDA_EXPORT QString NextString(const QString& text);
// Ascending, equal values keeping their order.
QUENDA_EXPORT void SortFloat(std::vector<double>& values);

// ---- variants and data-set fields -------------------------------------------------
// None of these raise: a null value or a failed conversion gives empty or 0.
QUENDA_EXPORT QString OleToStr(const QVariant& value);
QUENDA_EXPORT int OleToInt(const QVariant& value);
QUENDA_EXPORT double OleToFloat(const QVariant& value);
// Any non-zero number, "true"/"yes"/"1" (any case) read as true.
QUENDA_EXPORT bool OleToBool(const QVariant& value);

// The field of the current row, or the default when the data set has no such field.
QUENDA_EXPORT QString GetStr(const TDataSet& dataSet, const QString& field, const QString& def);
QUENDA_EXPORT double GetFloat(const TDataSet& dataSet, const QString& field, double def);
QUENDA_EXPORT bool GetBoolean(const TDataSet& dataSet, const QString& field, bool def);
// A date and time field (or a date) as it is, or a text of one as the
// records keep it ("yyyy-MM-ddTHH:mm:ss" with or without milliseconds,
// "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"), in local time. A null value or a text
// of anything else gives an invalid date-time, never the default.
QUENDA_EXPORT QDateTime GetDateTime(const TDataSet& dataSet, const QString& field, const QDateTime& def);
