#pragma once

#include "package/intf/Intf.h"

#include <QString>

// The folders of the installation; every path ends with "/". Touches no file.
class QUENDA_EXPORT ISysRoot : public virtual IInterface
{
public:
    static constexpr const char* IID = "{E06C3E07-6865-405C-9EC6-6384BB4CB5DD}";
    // The program folder.
    virtual QString AppPath() const = 0;
    virtual QString ErrPath() const = 0;      // AppPath + "error/"
    virtual QString DevicePath() const = 0;   // AppPath + "device/"
    virtual QString TestPath() const = 0;     // AppPath + "test/"
    virtual QString TestDataPath() const = 0; // AppPath + "data/"
};
