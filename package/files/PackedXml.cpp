#include "files/SysFunction.h"

#include "model/KeyDisplayValue.h"
#include "model/ParamAttrItem.h"
#include "registry/SysException.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <iconv.h>
#include <sstream>
#include <zlib.h>

namespace {
constexpr int kLineLength = 76;      // Base64 characters per line
constexpr int kInflateChunk = 32768; // bytes inflated per step

// One iconv conversion; the descriptor is closed with the object.
class Iconv
{
public:
    Iconv(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw EPackedFileError(QStringLiteral("GBK conversion is not available"));
    }
    ~Iconv() { iconv_close(m_cd); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts as much as it can; returns false at an input sequence it cannot convert.
    bool Convert(const char*& in, size_t& inLeft, QByteArray& out)
    {
        char buf[4096];
        while (inLeft > 0) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            const size_t r = iconv(m_cd, const_cast<char**>(&in), &inLeft, &o, &oLeft);
            out.append(buf, qsizetype(sizeof buf - oLeft));
            if (r == size_t(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t m_cd;
};

// Length of the UTF-8 sequence that starts with this byte.
int Utf8Length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    return 4;
}

QString DescribeFile(const QString& fileName)
{
    return QStringLiteral("\"%1\"").arg(fileName);
}
} // namespace

QByteArray XTToCompressSoapPacket(const QByteArray& text)
{
    uLongf size = compressBound(uLong(text.size()));
    QByteArray zipped(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(zipped.data()), &size,
                             reinterpret_cast<const Bytef*>(text.constData()), uLong(text.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        throw EPackedFileError(QStringLiteral("Compression failed (zlib %1)").arg(rc));
    zipped.truncate(qsizetype(size));

    const QByteArray base64 = zipped.toBase64();
    QByteArray packed;
    packed.reserve(base64.size() + base64.size() / kLineLength * 2 + 2);
    for (qsizetype i = 0; i < base64.size(); i += kLineLength) {
        packed += base64.mid(i, kLineLength);
        packed += "\r\n";
    }
    return packed;
}

QByteArray XTToUnCompressSoapPacket(const QByteArray& packed)
{
    QByteArray base64;
    base64.reserve(packed.size());
    for (char c : packed) {
        if (c != '\r' && c != '\n')
            base64 += c;
    }
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || base64.isEmpty())
        throw EPackedFileError(QStringLiteral("Not a packed file: the content is not Base64 text"));

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EPackedFileError(QStringLiteral("Decompression failed to start"));
    zs.next_in = reinterpret_cast<Bytef*>(decoded.decoded.data());
    zs.avail_in = uInt(decoded.decoded.size());
    QByteArray text;
    char chunk[kInflateChunk];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        text.append(chunk, qsizetype(sizeof chunk - zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break; // input ended before the stream did
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw EPackedFileError(QStringLiteral("Not a packed file: the data is not a complete zlib stream"));
    return text;
}

QByteArray GbkFromUtf8(const QByteArray& utf8Text)
{
    // glibc maps the euro sign to the single byte 0x80 of code page 936, which
    // strict GBK readers refuse: it goes out as a character reference instead.
    QByteArray utf8 = utf8Text;
    utf8.replace("\xE2\x82\xAC", "&#x20AC;");
    Iconv conv("GBK", "UTF-8");
    QByteArray out;
    const char* in = utf8.constData();
    size_t left = size_t(utf8.size());
    while (!conv.Convert(in, left, out)) {
        // A character GBK lacks: written as a character reference, so no text is lost.
        const int len = std::min<int>(Utf8Length(static_cast<unsigned char>(*in)), int(left));
        const QString ch = QString::fromUtf8(in, len);
        const uint code = ch.isEmpty() ? 0xFFFD : ch.toUcs4().value(0, 0xFFFD);
        out += "&#x" + QByteArray::number(code, 16).toUpper() + ';';
        in += len;
        left -= size_t(len);
    }
    return out;
}

QByteArray GbkToUtf8(const QByteArray& gbk)
{
    Iconv conv("UTF-8", "GBK");
    QByteArray out;
    const char* in = gbk.constData();
    size_t left = size_t(gbk.size());
    if (!conv.Convert(in, left, out))
        throw EPackedFileError(QStringLiteral("The text is not valid GBK (byte %1)").arg(gbk.size() - qsizetype(left)));
    return out;
}

bool LoadXMLFile(pugi::xml_document& document, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file %1: %2").arg(DescribeFile(fileName), file.errorString()));
    const QByteArray packed = file.readAll();
    QByteArray utf8;
    try {
        utf8 = GbkToUtf8(XTToUnCompressSoapPacket(packed));
    } catch (const EPackedFileError& e) {
        throw EPackedFileError(QStringLiteral("%1: %2").arg(DescribeFile(fileName), e.Message()));
    }
    const pugi::xml_parse_result parsed = document.load_buffer(
        utf8.constData(), size_t(utf8.size()), pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!parsed)
        throw EXmlError(QStringLiteral("%1: %2 at offset %3")
                            .arg(DescribeFile(fileName), QString::fromUtf8(parsed.description()))
                            .arg(qlonglong(parsed.offset)));
    return true;
}

bool SaveXMLFile(const pugi::xml_document& document, const QString& fileName)
{
    bool declared = false;
    for (pugi::xml_node node : document.children())
        declared = declared || node.type() == pugi::node_declaration;
    std::ostringstream xml;
    if (!declared)
        xml << "<?xml version=\"1.0\" encoding=\"GBK\"?>\n";
    document.save(xml, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string text = xml.str();
    const QByteArray packed = XTToCompressSoapPacket(GbkFromUtf8(QByteArray::fromStdString(text)));

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(packed) != packed.size() || !file.commit())
        throw EFCreateError(QStringLiteral("Cannot create file %1: %2").arg(DescribeFile(fileName), file.errorString()));
    return true;
}

pugi::xml_node FindNodeByAttr(pugi::xml_node node, const QString& attrName, const QString& attrText)
{
    if (!node)
        return {};
    const QByteArray name = XmlBytes(attrName);
    for (pugi::xml_node child : node.children()) {
        pugi::xml_attribute attr = child.attribute(name.constData());
        if (attr && XmlText(attr.value()).compare(attrText, Qt::CaseInsensitive) == 0)
            return child;
    }
    return {};
}

pugi::xml_node FindNodeByPath(pugi::xml_node node, const QString& path, const QString& separator)
{
    if (!node || !node.first_child())
        return {};
    QStringList parts;
    StrToList(path, separator, parts);
    if (parts.isEmpty())
        return {};
    std::vector<pugi::xml_node> level{node};
    for (const QString& part : parts) {
        std::vector<pugi::xml_node> nextLevel;
        for (pugi::xml_node parent : level) {
            for (pugi::xml_node child : parent.children()) {
                if (child.type() == pugi::node_element
                    && XmlText(child.name()).compare(part, Qt::CaseInsensitive) == 0)
                    nextLevel.push_back(child);
            }
        }
        level = std::move(nextLevel);
        if (level.empty())
            return {};
    }
    return level.front();
}

namespace {
template <class Object>
bool LoadRoot(const QString& fileName, const QString& rootName, Object& object)
{
    if (!QFileInfo::exists(fileName))
        return false;
    pugi::xml_document document;
    LoadXMLFile(document, fileName);
    pugi::xml_node root = document.document_element();
    if (!root || XmlText(root.name()).compare(rootName, Qt::CaseInsensitive) != 0)
        return false;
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
