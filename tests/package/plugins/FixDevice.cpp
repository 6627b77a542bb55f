// A device-type plug-in for the start-up tests.
#include "tests/package/plugins/FixtureLog.h"
#include "package/model/KeyDisplayValue.h"
#include "package/startup/TypeRegistration.h"
#include "package/files/SysFunction.h"

#include <QStringList>

namespace {

// A device type for the start-up tests. It only keeps the keys of the devices it loads and reports
// its destruction through FixtureLog.
class TFixDeviceType : public TKeyDisplayValue, public virtual IDeviceType
{
public:
    ~TFixDeviceType() override { FixtureLog("FixDevice.so type freed"); }
    // Reads the root DEVICE entry of the file and appends its key. It answers the new key's index,
    // so the first load answers 0 and the second answers 1.
    int LoadDevice(const QString& fileName) override
    {
        TKeyDisplayValue root;
        GetRootKDV(fileName, QStringLiteral("DEVICE"), root);
        m_keys.append(root.GetKey());
        FixtureLog(("FixDevice.so LoadDevice " + root.GetKey()).toUtf8().constData());
        return int(m_keys.size()) - 1;
    }
    void UnloadDevice(int index) override { m_keys.removeAt(index); }
    int Count() const override { return int(m_keys.size()); }
    // Keys are matched without regard to letter case. -1 means the key is not loaded.
    int IndexOf(const QString& key) const override
    {
        for (int i = 0; i < m_keys.size(); ++i)
            if (m_keys[i].compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    IDevice* GetDevice(int) override { return nullptr; }
    IUI* GetDeviceSettings(const QString&) override { return nullptr; }

private:
    QStringList m_keys;
};

// Registers the type while the library's statics are built. The factory makes a fresh
// TFixDeviceType on each call.
const TDeviceTypeReg registration([] { return std::make_unique<TFixDeviceType>(); });

// Runs when the library is really freed.
struct TFinalization
{
    ~TFinalization() { FixtureLog("FixDevice.so freed"); }
} finalization;

} // namespace

extern "C" QUENDA_EXPORT void AfterLoadDll(IMainForm* mainForm)
{
    // Asks the device type manager whether the static registration is already in place when this
    // entry runs, and reports the answer on the status bar.
    const bool registered = sys().DeviceTypeManager()->IndexOf(registration.Key()) >= 0;
    mainForm->ShowStatus(0, QString::fromUtf8(registered ? "FixDevice.so AfterLoadDll, type registered"
                                                          : "FixDevice.so AfterLoadDll, type not registered"),
                         false);
}

extern "C" QUENDA_EXPORT void BeforeUnLoadDll()
{
    // Logged so the test can see when the host calls this entry.
    FixtureLog("FixDevice.so BeforeUnLoadDll");
}
