#include "shell/display/TextRun.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>

TTextRun::TTextRun(const QFont& font)
    : m_font(font)
    , m_forms(font)
    , m_raw(QRawFont::fromFont(font))
{
    const QFontMetricsF metrics(font);
    m_ascent = metrics.ascent();
    m_descent = metrics.descent();
}

TTextRun::~TTextRun() = default;

void TTextRun::Lay(const QString& text)
{
    m_text = text;
    m_width = 0;
    m_positions.clear();
    m_ink.clear();
    m_covered = QRect();
    m_run = QGlyphRun();
    m_shaped.reset();
    m_lineAscent = m_ascent;
    m_lineDescent = m_descent;
    if (text.isEmpty() || LayGlyphs())
        return;
    m_shaped = std::make_unique<QTextLayout>(text, m_font);
    m_shaped->setCacheEnabled(true);
    m_shaped->beginLayout();
    QTextLine line = m_shaped->createLine();
    line.setPosition(QPointF(0, 0));
    m_shaped->endLayout();
    m_width = line.naturalTextWidth();
    m_lineAscent = line.ascent();
    m_lineDescent = line.descent();
    // A glyph may reach a little past the text's box.
    const int reach = std::max(2, int(m_lineAscent + m_lineDescent) / 4);
    m_covered = QRectF(0, -m_lineAscent, m_width, m_lineAscent + m_lineDescent)
                    .toAlignedRect()
                    .adjusted(-reach, -reach, reach, reach);
}

bool TTextRun::LayGlyphs()
{
    if (!m_raw.isValid() || !m_forms.Plain(m_text))
        return false;
    const int count = int(m_text.size());
    QVarLengthArray<quint32, 32> glyphs(count);
    int found = count;
    if (!m_raw.glyphIndexesForChars(m_text.constData(), count, glyphs.data(), &found) || found != count
        || std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end())
        return false;
    QVarLengthArray<QPointF, 32> advances(count);
    if (!m_raw.advancesForGlyphIndexes(glyphs.data(), advances.data(), count))
        return false;
    m_positions.reserve(count);
    m_ink.reserve(count);
    QPointF at;
    for (int i = 0; i < count; ++i) {
        m_positions.append(at);
        // A pixel round the ink for its smoothed edge.
        const QRect ink = m_raw.boundingRect(glyphs[i]).translated(at).toAlignedRect().adjusted(-1, -1, 1, 1);
        m_ink.append(ink);
        m_covered |= ink;
        at.rx() += advances[i].x();
    }
    m_width = at.x();
    m_run.setRawFont(m_raw);
    m_run.setGlyphIndexes(QList<quint32>(glyphs.begin(), glyphs.end()));
    m_run.setPositions(m_positions);
    return true;
}

void TTextRun::Draw(QPainter& painter, const QPointF& origin, const QRect& exposed) const
{
    if (m_text.isEmpty())
        return;
    if (FromGlyphs()) {
        // A value repainted where one digit changed draws that digit and its
        // neighbours, not the whole line again.
        const QRect shown = exposed.translated(-origin.toPoint()).adjusted(-1, -1, 1, 1);
        if (exposed.isEmpty() || shown.contains(m_covered)) {
            painter.drawGlyphRun(origin, m_run);
            return;
        }
        const QList<quint32> all = m_run.glyphIndexes();
        QList<quint32> glyphs;
        QList<QPointF> positions;
        for (qsizetype i = 0; i < m_ink.size(); ++i) {
            if (m_ink[i].intersects(shown)) {
                glyphs.append(all[i]);
                positions.append(m_positions[i]);
            }
        }
        if (glyphs.isEmpty())
            return;
        QGlyphRun part;
        part.setRawFont(m_raw);
        part.setGlyphIndexes(glyphs);
        part.setPositions(positions);
        painter.drawGlyphRun(origin, part);
        return;
    }
    m_shaped->draw(&painter, origin - QPointF(0, m_lineAscent));
}
