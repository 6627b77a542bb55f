#pragma once

// What the test asks of its windows. The windows live in the plug-in's ui/
// part; the test, which must run without a display, sees only these.

#include "plugins/testmethod/common/run/TestSample.h"

#include "package/intf/BaseIntf.h"

#include <functional>
#include <memory>

class IKeyDisplayValue;
class IUI;

namespace TestMethod {

class TMethodTest;

// The piston-rise prompt: a small window shown while the operator watches
// the piston rise; confirming it (its button, or Space anywhere in the
// program while it is shown) calls the callback and closes it.
class IRisePrompt
{
public:
    virtual ~IRisePrompt() = default;
    // The routine called on confirmation (before the prompt closes).
    virtual void SetCallback(std::function<void()> callback) = 0;
    // Shows the prompt, not modal; harmless when shown.
    virtual void ShowPrompt() = 0;
    // Closes it without confirming; harmless when closed.
    virtual void ClosePrompt() = 0;
    virtual bool IsShown() const = 0;
};

// The test's run panel, as far as the test drives it. Placed by the panel's
// host; the panel tells the test when it goes (TMethodTest::SetRunPanel(nullptr)),
// and the test releases a panel still there when the test goes.
class ITestRunPanel
{
public:
    virtual ~ITestRunPanel() = default;
    // Commits a pending edit; true when the panel's values may be used.
    virtual bool CheckData() = 0;
    // Posts a pending edit of the parameter grid.
    virtual void CommitEdit() = 0;
    // Every parameter row from its item, the result grid rebuilt for KS
    // blocks (empty), the shape rows and the area refreshed.
    virtual void RefreshParams() = 0;
    // Editable: the operator may change parameters; running: a block is under way.
    virtual void SetEditState(bool editable, bool running) = 0;
    // Shows block n's (0-based) two result texts.
    virtual void SetBlockResult(int block, const QString& text1, const QString& text2) = 0;
    // Rows from..to-1 show "--", row to the two texts (the group row after a group).
    virtual void SetResultRow(int from, int to, const QString& text1, const QString& text2) = 0;
    // Empties both result columns of every row.
    virtual void ClearResults() = 0;
    // The test goes: the panel leaves it (touching it no more) and frees itself.
    virtual void ReleasePanel() = 0;
};

// A chart window fed with the samples of the current block. Enrolled in the
// test's ChartListeners by the window itself, which leaves before it goes.
class ITestChart
{
public:
    virtual ~ITestChart() = default;
    virtual void AddSample(const TTestSample& sample) = 0;
    // Clears the curve and restores the initial axes.
    virtual void ClearChart() = 0;
};

class TMethodTest;

// Makes the windows the test owns; the plug-in supplies the real ones,
// the tests their stand-ins. An empty maker makes nothing.
struct TTestForms
{
    std::function<std::unique_ptr<IRisePrompt>()> RisePrompt;
    // The run panel for the test: it enrols itself (SetRunPanel) and leaves
    // when it goes; the test frees one still there when its parts go.
    std::function<IUI*(TMethodTest& test)> RunPanel;
    // The new-group dialog over the test, modal: true when the operator
    // confirmed it and its values went into the test's parameters.
    std::function<bool(TMethodTest& test)> NewGroup;
    // The test-parameter list panel for the test (the host closes it).
    std::function<IUI*(TMethodTest& test)> TestParamList;
    // The configuration editor of a definition file, its owner the test
    // type; loaded, or nullptr when the file cannot be loaded.
    std::function<IUI*(IKeyDisplayValue* owner, const QString& fileName)> TestSettings;
    // A new chart window for the screen (IUI: the host closes it, it frees itself).
    std::function<IUI*(TMethodTest& test)> Chart;
    // The report query window over the test, shown modally until it closes.
    std::function<void(TMethodTest& test)> PrintQuery;
    // The environment-parameter form over the test, embedded in a host
    // (IUI: the host closes it, it frees itself).
    std::function<IUI*(TMethodTest& test)> CustomParam;
    // The manual online upload window over the test, modal.
    std::function<void(TMethodTest& test)> OnlineUpload;
};

} // namespace TestMethod
