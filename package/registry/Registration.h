#pragma once

#include "package/registry/QuendaGlobal.h"

#include <functional>
#include <memory>

// A life token for whatever registrations are made in: the interface
// registry, a delegate event, a manager. A registration handle keeps a weak
// reference to it and so can tell, when it goes, whether there is still
// something to unregister from.
class QUENDA_EXPORT TLifeToken
{
public:
    TLifeToken();
    // A copy is another object, with a life of its own.
    TLifeToken(const TLifeToken& other);
    TLifeToken& operator=(const TLifeToken& other);
    ~TLifeToken();

    // Expires when this object goes (or calls EndLife).
    std::weak_ptr<const void> LifeToken() const { return m_life; }

protected:
    // Ends the life early, at the start of a destructor after which no
    // unregistration may reach the object any more.
    void EndLife() { m_life.reset(); }

private:
    std::shared_ptr<const void> m_life;
};

// One registration held for the lifetime of the handle: undone when the
// handle goes, or at Release, whichever comes first, and never twice.
//
// When what the registration was made in carries a life token (TIntfFactory,
// TSys, TDelegateEvent, the managers of the start-up), a handle that outlives
// it does nothing. Anything else must outlive the handle.
//
// The holder keeps it as a member declared after what it registers, so the
// registration goes before the registered object does. Move-only.
class QUENDA_EXPORT TRegistration
{
public:
    TRegistration() = default;
    // undo is run when the handle is released, as long as target lives (when
    // target has a life token) or always (when it has none).
    template <class Target>
    TRegistration(const Target* target, std::function<void()> undo)
        : TRegistration(TokenOf(dynamic_cast<const TLifeToken*>(target)), std::move(undo))
    {
    }
    ~TRegistration();
    TRegistration(TRegistration&& other) noexcept;
    TRegistration& operator=(TRegistration&& other) noexcept;
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;

    // Undoes the registration now; harmless when already done or when the
    // target has gone.
    void Release();
    // True until released or its target has gone.
    bool Active() const;

private:
    struct TToken
    {
        std::weak_ptr<const void> life;
        bool tracked = false;
    };
    static TToken TokenOf(const TLifeToken* target);
    TRegistration(TToken token, std::function<void()> undo);

    std::function<void()> m_undo;
    TToken m_token;
};
