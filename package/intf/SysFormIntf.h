#pragma once

#include "package/intf/Intf.h"

// A system-form interface of the main window whose operations are reserved:
// each answers 0 and nothing calls them.
class QUENDA_EXPORT ISysForm : public virtual IInterface
{
public:
    static constexpr const char* IID = "{074BA876-C5DA-4689-BA11-48EB3CF22CF6}";
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    virtual int Reserved3() = 0;
};
