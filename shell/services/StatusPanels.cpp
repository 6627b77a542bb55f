#include "shell/services/StatusPanels.h"

#include "shell/services/OwnedText.h"

#include "shell/display/DigitForms.h"
#include "shell/display/TextRun.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <memory>

namespace {

struct TPanelLayout
{
    const char* name;
    const char* initial; // UTF-8
    int width;           // px; 0 takes the rest
    Qt::Alignment align;
};

const TPanelLayout kPanels[TStatusPanels::kPanelCount] = {
    {"sb1Panel0", "操作人员", 80, Qt::AlignCenter},
    {"sb1Panel1", "联机状态:", 130, Qt::AlignLeft | Qt::AlignVCenter},
    {"sb1Panel2", "控制状态:", 120, Qt::AlignLeft | Qt::AlignVCenter},
    {"sb1Panel3", "当前力码:", 120, Qt::AlignLeft | Qt::AlignVCenter},
    {"sb1Panel4", "当前开度:", 120, Qt::AlignLeft | Qt::AlignVCenter},
    {"sb1Panel5", "过程信息:", 0, Qt::AlignLeft | Qt::AlignVCenter},
};

// The caption a text written to panels 1 to 4 is shown after.
QString Caption(int panel)
{
    static const std::array<QString, TStatusPanels::kPanelCount> captions = [] {
        std::array<QString, TStatusPanels::kPanelCount> made;
        for (int i = 1; i <= 4; ++i)
            made[size_t(i)] = QString::fromUtf8(kPanels[i].initial);
        return made;
    }();
    return (panel >= 1 && panel <= 4) ? captions[size_t(panel)] : QString();
}

const QColor kMaroon(0x80, 0x00, 0x00);

// Label hints kept per form of a panel's text, at most.
constexpr int kKeptHints = 64;

// A panel's place in the bar, which its label fills. A new text changes the
// label's size hint, and in the bar's layout that would lay out the bar and
// the whole main window again on every tick (the force and the valve
// opening change on each one). The place keeps its own hint instead: its
// width, or more when the text needs more (a growing place asks the bar for
// it), so a text never lays out more than the label itself.
class TPanelCell : public QWidget
{
public:
    // grows: the place widens for a longer text (else the bar's stretch decides its width).
    TPanelCell(QLabel* label, int width, bool grows, QWidget* parent)
        : QWidget(parent)
        , m_label(label)
        , m_width(width)
        , m_grows(grows)
    {
        label->setParent(this);
        setMinimumWidth(width);
        m_hint = Wanted();
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return {m_width, m_hint.height()}; }

protected:
    // A label without a layout around it posts its changed hint here.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
            Refit();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_label->setGeometry(rect());
    }

private:
    // The label's hint is measured for the first text of each form (see
    // TDigitForms); the texts of a form are as high as that one and as wide
    // within a glyph's overhang, so the others take its hint where their width
    // does not count: in a place that does not grow, or well inside the place.
    QSize Wanted()
    {
        if (!m_forms || m_label->font() != m_formsFont) {
            m_formsFont = m_label->font();
            m_forms = std::make_unique<TDigitForms>(m_formsFont);
            m_hints.clear();
            m_slack = QFontMetrics(m_formsFont).height() / 2;
        }
        const QString form = m_forms->Form(m_label->text());
        const auto known = m_hints.constFind(form);
        QSize label;
        if (known != m_hints.constEnd() && (!m_grows || known->width() + m_slack <= m_width)) {
            label = *known;
        } else {
            label = m_label->sizeHint();
            if (m_hints.size() >= kKeptHints)
                m_hints.clear();
            m_hints.insert(form, label);
        }
        return {m_grows ? std::max(m_width, label.width()) : m_width, label.height()};
    }
    void Refit()
    {
        const QSize wanted = Wanted();
        if (wanted == m_hint)
            return;
        m_hint = wanted;
        updateGeometry();
    }

    QLabel* m_label;
    int m_width;
    bool m_grows;
    QSize m_hint;
    QFont m_formsFont;
    std::unique_ptr<TDigitForms> m_forms;
    QHash<QString, QSize> m_hints; // the label's, by form
    int m_slack = 0;
};

// A panel's text, painted without shaping it again on every paint. The force
// and the valve opening change on every tick: the panel's frame and caption
// are painted once into a picture the panel keeps, and the number after the
// caption is laid out from its glyphs (see TTextRun). The panel paints its
// whole rectangle, so a new text paints nothing behind it.
class TPanelLabel : public QLabel
{
public:
    TPanelLabel(const QString& text, const QString& caption, QWidget* parent)
        : QLabel(text, parent)
        , m_caption(caption)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QString shown = text();
        if (alignment() != (Qt::AlignLeft | Qt::AlignVCenter) || !shown.startsWith(m_caption)) {
            QPainter(this).fillRect(event->rect(), palette().brush(backgroundRole()));
            QLabel::paintEvent(event);
            return;
        }
        if (!m_restRun || m_restRun->Font() != font()) {
            m_restRun = std::make_unique<TTextRun>(font());
            m_still = QPixmap();
        }
        const QStringView rest = QStringView(shown).mid(m_caption.size());
        if (rest != m_restRun->Text())
            m_restRun->Lay(rest.toString());
        if (m_still.isNull())
            MeasureCaption();
        // One line, as a label lays it out: as high as the highest font in it.
        const QRect room = TextRoom();
        const qreal ascent = std::max(m_captionAscent, m_restRun->LineAscent());
        const qreal height = ascent + std::max(m_captionDescent, m_restRun->LineDescent());
        const QPointF origin(room.left(), room.top() + (room.height() - height) / 2 + ascent);
        if (m_still.isNull() || origin != m_captionAt)
            PaintStill(origin);
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_still);
        painter.setPen(palette().color(foregroundRole()));
        painter.setClipRect(room);
        m_restRun->Draw(painter, origin + QPointF(m_captionWidth, 0));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        m_still = QPixmap();
    }
    void changeEvent(QEvent* event) override
    {
        // Whatever changes the look paints the still part again.
        m_still = QPixmap();
        QLabel::changeEvent(event);
    }

private:
    // Where a label puts its text: inside its margin and, with a frame and
    // no indent of its own, half an "x" in from the side it is aligned to.
    QRect TextRoom() const
    {
        QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const int inset = indent() < 0 && frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 - margin() : indent();
        if (inset > 0)
            room.setLeft(room.left() + inset);
        return room;
    }

    void MeasureCaption()
    {
        TTextRun caption(font());
        caption.Lay(m_caption);
        m_captionWidth = caption.Width();
        m_captionAscent = caption.LineAscent();
        m_captionDescent = caption.LineDescent();
    }

    // The background and the frame, and the caption where the line puts it.
    void PaintStill(const QPointF& origin)
    {
        const QRect room = TextRoom();
        m_captionAt = origin;
        const qreal ratio = devicePixelRatioF();
        m_still = QPixmap(size() * ratio);
        m_still.setDevicePixelRatio(ratio);
        m_still.fill(palette().color(backgroundRole()));
        QPainter painter(&m_still);
        painter.fillRect(rect(), palette().brush(backgroundRole()));
        drawFrame(&painter);
        TTextRun caption(font());
        caption.Lay(m_caption);
        painter.setPen(palette().color(foregroundRole()));
        painter.setClipRect(room);
        caption.Draw(painter, origin);
    }

    QString m_caption;
    std::unique_ptr<TTextRun> m_restRun;
    QPixmap m_still;
    QPointF m_captionAt; // the line's origin in the still picture
    qreal m_captionWidth = 0;
    qreal m_captionAscent = 0;
    qreal m_captionDescent = 0;
};

} // namespace

TStatusPanels::TStatusPanels(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("sb1"));
    setSizeGripEnabled(true);
    for (int i = 0; i < kPanelCount; ++i) {
        const TPanelLayout& layout = kPanels[i];
        auto* label = new TPanelLabel(QString::fromUtf8(layout.initial), Caption(i), this);
        label->setObjectName(QString::fromLatin1(layout.name));
        label->setAlignment(layout.align);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMargin(1);
        if (layout.width > 0)
            addWidget(new TPanelCell(label, layout.width, true, this), 0);
        else
            addWidget(new TPanelCell(label, 120, false, this), 1);
        label->installEventFilter(this);
        m_panels[size_t(i)] = label;
    }
}

bool TStatusPanels::ShowStatus(int panel, const QString& text, bool bold)
{
    if (panel < 0 || panel >= kPanelCount)
        return false;
    QLabel* label = m_panels[size_t(panel)];
    if (bold != m_bold[size_t(panel)]) {
        m_bold[size_t(panel)] = bold;
        QFont font = label->font();
        font.setBold(bold);
        label->setFont(font);
        if (bold) {
            QPalette colours = label->palette();
            colours.setColor(QPalette::WindowText, kMaroon);
            label->setPalette(colours);
        } else {
            label->setPalette(QPalette()); // back to the inherited window text of the skin
        }
    }
    // The same text as last time, as most panels get on most ticks.
    QString& written = m_written[size_t(panel)];
    if (text == written && !written.isNull())
        return false;
    written = OwnedText(text);
    const QString shown = Caption(panel) + written;
    if (label->text().compare(shown, Qt::CaseInsensitive) == 0)
        return false;
    label->setText(shown);
    return true;
}

QString TStatusPanels::PanelText(int panel) const
{
    return m_panels.at(size_t(panel))->text();
}

bool TStatusPanels::PanelBold(int panel) const
{
    return m_bold.at(size_t(panel));
}

bool TStatusPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < kPanelCount; ++i) {
            if (watched == m_panels[size_t(i)]) {
                emit PanelDoubleClicked(i);
                return true;
            }
        }
    }
    return QStatusBar::eventFilter(watched, event);
}
