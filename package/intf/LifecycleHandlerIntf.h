#pragma once

#include "package/intf/Intf.h"

// Ends the lifecycles of the services the registry made.
class QUENDA_EXPORT ILifecycleHandler : public virtual IInterface
{
public:
    static constexpr const char* IID = "{1371D74D-6A53-4E17-82F8-A7E5C172CF8B}";
    // Frees every ilSys service, last registered first.
    virtual void HandleIntfLifecycle() = 0;
};
