/*
 * Keeps a registry of borrowed observers and a TDEObject observer that points back at its
 * registry. Both sides update the link, so registering or unregistering from either end leaves the
 * two consistent. Whichever side is freed first clears its part of the link.
 */
#include "package/model/DelegateEventObject.h"

#include <algorithm>
#include <utility>

TDelegateEventObject::TDelegateEventObject() = default;

TDelegateEventObject::~TDelegateEventObject()
{
    for (const QPointer<QObject>& observer : m_observers) {
        // Only observers that still point at this registry are reset; one that has moved to
        // another registry keeps its new link.
        if (auto* de = qobject_cast<TDEObject*>(observer.data()); de && de->m_registry == this)
            de->m_registry = nullptr;
    }
}

void TDelegateEventObject::Reg(QObject* observer)
{
    // Observers() skips freed entries, so a freed observer never counts as already registered.
    if (!observer || Observers().contains(observer))
        return;
    if (auto* de = qobject_cast<TDEObject*>(observer)) {
        // Leaving the old registry first keeps a TDEObject in at most one TDelegateEventObject at
        // a time.
        if (de->m_registry && de->m_registry != this)
            de->m_registry->UnReg(observer);
        de->m_registry = this;
    }
    // The entries of observers freed meanwhile go now.
    std::erase_if(m_observers, [](const QPointer<QObject>& o) { return o.isNull(); });
    m_observers.emplace_back(observer);
}

void TDelegateEventObject::UnReg(QObject* observer)
{
    if (!observer)
        return;
    const auto at = std::find_if(m_observers.begin(), m_observers.end(),
                                 [observer](const QPointer<QObject>& o) { return o.data() == observer; });
    if (at == m_observers.end())
        return;
    m_observers.erase(at);
    // The link is cleared only when the entry was found, so unregistering from a registry the
    // object is not in leaves its link alone.
    if (auto* de = qobject_cast<TDEObject*>(observer); de && de->m_registry == this)
        de->m_registry = nullptr;
}

void TDelegateEventObject::Exec(QObject*)
{
}

QList<QObject*> TDelegateEventObject::Observers() const
{
    QList<QObject*> alive;
    for (const QPointer<QObject>& observer : m_observers)
        if (!observer.isNull())
            alive.append(observer.data());
    return alive;
}

TDEObject::TDEObject() = default;

TDEObject::~TDEObject()
{
    UnReg();
}

void TDEObject::Reg(IDelegateEventObject* registry)
{
    if (registry == m_registry)
        return;
    UnReg();
    if (!registry)
        return;
    registry->Reg(this);
    // A registry of another kind cannot set it itself.
    m_registry = registry;
}

void TDEObject::UnReg()
{
    // The field is already nullptr when the registry is told, so the registry's own check finds no
    // link to clear.
    IDelegateEventObject* registry = std::exchange(m_registry, nullptr);
    if (registry)
        registry->UnReg(this);
}
