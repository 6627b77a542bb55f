#include "shell/services/StatusPanels.h"

#include "shell/services/OwnedText.h"

#include <QEvent>
#include <QLabel>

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
    return (panel >= 1 && panel <= 4) ? QString::fromUtf8(kPanels[panel].initial) : QString();
}

const QColor kMaroon(0x80, 0x00, 0x00);

} // namespace

TStatusPanels::TStatusPanels(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("sb1"));
    setSizeGripEnabled(true);
    for (int i = 0; i < kPanelCount; ++i) {
        const TPanelLayout& layout = kPanels[i];
        auto* label = new QLabel(QString::fromUtf8(layout.initial), this);
        label->setObjectName(QString::fromLatin1(layout.name));
        label->setAlignment(layout.align);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMargin(1);
        if (layout.width > 0) {
            label->setMinimumWidth(layout.width);
            addWidget(label, 0);
        } else {
            label->setMinimumWidth(120);
            addWidget(label, 1);
        }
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
    const QString shown = OwnedText(Caption(panel) + text);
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
