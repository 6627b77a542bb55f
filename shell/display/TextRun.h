#pragma once

#include "shell/display/DigitForms.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QRect>
#include <QTextLayout>
#include <QString>

#include <memory>

class QPainter;

// One line of text laid out once and drawn as often as it is painted.
//
// A number (a text TDigitForms calls plain) is laid out from its glyphs and
// their advances, without shaping; any other text is shaped once, when it
// is laid out. Texts that change on every tick, as values do, are so never
// shaped at all, and no text is shaped on a paint.
class TTextRun
{
public:
    explicit TTextRun(const QFont& font);
    ~TTextRun();

    TTextRun(const TTextRun&) = delete;
    TTextRun& operator=(const TTextRun&) = delete;

    const QFont& Font() const { return m_font; }

    void Lay(const QString& text);
    const QString& Text() const { return m_text; }
    qreal Width() const { return m_width; }
    // The line's ascent and descent: those of the fonts its glyphs come from.
    qreal LineAscent() const { return m_lineAscent; }
    qreal LineDescent() const { return m_lineDescent; }
    // Laid out from its glyphs (else shaped).
    bool FromGlyphs() const { return !m_ink.isEmpty(); }
    // Each glyph's origin and ink, from the origin of the line (the left end
    // of its baseline); empty where the text is shaped.
    const QList<QPointF>& Positions() const { return m_positions; }
    const QList<QRect>& Ink() const { return m_ink; }
    // All the text may cover, from the origin of the line.
    QRect Covered() const { return m_covered; }

    // What lies under the line where it is drawn: the room it is drawn in,
    // painted all over in one opaque colour just before.
    struct TGround
    {
        QRect Room;
        QColor Colour;
    };

    // The line with its origin at that point, in the painter's pen; of a line
    // laid out from its glyphs only the glyphs that reach into `exposed`
    // (the whole line where it is empty). Given its ground, a line laid out
    // from its glyphs is copied from pictures of its glyphs on that ground
    // where it can be, pixel for pixel as drawing it gives.
    void Draw(QPainter& painter, const QPointF& origin, const QRect& exposed = QRect(),
              const TGround& ground = TGround()) const;

private:
    // A glyph drawn on the ground at one place within a pixel.
    struct TCellKey
    {
        quint32 Glyph;
        qreal X; // the place within a pixel, [0, 1)
        qreal Y;
        friend bool operator==(const TCellKey& a, const TCellKey& b)
        {
            return a.Glyph == b.Glyph && a.X == b.X && a.Y == b.Y;
        }
        friend size_t qHash(const TCellKey& key, size_t seed = 0) { return qHashMulti(seed, key.Glyph, key.X, key.Y); }
    };
    struct TCell
    {
        QImage Picture; // the pixels the glyph changes; null where it changes none
        QRect Place;    // of the picture, from the whole pixel the glyph's origin lies in
        bool Whole = false; // false: the glyph reached past the picture, and is drawn
    };

    bool LayGlyphs();
    bool DrawCells(QPainter& painter, const QPointF& origin, const QRect& exposed, const TGround& ground) const;
    TCell Cell(const TCellKey& key, QImage::Format format, const QColor& pen, const QColor& ground) const;

    QFont m_font;
    TDigitForms m_forms;
    QRawFont m_raw;
    qreal m_ascent = 0;
    qreal m_descent = 0;
    QString m_text;
    qreal m_width = 0;
    qreal m_lineAscent = 0;
    qreal m_lineDescent = 0;
    QList<QPointF> m_positions;
    QList<QRect> m_ink;
    QRect m_covered;
    QGlyphRun m_run;
    std::unique_ptr<QTextLayout> m_shaped;
    // Pictures of glyphs, made for one pen, ground and kind of image.
    mutable QHash<TCellKey, TCell> m_cells;
    mutable QRgb m_cellPen = 0;
    mutable QRgb m_cellGround = 0;
    mutable QImage::Format m_cellFormat = QImage::Format_Invalid;
};
