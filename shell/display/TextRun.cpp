#include "shell/display/TextRun.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QVarLengthArray>
#include <QWidget>

#include <algorithm>
#include <cmath>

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
        // Two pixels round the outline: its smoothed edge, where hinting
        // moves it, and the coloured fringe subpixel text draws beside it.
        const QRect ink = m_raw.boundingRect(glyphs[i]).translated(at).toAlignedRect().adjusted(-2, -2, 2, 2);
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

namespace {

// Room left round a glyph's outline where it is drawn for its picture, px:
// hinting may move the drawn outline by a pixel or so.
constexpr int kCellMargin = 4;

// Pictures of glyphs kept per line font: the digits and signs of a value at
// the places within a pixel they take.
constexpr qsizetype kKeptCells = 512;

// The image the painter draws into with nothing between but a whole-pixel
// shift: no scaling, full opacity, plain source-over, one device pixel per
// pixel; else null.
const QImage* PlainImage(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.pen().style() != Qt::SolidLine || painter.pen().brush().style() != Qt::SolidPattern)
        return nullptr;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy()))
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    if (image->devicePixelRatio() != 1.0)
        return nullptr;
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return nullptr;
    }
}

// The smallest rectangle of the picture outside which every pixel is the
// ground; empty where all are.
QRect Inked(const QImage& picture, QRgb ground)
{
    int left = picture.width();
    int right = -1;
    int top = picture.height();
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (line[x] == ground)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// One glyph on the ground, for its picture. The raster engine draws text on
// a widget in the glyph format the platform chooses for widgets, and in
// another into an image: the picture is taken through a widget so that it
// holds the pixels a widget's paint gives.
class TGlyphSheet : public QWidget
{
public:
    TGlyphSheet(const QGlyphRun& glyph, const QPointF& at, const QColor& pen, const QColor& ground)
        : m_glyph(glyph)
        , m_at(at)
        , m_pen(pen)
        , m_ground(ground)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_ground);
        painter.setPen(m_pen);
        painter.drawGlyphRun(m_at, m_glyph);
    }

private:
    QGlyphRun m_glyph;
    QPointF m_at;
    QColor m_pen;
    QColor m_ground;
};

} // namespace

// The pixels the glyph changes drawn onto the ground at the key's place
// within a pixel. Drawn there, a glyph gives the very pixels it gives drawn
// onto the ground a whole number of pixels away: the raster engine places
// glyphs in fixed point, and a whole-pixel shift moves them by whole pixels.
// Not whole where the picture would not hold the whole glyph.
TTextRun::TCell TTextRun::Cell(const TCellKey& key, QImage::Format format, const QColor& pen,
                               const QColor& ground) const
{
    if (pen.rgba() != m_cellPen || ground.rgba() != m_cellGround || format != m_cellFormat) {
        m_cells.clear();
        m_cellPen = pen.rgba();
        m_cellGround = ground.rgba();
        m_cellFormat = format;
    }
    const auto found = m_cells.constFind(key);
    if (found != m_cells.constEnd())
        return *found;
    if (m_cells.size() >= kKeptCells)
        m_cells.clear();
    // The glyph's origin lies inside the picture, off its edge: the engine
    // rounds places towards zero, and the origin's place within a pixel is
    // kept only where it is not less than zero.
    const QRect drawn = m_raw.boundingRect(key.Glyph)
                            .translated(key.X, key.Y)
                            .toAlignedRect()
                            .adjusted(-kCellMargin, -kCellMargin, kCellMargin, kCellMargin)
                            .united(QRect(-1, -1, 3, 3));
    QImage picture(drawn.size(), format);
    picture.fill(ground);
    QGlyphRun glyph;
    glyph.setRawFont(m_raw);
    glyph.setGlyphIndexes({key.Glyph});
    glyph.setPositions({QPointF()});
    TGlyphSheet sheet(glyph, QPointF(key.X - drawn.left(), key.Y - drawn.top()), pen, ground);
    sheet.resize(drawn.size());
    sheet.render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    const QRect inked = Inked(picture, ground.rgba());
    TCell cell;
    // What reaches the picture's edge may reach beyond it.
    cell.Whole = inked.isEmpty() || picture.rect().adjusted(1, 1, -1, -1).contains(inked);
    if (cell.Whole && !inked.isEmpty()) {
        cell.Picture = picture.copy(inked);
        cell.Place = inked.translated(drawn.topLeft());
    }
    m_cells.insert(key, cell);
    return cell;
}

// Copies the pictures of the line's glyphs that reach into `exposed` (all
// of them where it is empty) onto it. False, having painted nothing, where
// that would not give what drawing the glyphs gives: the painter does not
// draw plainly into an image, or two glyphs would change one pixel.
bool TTextRun::DrawCells(QPainter& painter, const QPointF& origin, const QRect& exposed, const TGround& ground) const
{
    if (!ground.Colour.isValid() || ground.Colour.alpha() != 255 || ground.Room.isEmpty()
        || !painter.testRenderHint(QPainter::TextAntialiasing))
        return false;
    const QImage* target = PlainImage(painter);
    if (!target)
        return false;
    const QColor pen = painter.pen().color();
    const QList<quint32> indexes = m_run.glyphIndexes();
    QVarLengthArray<QImage, 32> pictures;
    QVarLengthArray<QPoint, 32> places;
    QRect previous;
    for (qsizetype i = 0; i < m_positions.size(); ++i) {
        // Where the painter puts the glyph, worked out as it does.
        const QPointF at = origin + m_positions[i];
        if (at.x() <= 0 || at.y() <= 0)
            return false;
        const QPointF whole(std::floor(at.x()), std::floor(at.y()));
        const TCell cell = Cell({indexes[i], at.x() - whole.x(), at.y() - whole.y()}, target->format(), pen,
                                ground.Colour);
        if (!cell.Whole)
            return false;
        if (cell.Picture.isNull())
            continue;
        const QRect place = cell.Place.translated(whole.toPoint());
        // Each picture wholly right of the one before: no pixel is in two.
        if (!ground.Room.contains(place) || (!previous.isNull() && place.left() <= previous.right()))
            return false;
        previous = place;
        pictures.append(cell.Picture);
        places.append(place.topLeft());
    }
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        if (exposed.isEmpty() || QRect(places[i], pictures[i].size()).intersects(exposed))
            painter.drawImage(places[i], pictures[i]);
    }
    painter.restore();
    return true;
}

void TTextRun::Draw(QPainter& painter, const QPointF& origin, const QRect& exposed, const TGround& ground) const
{
    if (m_text.isEmpty())
        return;
    if (FromGlyphs()) {
        // A value repainted where one digit changed draws that digit and its
        // neighbours, not the whole line again.
        if (DrawCells(painter, origin, exposed, ground))
            return;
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
