#pragma once

#include "package/model/KeyDisplayValue.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <vector>

class TDEObject;

// A registry of observer objects in the order of registration, borrowed, not
// owned: an observer that is freed drops out. A TDEObject registered here
// knows it, and forgets it when it is unregistered or when the registry goes.
class QUENDA_EXPORT TDelegateEventObject : public TKeyDisplayValue, public virtual IDelegateEventObject
{
public:
    TDelegateEventObject();
    // Clears the back reference of every TDEObject still registered.
    ~TDelegateEventObject() override;

    // Adds the observer once; a TDEObject leaves the registry it was in before.
    void Reg(QObject* observer) override;
    void UnReg(QObject* observer) override;
    // Does nothing here: a registry that notifies its observers overrides it.
    virtual void Exec(QObject* sender);

    // The observers still alive, in the order of registration.
    QList<QObject*> Observers() const;

private:
    std::vector<QPointer<QObject>> m_observers;
};

// An observer that remembers the registry it is registered with and leaves
// it when it is freed.
class QUENDA_EXPORT TDEObject : public QObject, public TKeyDisplayValue
{
    Q_OBJECT
public:
    TDEObject();
    ~TDEObject() override;

    // Registers with the registry (nullptr: only leaves the current one).
    void Reg(IDelegateEventObject* registry);
    // Leaves the registry; nothing when there is none.
    void UnReg();
    // The registry it is registered with (borrowed); nullptr when none.
    IDelegateEventObject* Registry() const { return m_registry; }

private:
    friend class TDelegateEventObject;
    IDelegateEventObject* m_registry = nullptr;
};
