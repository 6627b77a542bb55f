#include "package/channels/ExportChannelExp.h"
#include "package/channels/ExportChannelTime.h"
#include "package/registry/IntfFactory.h"
#include "package/registry/Sys.h"
#include "package/intf/ManagerIntf.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

// A channel manager holding channels directly (the real one asks the
// publishers' queries); enough to check how channels find each other.
class TFakeChannelManager : public virtual IChannelManager
{
public:
    int Count() const override { return int(keys.size()); }
    int IndexOf(const QString& key) const override
    {
        for (int i = 0; i < keys.size(); ++i) {
            if (keys[i].compare(key, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    IKeyDisplayValue* GetKDV(int index) override { return channels[size_t(index)]->KDV(); }
    IExportChannel* GetItem(int index) override { return channels[size_t(index)]; }
    void Reg(const QString&, IExportChannelQuery*) override {}
    void UnReg(const QString&) override {}

    QStringList keys;
    std::vector<IExportChannel*> channels;
};

class ChannelSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { RenewSys(); }
    void TearDown() override
    {
        sys().UnRegIntf(TIntfId::Of<IChannelManager>());
        RenewSys();
    }
};

// Channels given no context follow the system's sample index and find
// their sources through the channel manager.
TEST_F(ChannelSystemTest, DefaultContextIsTheSystemObject)
{
    TFakeChannelManager manager;
    sys().RegIntf(TIntfId::Of<IChannelManager>(), &manager);

    TExportChannelExp source;
    source.LoadSrcChannel("2+3");
    manager.keys << "APP.FIVE";
    manager.channels.push_back(&source);

    TExportChannelExp formula;
    formula.LoadSrcChannel("[app.five]*[APP.FIVE]+[NO.SUCH]");
    sys().RefreshSampleIndex();
    EXPECT_EQ(formula.CurrValue(), 0); // a name without channel reads 0

    formula.LoadSrcChannel("[app.five]*[APP.FIVE]");
    EXPECT_EQ(formula.CurrValue(), 0); // same sample index: not computed again
    sys().RefreshSampleIndex();
    EXPECT_EQ(formula.CurrValue(), 25);
}

// Time channels take their time from the system's clock, which counts from
// the program's start and which a test can replace.
TEST_F(ChannelSystemTest, TimeChannelsFollowTheSystemClock)
{
    const qint64 start = sys().Clock().Milliseconds();
    EXPECT_GE(start, 0);
    EXPECT_GE(sys().Clock().Milliseconds(), start);

    auto clock = std::make_unique<fakes::ManualClock>();
    fakes::ManualClock* time = clock.get();
    time->now = 1000;
    sys().SetClock(std::move(clock));
    TExportChannelTime channel;
    time->now = 2500;
    sys().RefreshSampleIndex();
    EXPECT_DOUBLE_EQ(channel.CurrValue(), 1.5);
    sys().Clock().Sleep(500);
    sys().RefreshSampleIndex();
    EXPECT_DOUBLE_EQ(channel.CurrValue(), 2.0);
}

} // namespace
