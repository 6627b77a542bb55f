#include "ChannelContext.h"

#include <QElapsedTimer>

namespace {
// HOOK (system context): the system object is not part of this library yet.
// Until it is, the default context answers a sample index that never moves
// (channels keep their values), finds no channel, and counts time on a
// monotonic clock of its own. Wire SampleIndex and FindChannel to sys() here.
class TSystemChannelContext final : public IChannelContext
{
public:
    TSystemChannelContext() { m_clock.start(); }
    int SampleIndex() override { return 0; }
    IExportChannel* FindChannel(const QString&) override { return nullptr; }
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
