#pragma once

#include "shell/display/DigitForms.h"

#include <QFont>
#include <QGlyphRun>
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

    // The line with its origin at that point, in the painter's pen; of a line
    // laid out from its glyphs only the glyphs that reach into `exposed`
    // (the whole line where it is empty).
    void Draw(QPainter& painter, const QPointF& origin, const QRect& exposed = QRect()) const;

private:
    bool LayGlyphs();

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
};
