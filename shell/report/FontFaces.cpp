#include "shell/report/FontFaces.h"

#include <QFontDatabase>
#include <QtEndian>

namespace {

constexpr int kPostScriptNameId = 6;

quint16 Word(const QByteArray& table, qsizetype at)
{
    return qFromBigEndian<quint16>(table.constData() + at);
}

} // namespace

TFontFaces::TFontFaces(QList<QFont> likely)
    : m_likely(std::move(likely))
{
}

QByteArray TFontFaces::PostScriptName(const QRawFont& face)
{
    // The naming table: a header of three words, then records of six
    // (platform, encoding, language, name id, length, offset).
    const QByteArray table = face.fontTable("name");
    if (table.size() < 6)
        return {};
    const int count = Word(table, 2);
    const qsizetype strings = Word(table, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > table.size())
            break;
        if (Word(table, record + 6) != kPostScriptNameId)
            continue;
        const int platform = Word(table, record);
        const qsizetype length = Word(table, record + 8);
        const qsizetype start = strings + Word(table, record + 10);
        if (start + length > table.size())
            continue;
        const QByteArray text = table.mid(start, length);
        if (platform == 1) // Macintosh: one byte a character, ASCII for these names
            return text;
        QByteArray name; // Unicode and Windows: UTF-16BE; a PostScript name is ASCII
        for (qsizetype k = 0; k + 1 < text.size(); k += 2)
            name += char(text.at(k + 1));
        return name;
    }
    return {};
}

void TFontFaces::Add(const QRawFont& face)
{
    if (!face.isValid())
        return;
    QByteArray name = PostScriptName(face);
    name.replace(' ', '_');
    if (!name.isEmpty() && !m_faces.contains(name))
        m_faces.insert(name, face);
}

QRawFont TFontFaces::Find(const QByteArray& name)
{
    if (const auto found = m_faces.constFind(name); found != m_faces.cend())
        return *found;
    if (!m_likelyLooked) {
        m_likelyLooked = true;
        for (const QFont& font : std::as_const(m_likely)) {
            Add(QRawFont::fromFont(font));
            for (QFontDatabase::WritingSystem script : {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese,
                                                        QFontDatabase::Japanese, QFontDatabase::Korean})
                Add(QRawFont::fromFont(font, script));
        }
        if (const auto found = m_faces.constFind(name); found != m_faces.cend())
            return *found;
    }
    if (!m_allLooked) {
        // A font the document did not name directly (one the font
        // configuration put in its place): every installed face, once.
        m_allLooked = true;
        for (const QString& family : QFontDatabase::families()) {
            for (const QString& style : QFontDatabase::styles(family))
                Add(QRawFont::fromFont(QFontDatabase::font(family, style, 12)));
        }
    }
    return m_faces.value(name);
}
