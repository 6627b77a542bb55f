#include "channels/ChannelContext.h"

#include "registry/Sys.h"
#include "intf/ManagerIntf.h"

#include <QElapsedTimer>

namespace {
// The running system: TSys's sample index and channel manager; time from a
// monotonic clock started with the first channel that asks.
class TSystemChannelContext final : public IChannelContext
{
public:
    TSystemChannelContext() { m_clock.start(); }

    int SampleIndex() override { return sys().SampleIndex(); }

    // A missing channel manager raises EGetSpecifyIntfException to the reader.
    IExportChannel* FindChannel(const QString& key) override
    {
        IChannelManager* manager = sys().ChannelManager();
        const int index = manager->IndexOf(key);
        return index < 0 ? nullptr : manager->GetItem(index);
    }

    double TickCount() override { return double(m_clock.elapsed()); }

private:
    QElapsedTimer m_clock;
};
} // namespace

IChannelContext& SystemChannelContext()
{
    static TSystemChannelContext context;
    return context;
}
