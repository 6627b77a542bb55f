#pragma once

#include <memory>
#include <vector>

class QObject;
class TVekAdapter;

// An open controller monitor window as the controller sees it: it is shown
// every frame the link writes and refreshed on every device tick.
class IVekMonitor
{
public:
    virtual ~IVekMonitor() = default;
    // A frame is about to be written (TVekAdapter::GetFrameText shows it).
    virtual void FrameSent(TVekAdapter& adapter) = 0;
    // One refresh per device tick; sender: the timer tick's sender.
    virtual void Refresh(QObject* sender) = 0;
};

// The open monitor windows of one controller. It owns them: what is still in
// the list when the controller goes is freed with it, last first. A window
// that closes takes itself out first (Take).
class TVekMonitorList
{
public:
    TVekMonitorList() = default;
    ~TVekMonitorList();
    TVekMonitorList(const TVekMonitorList&) = delete;
    TVekMonitorList& operator=(const TVekMonitorList&) = delete;

    void Add(std::unique_ptr<IVekMonitor> monitor);
    // Hands the monitor back to the caller; nullptr when it is not in the list.
    std::unique_ptr<IVekMonitor> Take(IVekMonitor* monitor);
    int Count() const { return int(m_monitors.size()); }

    void FrameSent(TVekAdapter& adapter);
    void Refresh(QObject* sender);

private:
    std::vector<std::unique_ptr<IVekMonitor>> m_monitors;
};
