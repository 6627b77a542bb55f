/*
 * TLifeToken gives its owner a shared marker whose weak copy a TRegistration keeps; the handle
 * runs its undo callback at most once, at Release, move-assignment or destruction, and skips it
 * when a tracked marker has expired.
 */
#include "package/registry/Registration.h"

#include "package/registry/SysException.h"

#include <utility>

TLifeToken::TLifeToken()
    : m_life(std::make_shared<char>(0))
{
}

// Delegates to the default constructor: a copy gets a new marker, so handles tracking the original
// never follow it.
TLifeToken::TLifeToken(const TLifeToken&)
    : TLifeToken()
{
}

// Leaves this object's marker as it is, so handles made against it stay tied to it.
TLifeToken& TLifeToken::operator=(const TLifeToken&)
{
    return *this;
}

TLifeToken::~TLifeToken() = default;

TRegistration::TToken TRegistration::TokenOf(const TLifeToken* target)
{
    if (!target)
        return {};
    return {target->LifeToken(), true};
}

TRegistration::TRegistration(TToken token, std::function<void()> undo)
    : m_undo(std::move(undo))
    , m_token(std::move(token))
{
}

TRegistration::~TRegistration()
{
    try {
        Release();
    } catch (const std::exception& e) {
        // A destructor cannot pass it on; the holder is going either way.
        qWarning("registration not undone: %s", qUtf8Printable(ExceptionMessage(e)));
    }
}

TRegistration::TRegistration(TRegistration&& other) noexcept
    : m_undo(std::exchange(other.m_undo, nullptr))
    , m_token(std::move(other.m_token))
{
}

TRegistration& TRegistration::operator=(TRegistration&& other) noexcept
{
    if (this != &other) {
        // The registration held so far is undone before the other's is taken over, so it is not
        // dropped unreleased.
        Release();
        m_undo = std::exchange(other.m_undo, nullptr);
        m_token = std::move(other.m_token);
    }
    return *this;
}

bool TRegistration::Active() const
{
    return m_undo && !(m_token.tracked && m_token.life.expired());
}

void TRegistration::Release()
{
    // Taken out first, so that an undo that ends up here again does nothing.
    std::function<void()> undo = std::exchange(m_undo, nullptr);
    if (undo && !(m_token.tracked && m_token.life.expired()))
        undo();
}
