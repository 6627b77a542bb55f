#pragma once

// A loaded elastic-modulus test in the test system: the default definition
// (edited per case) activated against the fake machine, with a rise prompt
// that records what it is asked and a clock the case moves.

#include "plugins/testmethod/lumo/LumoTest.h"
#include "tests/testmethod/TestSystem.h"

#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

namespace tmfakes {

class RecordingRisePrompt : public TestMethod::IRisePrompt
{
public:
    int shows = 0;
    int closes = 0;
    bool shown = false;
    std::function<void()> callback;

    void SetCallback(std::function<void()> c) override { callback = std::move(c); }
    void ShowPrompt() override { ++shows; shown = true; }
    void ClosePrompt() override { ++closes; shown = false; }
    bool IsShown() const override { return shown; }
    // The operator presses Space.
    void Confirm()
    {
        callback();
        shown = false;
    }
};

class LumoFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        system = std::make_unique<TestSystem>();
        auto manual = std::make_unique<fakes::ManualClock>();
        clock = manual.get();
        sys().SetClock(std::move(manual));
        system->InstallMachine();
    }
    void TearDown() override
    {
        if (test)
            test->CloseTest();
        test.reset();
        system.reset();
    }
    // Loads the default definition, edited by the routine; raises what loading raises.
    TestMethod::TLumoTest& Load(const std::function<void(pugi::xml_node)>& edit = {})
    {
        file = system->WriteDefinition(edit);
        TestMethod::TTestForms forms;
        forms.RisePrompt = [this] {
            auto made = std::make_unique<RecordingRisePrompt>();
            prompt = made.get();
            return made;
        };
        test = std::make_unique<TestMethod::TLumoTest>(forms);
        test->LoadTestFile(file);
        return *test;
    }
    void SetParam(const char* key, const QString& value)
    {
        test->ParamItem(QString::fromLatin1(key))->SetValue(value);
    }
    Machine& machine() { return *system->machine; }
    fakes::RecordingDialog& dialog() { return system->window.dialog; }
    QString Status(int panel) { return system->window.Status(panel); }

    std::unique_ptr<TestSystem> system;
    std::unique_ptr<TestMethod::TLumoTest> test;
    RecordingRisePrompt* prompt = nullptr;
    fakes::ManualClock* clock = nullptr; // the system's clock, moved by the case (ms)
    QString file;
};

} // namespace tmfakes
