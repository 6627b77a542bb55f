/*
 * Builds one value frame: a title row with the channel name and a zero button, over a grid holding
 * the current value, the maximum and the unit, each with its own popup menu. The window drives it
 * through OnTime on each tick. With no item, or no channel under the item's key, the texts are
 * cleared. Otherwise a TDispValue is made and bound to that channel, the title and unit menu are
 * built, and later ticks only copy the value, maximum and unit texts into the panels. Each menu
 * choice writes the item or the bound value, then runs OnTime at once so the panels show it before
 * the next tick.
 */
#include "shell/display/TfrmDispFrame.h"

#include "shell/display/DigitForms.h"
#include "shell/display/TfrmDisplayBackgroundSettings.h"
#include "shell/display/ValueText.h"

#include "package/db/DataSet.h"
#include "package/intf/ManagerIntf.h"
#include "package/intf/SysDataIntf.h"
#include "package/registry/Sys.h"
#include "package/ui/BaseForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The custom context menu policy makes a right click emit customContextMenuRequested, which
// BuildControls connects to the panel's own menu.
TValueText* DigitLabel(QWidget* parent, const char* name, int designPixels, const QString& hint)
{
    auto* label = new TValueText(designPixels, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(hint);
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    return label;
}

void Paint(QWidget* label, quint32 font, quint32 background)
{
    // The palette is copied, changed and set back because a widget's palette only changes through
    // setPalette. The stored quint32 colours go through DisplayColor::ToQColor.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, DisplayColor::ToQColor(font));
    palette.setColor(QPalette::Window, DisplayColor::ToQColor(background));
    label->setPalette(palette);
}

} // namespace

TfrmDispFrame::TfrmDispFrame(TEXUIItem* item, QWidget* parent)
    : QFrame(parent)
    , m_item(item)
{
    setFont(TfrmBaseForm::HouseFont());
    setFrameShape(QFrame::StyledPanel);
    resize(242, 100);
    BuildControls();
    // The menus are made after BuildControls; this is fine because its lambdas read the menu
    // pointers only when a menu is requested. The format menus are filled once here, while the
    // channel menu is filled on each request and the unit menu on each binding.
    m_channelMenu = new QMenu(this);
    m_formatMenu = new QMenu(this);
    m_maxFormatMenu = new QMenu(this);
    m_unitMenu = new QMenu(this);
    BuildFormatMenu(m_formatMenu, false);
    BuildFormatMenu(m_maxFormatMenu, true);
}

TfrmDispFrame::~TfrmDispFrame() = default;

void TfrmDispFrame::BuildControls()
{
    m_pnlType = new QLabel(this);
    m_pnlType->setObjectName(QStringLiteral("pnlType"));
    QFont title = TfrmBaseForm::HouseFont();
    title.setBold(true);
    title.setPixelSize(19);
    m_pnlType->setFont(title);
    m_pnlType->setToolTip(QStringLiteral("显示类别"));
    m_pnlType->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pnlType->setFixedHeight(30);
    // A long channel name gives way to the values in a narrow frame: it is
    // shortened to the room the layout leaves it (ShowTitle).
    m_pnlType->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_btnZero = new QPushButton(QStringLiteral("清 零"), this);
    m_btnZero->setObjectName(QStringLiteral("btnZero"));
    m_btnZero->setFixedSize(50, 25);
    m_btnZero->setAutoDefault(false);
    connect(m_btnZero, &QPushButton::clicked, this, &TfrmDispFrame::ZeroClicked);

    m_txtDigit = DigitLabel(this, "txtDigit", 56, QStringLiteral("当前值"));
    m_txtDigitMax = DigitLabel(this, "txtDigitMax", 32, QStringLiteral("最大值"));
    m_txtUnit = DigitLabel(this, "txtUnit", 19, QStringLiteral("单位"));
    // The value takes what the maximum and the unit leave; in a narrow frame
    // those give way too. Every panel fits its text to the room it gets.
    m_txtDigitMax->setMaximumWidth(82);
    m_txtUnit->setMaximumWidth(82);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(3, 0, 3, 0);
    titleRow->addWidget(m_pnlType, 1);
    titleRow->addWidget(m_btnZero);
    auto* values = new QGridLayout;
    values->setContentsMargins(3, 2, 3, 2);
    values->setSpacing(2);
    // The value spans both rows of column 0. The maximum sits above the unit in column 1.
    values->addWidget(m_txtDigit, 0, 0, 2, 1);
    values->addWidget(m_txtDigitMax, 0, 1);
    values->addWidget(m_txtUnit, 1, 1);
    // Height is shared 38:27 between the maximum row and the unit row, and width 9:5 between the
    // value column and the right column.
    values->setRowStretch(0, 38);
    values->setRowStretch(1, 27);
    values->setColumnStretch(0, 9);
    values->setColumnStretch(1, 5);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(titleRow);
    layout->addLayout(values, 1);

    // ChannelMenu() is called on each request rather than passing m_channelMenu, so the list of
    // display types is fetched fresh every time.
    connect(m_pnlType, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(ChannelMenu(), m_pnlType, at); });
    connect(m_txtDigit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(m_formatMenu, m_txtDigit, at); });
    connect(m_txtDigitMax, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(m_maxFormatMenu, m_txtDigitMax, at); });
    connect(m_txtUnit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowMenu(m_unitMenu, m_txtUnit, at); });
}

void TfrmDispFrame::ShowMenu(QMenu* menu, QWidget* control, const QPoint& at)
{
    // An empty menu is not shown at all, as happens with the unit menu before binding or after
    // ClearTexts.
    if (!menu->isEmpty())
        menu->exec(control->mapToGlobal(at));
}

void TfrmDispFrame::BuildFormatMenu(QMenu* menu, bool maximum)
{
    // This makes five actions, for 0 to 4 decimals. The captured flag decides whether an action
    // writes the item's format or its maximum format.
    for (int n = 0; n <= 4; ++n) {
        QAction* action = menu->addAction(QStringLiteral("保留%1小数位").arg(n));
        connect(action, &QAction::triggered, this, [this, n, maximum] {
            if (maximum)
                ChooseMaxFormat(n);
            else
                ChooseFormat(n);
        });
    }
}

QMenu* TfrmDispFrame::ChannelMenu()
{
    m_channelMenu->clear();
    // Without an OnGetTypes handler the menu holds only the options submenu.
    const QList<QPair<QString, QString>> types = m_events.OnGetTypes ? m_events.OnGetTypes() : QList<QPair<QString, QString>>();
    for (const auto& [key, display] : types) {
        QAction* action = m_channelMenu->addAction(display);
        action->setData(key);
        connect(action, &QAction::triggered, this, [this, key] { ChooseChannel(key); });
    }
    // The separator is added only when at least one type is listed above it.
    if (!types.isEmpty())
        m_channelMenu->addSeparator();
    QMenu* options = m_channelMenu->addMenu(QStringLiteral("选项"));
    connect(options->addAction(QStringLiteral("增加示窗")), &QAction::triggered, this, [this] {
        if (m_events.OnAdd)
            m_events.OnAdd(QString());
    });
    connect(options->addAction(QStringLiteral("删除示窗")), &QAction::triggered, this, [this] {
        // The frame hides itself before the handler runs; anything beyond that is left to
        // OnDelete.
        hide();
        if (m_events.OnDelete)
            m_events.OnDelete(m_item);
    });
    connect(options->addAction(QStringLiteral("背景设置")), &QAction::triggered, this, [this] { EditBackground(); });
    return m_channelMenu;
}

// A frame without its channel clears on every tick.
void TfrmDispFrame::ClearTexts()
{
    // The title is reset only when one is shown, so an unbound frame does not relabel on every
    // tick.
    if (!m_title.isEmpty())
        ShowTitle(QString());
    for (TValueText* label : {m_txtDigit, m_txtDigitMax, m_txtUnit})
        label->clear();
    // Emptying the unit menu keeps ShowMenu from popping up choices for a channel that is gone.
    if (!m_unitMenu->isEmpty())
        m_unitMenu->clear();
}

void TfrmDispFrame::OnTime(QObject*)
{
    if (!m_item) {
        ClearTexts();
        return;
    }
    // Once bound, a tick only refreshes the texts; the channel lookup below runs only while
    // unbound.
    if (m_value && m_value->Channel()) {
        UpdateValue();
        return;
    }
    IChannelManager* channels = sys().ChannelManager();
    const int index = channels->IndexOf(m_item->ChannelKey());
    // IndexOf gives a negative index for a key the manager does not know, and that case is treated
    // as no channel.
    IExportChannel* channel = index >= 0 ? channels->GetItem(index) : nullptr;
    if (!channel) {
        ClearTexts();
        return;
    }
    ISysData* tables = sys().SysData();
    // The new value replaces any earlier one, and the unique_ptr releases the old one. It is built
    // from the item and the system's unit tables.
    m_value = std::make_unique<TDispValue>(*m_item, *tables->UnitList(), *tables->UnitType());
    m_value->Bind(channel);
    // The order matters here: first the title, then the unit menu from the new value's choices,
    // then the texts.
    ShowTitle(m_value->Title());
    BuildUnitMenu();
    UpdateValue();
}

void TfrmDispFrame::UpdateValue()
{
    if (!m_value || !m_value->Channel())
        return;
    m_txtDigit->setText(m_value->ValueText());
    m_txtDigitMax->setText(m_value->MaxText());
    m_txtUnit->setText(m_value->UnitText());
}

void TfrmDispFrame::BuildUnitMenu()
{
    m_unitMenu->clear();
    if (!m_value)
        return;
    bool timePart = false;
    // A separator is placed before the first time unit, but only if entries come before it. For
    // example, the choices N, kN, s, min give N, kN, separator, s, min.
    for (const TDispValue::TUnitChoice& choice : m_value->UnitChoices()) {
        if (choice.Time && !timePart) {
            timePart = true;
            if (!m_unitMenu->isEmpty())
                m_unitMenu->addSeparator();
        }
        QAction* action = m_unitMenu->addAction(choice.Sign);
        action->setData(choice.Id);
        // The choice is captured by value, so the action keeps its Id and Time after the list is
        // gone.
        connect(action, &QAction::triggered, this, [this, choice] { ChooseUnit(choice.Id, choice.Time); });
    }
}

void TfrmDispFrame::ChooseChannel(const QString& key)
{
    // The old value is unbound before the key changes. OnTime takes its binding path only when the
    // value no longer reports a channel.
    if (m_value)
        m_value->Unbind();
    m_item->SetChannelKey(key);
    OnTime(nullptr);
}

void TfrmDispFrame::ChooseFormat(int decimals)
{
    // This stores a printf-style format, for example "%.2f" for 2 decimals.
    m_item->SetFormat(QStringLiteral("%.%1f").arg(decimals));
    OnTime(nullptr);
}

void TfrmDispFrame::ChooseMaxFormat(int decimals)
{
    m_item->SetMaxFormat(QStringLiteral("%.%1f").arg(decimals));
    OnTime(nullptr);
}

void TfrmDispFrame::ChooseUnit(const QString& id, bool time)
{
    if (!m_value)
        return;
    // The time flag picks the list that is searched. An unknown id shows a message and leaves the
    // display as it was.
    const bool found = time ? m_value->ChooseTimeUnit(id) : m_value->ChooseUnit(id);
    if (!found) {
        sys().Dialogs()->ShowMessage(QStringLiteral("ERROR UNIT"));
        return;
    }
    OnTime(nullptr);
}

void TfrmDispFrame::ZeroClicked()
{
    const TTestState state = sys().TestState();
    // Zeroing is refused during a test in tsEntry, tsTest or tsFinally; tsPrepare and tsBefore
    // still allow it. It also needs a bound channel.
    const bool running = sys().Test() && (state == tsEntry || state == tsTest || state == tsFinally);
    if (running || !m_value || !m_value->Channel())
        return;
    m_value->Channel()->Zero();
    UpdateValue();
}

void TfrmDispFrame::LoadBackground()
{
    // The window's record is copied into m_background, then the colours for the current test state
    // are applied from it.
    if (m_events.OnGetBackground)
        m_events.OnGetBackground(m_background);
    ApplyStateColors(sys().TestState());
}

void TfrmDispFrame::ApplyStateColors(TTestState state)
{
    // Running colours cover tsPrepare, tsBefore, tsEntry and tsTest, so tsFinally shows idle
    // colours. The unit has its own font colour, while all three panels share one background.
    m_running = state == tsPrepare || state == tsBefore || state == tsEntry || state == tsTest;
    const quint32 font = m_running ? m_background.RunFontColor : m_background.FontColor;
    const quint32 unitFont = m_running ? m_background.RunUnitFontColor : m_background.UnitFontColor;
    const quint32 back = m_running ? m_background.RunBkColor : m_background.BkColor;
    Paint(m_txtDigit, font, back);
    Paint(m_txtDigitMax, font, back);
    Paint(m_txtUnit, unitFont, back);
    // Every call with tsEntry resets the channel's maximum, provided a channel is bound.
    if (state == tsEntry && m_value && m_value->Channel())
        m_value->Channel()->ZeroMax();
}

void TfrmDispFrame::EditBackground()
{
    // A fresh record is read from the window, and m_background is not touched here. An accepted
    // edit reaches only the window's OnSetBackground handler.
    TDisplayBackground background;
    if (m_events.OnGetBackground)
        m_events.OnGetBackground(background);
    if (!TfrmDisplayBackgroundSettings::Edit(window(), background))
        return;
    if (m_events.OnSetBackground)
        m_events.OnSetBackground(background);
}

void TfrmDispFrame::ShowTitle(const QString& title)
{
    m_title = title;
    // Before layout the contents width can be 0, and then the full title is set unshortened. For
    // example, a name too wide for 40 pixels is cut to its first characters followed by "…".
    const int room = m_pnlType->contentsRect().width();
    const QString shown = room > 0 ? m_pnlType->fontMetrics().elidedText(title, Qt::ElideRight, room) : title;
    // Text and tip are compared first, so an unchanged one is not set again. When the title is
    // shortened, the full name replaces the default hint as the tip.
    if (m_pnlType->text() != shown)
        m_pnlType->setText(shown);
    const QString tip = shown == title ? QStringLiteral("显示类别") : title;
    if (m_pnlType->toolTip() != tip)
        m_pnlType->setToolTip(tip);
}

// The value panels fit their texts by themselves; the title is shortened
// again to its new room.
void TfrmDispFrame::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then the title is shortened again to the new width.
    QFrame::resizeEvent(event);
    if (!m_title.isEmpty())
        ShowTitle(m_title);
}
