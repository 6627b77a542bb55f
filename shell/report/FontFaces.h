#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>

// The installed font faces, found by the PostScript name a PDF file gives
// each of its fonts ("NotoSansCJKsc-Regular"), so that the glyphs a PDF
// font draws can be looked up in the face it was made from.
class TFontFaces
{
public:
    // likely: the fonts a document was drawn with; their faces (and the
    // faces Qt falls back to for Chinese, Japanese and Korean text) are
    // looked at before every installed face.
    explicit TFontFaces(QList<QFont> likely = {});

    // The face named name (spaces written as '_', as PDF writers do); an
    // invalid QRawFont when no installed face has that name.
    QRawFont Find(const QByteArray& name);

    // The PostScript name of the face, from its naming table; empty when it has none.
    static QByteArray PostScriptName(const QRawFont& face);

private:
    void Add(const QRawFont& face);

    QList<QFont> m_likely;
    QHash<QByteArray, QRawFont> m_faces; // every face looked at, by name
    bool m_likelyLooked = false;
    bool m_allLooked = false;
};
