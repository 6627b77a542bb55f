// A device-type plug-in whose type object names itself: its GetKey is not
// the key it is registered under (it is no TKeyDisplayValue, so the type
// manager cannot give it that key).
#include "package/startup/TypeRegistration.h"

namespace {

class TFixOddType : public virtual IDeviceType
{
public:
    QString GetKey() const override { return QString::fromUtf8("odd device"); }
    QString GetDisplay() const override { return GetKey(); }
    QString GetValue() const override { return {}; }
    void SetValue(const QString&) override {}
    void AssignKDV(const IKeyDisplayValue*) override {}
    int LoadDevice(const QString&) override { return -1; }
    void UnloadDevice(int) override {}
    int Count() const override { return 0; }
    int IndexOf(const QString&) const override { return -1; }
    IDevice* GetDevice(int) override { return nullptr; }
    IUI* GetDeviceSettings(const QString&) override { return nullptr; }
};

const TDeviceTypeReg registration([] { return std::make_unique<TFixOddType>(); });

} // namespace
