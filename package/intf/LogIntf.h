#pragma once

#include "package/intf/Intf.h"

// Identifier only: nothing implements, registers or calls it.
class QUENDA_EXPORT ILog : public virtual IInterface
{
public:
    static constexpr const char* IID = "{472FD4AD-F589-4D4D-9051-A20D37B7E236}";
};
