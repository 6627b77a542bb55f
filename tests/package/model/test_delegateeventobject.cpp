// The registry of observer objects and its observers: an observer is listed
// once, a freed observer drops out, a TDEObject knows its registry and the
// two never point at each other once one of them is gone.
#include "package/model/DelegateEventObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(DelegateEventObject, ObserversAreListedOnceAndDropOutWhenFreed)
{
    TDelegateEventObject registry;
    IDelegateEventObject& intf = registry;
    QObject a, b;
    auto c = std::make_unique<QObject>();
    intf.Reg(&a);
    intf.Reg(c.get());
    intf.Reg(&b);
    intf.Reg(&a);
    intf.Reg(nullptr);
    EXPECT_EQ(registry.Observers(), (QList<QObject*>{&a, c.get(), &b}));
    c.reset();
    EXPECT_EQ(registry.Observers(), (QList<QObject*>{&a, &b}));
    intf.UnReg(&a);
    intf.UnReg(&a);
    EXPECT_EQ(registry.Observers(), QList<QObject*>{&b});
    registry.Exec(&b); // does nothing here
    EXPECT_EQ(registry.Observers(), QList<QObject*>{&b});
}

// Each road of registering and leaving, from either side, ends with both
// sides agreeing; the case's last step frees one of them.
TEST(DelegateEventObject, ADEObjectAndItsRegistryAgreeWhicheverGoesFirst)
{
    enum class TStep { RegFromRegistry, RegFromObserver, UnRegFromRegistry, UnRegFromObserver, MoveToOther,
                       FreeObserver, FreeRegistry };
    struct Case
    {
        const char* what;
        std::vector<TStep> steps;
        bool listed;        // in the first registry at the end (when it is still there)
        bool knowsFirst;    // the observer's registry is the first one
        bool listedInOther;
    };
    const Case cases[] = {
        {"registered by the registry", {TStep::RegFromRegistry}, true, true, false},
        {"registered by itself", {TStep::RegFromObserver}, true, true, false},
        {"unregistered by the registry", {TStep::RegFromObserver, TStep::UnRegFromRegistry}, false, false, false},
        {"unregistered by itself", {TStep::RegFromRegistry, TStep::UnRegFromObserver}, false, false, false},
        {"moved to another registry", {TStep::RegFromRegistry, TStep::MoveToOther}, false, false, true},
        {"the observer freed", {TStep::RegFromRegistry, TStep::FreeObserver}, false, false, false},
        {"the registry freed", {TStep::RegFromObserver, TStep::FreeRegistry}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto registry = std::make_unique<TDelegateEventObject>();
        TDelegateEventObject other;
        auto observer = std::make_unique<TDEObject>();
        for (TStep step : c.steps) {
            switch (step) {
            case TStep::RegFromRegistry: registry->Reg(observer.get()); break;
            case TStep::RegFromObserver: observer->Reg(registry.get()); break;
            case TStep::UnRegFromRegistry: registry->UnReg(observer.get()); break;
            case TStep::UnRegFromObserver: observer->UnReg(); break;
            case TStep::MoveToOther: other.Reg(observer.get()); break;
            case TStep::FreeObserver: observer.reset(); break;
            case TStep::FreeRegistry: registry.reset(); break;
            }
        }
        if (registry) {
            EXPECT_EQ(registry->Observers().contains(observer.get()), c.listed && observer);
        }
        if (observer) {
            // The registry it knows: never one that is gone.
            IDelegateEventObject* knows = nullptr;
            if (c.listedInOther)
                knows = &other;
            else if (c.knowsFirst)
                knows = registry.get();
            EXPECT_EQ(observer->Registry(), knows);
        }
        EXPECT_EQ(other.Observers().size(), c.listedInOther ? 1 : 0);
    }
}

} // namespace
