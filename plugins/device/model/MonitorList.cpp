#include "plugins/device/model/MonitorList.h"

#include <algorithm>

TVekMonitorList::~TVekMonitorList()
{
    while (!m_monitors.empty())
        m_monitors.pop_back();
}

void TVekMonitorList::Add(std::unique_ptr<IVekMonitor> monitor)
{
    if (monitor)
        m_monitors.push_back(std::move(monitor));
}

std::unique_ptr<IVekMonitor> TVekMonitorList::Take(IVekMonitor* monitor)
{
    auto it = std::find_if(m_monitors.begin(), m_monitors.end(),
                           [monitor](const auto& m) { return m.get() == monitor; });
    if (it == m_monitors.end())
        return nullptr;
    std::unique_ptr<IVekMonitor> taken = std::move(*it);
    m_monitors.erase(it);
    return taken;
}

// By position, so that a window taking itself out during the call does not
// disturb the walk over the others.
void TVekMonitorList::FrameSent(TVekAdapter& adapter)
{
    for (size_t i = 0; i < m_monitors.size(); ++i)
        m_monitors[i]->FrameSent(adapter);
}

void TVekMonitorList::Refresh(QObject* sender)
{
    for (size_t i = 0; i < m_monitors.size(); ++i)
        m_monitors[i]->Refresh(sender);
}
