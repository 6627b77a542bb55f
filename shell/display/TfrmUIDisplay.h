#pragma once

#include "shell/display/DisplayBackground.h"
#include "shell/display/DisplayStore.h"
#include "shell/display/EXUIItem.h"
#include "package/intf/BaseIntf.h"
#include "package/intf/TestIntf.h"
#include "package/ui/BaseForm.h"

#include <memory>
#include <vector>

class QBoxLayout;
class QMenu;
class TDisplayManage;
class TfrmDispFrame;

// A display window of the test screen: a row (horizontal window) or a column
// (vertical window) of value frames, whose items and colours are kept in the
// running test's definition file under EX/UI for the current screen. Made by
// the display manager for the user-interface manager; it enrols in the
// manager's list of its kind and leaves it when it goes. Closing frees it;
// with auto-save on it saves its items first.
class TfrmUIDisplay : public TfrmBaseForm, public virtual IUI, public virtual IOnTime
{
    Q_OBJECT
public:
    enum class TKind { Horizontal, Vertical };
    static constexpr int kFrameHeight = 90; // px per frame of a vertical window
    static constexpr int kMinFrameWidth = 200; // px
    static constexpr int kMaxFrameWidth = 450; // px

    // The manager is borrowed (it outlives its windows); nullptr in tests of the window alone.
    TfrmUIDisplay(TKind kind, TDisplayManage* manager, QWidget* parent = nullptr);
    ~TfrmUIDisplay() override;

    // IUI
    IKeyDisplayValue* GetKDV() override { return nullptr; }
    QWidget* GetControl() override { return this; }
    // False without a loaded test or when its definition file is missing.
    bool LoadData() override;
    // False without a loaded test, and when the items were loaded for another
    // test than the one loaded now (they are never written into its file).
    bool SaveData() override;
    bool CheckData() override { return true; }
    bool IsDisplay() override { return true; }
    void CloseUI() override;

    // Refreshes every frame in list order.
    void OnTime(QObject* sender) override;

    TKind Kind() const { return m_kind; }
    QString WindowKey() const;
    // Adds an item showing that channel key, with its frame, at the far end.
    void AddItem(const QString& channelKey);
    // Takes the item out of the list (its frame hid itself); it stays pending
    // until the next deletion or the window goes.
    void DeleteItem(TEXUIItem* item);
    // Keeps the record, re-colours every frame and writes it into the definition.
    void SetBackground(const TDisplayBackground& background);
    const TDisplayBackground& Background() const { return m_background; }
    // The background dialog on the window's record (its menu's "背景设置",
    // with or without frames); after OK as SetBackground.
    void EditBackground();
    void ApplyStateColors(TTestState state);
    // Frame widths (horizontal: the window's width divided by the number of
    // frames, kept between kMinFrameWidth and kMaxFrameWidth) or the
    // window's height (vertical).
    void Arrange();

    int ItemCount() const { return int(m_items.size()); }
    TEXUIItem* Item(int index) const { return m_items.at(size_t(index)).get(); }
    TfrmDispFrame* Frame(int index) const { return m_frames.at(size_t(index)); }
    // The frame's left (horizontal) or top (vertical) coordinate as arranged.
    int FramePosition(int index) const;
    QMenu* WindowMenu() const { return m_menu; }

    // A row asks for its frames side by side at their height; it may be
    // narrower than they are (they run past its edge), never lower.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TDisplayStore::TWindowRef StoreRef() const;
    void MakeFrame(TEXUIItem* item);
    void ClearItems();

    TKind m_kind;
    TDisplayManage* m_manager;
    std::vector<std::unique_ptr<TEXUIItem>> m_items;
    std::vector<TfrmDispFrame*> m_frames; // owned by the window as children, one per item
    std::unique_ptr<TEXUIItem> m_pendingItem;
    TfrmDispFrame* m_pendingFrame = nullptr;
    TDisplayBackground m_background;
    QString m_loadedTest; // the test whose definition the items came from
    QBoxLayout* m_layout = nullptr; // the column's; a row has none
    QMenu* m_menu = nullptr;
};

// The row of value frames, key "APP.UIDISPLAYH"; channel keys of the running
// test are stored relative to it.
class TfrmUIDisplayH : public TfrmUIDisplay
{
    Q_OBJECT
public:
    explicit TfrmUIDisplayH(TDisplayManage* manager, QWidget* parent = nullptr)
        : TfrmUIDisplay(TKind::Horizontal, manager, parent)
    {
    }
};

// The column of value frames, key "APP.UIDISPLAYV"; keys stored as they are.
class TfrmUIDisplayV : public TfrmUIDisplay
{
    Q_OBJECT
public:
    explicit TfrmUIDisplayV(TDisplayManage* manager, QWidget* parent = nullptr)
        : TfrmUIDisplay(TKind::Vertical, manager, parent)
    {
    }
};
