/*
 * Builds the test screen as nested splitters. A vertical root holds the top and bottom rows around
 * a horizontal middle, and the middle holds the left and right columns around a vertical centre
 * area. Build records the file's slots by upper-case name. BuildGroup adds one two-panel splitter
 * for each group that has a panel slot. Finish then sets handles and stretch and records each
 * group's length, which ApplySizes restores on every resize with the centre taking the rest;
 * dragging a handle updates the record. CloseAll must run before any rebuild, since it closes the
 * panels and empties every map.
 */
#include "shell/screen/TfrmUILayoutShow.h"

#include "package/intf/ManagerIntf.h"
#include "package/registry/Sys.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Each group: its two panel slotItems (left or top first), its inner splitter
// and its outer splitter; outside in on each side.
using TGroup = std::array<const char*, 4>;

// The outer group comes first because Build inserts every group of a side at the same index next
// to middle or centre. For example, T2 goes in at 0, then T1 at 1, giving T2, T1, middle; the
// bottom side gives middle, B1, B2.
constexpr TGroup kTop[] = {{"TL2", "TR2", "T2", "T12"}, {"TL1", "TR1", "T1", "T01"}};
constexpr TGroup kBottom[] = {{"BL2", "BR2", "B2", "B12"}, {"BL1", "BR1", "B1", "B01"}};
constexpr TGroup kLeft[] = {{"LT1", "LB1", "L1", "L10"}, {"LT0", "LB0", "L0", "L0C"}};
constexpr TGroup kRight[] = {{"RT1", "RB1", "R1", "R01"}, {"RT0", "RB0", "R0", "RC0"}};
constexpr TGroup kCentreTop = {"TL0", "TR0", "T0", "TC0"};
constexpr TGroup kCentreBottom = {"BL0", "BR0", "B0", "BC0"};

// A splitter whose parts can be given their lengths again after its own
// handling of a resize (which spreads a change over every part).
class TDockSplitter : public QSplitter
{
public:
    using QSplitter::QSplitter;
    // Finish sets this to ApplySizes, so the recorded group lengths replace the proportional
    // spread QSplitter gives on a resize.
    std::function<void()> AfterResize;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base resize runs first so that AfterResize's sizes are the ones left in place.
        QSplitter::resizeEvent(event);
        if (AfterResize)
            AfterResize();
    }
};

QSplitter* NewSplitter(Qt::Orientation orientation, QWidget* parent)
{
    auto* splitter = new TDockSplitter(orientation, parent);
    // With collapsing off, dragging cannot shrink a part to nothing.
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(4);
    return splitter;
}

} // namespace

TfrmUILayoutShow::TfrmUILayoutShow(QWidget* parent)
    : TfrmBaseForm(parent)
{
    setObjectName(QStringLiteral("frmUILayoutShow"));
}

TfrmUILayoutShow::~TfrmUILayoutShow()
{
    CloseAll();
}

void TfrmUILayoutShow::CloseAll()
{
    std::vector<IUI*> open;
    // Swapping empties the member before any panel is dropped, so the loop walks its own list.
    open.swap(m_uis);
    for (IUI* ui : open) {
        // QPointer becomes null if DropUI already destroyed the widget, so deferred deletes are
        // flushed only for a widget that still exists.
        QPointer<QWidget> form = ui->GetControl();
        DropUI(ui);
        // A panel that frees itself on closing does so now, not on a later
        // turn of the event loop: by then the test or plug-in whose code it
        // runs may be gone.
        if (form)
            QCoreApplication::sendPostedEvents(form, QEvent::DeferredDelete);
    }
    m_pendingSizes.clear();
    // Deleting the root frees every splitter and handle under it. The slot-widget and handle maps
    // point into that tree, so they are cleared as well.
    delete m_root;
    m_root = nullptr;
    m_slotWidgets.clear();
    m_handles.clear();
}

void TfrmUILayoutShow::ShowLayout(const QString& fileName, QWidget* host)
{
    m_fileName = fileName;
    // The host is stored before CloseAll, so Build later adds the new frame to it even when this
    // call returns early.
    m_host = host ? host : this;
    CloseAll();
    ITest* test = sys().Test();
    // With no test loaded, the old frame is already closed and the screen stays empty.
    if (!test)
        return;
    TUIItems slotItems;
    // The screen key comes from test parameter 1. A missing file, LAYOUT part or screen leaves the
    // screen empty.
    if (ReadLayoutScreen(fileName, sys().GetTestParams(1), test->GetKey(), slotItems))
        Build(slotItems);
}

TUIItem* TfrmUILayoutShow::Slot(const QString& name) const
{
    // Names are stored in upper case, so lookups ignore letter case; an unknown name gives
    // nullptr.
    return m_slots.value(name.toUpper(), nullptr);
}

QWidget* TfrmUILayoutShow::SlotWidget(const QString& slot) const
{
    return m_slotWidgets.value(slot.toUpper(), nullptr);
}

QWidget* TfrmUILayoutShow::SplitterHandle(const QString& slot) const
{
    return m_handles.value(slot.toUpper(), nullptr);
}

QWidget* TfrmUILayoutShow::MakePanel(const TUIItem& slot)
{
    IUIManager* manager = sys().UIManager();
    const int index = manager->IndexOf(slot.RefKey);
    if (index < 0)
        sys().Dialogs()->ShowMessage(QStringLiteral("not find KDVUI ") + slot.RefKey);
    // An unknown key raises the manager's index error here, which ends the build.
    IUI* ui = manager->GetItem(index);
    if (!ui)
        return nullptr;
    // A window already placed stays where it is: holding it twice would
    // close (and free) it twice.
    if (std::find(m_uis.begin(), m_uis.end(), ui) != m_uis.end())
        return nullptr;
    // The panel is recorded before the control check, so a panel without a widget is still dropped
    // by CloseAll and loaded by LoadUIs.
    m_uis.push_back(ui);
    QWidget* form = ui->GetControl();
    if (!form)
        return nullptr;
    // Qt::Widget turns a form that may have been a top-level window into a plain child that a
    // splitter can hold.
    form->setWindowFlags(Qt::Widget);
    // Every panel except the centre one (slot C) gets its slot name as the hint property.
    if (slot.GetKey().compare(QStringLiteral("C"), Qt::CaseInsensitive) != 0)
        form->setProperty("hint", slot.GetKey());
    m_slotWidgets.insert(slot.GetKey().toUpper(), form);
    return form;
}

void TfrmUILayoutShow::Build(const TUIItems& slotItems)
{
    m_slots.clear();
    m_parts.clear();
    for (const auto& slot : slotItems) {
        // Only the first item of a repeated slot name is kept.
        if (!m_slots.contains(slot->GetKey().toUpper()))
            m_slots.insert(slot->GetKey().toUpper(), slot.get());
    }
    // The host's own layout is reused; only a host without one gets a new zero-margin vertical
    // layout.
    QLayout* hostLayout = m_host->layout();
    if (!hostLayout) {
        hostLayout = new QVBoxLayout(m_host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
    }
    auto* root = NewSplitter(Qt::Vertical, m_host);
    root->setObjectName(QStringLiteral("splLayout"));
    m_root = root;
    hostLayout->addWidget(root);
    auto* middle = NewSplitter(Qt::Horizontal, root);
    middle->setObjectName(QStringLiteral("splMiddle"));
    auto* centre = NewSplitter(Qt::Vertical, middle);
    centre->setObjectName(QStringLiteral("pnlCentre"));
    // An empty centre still fills what the groups leave.
    centre->setMinimumSize(1, 1);
    // An empty Outer marks middle and centre as centre parts, so Finish gives them the stretch and
    // the leftover length.
    m_parts.insert(middle, {QString(), 0, false});
    m_parts.insert(centre, {QString(), 0, false});
    root->addWidget(middle);
    middle->addWidget(centre);

    // Each group created later lies nearer the centre.
    for (const TGroup& group : kTop)
        BuildGroup(group, root, root->indexOf(middle), true);
    for (const TGroup& group : kBottom)
        BuildGroup(group, root, root->indexOf(middle) + 1, false);
    for (const TGroup& group : kLeft)
        BuildGroup(group, middle, middle->indexOf(centre), true);
    for (const TGroup& group : kRight)
        BuildGroup(group, middle, middle->indexOf(centre) + 1, false);
    // The centre area's top row goes at index 0 and its bottom row at the end, leaving the gap
    // between them for panel C.
    BuildGroup(kCentreTop, centre, 0, true);
    BuildGroup(kCentreBottom, centre, centre->count(), false);
    if (TUIItem* slot = Slot(QStringLiteral("C"))) {
        QWidget* panel = MakePanel(*slot);
        if (panel) {
            int position = 0;
            // Skips the parts flagged BeforeCentre (the centre area's top row), so C lands below
            // it and above the bottom row.
            while (position < centre->count() && m_parts.value(centre->widget(position)).BeforeCentre)
                ++position;
            centre->insertWidget(position, panel);
            m_parts.insert(panel, {QString(), 0, false});
            panel->show();
        }
    }
    for (QSplitter* splitter : {root, middle, centre})
        Finish(splitter);
    // The items belong to the caller's list, so the pointers are dropped as soon as the build
    // ends.
    m_slots.clear();
    m_parts.clear();
}

bool TfrmUILayoutShow::BuildGroup(const TGroup& group, QSplitter* into, int position, bool beforeCentre)
{
    // group[0] and group[1] are the panel slots, group[2] the inner splitter slot and group[3] the
    // outer one.
    TUIItem* first = Slot(QString::fromLatin1(group[0]));
    TUIItem* second = Slot(QString::fromLatin1(group[1]));
    if (!first && !second)
        return false;
    // For example, a top row goes into the vertical root, so its own splitter is horizontal and
    // its two panels sit side by side.
    const bool row = into->orientation() == Qt::Vertical; // rows are stacked, columns side by side
    auto* panel = NewSplitter(row ? Qt::Horizontal : Qt::Vertical, nullptr);
    panel->setObjectName(QStringLiteral("pnl") + QString::fromLatin1(group[2]));
    into->insertWidget(position, panel);
    TPart part{QString::fromLatin1(group[3]), 0, beforeCentre};
    m_parts.insert(panel, part);
    // Rows take their height, columns their width, from their panels (the
    // second panel's when both set it); the first panel keeps its own length
    // along the group.
    int firstLength = 0;
    for (TUIItem* slot : {first, second}) {
        if (!slot)
            continue;
        QWidget* window = MakePanel(*slot);
        if (!window)
            continue;
        panel->addWidget(window);
        window->show();
        const int across = row ? slot->Height : slot->Width;
        const int along = row ? slot->Width : slot->Height;
        // Across length: when both slots set it, the second one overwrites the first.
        if (across > 0)
            m_parts[panel].Extent = across;
        if (slot == first && second && along > 0)
            firstLength = along;
    }
    if (panel->count() == 0) {
        // Neither slot got a window (a run panel already placed elsewhere):
        // no empty group is left between the others.
        m_parts.remove(panel);
        delete panel;
        return false;
    }
    // Only the last panel stretches, so the first keeps its length when the group is resized.
    for (int i = 0; i < panel->count(); ++i)
        panel->setStretchFactor(i, i == panel->count() - 1 ? 1 : 0);
    if (panel->count() == 2) {
        ApplyHandle(panel, 1, QString::fromLatin1(group[2]));
        // For example, a row whose first panel has width 600 is given {600, 1400}: the second
        // panel gets the rest of 2000 (1500 for columns), at least 1.
        if (firstLength > 0)
            panel->setSizes({firstLength, std::max(1, (row ? 2000 : 1500) - firstLength)});
    }
    return true;
}

void TfrmUILayoutShow::ApplyHandle(QSplitter* splitter, int index, const QString& slot)
{
    // Handle i sits before widget i. It is shown only when its splitter slot exists and is
    // visible, and only an existing slot is listed in m_handles.
    QSplitterHandle* handle = splitter->handle(index);
    TUIItem* item = Slot(slot);
    handle->setVisible(item && item->Visible);
    handle->setObjectName(QStringLiteral("spl") + slot.toUpper());
    if (item)
        m_handles.insert(slot.toUpper(), handle);
}

void TfrmUILayoutShow::Finish(QSplitter* splitter)
{
    const bool vertical = splitter->orientation() == Qt::Vertical;
    QList<int> sizes;
    int used = 0;
    int centre = -1;
    for (int i = 0; i < splitter->count(); ++i) {
        QWidget* widget = splitter->widget(i);
        const TPart part = m_parts.value(widget, TPart{QString(), 0, false});
        if (i > 0) {
            const TPart before = m_parts.value(splitter->widget(i - 1), TPart{QString(), 0, false});
            // The handle between two parts takes the outer slot of the part on its centre side.
            // For example, in the root, T1 then middle gives T01 (T1 lies before the centre),
            // while middle then B1 gives B01.
            ApplyHandle(splitter, i, before.BeforeCentre ? before.Outer : part.Outer);
        }
        // A part with no outer slot is the centre one (middle, centre or panel C). Its size stays
        // 0 so that ApplySizes can give it the leftover length.
        if (part.Outer.isEmpty()) {
            centre = i;
            sizes.append(0);
            continue;
        }
        const QSize hint = widget->sizeHint();
        // A part with no set extent uses its size hint along the splitter, at least 1.
        const int extent = part.Extent > 0 ? part.Extent : std::max(1, vertical ? hint.height() : hint.width());
        sizes.append(extent);
        used += extent;
        splitter->setStretchFactor(i, 0);
    }
    if (centre >= 0)
        splitter->setStretchFactor(centre, 1);
    // Recorded so that each later resize or drag can restore these lengths.
    m_pendingSizes.insert(splitter, {sizes, centre});
    if (auto* docking = dynamic_cast<TDockSplitter*>(splitter))
        docking->AfterResize = [this, splitter] { ApplySizes(splitter); };
    // A dragged splitter gives its groups their new lengths.
    connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] {
        // A drag copies each group's new length into the record. The centre's entry stays 0, so it
        // keeps taking the difference.
        auto kept = m_pendingSizes.find(splitter);
        if (kept == m_pendingSizes.end())
            return;
        const QList<int> now = splitter->sizes();
        for (int i = 0; i < now.size() && i < kept->Sizes.size(); ++i) {
            if (i != kept->Centre)
                kept->Sizes[i] = now[i];
        }
    });
    // A splitter that is not yet visible has no real size, so its AfterResize applies the sizes on
    // a later resize.
    if (splitter->isVisible())
        ApplySizes(splitter);
}

void TfrmUILayoutShow::ApplySizes(QSplitter* splitter)
{
    const auto pending = m_pendingSizes.constFind(splitter);
    if (pending == m_pendingSizes.cend())
        return;
    const int total = splitter->orientation() == Qt::Vertical ? splitter->height() : splitter->width();
    // Before layout the length can be 0; the sizes then wait for a real resize.
    if (total <= 0)
        return;
    QList<int> sizes = pending->Sizes;
    if (pending->Centre >= 0) {
        int used = 0;
        for (int i = 0; i < sizes.size(); ++i)
            used += i == pending->Centre ? 0 : sizes[i] + splitter->handleWidth();
        // For example, with a length of 1000, groups of 200 and 150 and 4-pixel handles, used is
        // 204 + 154 = 358, so the centre gets 642.
        sizes[pending->Centre] = std::max(1, total - used);
    }
    splitter->setSizes(sizes);
}

void TfrmUILayoutShow::LoadUIs()
{
    // The loop walks a copy, so a LoadData that changes m_uis cannot disturb it.
    const std::vector<IUI*> open = m_uis;
    for (IUI* ui : open)
        ui->LoadData();
}
