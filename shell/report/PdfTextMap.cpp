/*
 * Rewrites the ToUnicode maps of a PDF's Type0 fonts so that a code whose character shares its
 * glyph with other characters reads as the best of them. TPdfFile reads one classic
 * cross-reference table and its trailer, yields dictionaries and unfiltered stream data, and
 * writes an incremental update. The CMap lexer and ParseTextMap turn a map stream into
 * code-to-text entries. SharedGlyphs and MendTextMap choose replacements using the face TFontFaces
 * finds, and WriteTextMap writes them back as bfchar sections. MendPdfTextMaps runs these steps in
 * order and returns the input unchanged when the layout is unexpected or no map changes.
 */
#include "shell/report/PdfTextMap.h"

#include "shell/report/FontFaces.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <climits>
#include <optional>
#include <tuple>

namespace {

// ---- the file: objects found through its cross-reference table ----------

bool IsWhite(char c)
{
    // '\0' counts as white space here, as in PDF syntax.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

void SkipWhite(const QByteArray& d, qsizetype& pos)
{
    while (pos < d.size() && IsWhite(d.at(pos)))
        ++pos;
}

// A non-negative integer at pos (after white space), moving pos past it.
std::optional<qint64> ReadNumber(const QByteArray& d, qsizetype& pos)
{
    SkipWhite(d, pos);
    const qsizetype start = pos;
    qint64 value = 0;
    // At most 12 digits are taken, which keeps the value far inside qint64. A 13th digit then
    // fails the boundary check below.
    while (pos < d.size() && d.at(pos) >= '0' && d.at(pos) <= '9' && pos - start < 12)
        value = value * 10 + (d.at(pos++) - '0');
    // A number must end at white space, a delimiter or the end of data. For example "12a" and
    // "1.5" give nullopt, with pos left past the digits read.
    if (pos == start || (pos < d.size() && !IsWhite(d.at(pos)) && !IsDelimiter(d.at(pos))))
        return std::nullopt;
    return value;
}

bool ReadKeyword(const QByteArray& d, qsizetype& pos, const char* word)
{
    SkipWhite(d, pos);
    const qsizetype length = qstrlen(word);
    // The word must stand alone, so "xref" does not match "xrefs". On failure pos has still moved
    // past the white space.
    if (d.mid(pos, length) != word || (pos + length < d.size() && !IsWhite(d.at(pos + length)) &&
                                       !IsDelimiter(d.at(pos + length))))
        return false;
    pos += length;
    return true;
}

// The end (just past its ")") of the literal string that starts at pos:
// parentheses balanced, a backslash escaping the next byte.
qsizetype StringEnd(const QByteArray& d, qsizetype pos)
{
    // open counts nesting, so "(a(b)c)" ends after its last ")". An escaped byte such as "\)" is
    // skipped together with its backslash.
    int open = 0;
    for (; pos < d.size(); ++pos) {
        if (d.at(pos) == '\\')
            ++pos;
        else if (d.at(pos) == '(')
            ++open;
        else if (d.at(pos) == ')' && --open == 0)
            break;
    }
    return pos + 1;
}

// The end (just past ">>") of the dictionary that starts at pos, -1 when it does not close.
qsizetype DictionaryEnd(const QByteArray& d, qsizetype pos)
{
    int depth = 0;
    while (pos < d.size()) {
        const char c = d.at(pos);
        if (c == '<' && pos + 1 < d.size() && d.at(pos + 1) == '<') {
            ++depth;
            pos += 2;
        } else if (c == '>' && pos + 1 < d.size() && d.at(pos + 1) == '>') {
            pos += 2;
            if (--depth == 0)
                return pos;
        } else if (c == '<') { // a hexadecimal string
            const qsizetype end = d.indexOf('>', pos);
            if (end < 0)
                return -1;
            pos = end + 1;
        } else if (c == '(') {
            // Literal strings are skipped so that a "<<" or ">>" inside them leaves depth alone.
            pos = StringEnd(d, pos);
        } else {
            ++pos;
        }
        // pos must start at "<<". Any other first byte leaves depth at 0 and gives -1 at once.
        if (depth == 0)
            return -1;
    }
    return -1;
}

struct TObjectRef
{
    int number = 0;
    int generation = 0;
};

// Reads a PDF with one classic cross-reference table and no earlier update, keeping only object
// offsets. It holds a reference to the bytes, so the array given to Read must outlive the file and
// every call on it.
class TPdfFile
{
public:
    // The file's objects; nullopt, with what is not as expected in why,
    // when the file is not laid out as QPdfWriter writes it.
    static std::optional<TPdfFile> Read(const QByteArray& pdf, QString& why);

    QList<int> Objects() const { return m_offsets.keys(); }
    // The object's dictionary, "<<" to ">>"; empty when the object is not one.
    QByteArray Dictionary(int number) const;
    // The data of the object's stream, when it is one and has no filter.
    std::optional<QByteArray> StreamData(int number) const;
    int Generation(int number) const { return m_generations.value(number); }
    // The file with an update that gives the objects these streams instead.
    QByteArray Updated(const QList<QPair<TObjectRef, QByteArray>>& streams) const;

private:
    explicit TPdfFile(const QByteArray& pdf)
        : m_pdf(pdf)
    {
    }
    // Where the object's value starts (past "n g obj"); -1 when it is not there.
    qsizetype ValueStart(int number) const;

    const QByteArray& m_pdf;
    // Filled only from entries marked 'n'. Keys ascend, so Objects() lists numbers in order.
    QMap<int, qsizetype> m_offsets; // objects in use
    QHash<int, int> m_generations;
    // Offset of the file's table, written as /Prev in an update.
    qsizetype m_xref = 0;
    QByteArray m_trailerEntries; // /Size, /Root, /Info and /ID as written
};

std::optional<TPdfFile> TPdfFile::Read(const QByteArray& pdf, QString& why)
{
    TPdfFile file(pdf);
    // The last startxref in the file is the one a reader follows.
    qsizetype pos = pdf.lastIndexOf("startxref");
    if (pos < 0) {
        why = QStringLiteral("no startxref");
        return std::nullopt;
    }
    // 9 is the length of "startxref".
    pos += 9;
    const auto xref = ReadNumber(pdf, pos);
    if (!xref || *xref >= pdf.size()) {
        why = QStringLiteral("startxref points outside the file");
        return std::nullopt;
    }
    file.m_xref = *xref;
    pos = *xref;
    if (!ReadKeyword(pdf, pos, "xref")) {
        why = QStringLiteral("no cross-reference table at startxref (a cross-reference stream?)");
        return std::nullopt;
    }
    // Set before the loop so that every failure inside it has a reason; it is cleared on success.
    why = QStringLiteral("the cross-reference table cannot be read");
    for (;;) {
        qsizetype at = pos;
        // The copy of pos lets a subsection header be read from the same spot when the keyword is
        // not there.
        if (ReadKeyword(pdf, at, "trailer")) {
            pos = at;
            break;
        }
        const auto first = ReadNumber(pdf, pos);
        const auto count = ReadNumber(pdf, pos);
        // Each entry takes 20 bytes, so a larger count cannot fit. For example, a 2 000 000-byte
        // file allows at most 100 000 entries.
        if (!first || !count || *count > pdf.size() / 20)
            return std::nullopt;
        for (qint64 i = 0; i < *count; ++i) {
            const auto offset = ReadNumber(pdf, pos);
            const auto generation = ReadNumber(pdf, pos);
            SkipWhite(pdf, pos);
            if (!offset || !generation || pos >= pdf.size())
                return std::nullopt;
            const char kind = pdf.at(pos++);
            const qint64 number = *first + i;
            // Object 0 and free entries are not kept. Numbers must stay below 2^23 and offsets
            // inside the file; any kind other than 'n' or 'f' fails.
            if (kind == 'n' && number > 0 && number < (1 << 23) && *offset < pdf.size()) {
                file.m_offsets.insert(int(number), qsizetype(*offset));
                file.m_generations.insert(int(number), int(*generation));
            } else if (kind != 'n' && kind != 'f') {
                return std::nullopt;
            }
        }
    }
    SkipWhite(pdf, pos);
    const qsizetype end = DictionaryEnd(pdf, pos);
    if (end < 0) {
        why = QStringLiteral("the trailer dictionary does not close");
        return std::nullopt;
    }
    const QString trailer = QString::fromLatin1(pdf.mid(pos, end - pos));
    // An earlier update, a cross-reference stream or encryption: not a file
    // as QPdfWriter writes it, left alone.
    static const QRegularExpression other(QStringLiteral(R"(/(Prev|XRefStm|Encrypt)(?![^\s/<>\[\]()]))"));
    if (const QRegularExpressionMatch m = other.match(trailer); m.hasMatch()) {
        why = QStringLiteral("the trailer has /%1").arg(m.captured(1));
        return std::nullopt;
    }
    static const QRegularExpression entries(
        QStringLiteral(R"(/(Size\s+\d+|Root\s+\d+\s+\d+\s+R|Info\s+\d+\s+\d+\s+R|ID\s*\[[^\]]*\]))"));
    // These entries are kept, one per line, for the trailer of a later update.
    for (const QRegularExpressionMatch& m : entries.globalMatch(trailer))
        file.m_trailerEntries += m.captured(0).toLatin1() + '\n';
    if (!file.m_trailerEntries.contains("/Root") || !file.m_trailerEntries.contains("/Size")) {
        why = QStringLiteral("the trailer has no /Root or no /Size");
        return std::nullopt;
    }
    why.clear();
    return file;
}

// Checks that the header at the recorded offset names this number, so a wrong table entry gives -1
// rather than another object. The generation is read but not compared.
qsizetype TPdfFile::ValueStart(int number) const
{
    const auto found = m_offsets.constFind(number);
    if (found == m_offsets.cend())
        return -1;
    qsizetype pos = *found;
    const auto n = ReadNumber(m_pdf, pos);
    const auto g = ReadNumber(m_pdf, pos);
    if (!n || *n != number || !g || !ReadKeyword(m_pdf, pos, "obj"))
        return -1;
    SkipWhite(m_pdf, pos);
    return pos;
}

QByteArray TPdfFile::Dictionary(int number) const
{
    const qsizetype start = ValueStart(number);
    if (start < 0 || !m_pdf.mid(start, 2).startsWith("<<"))
        return {};
    const qsizetype end = DictionaryEnd(m_pdf, start);
    return end < 0 ? QByteArray() : m_pdf.mid(start, end - start);
}

std::optional<QByteArray> TPdfFile::StreamData(int number) const
{
    const QByteArray dictionary = Dictionary(number);
    // Any /Filter entry makes the stream unreadable here, whatever the filter is.
    if (dictionary.isEmpty() || dictionary.contains("/Filter"))
        return std::nullopt;
    static const QRegularExpression lengthEntry(QStringLiteral(R"(/Length\s+(\d+)(?:\s+(\d+)\s+R)?)"));
    const QRegularExpressionMatch m = lengthEntry.match(QString::fromLatin1(dictionary));
    if (!m.hasMatch())
        return std::nullopt;
    qint64 length = m.captured(1).toLongLong();
    if (m.hasCaptured(2)) { // the length is an object of its own
        // The number is clamped to int before the lookup; an object missing from the table gives
        // nullopt.
        qsizetype at = ValueStart(int(std::min<qint64>(length, INT_MAX)));
        const auto value = at < 0 ? std::nullopt : ReadNumber(m_pdf, at);
        if (!value)
            return std::nullopt;
        length = *value;
    }
    // The dictionary was taken from the value's start, so adding its size lands just past ">>",
    // where the stream keyword must follow.
    qsizetype pos = ValueStart(number) + dictionary.size();
    if (!ReadKeyword(m_pdf, pos, "stream"))
        return std::nullopt;
    // After "stream" comes CRLF or LF; a lone CR is refused.
    if (m_pdf.mid(pos, 2) == "\r\n")
        pos += 2;
    else if (m_pdf.mid(pos, 1) == "\n")
        pos += 1;
    else
        return std::nullopt;
    // The declared length must fit in the bytes that follow.
    if (length > m_pdf.size() - pos)
        return std::nullopt;
    return m_pdf.mid(pos, length);
}

QByteArray TPdfFile::Updated(const QList<QPair<TObjectRef, QByteArray>>& streams) const
{
    // The update is made apart and the file copied once into room for both:
    // appended piece by piece to the file's tens of megabytes, each piece
    // could move them all.
    const qsizetype base = m_pdf.size() + (m_pdf.endsWith('\n') ? 0 : 1);
    QByteArray update;
    QMap<int, QPair<int, qsizetype>> written; // number: generation, offset
    for (const auto& [ref, data] : streams) {
        // Offsets count from base, where the update starts in the output.
        written.insert(ref.number, {ref.generation, base + update.size()});
        update += QByteArray::number(ref.number) + ' ' + QByteArray::number(ref.generation) + " obj\n<< /Length " +
                  QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    }
    const qsizetype xref = base + update.size();
    update += "xref\n";
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        // One subsection per object ("n 1"), because the numbers need not be consecutive. QMap
        // keeps them ascending, and a number given twice keeps its last offset.
        update += QByteArray::number(it.key()) + " 1\n";
        // Example: offset 1001 with generation 0 gives "0000001001 00000 n \n", exactly 20 bytes.
        update += QByteArray::number(it->second).rightJustified(10, '0') + ' ' +
                  QByteArray::number(it->first).rightJustified(5, '0') + " n \n"; // 20 bytes an entry
    }
    // /Size is copied unchanged, which holds as long as every stream given replaces an object
    // already in the file. /Prev chains to the old table, so readers still find all other objects.
    update += "trailer\n<<\n" + m_trailerEntries + "/Prev " + QByteArray::number(m_xref) + "\n>>\nstartxref\n" +
              QByteArray::number(xref) + "\n%%EOF\n";
    QByteArray out;
    out.reserve(base + update.size());
    out += m_pdf;
    // Adds the newline that base allowed for when the file did not end with one.
    if (out.size() < base)
        out += '\n';
    out += update;
    return out;
}

// ---- text maps ----------------------------------------------------------

// The characters of each two-byte glyph code.
using TTextMap = QMap<quint16, QString>;

struct TCMapToken
{
    enum Kind { End, Hex, Word, Open, Close, Other };
    Kind kind = End;
    QByteArray text; // the bytes of a hexadecimal string, the text of a word
};

class TCMapLexer
{
public:
    explicit TCMapLexer(const QByteArray& text)
        : m_text(text)
    {
    }

    // Returns End at the end of data, at a stray ">", or at a "<" that never closes, so every
    // caller's loop stops there.
    TCMapToken Next()
    {
        for (;;) {
            SkipWhite(m_text, m_pos);
            // '%' starts a comment that runs to the end of the line.
            if (m_pos < m_text.size() && m_text.at(m_pos) == '%') {
                while (m_pos < m_text.size() && m_text.at(m_pos) != '\n' && m_text.at(m_pos) != '\r')
                    ++m_pos;
                continue;
            }
            break;
        }
        if (m_pos >= m_text.size())
            return {};
        const char c = m_text.at(m_pos);
        if (c == '<' || c == '>') {
            if (m_text.mid(m_pos, 2) == "<<" || m_text.mid(m_pos, 2) == ">>") {
                m_pos += 2;
                return {TCMapToken::Other, {}};
            }
            if (c == '>')
                return {}; // stray
            const qsizetype end = m_text.indexOf('>', m_pos);
            if (end < 0)
                return {};
            QByteArray digits = m_text.mid(m_pos + 1, end - m_pos - 1);
            // White space inside a hexadecimal string is ignored.
            digits.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
            m_pos = end + 1;
            // An odd final digit is read as if followed by 0, so "<412>" gives the bytes 0x41
            // 0x20.
            if (digits.size() % 2 != 0)
                digits += '0';
            return {TCMapToken::Hex, QByteArray::fromHex(digits)};
        }
        if (c == '[' || c == ']') {
            ++m_pos;
            return {c == '[' ? TCMapToken::Open : TCMapToken::Close, {}};
        }
        if (c == '(') {
            m_pos = StringEnd(m_text, m_pos);
            return {TCMapToken::Other, {}};
        }
        // The first byte is always taken, so "/CMapName" arrives whole with its slash, and a word
        // runs to the next white space or delimiter.
        const qsizetype start = m_pos++;
        while (m_pos < m_text.size() && !IsWhite(m_text.at(m_pos)) && !IsDelimiter(m_text.at(m_pos)))
            ++m_pos;
        return {TCMapToken::Word, m_text.mid(start, m_pos - start)};
    }

private:
    const QByteArray& m_text;
    qsizetype m_pos = 0;
};

QString FromUtf16BigEndian(const QByteArray& bytes)
{
    QString text;
    // An odd last byte is dropped. A character beyond the BMP stays as its two surrogate units.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t((uchar(bytes.at(i)) << 8) | uchar(bytes.at(i + 1))));
    return text;
}

std::optional<quint16> Code(const TCMapToken& token)
{
    // A code must be exactly two bytes: "<0003>" gives 3, while "<03>" gives nullopt.
    if (token.kind != TCMapToken::Hex || token.text.size() != 2)
        return std::nullopt;
    return quint16((uchar(token.text.at(0)) << 8) | uchar(token.text.at(1)));
}

std::optional<QString> Characters(const TCMapToken& token)
{
    if (token.kind != TCMapToken::Hex || token.text.isEmpty() || token.text.size() % 2 != 0)
        return std::nullopt;
    return FromUtf16BigEndian(token.text);
}

// The entries of the CMap's bfchar and bfrange sections; nullopt when it
// is not a CMap of two-byte codes to UTF-16 text.
std::optional<TTextMap> ParseTextMap(const QByteArray& cmap)
{
    TTextMap map;
    TCMapLexer lexer(cmap);
    for (TCMapToken token = lexer.Next(); token.kind != TCMapToken::End; token = lexer.Next()) {
        // Only section keywords matter; everything else, codespace ranges included, is passed
        // over.
        if (token.kind != TCMapToken::Word)
            continue;
        // Pairs of code and text, for example "<0012> <4E2D>" maps 0x12 to U+4E2D. A malformed
        // pair, or data ending before endbfchar, fails the whole map.
        if (token.text == "beginbfchar") {
            for (;;) {
                const TCMapToken code = lexer.Next();
                if (code.kind == TCMapToken::Word && code.text == "endbfchar")
                    break;
                const auto from = Code(code);
                const auto to = Characters(lexer.Next());
                if (!from || !to)
                    return std::nullopt;
                map.insert(*from, *to);
            }
        } else if (token.text == "beginbfrange") {
            for (;;) {
                const TCMapToken low = lexer.Next();
                if (low.kind == TCMapToken::Word && low.text == "endbfrange")
                    break;
                const auto first = Code(low);
                const auto last = Code(lexer.Next());
                // A range whose last code lies below its first fails the map.
                if (!first || !last || *last < *first)
                    return std::nullopt;
                const TCMapToken target = lexer.Next();
                if (target.kind == TCMapToken::Open) { // one string a code
                    int code = *first;
                    // Reaching the end of data inside the array yields an End token, which
                    // Characters rejects, so an unclosed array fails the map.
                    for (TCMapToken item = lexer.Next(); item.kind != TCMapToken::Close; item = lexer.Next()) {
                        const auto to = Characters(item);
                        if (!to)
                            return std::nullopt;
                        // Strings past the range's last code are read but dropped.
                        if (code <= *last)
                            map.insert(quint16(code++), *to);
                    }
                } else { // the first code's string, its last character counting up with the code
                    const auto to = Characters(target);
                    if (!to)
                        return std::nullopt;
                    for (int code = *first; code <= *last; ++code) {
                        QString text = *to;
                        // Example: "<0003> <0005> <0041>" gives 3 as "A", 4 as "B" and 5 as "C".
                        text.back() = QChar(char16_t(text.back().unicode() + (code - *first)));
                        map.insert(quint16(code), text);
                    }
                }
            }
        }
    }
    return map;
}

QByteArray Hex16(char16_t unit)
{
    return QByteArray::number(unit, 16).toUpper().rightJustified(4, '0');
}

QByteArray WriteTextMap(const TTextMap& map)
{
    // An Identity-UCS map with one codespace range of two-byte codes, the same shape ParseTextMap
    // accepts.
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n"
                      "12 dict begin\n"
                      "begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n"
                      "/CMapType 2 def\n"
                      "1 begincodespacerange\n"
                      "<0000> <FFFF>\n"
                      "endcodespacerange\n";
    constexpr int kPerSection = 100; // the most a CMap section may hold
    QList<quint16> codes = map.keys();
    // Entries go out in ascending code order and only as bfchar, so ranges read earlier are
    // written code by code. For example, 250 entries give sections of 100, 100 and 50.
    for (qsizetype start = 0; start < codes.size(); start += kPerSection) {
        const qsizetype n = std::min<qsizetype>(kPerSection, codes.size() - start);
        cmap += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype i = start; i < start + n; ++i) {
            cmap += '<' + Hex16(codes[i]) + "> <";
            // Each UTF-16 unit becomes four hexadecimal digits, so a character beyond the BMP is
            // written as its two surrogates.
            for (const QChar c : map.value(codes[i]))
                cmap += Hex16(c.unicode());
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\n"
            "CMapName currentdict /CMap defineresource pop\n"
            "end\n"
            "end\n";
    return cmap;
}

bool IsRadical(char32_t c)
{
    return c >= 0x2E80 && c <= 0x2FDF; // CJK radicals supplement, Kangxi radicals
}

// Every character of the Basic Multilingual Plane but the surrogates, in order.
const QString& PlaneCharacters()
{
    // Built once: 65 535 code points from U+0001, minus 2 048 surrogates, leave 63 487 characters.
    static const QString all = [] {
        QString text;
        text.reserve(0x10000 - 0x800);
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (c < 0xD800 || c > 0xDFFF)
                text += QChar(char16_t(c));
        }
        return text;
    }();
    return all;
}

QList<quint32> Glyphs(const QRawFont& face, const QString& text)
{
    // Every text passed here is made of single units with no surrogates, so each character gives
    // one glyph and the indexes line up. On failure every glyph is 0, which callers ignore.
    QList<quint32> glyphs(text.size());
    int count = int(glyphs.size());
    if (!face.glyphIndexesForChars(text.constData(), int(text.size()), glyphs.data(), &count))
        return QList<quint32>(text.size(), 0);
    glyphs.resize(count);
    return glyphs;
}

// For each single character of the map, the characters sharing its glyph
// (itself among them), in code order; characters with a glyph of their own
// are left out.
QHash<char16_t, QList<char16_t>> SharedGlyphs(const TTextMap& map, const QRawFont& face)
{
    QString mapped;
    for (const QString& text : map) {
        // Only one-unit texts other than U+0000 are grouped; longer texts keep their mapping.
        if (text.size() == 1 && !text.at(0).isSurrogate() && text.at(0) != QChar(0))
            mapped += text.at(0);
    }
    QHash<char16_t, QList<char16_t>> shared;
    if (face.isValid()) {
        const QList<quint32> glyphs = Glyphs(face, mapped);
        QHash<quint32, QList<char16_t>> byGlyph;
        for (const quint32 glyph : glyphs) {
            // Glyph 0, the missing glyph, never groups characters.
            if (glyph != 0)
                byGlyph.insert(glyph, {});
        }
        const QString& all = PlaneCharacters();
        const QList<quint32> allGlyphs = Glyphs(face, all);
        // The plane is scanned in order, so each group lists its characters by ascending code.
        for (qsizetype i = 0; i < allGlyphs.size() && i < all.size(); ++i) {
            if (const auto found = byGlyph.find(allGlyphs[i]); found != byGlyph.end())
                found->append(all.at(i).unicode());
        }
        for (qsizetype i = 0; i < glyphs.size() && i < mapped.size(); ++i) {
            const QList<char16_t>& group = byGlyph.value(glyphs[i]);
            // A group of one means the glyph belongs to that character alone.
            if (group.size() > 1)
                shared.insert(mapped.at(i).unicode(), group);
        }
    } else {
        // Without the face: a radical and the ideograph Unicode says it stands for.
        for (const QChar c : std::as_const(mapped)) {
            // Example: U+2F00, a Kangxi radical, normalizes to U+4E00, giving the group {U+2F00,
            // U+4E00}.
            const QString unified = QString(c).normalized(QString::NormalizationForm_KC);
            if (IsRadical(c.unicode()) && unified.size() == 1 && !IsRadical(unified.at(0).unicode()))
                shared.insert(c.unicode(), {c.unicode(), unified.at(0).unicode()});
        }
    }
    return shared;
}

TTextMap MendTextMap(const TTextMap& map, const QRawFont& face, const QSet<char32_t>& shown)
{
    const QHash<char16_t, QList<char16_t>> shared = SharedGlyphs(map, face);
    if (shared.isEmpty())
        return map;
    // A character the page shows first, then one that is no radical, then the lowest.
    const auto rank = [&](char16_t c) { return std::tuple(!shown.contains(c), IsRadical(c), c); };
    TTextMap mended = map;
    for (auto it = mended.begin(); it != mended.end(); ++it) {
        // Texts of several characters are kept as they are.
        if (it->size() != 1)
            continue;
        const auto group = shared.constFind(it->at(0).unicode());
        if (group == shared.cend())
            continue;
        const char16_t best =
            *std::min_element(group->cbegin(), group->cend(), [&](char16_t a, char16_t b) { return rank(a) < rank(b); });
        *it = QString(QChar(best));
    }
    return mended;
}

} // namespace

QByteArray MendPdfTextMaps(const QByteArray& pdf, const QString& shown, TFontFaces& faces, const QString& fileName)
{
    QString why;
    const std::optional<TPdfFile> file = TPdfFile::Read(pdf, why);
    if (!file) {
        qWarning("PDF %s: text maps not mended, the file is not laid out as expected: %s",
                 qUtf8Printable(fileName), qUtf8Printable(why));
        // On any unexpected layout the input comes back as it is, after a warning.
        return pdf;
    }
    // The lookahead keeps /Type0 a whole name, and the base font name ends at white space or a
    // delimiter. Only an indirect ToUnicode reference is taken.
    static const QRegularExpression type0(QStringLiteral(R"(/Subtype\s*/Type0(?![^\s/<>\[\]()]))"));
    static const QRegularExpression baseFont(QStringLiteral(R"(/BaseFont\s*/([^\s/<>\[\]()%{}]+))"));
    static const QRegularExpression toUnicode(QStringLiteral(R"(/ToUnicode\s+(\d+)\s+(\d+)\s+R)"));
    QSet<char32_t> shownCharacters;
    // Code points of the page's text, used by MendTextMap to rank the characters that share a
    // glyph.
    for (const char32_t c : shown.toUcs4())
        shownCharacters.insert(c);
    QList<QPair<TObjectRef, QByteArray>> mended;
    QSet<int> done;
    // Numbers come in ascending order. An object that is no dictionary gives an empty string and
    // fails the Type0 test.
    for (const int number : file->Objects()) {
        const QString font = QString::fromLatin1(file->Dictionary(number));
        if (!font.contains(type0))
            continue;
        const QRegularExpressionMatch name = baseFont.match(font);
        const QRegularExpressionMatch map = toUnicode.match(font);
        if (!name.hasMatch() || !map.hasMatch())
            continue;
        const int mapNumber = map.captured(1).toInt();
        // A map shared by several fonts is mended once, with the face of the first font met.
        if (done.contains(mapNumber))
            continue;
        done.insert(mapNumber);
        const std::optional<QByteArray> data = file->StreamData(mapNumber);
        const std::optional<TTextMap> entries = data ? ParseTextMap(*data) : std::nullopt;
        if (!entries) {
            qWarning("PDF %s: text map (object %d) of font %s not mended: %s", qUtf8Printable(fileName), mapNumber,
                     qUtf8Printable(name.captured(1)),
                     data ? "not a map of two-byte codes to UTF-16 text" : "not a plain stream without a filter");
            continue;
        }
        // A PDF name: "#xx" stands for a byte; a subset's name has a tag ("ABCDEF+") before the font's.
        QByteArray faceName = QByteArray::fromPercentEncoding(name.captured(1).toLatin1(), '#');
        static const QRegularExpression subsetTag(QStringLiteral("^[A-Z]{6}\\+"));
        // Example: "ABCDEF+Face#2DBold" becomes "Face-Bold".
        faceName = QString::fromLatin1(faceName).remove(subsetTag).toLatin1();
        // When no installed face has the name, Find gives an invalid face, and SharedGlyphs falls
        // back to its radical rule.
        const TTextMap better = MendTextMap(*entries, faces.Find(faceName), shownCharacters);
        // Unchanged maps are not written. A rewritten map keeps its object number and generation.
        if (better != *entries)
            mended.append({{mapNumber, file->Generation(mapNumber)}, WriteTextMap(better)});
    }
    // With no change the bytes come back as given; otherwise the file grows by one incremental
    // update.
    return mended.isEmpty() ? pdf : file->Updated(mended);
}
