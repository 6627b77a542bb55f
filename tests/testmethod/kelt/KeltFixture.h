#pragma once

// A loaded strength test run tick by tick on the fake machine: the default
// strength definition (edited per case) activated in the test system, with
// a recording run panel and rise prompt and the system's manual clock.
// Forces in kN as the definition gives them.

#include "plugins/testmethod/kelt/KeltTest.h"
#include "tests/testmethod/RunFixture.h"

#include "package/files/PackedXml.h"

namespace tmfakes {

// The default strength definition's plain source in the repository.
inline QString KeltDefinitionSource()
{
    return QStringLiteral(OSTRANA_SOURCE_DIR "/data/test/xml/KELT01.xml");
}

class KeltFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        system = std::make_unique<TestSystem>();
        auto manual = std::make_unique<fakes::ManualClock>();
        clock = manual.get();
        sys().SetClock(std::move(manual));
        system->InstallMachine();
        appTime = std::make_unique<AppTime>();
    }
    void TearDown() override
    {
        if (test)
            test->CloseTest();
        test.reset();
        appTime.reset();
        system.reset();
    }
    // The default strength definition with the case's edits, loaded with a
    // control device ("TP01" False) unless byHand, with the forms' makers;
    // the recording panel enrolled unless the forms make a run panel.
    TestMethod::TKeltTest& Load(const std::function<void(pugi::xml_node)>& edit = {}, bool byHand = false)
    {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_file(qPrintable(KeltDefinitionSource())));
        pugi::xml_node root = document.document_element();
        SetAttr(root.child("TESTPARAMLIST").first_child().find_child_by_attribute("key", "TP01"), "value",
                byHand ? QStringLiteral("True") : QStringLiteral("False"));
        if (edit)
            edit(root);
        file = system->Path(QStringLiteral("test/xml/KELT01.xml"));
        SaveXMLFile(document, file);
        TestMethod::TTestForms made = forms;
        made.RisePrompt = [this] {
            auto made = std::make_unique<RecordingRisePrompt>();
            prompt = made.get();
            return made;
        };
        test = std::make_unique<TestMethod::TKeltTest>(made);
        test->LoadTestFile(file);
        if (!forms.RunPanel)
            test->SetRunPanel(&panel);
        return *test;
    }
    void SetParam(const char* key, const QString& value)
    {
        test->ParamItem(QString::fromLatin1(key))->SetValue(value);
    }
    // One tick of the main window: the clock moves, the machine reads force (kN).
    TTestState Tick(double force, int ms = 100)
    {
        clock->now += ms;
        machine().force.value = force * 1000;
        sys().RefreshSampleIndex();
        test->Execute();
        return sys().TestState();
    }
    // From a started run to a loading block: the force rises past the entry force.
    void EnterLoading()
    {
        for (double f : {6.0, 7.0, 8.0, 9.0, 10.0}) {
            if (sys().TestState() == tsTest)
                return;
            Tick(f);
        }
        ASSERT_EQ(Tick(11), tsTest) << qPrintable(Status(5));
    }
    // Loading 10 kN a tick to the peak, then falling until the break is declared.
    void LoadToBreak(double peak)
    {
        double f = 20;
        while (f < peak && sys().TestState() == tsTest)
            Tick(f += 10);
        for (int i = 0; i < 10 && sys().TestState() == tsTest; ++i)
            Tick(peak - 30 * (i + 1));
        ASSERT_EQ(sys().TestState(), tsFinally);
    }
    // A whole block: started, entered, loaded to the peak, broken and stored.
    void RunBlock(double peak)
    {
        ASSERT_TRUE(test->Run()) << Dialog("error").join(QLatin1Char('|')).toStdString();
        EnterLoading();
        LoadToBreak(peak);
        Tick(0);
        ASSERT_EQ(Tick(0), tsNone);
    }
    QStringList Dialog(const QString& kind) const
    {
        QStringList found;
        for (const QString& call : system->window.dialog.calls)
            if (call.startsWith(kind + QLatin1String(": ")))
                found << call.mid(kind.size() + 2);
        return found;
    }
    Machine& machine() { return *system->machine; }
    fakes::RecordingDialog& dialog() { return system->window.dialog; }
    QString Status(int panel) { return system->window.Status(panel); }

    TestMethod::TTestForms forms;
    std::unique_ptr<TestSystem> system;
    std::unique_ptr<AppTime> appTime;
    std::unique_ptr<TestMethod::TKeltTest> test;
    RecordingRunPanel panel;
    RecordingRisePrompt* prompt = nullptr;
    fakes::ManualClock* clock = nullptr;
    QString file;
};

} // namespace tmfakes
