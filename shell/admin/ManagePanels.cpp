/*
 * Holds the management tree's node data and makes each node's panel only when it is first needed.
 * Show gets a node's panel from the maker on its first request, hosts it hidden in the shared host
 * widget, then swaps visibility with the panel shown before. Remove, Reload and the destructor
 * clear m_shown before dropping the panel it points at. Save checks every panel before it saves
 * any.
 */
#include "shell/admin/ManagePanels.h"

#include "package/intf/BaseIntf.h"
#include "package/ui/BaseForm.h"

#include <QWidget>

TManagePanels::TManagePanels(QWidget* host, TPanelMaker maker)
    : m_host(host)
    , m_maker(std::move(maker))
{
}

TManagePanels::~TManagePanels()
{
    // Cleared first, so nothing points at a panel while it is being dropped.
    m_shown = nullptr;
    for (auto& item : m_items)
        DropUI(item->panel);
}

void TManagePanels::Append(TManageData data)
{
    m_items.push_back(std::make_unique<TManageData>(std::move(data)));
}

void TManagePanels::Remove(int index)
{
    TManageData& data = At(index);
    if (data.panel && data.panel == m_shown)
        m_shown = nullptr;
    DropUI(data.panel);
    m_items.erase(m_items.begin() + index);
}

void TManagePanels::Show(int index)
{
    TManageData& data = At(index);
    // The asked flag, not a null panel, marks a node as tried, so a type that offers no panel is
    // not asked again on every Show.
    if (!data.asked) {
        data.panel = m_maker(data);
        data.asked = true;
        // The form is placed in the host and hidden at once, so only the lines below decide what
        // is visible.
        if (QWidget* form = HostUI(data.panel, m_host))
            form->hide();
    }
    if (m_shown && m_shown != data.panel && m_shown->GetControl())
        m_shown->GetControl()->hide();
    m_shown = data.panel;
    if (m_shown && m_shown->GetControl())
        m_shown->GetControl()->show();
}

void TManagePanels::Reload(int index)
{
    TManageData& data = At(index);
    const bool shown = data.panel && data.panel == m_shown;
    if (shown)
        m_shown = nullptr;
    DropUI(data.panel);
    // Reset so that the next Show asks the maker again.
    data.asked = false;
    if (shown)
        Show(index);
}

bool TManagePanels::Save(const std::function<void(const QString& message)>& report)
{
    for (const auto& item : m_items) {
        if (item->panel && !item->panel->CheckData())
            return false;
    }
    // This pass runs only when every panel accepted. A failed SaveData is reported and the loop
    // goes on with the rest, and the result is still true.
    for (const auto& item : m_items) {
        if (item->panel && !item->panel->SaveData())
            report(item->display + QStringLiteral("  保存失败!"));
    }
    return true;
}
