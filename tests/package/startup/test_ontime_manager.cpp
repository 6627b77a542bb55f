// The timer-listener manager and its registration handle.
#include "package/startup/OnTimeManager.h"
#include "package/registry/SysException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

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
    EXPECT_EQ(timer.Append(&a), 0);
    EXPECT_EQ(timer.Append(&b), 1);
    timer.Append(&a);
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"a", "b", "a"}));
    log.clear();
    timer.Remove(&a);
    timer.Remove(&a);
    timer.Remove(&a);
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"b"}));
}

TEST(OnTimeManager, ChangesDuringAPassTouchOnlyLaterPasses)
{
    QStringList log;
    TOnTimeManager timer;
    auto b = std::make_unique<Listener>(log, "b");
    Listener c(log, "c");
    Listener a(log, "a");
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
    EXPECT_EQ(timer.Count(), 2);
}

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
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"gone"}));
    EXPECT_EQ(timer.Count(), 0);
}

TEST(OnTimeManager, APassUnderAListenersDialogCallsTheOthersButNotThatListener)
{
    // A listener that opens a modal dialog lets the timer tick under it:
    // the pass made there goes on with the others, never into the listener
    // that waits for its dialog; the next pass calls it again.
    QStringList log;
    TOnTimeManager timer;
    Listener display(log, "display"), asking(log, "asking"), device(log, "device");
    int dialogs = 0;
    asking.action = [&] {
        if (dialogs++ == 0) {
            timer.OnTime(nullptr);
            timer.OnTime(nullptr);
        }
    };
    timer.Append(&display);
    timer.Append(&asking);
    timer.Append(&device);
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"display", "asking", "display", "device", "display", "device", "device"}));
    log.clear();
    timer.OnTime(nullptr);
    EXPECT_EQ(log, QStringList({"display", "asking", "device"}));
}

} // namespace
