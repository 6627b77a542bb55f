#pragma once

#include "package/registry/QuendaGlobal.h"

class QObject;

// Root of every interface. An interface names its identifier in a static
// member IID (the GUID text with braces); interfaces without an identifier
// are only ever passed as typed pointers and never looked up in the registry.
//
// Parents are inherited virtually, so that an object implementing several
// interfaces that share a parent has that parent once, and Supports() can
// cross from one interface of an object to another.
class QUENDA_EXPORT IInterface
{
public:
    virtual ~IInterface() = default;
};

// The interface I of an object, or nullptr when the object does not answer it.
template <class I, class T>
I* Supports(T* object)
{
    return object ? dynamic_cast<I*>(object) : nullptr;
}

// The identifier text of an interface that has one.
template <class I>
constexpr const char* IIDOf()
{
    return I::IID;
}
