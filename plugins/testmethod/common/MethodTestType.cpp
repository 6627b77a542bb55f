/*
 * Opens test definition files into tests the type owns, refusing a file that is missing, lacks a
 * TEST root, names another type (case-insensitive against TestTypeKey) or repeats a loaded key.
 * The subclass's NewTest makes each test from the type's forms. Tests are addressed by position,
 * and every way out (failed load, unload, destruction) calls CloseTest on the test.
 */
#include "plugins/testmethod/common/MethodTestType.h"

#include "plugins/testmethod/common/TestText.h"

#include "package/files/SysFunction.h"

#include <QFileInfo>

namespace TestMethod {

TMethodTestType::TMethodTestType(TTestForms forms)
    : m_forms(std::move(forms))
{
}

TMethodTestType::~TMethodTestType()
{
    // Unloading from the end keeps the remaining positions valid, and each test is closed before
    // it is freed.
    while (!m_tests.empty())
        UnloadTest(Count() - 1);
}

int TMethodTestType::LoadTest(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        throw Exception(Format(Utf8("not find file %s"), {fileName}));
    TKeyDisplayValue root;
    if (!GetRootKDV(fileName, QStringLiteral("TEST"), root))
        throw Exception(Format(Utf8("xml not find node name TEST %s"), {fileName}));
    if (root.GetValue().compare(TestTypeKey(), Qt::CaseInsensitive) != 0)
        throw Exception(Format(Utf8("TestType error %s"), {root.GetValue()}));
    // IndexOf compares keys case-insensitively, so "A" and "a" clash.
    if (IndexOf(root.GetKey()) >= 0)
        throw Exception(Format(Utf8("key exists %s"), {root.GetKey()}));
    std::unique_ptr<TMethodTest> test = NewTest(m_forms);
    try {
        test->LoadTestFile(fileName);
    } catch (...) {
        // Nothing of a test that failed to load may stay behind: its
        // registrations, bindings and databases go with it.
        test->CloseTest();
        throw;
    }
    // Only a fully loaded test enters the list, always at the end, whose position is returned.
    m_tests.push_back(std::move(test));
    return Count() - 1;
}

void TMethodTestType::UnloadTest(int index)
{
    if (index < 0 || index >= Count())
        return;
    std::unique_ptr<TMethodTest> test = std::move(m_tests[size_t(index)]);
    // The test leaves the list before CloseTest runs, so while it closes the type no longer lists
    // it.
    m_tests.erase(m_tests.begin() + index);
    test->CloseTest();
}

int TMethodTestType::IndexOf(const QString& key) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_tests[size_t(i)]->GetKey().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ITest* TMethodTestType::GetTest(int index)
{
    return Test(index);
}

TMethodTest* TMethodTestType::Test(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_tests[size_t(index)].get();
}

} // namespace TestMethod
