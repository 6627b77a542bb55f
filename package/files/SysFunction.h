#pragma once

#include "registry/QuendaGlobal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

#include <pugixml.hpp>

class QWidget;
class TDataSet;
class TKeyDisplayValue;
class TParamAttrItem;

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

// ---- packed XML files ---------------------------------------------------------
// A packed file holds the document's XML text in GBK, compressed as one zlib
// stream at the default level, in Base64 lines of 76 characters each ending in CR LF.

// Compresses and encodes: the text of a packed file.
QUENDA_EXPORT QByteArray XTToCompressSoapPacket(const QByteArray& text);
// Decodes and inflates; raises EPackedFileError on content that is not Base64 of a zlib stream.
QUENDA_EXPORT QByteArray XTToUnCompressSoapPacket(const QByteArray& packed);

// GBK text at the packed-file boundary. Encoding writes a character that GBK
// lacks as an XML character reference; decoding raises EPackedFileError on invalid bytes.
QUENDA_EXPORT QByteArray GbkFromUtf8(const QByteArray& utf8);
QUENDA_EXPORT QByteArray GbkToUtf8(const QByteArray& gbk);

// Reads a packed file into the document. Raises EFOpenError (no file),
// EPackedFileError (not packed) or EXmlError (not well-formed).
QUENDA_EXPORT bool LoadXMLFile(pugi::xml_document& document, const QString& fileName);
// Packs the document and replaces the file through a temporary file, so a
// failed write never leaves half a file. Raises EFCreateError.
QUENDA_EXPORT bool SaveXMLFile(const pugi::xml_document& document, const QString& fileName);

// The first direct child with the attribute of that text (text without regard to case).
QUENDA_EXPORT pugi::xml_node FindNodeByAttr(pugi::xml_node node, const QString& attrName, const QString& attrText);
// The first node along a path of element names ("UITESTPARAM/GROUP"), without regard to case.
QUENDA_EXPORT pugi::xml_node FindNodeByPath(pugi::xml_node node, const QString& path, const QString& separator = QStringLiteral("/"));
// Loads the object from the document element of a packed file when its name
// is rootName; false (object untouched) when the file is missing or the root differs.
QUENDA_EXPORT bool GetRootKDV(const QString& fileName, const QString& rootName, TKeyDisplayValue& object);
QUENDA_EXPORT bool GetRootParam(const QString& fileName, const QString& rootName, TParamAttrItem& item);

// ---- text and numbers -------------------------------------------------------------

// Digits with an optional leading "-" (a lone "-" passes); false when empty.
QUENDA_EXPORT bool IsInteger(const QString& text);
// Digits, an optional leading "-" and at most one "."; false when empty.
QUENDA_EXPORT bool IsFloat(const QString& text);
// Fixed notation with that many decimals (values rounded as people do: to 15
// significant digits, then halves away from zero), trailing zeros and a
// trailing point removed: 100.50 gives 100.5, 0.00 gives 0. Locale-independent.
QUENDA_EXPORT QString FormatStr(double value, int decimals);
// The fixed text itself, without removing zeros.
QUENDA_EXPORT QString FormatFixed(double value, int decimals);
// The digits padded on the left with fill up to width (at most 20 fill characters).
QUENDA_EXPORT QString FormatStr(quint32 value, int width, QChar fill);
// Fills a message pattern: %s %d %u %x %f %e %g %n with optional "-", width
// and ".precision", and %%. Anything else, or a specifier without argument,
// stays as text. Never hands the pattern to printf.
QUENDA_EXPORT QString Format(const QString& pattern, const QVariantList& args);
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
