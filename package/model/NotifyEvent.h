#pragma once

#include "package/registry/QuendaGlobal.h"

#include <array>
#include <cstring>
#include <functional>

class QObject;

// A notification method: a receiver and one of its methods, called with a
// sender. Two handlers are the same when both the receiver and the method are
// the same, so that two windows of one class never remove each other's
// handlers from an event.
class QUENDA_EXPORT TNotifyEvent
{
public:
    using Call = std::function<void(QObject* sender)>;

    TNotifyEvent() = default;

    // A method of a receiver: TNotifyEvent(this, &TfrmMain::TestChanged).
    template <class T>
    TNotifyEvent(T* receiver, void (T::*method)(QObject*))
        : m_receiver(receiver)
        , m_call([receiver, method](QObject* sender) { (receiver->*method)(sender); })
    {
        static_assert(sizeof(method) <= sizeof(MethodCode), "member pointer too large");
        std::memcpy(m_code.data(), &method, sizeof(method));
    }

    // Any callable, identified by its receiver and a tag that the receiver
    // chooses (different tags of one receiver are different handlers).
    TNotifyEvent(const void* receiver, Call call, int tag = 0)
        : m_receiver(receiver)
        , m_call(std::move(call))
    {
        std::memcpy(m_code.data(), &tag, sizeof(tag));
        m_code.back() = 1; // never equal to a member pointer's code
    }

    bool IsEmpty() const { return !m_call; }
    const void* Receiver() const { return m_receiver; }

    // Same receiver and same method.
    bool SameHandler(const TNotifyEvent& other) const
    {
        return m_receiver == other.m_receiver && m_code == other.m_code;
    }

    void operator()(QObject* sender) const
    {
        if (m_call)
            m_call(sender);
    }

private:
    using MethodCode = std::array<unsigned char, 2 * sizeof(void*) + 1>;
    const void* m_receiver = nullptr;
    MethodCode m_code{};
    Call m_call;
};
