#include "package/files/GbkText.h"

#include "package/registry/SysException.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <pugixml.hpp>

namespace {
constexpr std::string_view kEuro = "\xE2\x82\xAC";

// One iconv conversion descriptor, closed with the object.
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

    // Converts from in into [out, out + outLeft), advancing all four. False
    // when it stopped early; errno then says why (E2BIG: the output is full).
    bool Convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        return iconv(m_cd, const_cast<char**>(&in), &inLeft, &out, &outLeft) != size_t(-1);
    }

private:
    iconv_t m_cd;
};

bool IsContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return c >= low && c <= high;
}

// Appends "&#xHEX;" at used, growing out as needed.
void AppendReference(char32_t code, QByteArray& out, qsizetype& used)
{
    char ref[16];
    const int n = std::snprintf(ref, sizeof ref, "&#x%X;", unsigned(code));
    if (out.size() - used < n)
        out.resize(used + n + out.size() / 2 + 64);
    std::memcpy(out.data() + used, ref, size_t(n));
    used += n;
}

// Converts one stretch without euro signs, writing references for what GBK lacks.
void EncodeStretch(Iconv& conv, std::string_view text, QByteArray& out, qsizetype& used)
{
    const char* in = text.data();
    size_t inLeft = text.size();
    while (inLeft > 0) {
        // A GBK character never takes more bytes than its UTF-8 form.
        if (size_t(out.size() - used) < inLeft + 16)
            out.resize(used + qsizetype(inLeft) + out.size() / 2 + 64);
        char* o = out.data() + used;
        size_t oLeft = size_t(out.size() - used);
        const bool done = conv.Convert(in, inLeft, o, oLeft);
        used = o - out.data();
        if (done || errno == E2BIG)
            continue;
        const TUtf8Char c = ReadUtf8(std::string_view(in, inLeft));
        AppendReference(c.code, out, used);
        in += c.length;
        inLeft -= size_t(c.length);
    }
}
} // namespace

TXmlBuffer::~TXmlBuffer()
{
    if (m_data)
        pugi::get_memory_deallocation_function()(m_data);
}

char* TXmlBuffer::Release()
{
    char* data = m_data;
    m_data = nullptr;
    m_size = m_capacity = 0;
    return data;
}

void TXmlBuffer::Reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    char* grown = static_cast<char*>(pugi::get_memory_allocation_function()(capacity));
    if (!grown)
        throw std::bad_alloc();
    if (m_data) {
        std::memcpy(grown, m_data, m_size);
        pugi::get_memory_deallocation_function()(m_data);
    }
    m_data = grown;
    m_capacity = capacity;
}

TUtf8Char ReadUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t left = text.size();
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return {1, lead, true};
    // The allowed range of the second byte and the sequence's length (Unicode table 3-7).
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return {};
    }
    char32_t code = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        if (size_t(i) >= left || !IsContinuation(p[i], i == 1 ? low : 0x80, i == 1 ? high : 0xBF))
            return {i, 0xFFFD, false};
        code = (code << 6) | (p[i] & 0x3F);
    }
    return {length, code, true};
}

QByteArray GbkFromUtf8(std::string_view utf8)
{
    Iconv conv("GBK", "UTF-8");
    QByteArray out;
    qsizetype used = 0;
    size_t euro;
    while ((euro = utf8.find(kEuro)) != std::string_view::npos) {
        EncodeStretch(conv, utf8.substr(0, euro), out, used);
        AppendReference(0x20AC, out, used);
        utf8.remove_prefix(euro + kEuro.size());
    }
    EncodeStretch(conv, utf8, out, used);
    out.truncate(used);
    return out;
}

void GbkToUtf8(std::string_view gbk, TXmlBuffer& out)
{
    Iconv conv("UTF-8", "GBK");
    const char* in = gbk.data();
    size_t inLeft = gbk.size();
    // A two-byte GBK character takes three bytes in UTF-8; only the rare
    // single byte 0x80 (the euro sign) takes more and may make the buffer grow.
    out.Reserve(inLeft + inLeft / 2 + 16);
    for (;;) {
        char* o = out.m_data + out.m_size;
        size_t oLeft = out.m_capacity - out.m_size;
        const bool done = conv.Convert(in, inLeft, o, oLeft);
        out.m_size = size_t(o - out.m_data);
        if (done)
            return;
        if (errno != E2BIG)
            throw EPackedFileError(QStringLiteral("The text is not valid GBK (byte %1)")
                                       .arg(qlonglong(gbk.size() - inLeft)));
        out.Reserve(out.m_capacity + inLeft * 3 + 16);
    }
}

std::optional<TUtf8Char> FirstOutsideGbk(std::string_view utf8)
{
    size_t ascii = 0;
    while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
        ++ascii;
    if (ascii == utf8.size())
        return std::nullopt;
    // Up to the first euro sign, whatever iconv cannot convert is the answer.
    const std::string_view head = utf8.substr(0, utf8.find(kEuro));
    Iconv conv("GBK", "UTF-8");
    const char* in = head.data();
    size_t inLeft = head.size();
    char scratch[4096];
    while (inLeft > 0) {
        char* o = scratch;
        size_t oLeft = sizeof scratch;
        if (!conv.Convert(in, inLeft, o, oLeft) && errno != E2BIG)
            return ReadUtf8(std::string_view(in, inLeft));
    }
    if (head.size() < utf8.size())
        return TUtf8Char{int(kEuro.size()), 0x20AC, true};
    return std::nullopt;
}
