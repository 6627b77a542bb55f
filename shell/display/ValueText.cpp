#include "shell/display/ValueText.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

QFont DigitFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setBold(true);
    font.setPixelSize(pixels);
    return font;
}

// The smallest font a text is shrunk to, px.
constexpr int kLeastPixels = 4;

// Room kept free beside the text, px.
constexpr int kSideRoom = 4;

// Widths of texts measured at the design size, kept per form (see
// TDigitForms): a value that changes tick after tick is measured only when
// its form is new. Kept for a few dozen forms at most.
constexpr int kKeptWidths = 64;

} // namespace

TValueText::TValueText(int designPixels, QWidget* parent)
    : QFrame(parent)
    , m_design(DigitFont(designPixels))
    , m_designMetrics(m_design)
    , m_designForms(m_design)
    , m_run(std::make_unique<TTextRun>(m_design))
{
    setFont(m_design);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // Every pixel is painted here: what lies behind is never painted for it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TValueText::~TValueText() = default;

void TValueText::setText(const QString& text)
{
    if (text == m_text)
        return;
    const QString oldText = m_text;
    const QList<QRect> oldInk = m_run->Ink();
    const QPointF oldOrigin = m_origin;
    const QRect oldCovered = Covered();
    m_text = text;
    if (Place()) {
        update(contentsRect());
        return;
    }
    // A value that keeps its length at the same place changes only where its
    // characters changed: the ink of the old and the new ones.
    QRect changed;
    if (!oldInk.isEmpty() && m_run->FromGlyphs() && oldOrigin == m_origin && oldInk.size() == m_run->Ink().size()) {
        const QPoint at = m_origin.toPoint();
        for (qsizetype i = 0; i < oldInk.size(); ++i) {
            if (oldText[i] != m_text[i])
                changed |= oldInk[i].translated(at) | m_run->Ink()[i].translated(at);
        }
        changed &= contentsRect();
    } else {
        changed = oldCovered | Covered();
    }
    if (!changed.isEmpty())
        update(changed);
}

int TValueText::DesignWidth(const QString& form)
{
    const auto known = m_widths.constFind(form);
    if (known != m_widths.constEnd())
        return *known;
    if (m_widths.size() >= kKeptWidths)
        m_widths.clear();
    const int width = m_designMetrics.horizontalAdvance(form);
    m_widths.insert(form, width);
    return width;
}

// The design size, or smaller where the text would not fit the width or the
// height of the room. A panel not laid out yet keeps its design size until
// it is resized. A shrunk size is kept per form of the text for the room it
// was found for: a value that changes on every tick is measured once.
QFont TValueText::Fitted(bool kept)
{
    QFont font = m_design;
    const QRect room = contentsRect();
    const int roomWidth = room.width() - kSideRoom;
    const int roomHeight = room.height();
    if (roomWidth <= 0 || roomHeight <= 0)
        return font;
    const QString form = m_designForms.Form(m_text);
    const int needed = DesignWidth(form);
    const int height = m_designMetrics.height();
    if (needed <= roomWidth && height <= roomHeight)
        return font;
    const auto known = m_fitted.constFind(form);
    if (kept && known != m_fitted.constEnd()) {
        font.setPixelSize(*known);
        return font;
    }
    const int design = m_design.pixelSize();
    int pixels = design;
    if (needed > roomWidth)
        pixels = design * roomWidth / needed;
    if (height > roomHeight)
        pixels = std::min(pixels, design * roomHeight / height);
    font.setPixelSize(std::max(kLeastPixels, pixels));
    // A font's metrics do not scale exactly with its size: down until it fits.
    for (QFontMetrics metrics(font); font.pixelSize() > kLeastPixels
         && (metrics.horizontalAdvance(m_text) > roomWidth || metrics.height() > roomHeight);
         metrics = QFontMetrics(font))
        font.setPixelSize(font.pixelSize() - 1);
    if (m_fitted.size() >= kKeptWidths)
        m_fitted.clear();
    m_fitted.insert(form, font.pixelSize());
    return font;
}

bool TValueText::Place()
{
    const int before = m_run->Font().pixelSize();
    const auto lay = [this](const QFont& font) {
        if (font.pixelSize() != m_run->Font().pixelSize())
            m_run = std::make_unique<TTextRun>(font);
        m_run->Lay(m_text);
    };
    lay(Fitted(true));
    // A kept size that does not hold for this text of the form: measured anew.
    if (m_run->Font().pixelSize() != m_design.pixelSize() && m_run->Width() > contentsRect().width() - kSideRoom)
        lay(Fitted(false));
    const bool refont = m_run->Font().pixelSize() != before;
    // Centred as a label centres it.
    const QRect room = contentsRect();
    const qreal height = m_run->LineAscent() + m_run->LineDescent();
    m_origin = QPointF(room.left() + (room.width() - m_run->Width()) / 2,
                       room.top() + (room.height() - height) / 2 + m_run->LineAscent());
    return refont;
}

QRect TValueText::Covered() const
{
    return m_run->Covered().translated(m_origin.toPoint()) & contentsRect();
}

void TValueText::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().brush(QPalette::Window));
    if (!contentsRect().contains(event->rect()))
        drawFrame(&painter);
    painter.setPen(palette().color(QPalette::WindowText));
    const QBrush& ground = palette().brush(QPalette::Window);
    m_run->Draw(painter, m_origin, event->rect(),
                {contentsRect(), ground.style() == Qt::SolidPattern ? ground.color() : QColor()});
}

void TValueText::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_fitted.clear();
    Place();
}
