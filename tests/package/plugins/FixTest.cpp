// A test-type plug-in for the start-up tests; it has no "AfterLoadDll".
#include "tests/package/plugins/FixtureLog.h"
#include "package/model/KeyDisplayValue.h"
#include "package/startup/TypeRegistration.h"

namespace {

// A test type with no tests: every lookup answers -1 or null, and only its destruction is logged.
class TFixTestType : public TKeyDisplayValue, public virtual ITestType
{
public:
    ~TFixTestType() override { FixtureLog("FixTest.so type freed"); }
    int LoadTest(const QString&) override { return -1; }
    void UnloadTest(int) override {}
    int Count() const override { return 0; }
    int IndexOf(const QString&) const override { return -1; }
    ITest* GetTest(int) override { return nullptr; }
    IUI* GetTestSettings(const QString&) override { return nullptr; }
};

// Registers the type while the library's statics are built. With no AfterLoadDll, this is the
// library's only load-time step.
const TTestTypeReg registration([] { return std::make_unique<TFixTestType>(); });

struct TFinalization
{
    // Logged as the library's static objects are destroyed, that is, when the library is really
    // freed.
    ~TFinalization() { FixtureLog("FixTest.so freed"); }
} finalization;

} // namespace

extern "C" QUENDA_EXPORT void BeforeUnLoadDll()
{
    FixtureLog("FixTest.so BeforeUnLoadDll");
}
