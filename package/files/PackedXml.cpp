/*
 * Reads and writes XML documents kept as packed files: GBK text compressed into one zlib stream
 * and written as Base64 in CRLF-ended lines of 76 characters. Loading runs ReadAtMost,
 * DecodeBase64Lines, Inflate and GbkToUtf8 into a buffer that pugixml then owns, followed by
 * parsing and the nesting and element-count checks. Saving first checks the tree with
 * GbkMarkupCheck, then prints it with a GBK declaration, converts it, compresses it and replaces
 * the file whole. One limit, read from the OSTRANA_PACKED_LIMIT_MB environment variable, bounds
 * both the unpacked text and the number of packed bytes read.
 */
#include "package/files/PackedXml.h"

#include "package/files/FileFailure.h"
#include "package/files/FileRoutines.h"
#include "package/files/GbkText.h"
#include "package/files/XmlAttribute.h"
#include "package/model/KeyDisplayValue.h"
#include "package/model/ParamAttrItem.h"
#include "package/registry/SysException.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <zlib.h>

namespace {
constexpr int kLineLength = 76;      // Base64 characters per line
constexpr int kInflateChunk = 32768; // bytes of the smallest result buffer
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kDefaultLimit = 64 * kMiB;
constexpr qint64 kLargestLimit = 1024 * kMiB;
constexpr const char* kLimitSetting = "OSTRANA_PACKED_LIMIT_MB";
constexpr const char* kPackedEncoding = "GBK"; // what the declaration of a written file names

QString DescribeFile(const QString& fileName)
{
    return QStringLiteral("\"%1\"").arg(fileName);
}

// ---- Base64 in lines ----------------------------------------------------------

constexpr unsigned char kBad = 0xFF;  // not Base64
// The markers lie above the values 0..63 in the same table, so one comparison below 64 tells a
// data character from everything else.
constexpr unsigned char kSkip = 0xFE; // a line break
constexpr unsigned char kPad = 0xFD;  // "="

constexpr std::array<unsigned char, 256> MakeBase64Table()
{
    std::array<unsigned char, 256> table{};
    // Every byte starts as kBad, so spaces and any other character outside the alphabet, the line
    // breaks and "=" make decoding fail.
    table.fill(kBad);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
    table['\r'] = kSkip;
    table['\n'] = kSkip;
    table['='] = kPad;
    return table;
}
constexpr std::array<unsigned char, 256> kBase64 = MakeBase64Table();

// Checks the "=" that fill the last group from p on: "==" after two
// characters of a group, "=" after three, and nothing but line breaks after them.
bool PaddingFits(const unsigned char* p, const unsigned char* end, int inGroup)
{
    // Line breaks may stand between and after the "=", but nothing else: "QQ==" passes with
    // inGroup 2, while "QQ=A" fails.
    int pads = 0;
    for (; p < end; ++p) {
        if (kBase64[*p] == kPad)
            ++pads;
        else if (kBase64[*p] != kSkip)
            return false;
    }
    return (inGroup == 2 && pads == 2) || (inGroup == 3 && pads == 1);
}

// Decodes Base64 text in one pass, passing over line breaks; false when the
// text holds anything else or ends inside a group.
bool DecodeBase64Lines(const QByteArray& text, QByteArray& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
    const unsigned char* const end = p + text.size();
    // Four characters give at most three bytes, and the extra 3 covers the bytes of a final
    // partial group, so o stays inside out.
    out.resize(text.size() / 4 * 3 + 3);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    quint32 group = 0;
    int inGroup = 0; // characters of the current group read so far
    while (p < end) {
        if (inGroup == 0 && end - p >= 4) {
            const quint32 a = kBase64[p[0]], b = kBase64[p[1]], c = kBase64[p[2]], d = kBase64[p[3]];
            // The markers are 0xFD..0xFF, so the OR of the four values is below 64 only when all
            // four are data characters. A group with a break or an "=" takes the per-character
            // path.
            if ((a | b | c | d) < 64) { // a whole group: the common case
                const quint32 bits = a << 18 | b << 12 | c << 6 | d;
                o[0] = static_cast<unsigned char>(bits >> 16);
                o[1] = static_cast<unsigned char>(bits >> 8);
                o[2] = static_cast<unsigned char>(bits);
                o += 3;
                p += 4;
                continue;
            }
        }
        const unsigned char v = kBase64[*p];
        if (v == kPad) {
            if (!PaddingFits(p, end, inGroup))
                return false;
            break;
        }
        if (v == kBad)
            return false;
        ++p;
        if (v == kSkip)
            continue;
        group = group << 6 | v;
        if (++inGroup == 4) {
            *o++ = static_cast<unsigned char>(group >> 16);
            *o++ = static_cast<unsigned char>(group >> 8);
            *o++ = static_cast<unsigned char>(group);
            group = 0;
            inGroup = 0;
        }
    }
    // One leftover character carries only 6 bits, less than a byte, so the text is refused.
    if (inGroup == 1)
        return false;
    // Two characters give 12 bits, whose top 8 form one byte; three give 18 bits and two bytes.
    // The low 4 or 2 bits are filler. An unpadded tail is accepted the same way.
    if (inGroup == 2) {
        *o++ = static_cast<unsigned char>(group >> 4);
    } else if (inGroup == 3) {
        *o++ = static_cast<unsigned char>(group >> 10);
        *o++ = static_cast<unsigned char>(group >> 2);
    }
    out.truncate(o - reinterpret_cast<unsigned char*>(out.data()));
    return true;
}

// ---- zlib ------------------------------------------------------------------------

QString DescribeLimit(qint64 limit)
{
    // Whole mebibytes show as "64 MiB", any other amount in bytes, e.g. "134221824 bytes" for the
    // default packed bound.
    if (limit % kMiB == 0)
        return QStringLiteral("%1 MiB").arg(limit / kMiB);
    return QStringLiteral("%1 bytes").arg(limit);
}

[[noreturn]] void RaiseOverLimit(qint64 limit)
{
    throw EPackedFileError(QStringLiteral("The unpacked content is larger than %1, the limit of the setting %2")
                               .arg(DescribeLimit(limit), QLatin1String(kLimitSetting)));
}

// Inflates straight into the result, each step into all the room it has
// (one step for most files: zlib then keeps no window copy of its own); the
// result grows by doubling up to one byte over the limit, which shows the
// limit passed.
QByteArray Inflate(const QByteArray& zipped, qint64 limit)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EPackedFileError(QStringLiteral("Decompression failed to start"));
    // inflateEnd runs on every exit, the throws included.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&zs, inflateEnd);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zipped.constData()));
    zs.avail_in = uInt(zipped.size());

    // One byte of room beyond the limit lets a text of exactly limit bytes pass, while a longer
    // one is caught.
    const qint64 room = limit + 1;
    // XML text packs to about a sixth; untouched room costs no memory.
    QByteArray text(qsizetype(std::clamp<qint64>(qint64(zipped.size()) * 8, kInflateChunk, room)), Qt::Uninitialized);
    qint64 used = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (used == text.size()) {
            // Growth stops at room: if the array is full at limit + 1 bytes and more output is
            // due, the limit is passed.
            if (used >= room)
                RaiseOverLimit(limit);
            text.resize(qsizetype(std::min<qint64>(qint64(text.size()) * 2, room)));
        }
        // avail_out is a uInt, so one step offers at most that type's largest value, even when the
        // array has more room.
        const uInt step = uInt(std::min<qint64>(std::numeric_limits<uInt>::max(), text.size() - used));
        zs.next_out = reinterpret_cast<Bytef*>(text.data() + used);
        zs.avail_out = step;
        rc = inflate(&zs, Z_NO_FLUSH);
        used += step - zs.avail_out;
    }
    // Any return other than Z_STREAM_END ends up here, e.g. a data error, or a buffer error when
    // the input runs out in the middle of the stream.
    if (rc != Z_STREAM_END)
        throw EPackedFileError(QStringLiteral("Not a packed file: the data is not a complete zlib stream"));
    // The stream can end just as the text reaches limit + 1 bytes, which the loop does not catch;
    // this check does.
    if (used > limit)
        RaiseOverLimit(limit);
    text.truncate(qsizetype(used));
    return text;
}

// ---- saving --------------------------------------------------------------------

class StringWriter : public pugi::xml_writer
{
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

// Finds the first text in the document that GBK cannot hold where it stands:
// names, CDATA sections, comments, instructions and declarations take no
// character references. Attribute values and character data can take them.
class GbkMarkupCheck : public pugi::xml_tree_walker
{
public:
    QString problem; // empty while all is well

    bool for_each(pugi::xml_node& node) override
    {
        switch (node.type()) {
        case pugi::node_element:
            Check(node.name(), "the name of an element", node.parent());
            // Attribute values of elements are not checked, since GbkFromUtf8 can write references
            // there. Declaration values are checked, because a declaration takes none.
            CheckAttributes(node, false);
            break;
        case pugi::node_cdata:
            Check(node.value(), "a CDATA section", node.parent());
            break;
        case pugi::node_comment:
            Check(node.value(), "a comment", node.parent());
            break;
        case pugi::node_pi:
            Check(node.name(), "a processing instruction", node.parent());
            Check(node.value(), "a processing instruction", node.parent());
            break;
        case pugi::node_declaration:
            CheckAttributes(node, true);
            break;
        case pugi::node_doctype:
            Check(node.value(), "the document type declaration", node.parent());
            break;
        default:
            break;
        }
        // Returning false stops the traversal at the first problem.
        return problem.isEmpty();
    }

private:
    void CheckAttributes(pugi::xml_node node, bool values)
    {
        for (pugi::xml_attribute attr : node.attributes()) {
            Check(attr.name(), "an attribute name", node);
            if (values)
                Check(attr.value(), "an attribute", node);
        }
    }

    void Check(const char* text, const char* what, pugi::xml_node owner)
    {
        if (!problem.isEmpty())
            return;
        const std::optional<TUtf8Char> c = FirstOutsideGbk(text);
        if (!c)
            return;
        QString where = QLatin1String(what);
        if (owner.type() != pugi::node_document)
            where += QStringLiteral(" of <%1>").arg(XmlText(owner.name()));
        if (!c->valid) {
            problem = QStringLiteral("%1 holds bytes that are not UTF-8 and cannot be written in GBK").arg(where);
            return;
        }
        // The code is upper-case hex with at least four digits, e.g. U+20AC for the euro sign.
        const QString code = QString::number(quint32(c->code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        problem = QStringLiteral("the character U+%1 \"%2\" in %3 has no GBK code, and no character reference can stand there")
                      .arg(code, QString::fromUcs4(&c->code, 1), where);
    }
};

// The declaration of a packed file: the document's own, with its other
// attributes, but always naming the encoding the text is written in. A
// document read from a UTF-8 source declares UTF-8, which would make any
// other reader misread the GBK bytes.
void WriteDeclaration(pugi::xml_node declaration, StringWriter& out)
{
    pugi::xml_document own;
    // The copy lives in a document of its own, so the caller's const document stays as it is.
    pugi::xml_node copy = own.append_child(pugi::node_declaration);
    if (declaration) {
        for (pugi::xml_attribute attr : declaration.attributes())
            copy.append_attribute(attr.name()).set_value(attr.value());
    }
    // version must come first in a declaration, so it is prepended when missing, and encoding goes
    // right after it.
    if (!copy.attribute("version"))
        copy.prepend_attribute("version").set_value("1.0");
    pugi::xml_attribute encoding = copy.attribute("encoding");
    if (!encoding)
        encoding = copy.insert_attribute_after("encoding", copy.attribute("version"));
    encoding.set_value(kPackedEncoding);
    // format_no_declaration stops pugixml from adding a declaration of its own; the copied
    // declaration node is printed as it stands.
    own.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
}

// The document's XML text in UTF-8, declared as GBK, as it is packed.
std::string XmlTextInGbk(const pugi::xml_document& document)
{
    pugi::xml_node declaration;
    for (pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_declaration) {
            declaration = node;
            break;
        }
    }
    StringWriter xml;
    WriteDeclaration(declaration, xml);
    for (pugi::xml_node node : document.children()) {
        // Declarations are skipped because the one written above stands first. The text is still
        // UTF-8; the caller converts it to GBK.
        if (node.type() != pugi::node_declaration)
            node.print(xml, "  ", pugi::format_default, pugi::encoding_utf8, 0);
    }
    return std::move(xml.text);
}
} // namespace

qint64 PackedFileLimit()
{
    bool ok = false;
    // "200" gives 200 MiB and "5000" is capped at 1024 MiB; "0", "-3" or non-numeric text give the
    // default 64 MiB.
    const qint64 mib = qEnvironmentVariable(kLimitSetting).trimmed().toLongLong(&ok);
    if (!ok || mib < 1)
        return kDefaultLimit;
    return std::min(mib * kMiB, kLargestLimit);
}

qint64 PackedFileBytesLimit()
{
    // For the default 64 MiB this is 2 × 67108864 + 4096 = 134221824 bytes, the most LoadXMLFile
    // accepts from a packed file.
    return 2 * PackedFileLimit() + 4096;
}

namespace {
// The text as one zlib stream at the default level.
QByteArray ZlibStream(const QByteArray& text)
{
    // compressBound gives the largest stream compress2 can produce, so the call cannot run out of
    // room. Afterwards size holds the actual length.
    uLongf size = compressBound(uLong(text.size()));
    QByteArray zipped(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(zipped.data()), &size,
                             reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw EPackedFileError(QStringLiteral("Compression failed (zlib %1)").arg(rc));
    zipped.truncate(qsizetype(size));
    return zipped;
}
} // namespace

QByteArray XTToCompressSoapPacket(const QByteArray& text)
{
    const QByteArray zipped = ZlibStream(text);
    const QByteArray base64 = zipped.toBase64();
    QByteArray packed;
    packed.reserve(base64.size() + base64.size() / kLineLength * 2 + 2);
    // Each line, the last included, ends with CRLF: a 100-character Base64 text gives one line of
    // 76 and one of 24.
    for (qsizetype i = 0; i < base64.size(); i += kLineLength) {
        packed.append(base64.constData() + i, std::min<qsizetype>(kLineLength, base64.size() - i));
        packed.append("\r\n", 2);
    }
    return packed;
}

int XTCompressedSize(const QByteArray& text)
{
    return int(ZlibStream(text).size());
}

QByteArray XTToUnCompressSoapPacket(const QByteArray& packed, qint64 limit)
{
    QByteArray zipped;
    // An empty result, from an empty file or one holding only line breaks, counts as not a packed
    // file.
    if (!DecodeBase64Lines(packed, zipped) || zipped.isEmpty())
        throw EPackedFileError(QStringLiteral("Not a packed file: the content is not Base64 text"));
    return Inflate(zipped, limit);
}

bool LoadXMLFile(pugi::xml_document& document, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(FileReadFailure(fileName, file.errorString()));
    TXmlBuffer utf8;
    try {
        const qint64 limit = PackedFileLimit();
        const qint64 most = PackedFileBytesLimit();
        // ReadAtMost returns up to most + 1 bytes, so a size above most shows the file is too
        // large without reading all of it.
        const QByteArray packed = ReadAtMost(file, most);
        if (packed.size() > most)
            throw EPackedFileError(QStringLiteral("The packed file is larger than %1, more than a file that unpacks "
                                                  "to the limit %2 of the setting %3 can be")
                                       .arg(DescribeLimit(most), DescribeLimit(limit), QLatin1String(kLimitSetting)));
        const QByteArray gbk = XTToUnCompressSoapPacket(packed, limit);
        GbkToUtf8(std::string_view(gbk.constData(), size_t(gbk.size())), utf8);
    } catch (const EPackedFileError& e) {
        throw EPackedFileError(QStringLiteral("%1: %2").arg(DescribeFile(fileName), e.Message()));
    }
    // The size is taken before Release, which sets it to zero; from here the document owns and
    // frees the memory.
    const size_t size = utf8.Size();
    const pugi::xml_parse_result parsed = document.load_buffer_inplace_own(
        utf8.Release(), size, pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!parsed)
        throw EXmlError(QStringLiteral("%1: %2 at offset %3")
                            .arg(DescribeFile(fileName), QString::fromUtf8(parsed.description()))
                            .arg(qlonglong(parsed.offset)));
    if (const pugi::xml_node deep = FindNestedTooDeep(document)) {
        const QString message = QStringLiteral("%1: %2").arg(DescribeFile(fileName), NestedTooDeepText(deep));
        // reset empties the document before the throw, so the caller is not left holding a tree
        // that failed the check.
        document.reset();
        throw EXmlError(message);
    }
    if (const pugi::xml_node beyond = FindElementBeyondLimit(document)) {
        const QString message = QStringLiteral("%1: %2").arg(DescribeFile(fileName), TooManyElementsText(beyond));
        document.reset();
        throw EXmlError(message);
    }
    return true;
}

bool SaveXMLFile(const pugi::xml_document& document, const QString& fileName)
{
    GbkMarkupCheck check;
    pugi::xml_node all = document;
    // The nesting and element-count checks come first, and the GBK walk runs only when both pass.
    // Nothing is written while any problem stands.
    if (const pugi::xml_node deep = FindNestedTooDeep(all))
        check.problem = NestedTooDeepText(deep);
    else if (const pugi::xml_node beyond = FindElementBeyondLimit(all))
        check.problem = TooManyElementsText(beyond);
    else
        all.traverse(check);
    if (!check.problem.isEmpty())
        throw EFCreateError(QStringLiteral("%1: 无法写入文件 (%2)").arg(fileName, check.problem));

    const QByteArray packed = XTToCompressSoapPacket(GbkFromUtf8(XmlTextInGbk(document)));

    // ReplaceFileWhole returns empty text on success and the cause of failure otherwise.
    const QString cause = ReplaceFileWhole(fileName, packed);
    if (!cause.isEmpty())
        throw EFCreateError(fileName + QStringLiteral(": ") + cause);
    return true;
}
namespace {
template <class Object>
bool LoadRoot(const QString& fileName, const QString& rootName, Object& object)
{
    // A missing file gives false without an error. A file that exists but cannot be read or parsed
    // raises through LoadXMLFile.
    if (!QFileInfo::exists(fileName))
        return false;
    pugi::xml_document document;
    LoadXMLFile(document, fileName);
    pugi::xml_node root = document.document_element();
    // The root element's name is compared without regard to case; a missing or different root
    // gives false.
    if (!root || XmlText(root.name()).compare(rootName, Qt::CaseInsensitive) != 0)
        return false;
    // The key is set empty before the object reads the root element.
    object.SetKey(QString());
    return object.LoadFrom(root);
}
} // namespace

bool GetRootKDV(const QString& fileName, const QString& rootName, TKeyDisplayValue& object)
{
    return LoadRoot(fileName, rootName, object);
}

bool GetRootParam(const QString& fileName, const QString& rootName, TParamAttrItem& item)
{
    return LoadRoot(fileName, rootName, item);
}
