// Channel, control-channel and panel managers with their registration handles.
#include "package/model/KeyDisplayValue.h"
#include "package/startup/QueryManagers.h"
#include "package/registry/SysException.h"
#include "tests/support/Raised.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Publishes channels by key and remembers which keys it was asked for.
class Publisher : public IExportChannelQuery, public IUIQuery
{
public:
    // Every call records the bare key and re-keys the single member descriptor before returning
    // it, so every pointer handed out is the same object, carrying the last key asked for.
    IKeyDisplayValue* GetKDV(const QString& key) override
    {
        asked.append(key);
        m_kdv.SetKey(key);
        return &m_kdv;
    }
    IExportChannel* GetChannel(const QString& key) override
    {
        // The prefix tells channel lookups apart from descriptor and panel lookups in the one
        // shared log; returning null is enough, since only the call is checked.
        asked.append("channel:" + key);
        return nullptr;
    }
    IUI* GetUI(const QString& key) override
    {
        asked.append("ui:" + key);
        return nullptr;
    }
    IKeyDisplayValue* GetOwner() override { return nullptr; }
    QStringList asked;

private:
    TKeyDisplayValue m_kdv;
};

// Keys compare without regard to case: "app.time" clashes with "APP.TIME". Each manager words the
// refusal its own way, and the second publisher is never consulted.
TEST(PublicationManager, RefusesAKnownKeyWithItsOwnMessageAndKeepsTheFirst)
{
    Publisher first, second;
    TChannelManager channels;
    TUIManager panels;
    channels.Reg("APP.TIME", &first);
    panels.Reg("M1.PANEL", &first);
    // Registering the channel asked the publisher nothing; only the panel asked, for its own key.
    EXPECT_EQ(first.asked, QStringList({"M1.PANEL"})) << "a panel's descriptor is asked for when it registers";
    EXPECT_EQ(RaisedText([&] { channels.Reg("app.time", &second); }), "error ChannelManager.Reg app.time");
    EXPECT_EQ(RaisedText([&] { panels.Reg("m1.panel", &second); }), "error exists <m1.panel>!");
    // Emptied so that the next check sees only the lookups made by GetItem and GetKDV.
    first.asked.clear();
    channels.GetItem(0);
    panels.GetItem(0);
    // The descriptor's key was last set to "M1.PANEL" by the panel's registration, so "APP.TIME"
    // here shows that GetKDV asked the publisher again.
    EXPECT_EQ(channels.GetKDV(0)->GetKey(), "APP.TIME");
    EXPECT_EQ(first.asked, QStringList({"channel:APP.TIME", "ui:M1.PANEL", "APP.TIME"}));
    EXPECT_TRUE(second.asked.isEmpty());
    // One channel is registered, so index 1 is past the end.
    EXPECT_THROW(channels.GetItem(1), EListError);
}

TEST(PublicationManager, RegistrationHandleUnregistersAndOutlivesItsManagerSafely)
{
    Publisher publisher;
    auto channels = std::make_unique<TChannelManager>();
    {
        TRegistration reg = RegQuery(static_cast<IChannelManager*>(channels.get()), QStringLiteral("K"),
                                     static_cast<IExportChannelQuery*>(&publisher));
        // The lower-case lookup finds the entry registered as "K".
        EXPECT_EQ(channels->IndexOf("k"), 0);
        // The move hands the registration to the new handle and leaves the old one inactive, so
        // leaving the block removes the entry only once.
        TRegistration moved = std::move(reg);
        EXPECT_FALSE(reg.Active());
    }
    EXPECT_EQ(channels->Count(), 0);
    TControlChannelManager controls;
    // The control-channel manager accepts a null query but refuses a key that differs only in
    // case, with the channel manager's message.
    EXPECT_EQ(RaisedText([&] { controls.Reg("X", nullptr); controls.Reg("x", nullptr); }),
              "error ChannelManager.Reg x");
    // The stored null comes back as it was registered.
    EXPECT_EQ(controls.GetItem(0), nullptr);

    TRegistration late = RegQuery(static_cast<IChannelManager*>(channels.get()), QStringLiteral("K"),
                                  static_cast<IExportChannelQuery*>(&publisher));
    channels.reset(); // the manager goes first: the handle must not touch it
    // Passing means releasing did not reach into the destroyed manager.
    late.Release();
}

} // namespace
