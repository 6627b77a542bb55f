// Channel, control-channel, panel and timer-listener managers with their registration handles.
#include "model/KeyDisplayValue.h"
#include "startup/QueryManagers.h"
#include "registry/SysException.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Publishes channels by key and remembers which keys it was asked for.
class Publisher : public IExportChannelQuery, public IUIQuery
{
public:
    // One descriptor object is reused: each call overwrites its key and returns the same pointer.
    IKeyDisplayValue* GetKDV(const QString& key) override
    {
        // Descriptor queries are logged with the bare key, and channel and panel queries with a
        // prefix, so a test can tell which query a manager made.
        asked.append(key);
        m_kdv.SetKey(key);
        return &m_kdv;
    }
    IExportChannel* GetChannel(const QString& key) override
    {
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

// Any other exception type propagates; a normal return gives a marker text that no expected
// message matches.
QString ExceptionText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// Both managers refuse a key that differs only in case, each with its own message; they keep the
// first publisher and do not query the second.
TEST(PublicationManager, RefusesAKnownKeyWithItsOwnMessageAndKeepsTheFirst)
{
    Publisher first, second;
    TChannelManager channels;
    TUIManager panels;
    channels.Reg("APP.TIME", &first);
    panels.Reg("M1.PANEL", &first);
    EXPECT_EQ(first.asked, QStringList({"M1.PANEL"})) << "a panel's descriptor is asked for when it registers";
    EXPECT_EQ(ExceptionText([&] { channels.Reg("app.time", &second); }), "error ChannelManager.Reg app.time");
    EXPECT_EQ(ExceptionText([&] { panels.Reg("m1.panel", &second); }), "error exists <m1.panel>!");
    first.asked.clear();
    channels.GetItem(0);
    panels.GetItem(0);
    EXPECT_EQ(channels.GetKDV(0)->GetKey(), "APP.TIME");
    // The order shows GetItem querying the publisher for the channel or panel on demand, and
    // GetKDV for the descriptor, each under the key as first registered.
    EXPECT_EQ(first.asked, QStringList({"channel:APP.TIME", "ui:M1.PANEL", "APP.TIME"}));
    EXPECT_TRUE(second.asked.isEmpty());
    EXPECT_THROW(channels.GetItem(1), EListError);
}

TEST(PublicationManager, RegistrationHandleUnregistersAndOutlivesItsManagerSafely)
{
    Publisher publisher;
    auto channels = std::make_unique<TChannelManager>();
    {
        // The handle removes its registration when destroyed, and the manager matches keys without
        // regard to case, so IndexOf("k") finds "K".
        TRegistration reg = RegQuery(static_cast<IChannelManager*>(channels.get()), QStringLiteral("K"),
                                     static_cast<IExportChannelQuery*>(&publisher));
        EXPECT_EQ(channels->IndexOf("k"), 0);
        // The move leaves reg inactive, so only moved unregisters at scope end and the
        // registration is removed once.
        TRegistration moved = std::move(reg);
        EXPECT_FALSE(reg.Active());
    }
    EXPECT_EQ(channels->Count(), 0);
    TControlChannelManager controls;
    // The control-channel manager accepts a null query and refuses a case variant with the channel
    // manager's message.
    EXPECT_EQ(ExceptionText([&] { controls.Reg("X", nullptr); controls.Reg("x", nullptr); }),
              "error ChannelManager.Reg x");
    EXPECT_EQ(controls.GetItem(0), nullptr);

    TRegistration late = RegQuery(static_cast<IChannelManager*>(channels.get()), QStringLiteral("K"),
                                  static_cast<IExportChannelQuery*>(&publisher));
    channels.reset(); // the manager goes first: the handle must not touch it
    late.Release();
}

// A timer listener that records its calls in a shared log.
class Listener : public IOnTime
{
public:
    Listener(QStringList& log, QString name) : m_log(log), m_name(std::move(name)) {}
    void OnTime(QObject*) override
    {
        m_log.append(m_name);
        if (action)
            action();
    }
    std::function<void()> action;

private:
    QStringList& m_log;
    QString m_name;
};

TEST(OnTimeManager, CallsListenersInOrderOfAppendingDuplicatesTwice)
{
    QStringList log;
    Listener a(log, "a"), b(log, "b");
    TOnTimeManager timer;
    // Append returns the listener's position: 0, then 1.
    EXPECT_EQ(timer.Append(&a), 0);
    EXPECT_EQ(timer.Append(&b), 1);
    timer.Append(&a);
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"a", "b", "a"}));
    log.clear();
    // After three Remove calls no copy of a is left, and the extra call raises nothing.
    timer.Remove(&a);
    timer.Remove(&a);
    timer.Remove(&a);
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"b"}));
}

// Changes a listener makes during a pass do not disturb that pass.
TEST(OnTimeManager, ChangesDuringAPassTouchOnlyLaterPasses)
{
    QStringList log;
    TOnTimeManager timer;
    auto b = std::make_unique<Listener>(log, "b");
    Listener c(log, "c");
    Listener a(log, "a");
    // bReg is declared before the lambda that releases it; a default-built handle starts empty.
    TRegistration bReg;
    a.action = [&] {
        bReg.Release(); // b goes during the pass, before its turn
        b.reset();
        timer.Append(&c);
    };
    TRegistration aReg = AppendOnTime(&timer, &a);
    bReg = AppendOnTime(&timer, b.get());
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"a"})) << "a removed listener is not called; an appended one waits";
    a.action = nullptr;
    log.clear();
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"a", "c"}));
    // a and c remain, since b was released.
    EXPECT_EQ(timer.Count(), 2);
}

// The exception leaves OnTime and b is not reached; the list is unchanged, so the next pass calls
// both.
TEST(OnTimeManager, AListenersExceptionEndsThePass)
{
    QStringList log;
    TOnTimeManager timer;
    Listener a(log, "a"), b(log, "b");
    a.action = [] { throw Exception("tick failed"); };
    timer.Append(&a);
    timer.Append(&b);
    EXPECT_THROW(timer.OnTime(nullptr), Exception);
    EXPECT_EQ(log, QStringList({"a"}));
    a.action = nullptr;
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"a", "a", "b"}));
}

TEST(OnTimeManager, AListenerThatGoesIsNeverCalledAgain)
{
    QStringList log;
    TOnTimeManager timer;
    {
        // The handle is declared after the listener: it goes first.
        Listener gone(log, "gone");
        TRegistration reg = AppendOnTime(&timer, &gone);
        timer.OnTime(nullptr);
    }
    // Once the handle was destroyed the listener was removed, so this pass calls nothing and the
    // manager is empty.
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"gone"}));
    EXPECT_EQ(timer.Count(), 0);
}

} // namespace
