#pragma once

#include "package/intf/Intf.h"

// Identifier only: nothing implements, registers or calls it.
class QUENDA_EXPORT IEncryption : public virtual IInterface
{
public:
    static constexpr const char* IID = "{08487D9D-4CCB-41D5-B1A0-543FCE2281F1}";
};
