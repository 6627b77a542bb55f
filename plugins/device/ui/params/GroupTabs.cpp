#include "plugins/device/ui/params/GroupTabs.h"

#include "plugins/device/model/SampleParam.h"
#include "package/ui/BaseForm.h"

#include <QWidget>

#include <QTabWidget>

TGroupTabs::TGroupTabs(TSampleParam& channel, QTabWidget* pages)
    : m_channel(channel)
    , m_pages(pages)
{
}

TGroupTabs::~TGroupTabs()
{
    Clear();
}

// The editors go with their pages, at once: a container is freed when it
// closes, and an editor closed then would only be freed by a later pass of
// the event loop, which the plug-in may not live to see.
void TGroupTabs::Clear()
{
    for (THosted& hosted : m_hosted) {
        const int index = m_pages->indexOf(hosted.Page);
        if (index >= 0)
            m_pages->removeTab(index);
        delete hosted.Page;
    }
    m_hosted.clear();
}

void TGroupTabs::Build()
{
    Clear();
    for (int i = 0; i < m_channel.Count(); ++i) {
        TParamAttrItem* group = m_channel.GetChild(i);
        IUI* editor = group->FindChildUI(group->StoredKey());
        if (!editor)
            continue;
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("ts") + group->StoredKey());
        m_pages->addTab(page, group->GetDisplay());
        m_hosted.push_back({editor, group->StoredKey(), page});
        HostUI(editor, page);
    }
}

QStringList TGroupTabs::GroupKeys() const
{
    QStringList keys;
    for (const THosted& hosted : m_hosted)
        keys << hosted.Group;
    return keys;
}

bool TGroupTabs::LoadData()
{
    bool all = true;
    for (const THosted& hosted : m_hosted)
        all = hosted.UI->LoadData() && all;
    return all;
}

int TGroupTabs::CheckData()
{
    for (size_t i = 0; i < m_hosted.size(); ++i) {
        if (!m_hosted[i].UI->CheckData()) {
            m_pages->setCurrentWidget(m_hosted[i].Page);
            return int(i);
        }
    }
    return -1;
}

bool TGroupTabs::SaveData()
{
    for (const THosted& hosted : m_hosted)
        if (!hosted.UI->SaveData())
            return false;
    return true;
}
