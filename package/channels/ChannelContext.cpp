#include "package/channels/ChannelContext.h"

#include "package/registry/Sys.h"
#include "package/intf/ManagerIntf.h"

namespace {
// The running system: TSys's sample index, channel manager and clock.
class TSystemChannelContext final : public IChannelContext
{
public:
    int SampleIndex() override { return sys().SampleIndex(); }

    // A missing channel manager raises EGetSpecifyIntfException to the reader.
    IExportChannel* FindChannel(const QString& key) override
    {
        IChannelManager* manager = sys().ChannelManager();
        const int index = manager->IndexOf(key);
        return index < 0 ? nullptr : manager->GetItem(index);
    }

    double TickCount() override { return double(sys().Clock().Milliseconds()); }
};
} // namespace

IChannelContext& SystemChannelContext()
{
    static TSystemChannelContext context;
    return context;
}
