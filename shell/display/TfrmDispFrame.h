#pragma once

#include "shell/display/DispValue.h"
#include "shell/display/DisplayBackground.h"
#include "shell/display/ValueText.h"
#include "package/intf/BaseIntf.h"
#include "package/intf/TestIntf.h"

#include <QFrame>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;

// The handlers a value frame calls in its display window. OnGetTypes lists
// the display types offered in the channel menu (key, display text).
struct TDispFrameEvents
{
    std::function<void(const QString& key)> OnAdd;
    std::function<void(TEXUIItem* item)> OnDelete;
    std::function<void(const TDisplayBackground& background)> OnSetBackground;
    std::function<void(TDisplayBackground& background)> OnGetBackground;
    std::function<QList<QPair<QString, QString>>()> OnGetTypes;
};

// One value in large digits: the channel's display text as title, the
// current value, the maximum since the last zeroing and the unit, with popup
// menus for the channel, the two number formats and the unit. It shows the
// item the window owns; the channel is bound on the first refresh that finds
// it and stays bound until the item's channel key changes.
class TfrmDispFrame : public QFrame, public virtual IOnTime
{
    Q_OBJECT
public:
    // The item is borrowed from the window's list.
    TfrmDispFrame(TEXUIItem* item, QWidget* parent);
    ~TfrmDispFrame() override;

    void SetEvents(const TDispFrameEvents& events) { m_events = events; }
    // Copies the window's background and applies the colours of the test state.
    void LoadBackground();
    // The refresh of every tick: binds when unbound, then the values.
    void OnTime(QObject* sender) override;
    void UpdateValue();
    // Running colours in tsPrepare..tsTest, idle ones otherwise; tsEntry also
    // resets the channel's maximum.
    void ApplyStateColors(TTestState state);

    TEXUIItem* Item() const { return m_item; }
    TDispValue* Value() const { return m_value.get(); }

    // The controls and menus, for the window and the tests.
    QLabel* pnlType() const { return m_pnlType; }
    QPushButton* btnZero() const { return m_btnZero; }
    TValueText* txtDigit() const { return m_txtDigit; }
    TValueText* txtDigitMax() const { return m_txtDigitMax; }
    TValueText* txtUnit() const { return m_txtUnit; }
    // Rebuilt on every showing (types) or binding (units).
    QMenu* ChannelMenu();
    QMenu* FormatMenu() const { return m_formatMenu; }
    QMenu* MaxFormatMenu() const { return m_maxFormatMenu; }
    QMenu* UnitMenu() const { return m_unitMenu; }

    // Menu choices, as the menus call them.
    void ChooseChannel(const QString& key);
    void ChooseFormat(int decimals);
    void ChooseMaxFormat(int decimals);
    void ChooseUnit(const QString& id, bool time);
    void ZeroClicked();
    void EditBackground();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void BuildFormatMenu(QMenu* menu, bool maximum);
    void BuildUnitMenu();
    void ClearTexts();
    // The channel's name as the title, shortened with "…" where the frame is
    // too narrow for it (the whole name is then its tip).
    void ShowTitle(const QString& title);
    void ShowMenu(QMenu* menu, QWidget* control, const QPoint& at);

    TEXUIItem* m_item;
    std::unique_ptr<TDispValue> m_value;
    TDispFrameEvents m_events;
    TDisplayBackground m_background;
    bool m_running = false;
    QString m_title;

    QLabel* m_pnlType = nullptr;
    QPushButton* m_btnZero = nullptr;
    TValueText* m_txtDigit = nullptr;
    TValueText* m_txtDigitMax = nullptr;
    TValueText* m_txtUnit = nullptr;
    QMenu* m_channelMenu = nullptr;
    QMenu* m_formatMenu = nullptr;
    QMenu* m_maxFormatMenu = nullptr;
    QMenu* m_unitMenu = nullptr;
};
