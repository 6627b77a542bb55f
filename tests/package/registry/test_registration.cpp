// The one registration handle: registry, event and manager registrations,
// undone once, and harmless when what they were made in has gone first.
#include "package/model/DelegateEvent.h"
#include "package/registry/IntfFactory.h"
#include "package/registry/IntfObj.h"
#include "package/startup/OnTimeManager.h"
#include "package/startup/QueryManagers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class IPing : public virtual IInterface
{
public:
    static constexpr const char* IID = "{0F0F0F0F-1111-2222-3333-444444444444}";
};

class TPing : public IPing, public IOnTime
{
public:
    void OnTime(QObject*) override {}
};

// One kind of registration: makes its target, registers in it and tells
// whether the registration is there.
struct Kind
{
    const char* name;
    std::function<std::shared_ptr<void>(TPing& object, TRegistration& reg)> make;
    std::function<bool(void* target)> registered;
};

const Kind kKinds[] = {
    {"registry",
     [](TPing& object, TRegistration& reg) {
         auto registry = std::make_shared<TIntfFactory>();
         reg = RegUser<IPing>(*registry, &object);
         return registry;
     },
     [](void* target) { return static_cast<TIntfFactory*>(target)->IsRegistered(IPing::IID); }},
    {"event",
     [](TPing& object, TRegistration& reg) {
         auto event = std::make_shared<TDelegateEvent>();
         reg = AppendHandler(event.get(), TNotifyEvent(&object, [](QObject*) {}));
         return event;
     },
     [](void* target) { return static_cast<TDelegateEvent*>(target)->Count() == 1; }},
    {"timer manager",
     [](TPing& object, TRegistration& reg) {
         auto timer = std::make_shared<TOnTimeManager>();
         reg = AppendOnTime(timer.get(), &object);
         return timer;
     },
     [](void* target) { return static_cast<TOnTimeManager*>(target)->Count() == 1; }},
    {"channel manager",
     [](TPing&, TRegistration& reg) {
         auto channels = std::make_shared<TChannelManager>();
         reg = RegQuery(static_cast<IChannelManager*>(channels.get()), QStringLiteral("K"),
                        static_cast<IExportChannelQuery*>(nullptr));
         return channels;
     },
     [](void* target) { return static_cast<TChannelManager*>(target)->Count() == 1; }},
};

TEST(Registration, UndoesItsRegistrationOnceWhenItGoesOrIsReleased)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TPing object;
        TRegistration reg;
        std::shared_ptr<void> target = kind.make(object, reg);
        EXPECT_TRUE(kind.registered(target.get()));
        EXPECT_TRUE(reg.Active());
        {
            TRegistration moved = std::move(reg);
            EXPECT_FALSE(reg.Active()) << "the registration moved on";
            reg.Release();
            EXPECT_TRUE(kind.registered(target.get()));
        }
        EXPECT_FALSE(kind.registered(target.get())) << "undone when the handle went";
    }
}

TEST(Registration, AHandleThatOutlivesItsTargetIsHarmless)
{
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TPing object;
        TRegistration reg;
        std::shared_ptr<void> target = kind.make(object, reg);
        target.reset(); // the registry, event or manager goes first
        EXPECT_FALSE(reg.Active());
        reg.Release(); // must not reach the freed target (the sanitizer build checks)
    }
}

// A target without a life token is trusted to outlive the handle.
TEST(Registration, ATargetWithoutALifeTokenIsAlwaysUndone)
{
    int undone = 0;
    const IPing plain{};
    {
        TRegistration reg(&plain, [&] { ++undone; });
        EXPECT_TRUE(reg.Active());
        reg.Release();
        reg.Release();
    }
    EXPECT_EQ(undone, 1);
}

} // namespace
