#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

class TKeyDisplayValue;
class TParamAttrItem;

// Packed XML files. A packed file holds the document's XML text in GBK,
// compressed as one zlib stream at the default level, in Base64 lines of 76
// characters each ending in CR LF. Every configuration and definition file is
// one; a plain XML file is not read.

// The largest unpacked size of a packed file, bytes: the setting
// OSTRANA_PACKED_LIMIT_MB (environment, whole MiB, at most 1024), or 64 MiB
// when it is not set or not a positive whole number. Far above any real
// definition; it keeps a small file of blanks from taking all the memory.
QUENDA_EXPORT qint64 PackedFileLimit();
// The largest a packed file of PackedFileLimit() can be on disk, bytes: a
// packed file is never much larger than what it unpacks to (Base64 with its
// line ends takes 1.37 bytes a byte of the stream, and zlib at worst a little
// more than the text), so twice the limit with some room. A larger file is
// refused before it is read whole.
QUENDA_EXPORT qint64 PackedFileBytesLimit();

// Compresses and encodes: the text of a packed file.
QUENDA_EXPORT QByteArray XTToCompressSoapPacket(const QByteArray& text);
// The length in bytes of the zlib stream of the text at the default level:
// what XTToCompressSoapPacket encodes in Base64.
QUENDA_EXPORT int XTCompressedSize(const QByteArray& text);
// Decodes (any line ending) and inflates. Raises EPackedFileError on content
// that is not Base64 of a zlib stream, and on a stream that unpacks to more
// than limit bytes (refused as soon as it passes the limit, so no more than
// that is ever held).
QUENDA_EXPORT QByteArray XTToUnCompressSoapPacket(const QByteArray& packed, qint64 limit = PackedFileLimit());

// Reads a packed file into the document. Raises EFOpenError (FileReadFailure),
// EPackedFileError (not packed, not GBK, larger than PackedFileLimit) or
// EXmlError (not well-formed, or elements nested deeper than
// kXmlNestingLimit), each naming the file. The text is read as GBK whatever
// its declaration says.
QUENDA_EXPORT bool LoadXMLFile(pugi::xml_document& document, const QString& fileName);
// Packs the document and replaces the file through a temporary file, so a
// failed write never leaves half a file. A character GBK lacks is written as
// a character reference in attribute values and text; in a name, a CDATA
// section, a comment or an instruction no reference can stand, and such a
// document is refused. Bytes that are not UTF-8 in values and text are
// written as U+FFFD. The file declares encoding="GBK" whatever the
// document's own declaration says (its other attributes are kept), so other
// readers read the text as it is written. A document nested deeper than
// kXmlNestingLimit is refused too. Raises EFCreateError (FileWriteFailure, or
// "<file>: 无法写入文件 (<what is refused>)"); the file is then left as it was.
QUENDA_EXPORT bool SaveXMLFile(const pugi::xml_document& document, const QString& fileName);

// Loads the object from the document element of a packed file when its name
// is rootName; false (object untouched) when the file is missing or the root differs.
QUENDA_EXPORT bool GetRootKDV(const QString& fileName, const QString& rootName, TKeyDisplayValue& object);
QUENDA_EXPORT bool GetRootParam(const QString& fileName, const QString& rootName, TParamAttrItem& item);
