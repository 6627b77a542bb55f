/*
 * Keeps a display window's items and their frames in two vectors matched by index: LoadData fills
 * them from the store for the running test, and AddItem, DeleteItem and the frame events change
 * them. Each frame reaches back through the TDispFrameEvents set in MakeFrame to add, delete, or
 * read and set the window's shared background record. Arrange places a row's frames by hand with
 * equal widths, while a column's layout stacks them and Arrange only sets its height. SaveData
 * writes each item's arranged position before storing, and only to the test whose items were
 * loaded.
 */
#include "shell/display/TfrmUIDisplay.h"

#include "shell/display/DisplayManage.h"
#include "shell/display/TfrmDispFrame.h"
#include "shell/display/TfrmDisplayBackgroundSettings.h"

#include "package/registry/Sys.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QMenu>
#include <QUuid>

#include <algorithm>

TfrmUIDisplay::TfrmUIDisplay(TKind kind, TDisplayManage* manager, QWidget* parent)
    : TfrmBaseForm(parent)
    , m_kind(kind)
    , m_manager(manager)
{
    setObjectName(kind == TKind::Horizontal ? QStringLiteral("frmUIDisplayH") : QStringLiteral("frmUIDisplayV"));
    SetFreeOnClose(true);
    // A column is laid out; a row is placed by Arrange, so that frames that
    // do not fit run past the window's edge instead of being pressed together.
    if (kind == TKind::Vertical) {
        m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(0);
        m_layout->addStretch(1);
    }
    // The height is fixed at one frame before any item exists; a column stays at least that high
    // in Arrange too.
    resize(width(), kFrameHeight);
    if (kind == TKind::Vertical)
        setFixedHeight(kFrameHeight);

    m_menu = new QMenu(this);
    connect(m_menu->addAction(QStringLiteral("增加示窗")), &QAction::triggered, this, [this] {
        AddItem(m_kind == TKind::Horizontal ? QStringLiteral(" ") : QString());
    });
    connect(m_menu->addAction(QStringLiteral("背景设置")), &QAction::triggered, this, [this] { EditBackground(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->exec(mapToGlobal(at)); });
    if (m_manager)
        m_manager->RegisterWindow(this);
}

TfrmUIDisplay::~TfrmUIDisplay()
{
    if (m_manager)
        m_manager->UnregisterWindow(this);
    // Exceptions are caught here because one thrown out of a destructor would end the program.
    if (m_background.IsAutoSave) {
        try {
            SaveData();
        } catch (const std::exception& e) {
            qWarning("display window not saved: %s", e.what());
        }
    }
}

QString TfrmUIDisplay::WindowKey() const
{
    return m_kind == TKind::Horizontal ? QStringLiteral("APP.UIDISPLAYH") : QStringLiteral("APP.UIDISPLAYV");
}

TDisplayStore::TWindowRef TfrmUIDisplay::StoreRef() const
{
    ITest* test = sys().Test();
    return {test ? test->GetFileName() : QString(), sys().GetTestParams(1), WindowKey(),
            test ? test->GetKey() : QString(), m_kind == TKind::Horizontal};
}

void TfrmUIDisplay::ClearItems()
{
    // Frames go before the items they point to, so no frame is left holding a freed item.
    for (TfrmDispFrame* frame : m_frames)
        delete frame;
    m_frames.clear();
    m_items.clear();
}

bool TfrmUIDisplay::LoadData()
{
    if (!sys().Test())
        return false;
    const TDisplayStore::TWindowRef ref = StoreRef();
    // On these early returns the current items and frames stay as they were.
    if (!QFileInfo(ref.FileName).isFile())
        return false;
    ClearItems();
    // Kept so that SaveData can refuse to write these items into another test's file.
    m_loadedTest = ref.TestKey;
    std::vector<std::unique_ptr<TEXUIItem>> items;
    TDisplayStore::Load(ref, m_background, items);
    for (auto& item : items) {
        m_items.push_back(std::move(item));
        MakeFrame(m_items.back().get());
    }
    Arrange();
    return true;
}

bool TfrmUIDisplay::SaveData()
{
    ITest* test = sys().Test();
    // An empty key means nothing was loaded, so saving into the current test is allowed; otherwise
    // the keys must match, ignoring letter case.
    if (!test || (!m_loadedTest.isEmpty() && m_loadedTest.compare(test->GetKey(), Qt::CaseInsensitive) != 0))
        return false;
    std::vector<TEXUIItem*> items;
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Positions come from the arrangement at save time, so the order of the list decides them.
        m_items[i]->SetPosition(FramePosition(int(i)));
        items.push_back(m_items[i].get());
    }
    TDisplayStore::SaveItems(StoreRef(), items);
    return true;
}

void TfrmUIDisplay::CloseUI()
{
    // Saved now, while the test it belongs to is still loaded; the window
    // itself goes later.
    if (m_background.IsAutoSave)
        SaveData();
    // Cleared so that the destructor does not save again, possibly after the test is gone.
    m_background.IsAutoSave = false;
    close();
}

void TfrmUIDisplay::OnTime(QObject* sender)
{
    for (TfrmDispFrame* frame : m_frames)
        frame->OnTime(sender);
}

void TfrmUIDisplay::MakeFrame(TEXUIItem* item)
{
    auto* frame = new TfrmDispFrame(item, this);
    // A fresh UUID gives every frame a unique object name.
    frame->setObjectName(QStringLiteral("DF_") + QUuid::createUuid().toString(QUuid::Id128).toUpper());
    TDispFrameEvents events;
    events.OnAdd = [this](const QString& key) { AddItem(key); };
    events.OnDelete = [this](TEXUIItem* deleted) { DeleteItem(deleted); };
    events.OnSetBackground = [this](const TDisplayBackground& background) { SetBackground(background); };
    events.OnGetBackground = [this](TDisplayBackground& background) { background = m_background; };
    events.OnGetTypes = [this] {
        return m_manager ? m_manager->VisibleTypes() : QList<QPair<QString, QString>>();
    };
    frame->SetEvents(events);
    frame->LoadBackground();
    // Shows values at once instead of waiting for the first timer tick.
    frame->OnTime(nullptr);
    // The column's last layout item is the stretch, so frames go just above it and stack from the
    // top.
    if (m_layout)
        m_layout->insertWidget(m_layout->count() - 1, frame);
    else
        frame->show();
    m_frames.push_back(frame);
}

void TfrmUIDisplay::AddItem(const QString& channelKey)
{
    auto item = std::make_unique<TEXUIItem>();
    item->SetChannelKey(channelKey);
    m_items.push_back(std::move(item));
    MakeFrame(m_items.back().get());
    Arrange();
}

void TfrmUIDisplay::DeleteItem(TEXUIItem* item)
{
    // The pending frame is deleted before its item is reset, because the frame points to that
    // item.
    delete m_pendingFrame;
    m_pendingFrame = nullptr;
    m_pendingItem.reset();
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() != item)
            continue;
        // The call comes through the frame's own OnDelete event, so the frame is only hidden here,
        // not deleted while its code may still be running; it and its item are freed on the next
        // deletion or with the window.
        m_pendingItem = std::move(m_items[i]);
        m_pendingFrame = m_frames[i];
        m_pendingFrame->hide();
        m_items.erase(m_items.begin() + qsizetype(i));
        m_frames.erase(m_frames.begin() + qsizetype(i));
        Arrange();
        return;
    }
}

void TfrmUIDisplay::SetBackground(const TDisplayBackground& background)
{
    m_background = background;
    for (TfrmDispFrame* frame : m_frames)
        frame->LoadBackground();
    // Frames are re-coloured even without a test; only writing the record needs one.
    if (sys().Test())
        TDisplayStore::SaveBackground(StoreRef(), m_background);
}

void TfrmUIDisplay::EditBackground()
{
    // The window's own record: an empty window has its colours too.
    TDisplayBackground background = m_background;
    if (TfrmDisplayBackgroundSettings::Edit(window(), background))
        SetBackground(background);
}

void TfrmUIDisplay::ApplyStateColors(TTestState state)
{
    for (TfrmDispFrame* frame : m_frames)
        frame->ApplyStateColors(state);
}

int TfrmUIDisplay::FramePosition(int index) const
{
    if (m_kind == TKind::Vertical)
        return index * kFrameHeight;
    int position = 0;
    // Sums the widths of the frames before it: with three 300 px frames, index 2 starts at 600.
    for (int i = 0; i < index; ++i)
        position += m_frames[size_t(i)]->width();
    return position;
}

void TfrmUIDisplay::Arrange()
{
    const int count = int(m_frames.size());
    if (m_kind == TKind::Vertical) {
        // An empty column keeps one frame's height, 90 px.
        setFixedHeight(std::max(1, count) * kFrameHeight);
        return;
    }
    if (count == 0)
        return;
    // Every frame the same width: a few frames keep a readable size and
    // leave the rest of a wide window free rather than stretch; many frames
    // keep their least width and the row runs past the window's edge.
    const int each = std::clamp(width() / count, kMinFrameWidth, kMaxFrameWidth);
    for (int i = 0; i < count; ++i) {
        m_frames[size_t(i)]->setFixedWidth(each);
        // The x position is the index times the shared width, matching what FramePosition sums.
        m_frames[size_t(i)]->setGeometry(i * each, 0, each, height());
    }
}

QSize TfrmUIDisplay::sizeHint() const
{
    if (m_layout)
        return TfrmBaseForm::sizeHint();
    int width = 0;
    // Starts at one frame's height, so an empty row is not zero pixels high.
    int height = kFrameHeight;
    for (const TfrmDispFrame* frame : m_frames) {
        width += frame->width();
        height = std::max(height, frame->sizeHint().height());
    }
    return {width, height};
}

QSize TfrmUIDisplay::minimumSizeHint() const
{
    if (m_layout)
        return TfrmBaseForm::minimumSizeHint();
    int height = 0;
    for (const TfrmDispFrame* frame : m_frames)
        height = std::max(height, frame->minimumSizeHint().height());
    // Width 0 lets the row be narrower than its frames.
    return {0, height};
}

void TfrmUIDisplay::resizeEvent(QResizeEvent* event)
{
    TfrmBaseForm::resizeEvent(event);
    // Only a row is placed by hand; the column's layout follows resizes itself.
    if (m_kind == TKind::Horizontal)
        Arrange();
}
