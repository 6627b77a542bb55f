#pragma once

#include "package/intf/Intf.h"

class TDataSet;

// The tables of the system database, each as an open data set owned by the
// implementation and valid as long as it is (TSys frees it at the shutdown).
class QUENDA_EXPORT ISysData : public virtual IInterface
{
public:
    static constexpr const char* IID = "{238E5F56-CE3E-4DBE-A984-CEF11FAC2648}";
    virtual TDataSet* Power() = 0;
    virtual TDataSet* Role() = 0;
    virtual TDataSet* SysParam() = 0;
    virtual TDataSet* UnitList() = 0;
    virtual TDataSet* UnitType() = 0;
    virtual TDataSet* User() = 0;
};
