#pragma once

#include "package/intf/BaseIntf.h"

#include <QtGlobal>
#include <initializer_list>

// The state of the current test, kept in TSys::TestState and changed only
// through TSys::SetTestState.
enum TTestState : quint8 {
    tsNone = 0,    // no run in progress
    tsPrepare = 1, // a run is being prepared
    tsBefore = 2,  // loading started, waiting for the entry force
    tsEntry = 3,   // entry force reached
    tsTest = 4,    // recording and watching for the break
    tsFinally = 5, // the specimen ended (break or stop), result pending
    tsAfter = 6,   // result computed
    tsStop = 7,    // stopped by the operator
};

// A set of test states.
class TTestStateSet
{
public:
    constexpr TTestStateSet() = default;
    constexpr TTestStateSet(std::initializer_list<TTestState> states)
    {
        for (TTestState s : states)
            m_bits = quint8(m_bits | (1u << s));
    }
    constexpr bool Contains(TTestState s) const { return (m_bits >> s) & 1u; }
    constexpr void Include(TTestState s) { m_bits = quint8(m_bits | (1u << s)); }
    constexpr void Exclude(TTestState s) { m_bits = quint8(m_bits & ~(1u << s)); }
    constexpr bool operator==(const TTestStateSet&) const = default;

private:
    quint8 m_bits = 0;
};

// A loaded test (or the device's calibration run, which answers what it has
// no use for with false).
class QUENDA_EXPORT ITest : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{CF7A7BB0-8540-4565-BDD8-52C52922B1D9}";
    virtual bool LoadFromFile(const QString& fileName) = 0;
    // Removes the test's registrations and releases its channels and databases before it is freed.
    virtual bool CloseTest() = 0;
    virtual QString GetFileName() const = 0;
    virtual void Reserved1() = 0;
    // The test-information panel and the test-parameter list panel, each
    // handed to the caller to host and end with CloseUI (see IUI); the test
    // must stay loaded while they are shown. nullptr where there is none.
    virtual IUI* GetCustomParamUI() = 0;
    virtual IUI* GetTestParamUI() = 0;
    virtual bool NewTest() = 0;
    virtual bool Run() = 0;
    virtual bool Stop() = 0;
    virtual bool Up() = 0;
    virtual bool Position() = 0;
    virtual bool EndTest() = 0;
    virtual bool EndGroup() = 0;
    // One step of the run's state machine; called on every timer tick while the test is loaded.
    virtual bool Execute() = 0;
    virtual bool QueryReport() = 0;
    virtual bool PrintReport() = 0;
    virtual bool ReportSettings() = 0;
    virtual bool OnLineLink() = 0;
    virtual bool OnLineUpload() = 0;
    virtual bool SendProtect(const QString& deviceKey) = 0;
};

// A test method; its key is the plug-in's module file name.
class QUENDA_EXPORT ITestType : public virtual IKeyDisplayValue
{
public:
    static constexpr const char* IID = "{7E9DDAF9-61AD-4275-B8A7-EBCD0A0B672B}";
    // Loads a definition of this type and makes its test; returns its position.
    virtual int LoadTest(const QString& fileName) = 0;
    // Closes, frees and removes the test at the position.
    virtual void UnloadTest(int index) = 0;
    virtual int Count() const = 0;
    virtual int IndexOf(const QString& key) const = 0;
    // The loaded test at the position, owned by the type until UnloadTest.
    virtual ITest* GetTest(int index) = 0;
    // Makes the type's editor for that definition file, for the caller, who
    // hosts it and ends it with CloseUI.
    virtual IUI* GetTestSettings(const QString& fileName) = 0;
};
