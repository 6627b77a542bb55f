#pragma once

// A loaded elastic-modulus test run tick by tick on the fake machine, with
// a run panel that records what the test shows on it. The machine is loaded
// by hand ("TP01"), so every recorded sample counts for the break; forces
// in kN as the definition gives them.

#include "tests/support/AppTime.h"
#include "tests/testmethod/LumoFixture.h"

namespace tmfakes {

class RecordingRunPanel : public TestMethod::ITestRunPanel
{
public:
    QStringList calls; // "block 0 a|b", "row 1 3 a|b", "clear", "refresh", "edit 1 0"
    bool CheckData() override { calls << QStringLiteral("check"); return true; }
    void CommitEdit() override {}
    void RefreshParams() override { calls << QStringLiteral("refresh"); }
    void SetEditState(bool editable, bool running) override
    {
        calls << QStringLiteral("edit %1 %2").arg(editable).arg(running);
    }
    void SetBlockResult(int block, const QString& t1, const QString& t2) override
    {
        calls << QStringLiteral("block %1 %2|%3").arg(block).arg(t1, t2);
    }
    void SetResultRow(int from, int to, const QString& t1, const QString& t2) override
    {
        calls << QStringLiteral("row %1 %2 %3|%4").arg(from).arg(to).arg(t1, t2);
    }
    void ClearResults() override { calls << QStringLiteral("clear"); }
    void ReleasePanel() override { calls << QStringLiteral("release"); }
    // The calls of one kind ("block", "row", ...).
    QStringList Of(const QString& kind) const
    {
        QStringList found;
        for (const QString& call : calls)
            if (call.startsWith(kind + QLatin1Char(' ')) || call == kind)
                found << call;
        return found;
    }
};

class RunFixture : public LumoFixture
{
protected:
    // The default test loaded by hand, with the edits of the case.
    TestMethod::TLumoTest& LoadRun(const std::function<void(pugi::xml_node)>& edit = {})
    {
        appTime = std::make_unique<AppTime>();
        Load([&edit](pugi::xml_node root) {
            SetTp(root, "TP01", "True");
            if (edit)
                edit(root);
        });
        test->SetRunPanel(&panel);
        return *test;
    }
    static void SetTp(pugi::xml_node root, const char* key, const QString& value)
    {
        SetAttr(root.child("TESTPARAMLIST").first_child().find_child_by_attribute("key", key), "value", value);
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
    // From a started run to a loading block: the force rises past the entry
    // force over enough ticks for the rising readings.
    void EnterLoading()
    {
        for (double f : {6.0, 7.0, 8.0, 9.0, 10.0}) {
            if (sys().TestState() == tsTest)
                return;
            Tick(f);
        }
        ASSERT_EQ(Tick(11), tsTest) << qPrintable(Status(5));
    }
    // Loading at 10 kN a tick to the peak, then the force falls until the break.
    void LoadToBreak(double peak = 300)
    {
        double f = 20;
        while (f < peak && sys().TestState() == tsTest)
            Tick(f += 10);
        for (int i = 0; i < 10 && sys().TestState() == tsTest; ++i)
            Tick(peak - 30 * (i + 1));
        ASSERT_EQ(sys().TestState(), tsFinally);
    }
    QStringList Dialog(const QString& kind) const
    {
        QStringList found;
        for (const QString& call : system->window.dialog.calls)
            if (call.startsWith(kind + QLatin1String(": ")))
                found << call.mid(kind.size() + 2);
        return found;
    }
    QStringList ControllerCalls() { return machine().device.controller.calls; }

    void TearDown() override
    {
        LumoFixture::TearDown();
        appTime.reset();
    }

    RecordingRunPanel panel;
    std::unique_ptr<AppTime> appTime;
};

} // namespace tmfakes
