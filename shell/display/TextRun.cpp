#include "shell/display/TextRun.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>

TTextRun::TTextRun(const QFont& font)
    : m_font(font)
    , m_forms(font)
    , m_raw(QRawFont::fromFont(font))
{
    const QFontMetrics metrics(font);
    m_ascent = metrics.ascent();
    m_height = metrics.height();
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
    m_shaped = QStaticText();
    if (text.isEmpty() || LayGlyphs())
        return;
    m_shaped.setTextFormat(Qt::PlainText);
    m_shaped.setText(text);
    m_shaped.prepare(QTransform(), m_font);
    const QSizeF size = m_shaped.size();
    m_width = size.width();
    // A glyph may reach a little past the text's box.
    const int reach = std::max(2, m_height / 4);
    m_covered = QRectF(0, -m_ascent, size.width(), size.height()).toAlignedRect().adjusted(-reach, -reach, reach, reach);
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

void TTextRun::Draw(QPainter& painter, const QPointF& origin) const
{
    if (m_text.isEmpty())
        return;
    if (FromGlyphs()) {
        painter.drawGlyphRun(origin, m_run);
        return;
    }
    painter.setFont(m_font);
    painter.drawStaticText(origin - QPointF(0, m_ascent), m_shaped);
}
