#pragma once

#include "package/registry/QuendaGlobal.h"

// The utility routines every deliverable calls. This header brings their
// parts along: packed XML files, XML attributes and formatting.
#include "package/files/Format.h"
#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

class QWidget;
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
// A new GUID: 36 upper-case characters without braces.
QUENDA_EXPORT QString NewGuid();
// The next code of a group: 0 -> 1, A9 -> B0, 9 -> 00, Z -> AA, Z9 -> A0A.
// A character that is neither an ASCII letter nor a digit ends a carry as the
// start of the text does ("X-9" -> "X-00"); a text ending in such a character
// gets "1" appended ("A-" -> "A-1"); an empty text gives "0".
QUENDA_EXPORT QString NextStr(const QString& text);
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

// ---- files -------------------------------------------------------------------------

// The names (without folder) of the files in the folder whose extension,
// dot included, equals the extension without regard to case (all files when
// empty), sorted by name without regard to case.
QUENDA_EXPORT void FindFiles(const QString& folder, const QString& extension, QStringList& list);

// True when the text can stand as one file name inside a folder: not empty,
// no folder separator ("/" or "\"), no "..", no character a file system
// refuses (: * ? " < > | and control characters), no blanks around it, no
// final ".", at most 251 bytes in UTF-8 (a file name less ".xml"). Keys of
// definitions become file names (reports, databases) and must be such names.
QUENDA_EXPORT bool IsPlainFileName(const QString& name);
// The file of that name directly in the folder (folder, "/" when it has none
// at its end, name). Raises Exception "file name refused ..." when the name
// is not a plain file name, so a name from a file never reaches another folder.
QUENDA_EXPORT QString FileInFolder(const QString& folder, const QString& name);

// ---- lists that own their contents --------------------------------------------------

// Frees every object, last first, then empties the list.
template <class T>
void ClearListO(std::vector<std::unique_ptr<T>>& list)
{
    while (!list.empty()) {
        std::unique_ptr<T> gone = std::move(list.back());
        list.pop_back();
    }
}

// Empties the list without freeing anything.
template <class List>
void ClearListN(List& list)
{
    list.clear();
}

// Closes every window (through IUI::CloseUI when it answers IUI, otherwise as
// a window that is then deleted), then empties the list.
QUENDA_EXPORT void ClearListUI(QList<QWidget*>& list);
