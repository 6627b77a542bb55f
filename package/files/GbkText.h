#pragma once

#include <QByteArray>

#include <cstddef>
#include <optional>
#include <string_view>

// GBK text at the packed-file boundary (glibc's iconv). Inside the library
// only: documents hold UTF-8, files hold GBK.

// UTF-8 text in memory of pugixml's allocator, which a document can take over
// (pugi::xml_document::load_buffer_inplace_own) without a copy.
class TXmlBuffer
{
public:
    TXmlBuffer() = default;
    ~TXmlBuffer();
    TXmlBuffer(const TXmlBuffer&) = delete;
    TXmlBuffer& operator=(const TXmlBuffer&) = delete;

    char* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Hands the memory to the caller, who frees it with pugixml's deallocator.
    char* Release();

private:
    friend void GbkToUtf8(std::string_view gbk, TXmlBuffer& out);
    // Room for at least capacity bytes, keeping the first m_size.
    void Reserve(size_t capacity);

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// One character of UTF-8 text. For bytes that are not UTF-8, valid is false,
// code is U+FFFD and length covers the longest start of a sequence (at least 1).
struct TUtf8Char
{
    int length = 1;
    char32_t code = 0xFFFD;
    bool valid = false;
};

// The character at the start of the text (which must not be empty).
TUtf8Char ReadUtf8(std::string_view text);

// UTF-8 to GBK. A character GBK lacks is written as an XML character
// reference ("&#x1F600;"), bytes that are not UTF-8 as "&#xFFFD;": the text
// may stand only where a reader resolves references (attribute values and
// character data; see FirstOutsideGbk for the rest). The euro sign counts as
// lacking: glibc writes it as the byte 0x80 of code page 936, which strict
// GBK readers refuse.
QByteArray GbkFromUtf8(std::string_view utf8);

// GBK to UTF-8; raises EPackedFileError at bytes that are not GBK.
void GbkToUtf8(std::string_view gbk, TXmlBuffer& out);

// The first character of the UTF-8 text that cannot be written in GBK as it
// stands (one that GBK lacks, or bytes that are not UTF-8); none when all can.
std::optional<TUtf8Char> FirstOutsideGbk(std::string_view utf8);
