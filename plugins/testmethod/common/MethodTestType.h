#pragma once

#include "plugins/testmethod/common/MethodTest.h"

#include "package/intf/TestIntf.h"
#include "package/model/KeyDisplayValue.h"

#include <memory>
#include <vector>

namespace TestMethod {

// A test method's type object (ITestType): registered with the test-type
// manager under the plug-in's module file name (its key, the TestTypeKey),
// it opens the definitions whose root TEST names it into tests it owns.
class TMethodTestType : public TKeyDisplayValue, public virtual ITestType
{
public:
    explicit TMethodTestType(TTestForms forms = {});
    // Closes and frees the tests still loaded.
    ~TMethodTestType() override;

    // Refuses a missing file ("not find file %s"), a root other than TEST
    // ("xml not find node name TEST %s"), another type ("TestType error %s")
    // and a loaded key ("key exists %s"). A test whose loading raises is
    // closed and freed, none of its registrations left, and the exception
    // passed on. Returns the new test's position.
    int LoadTest(const QString& fileName) override;
    // CloseTest, then the test is freed and removed; a position outside does nothing.
    void UnloadTest(int index) override;
    int Count() const override { return int(m_tests.size()); }
    int IndexOf(const QString& key) const override;
    // nullptr outside the list.
    ITest* GetTest(int index) override;
    // The definition editor of the file, loaded; nullptr without one.
    IUI* GetTestSettings(const QString& fileName) override
    {
        return m_forms.TestSettings ? m_forms.TestSettings(static_cast<TKeyDisplayValue*>(this), fileName) : nullptr;
    }

    // The key a definition's root value must carry: the plug-in's module file name.
    QString TestTypeKey() const { return GetKey(); }
    TMethodTest* Test(int index) const;

protected:
    // A new, empty test of the plug-in, with the forms it should own.
    virtual std::unique_ptr<TMethodTest> NewTest(const TTestForms& forms) = 0;

private:
    TTestForms m_forms;
    std::vector<std::unique_ptr<TMethodTest>> m_tests;
};

} // namespace TestMethod
