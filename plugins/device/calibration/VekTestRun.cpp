// The calibration run's commands: start, stop, the piston, the panel's
// manual steps and the record code; the ticks go to its TVekCaliRun.

#include "plugins/device/calibration/VekTest.h"

#include "plugins/device/calibration/VekTestView.h"
#include "package/files/SysFunction.h"
#include "plugins/device/model/Controller.h"
#include "plugins/device/model/SampleParam.h"
#include "plugins/device/model/VekDevice.h"
#include "package/registry/Sys.h"

// TestStateChanged uses this both to lock the panel's editing and to decide when to reset the
// speed after a run ends.
bool TVekTest::Running(TTestState state)
{
    return state != tsNone && state != tsAfter && state != tsStop;
}

void TVekTest::ShowRunStatus(const QString& text)
{
    sys().MainForm()->ShowStatus(5, text, false);
}

// The order matters. A new group number is settled before the precheck, and tsBefore is set only
// after m_run->Start succeeds, so a failed start leaves the test state unchanged.
bool TVekTest::Run()
{
    if (!PrepareRecord(true))
        return false;
    if (!RunPrecheck())
        return false;
    ShowRunStatus(QString::fromUtf8("开始校准"));
    // The speed is bound and set to custom only when none is bound yet; an existing binding is
    // left as it is.
    if (!m_channels->Speed()) {
        m_channels->BindSpeed();
        m_channels->ApplySpeedCustom(true);
    }
    m_channels->ApplyTimeFactor();
    if (!m_run->Start())
        return false;
    sys().SetTestState(tsBefore);
    return true;
}

bool TVekTest::RunPrecheck()
{
    // Protection limits are sent only when they have not been sent already, so repeated runs do
    // not resend them.
    if (!m_device->CheckReady() || !m_device->ControllerObject().WaitAfterStop())
        return false;
    if (!m_channels->ProtectSent() && !m_channels->SendProtectLimits()) {
        sys().Dialogs()->ShowError(QStringLiteral("保护参数发送失败!"));
        return false;
    }
    return true;
}

bool TVekTest::Execute()
{
    return m_run->Step();
}

bool TVekTest::Stop()
{
    return m_run->Stop();
}

bool TVekTest::ManualStep(bool fast)
{
    const auto& rows = m_procedure->Rows();
    // With no rows there is no last point to aim at, so this throws rather than returning false.
    if (rows.empty())
        throw EConvertError(QStringLiteral("校准点输入有误!"));
    const TTestJudge& judge = m_procedure->Judge();
    // The target is 10% beyond the last calibration point, in device units. For example, Check
    // "100" with UnitFactor 2 gives 100 × 1.1 × 2 = 220.
    const double target = StrToFloat(rows.back().Check) * 1.1 * judge.UnitFactor;
    return m_channels->LoadStep(fast ? judge.FastSpeed : judge.SlowSpeed, target);
}

bool TVekTest::Up()
{
    // Piston moves are refused while any test state other than tsNone is active.
    if (sys().TestState() != tsNone)
        return false;
    return m_device->ControllerObject().Up(DataIndex());
}

bool TVekTest::Position()
{
    if (sys().TestState() != tsNone)
        return false;
    return m_device->ControllerObject().Position(DataIndex());
}

bool TVekTest::PrepareRecord(bool newCode)
{
    if (!m_procedure->CheckTestParams())
        return false;
    if (newCode) {
        const QString code = m_store->NewCode(m_procedure->GroupNumber);
        // The panel is told only when the store returns a code that differs from the current one,
        // ignoring case.
        if (code.compare(m_procedure->GroupNumber, Qt::CaseInsensitive) != 0) {
            m_procedure->GroupNumber = code;
            if (IVekTestView* view = m_windows->View())
                view->GroupNumberChanged();
        }
    }
    return true;
}

void TVekTest::TestStateChanged(QObject* sender)
{
    auto* change = qobject_cast<TTCState*>(sender);
    if (!change)
        return;
    const bool running = Running(change->NewState);
    if (IVekTestView* view = m_windows->View()) {
        // This passes running as the panel's locked flag, so the inputs are locked exactly while a
        // run state holds.
        view->EnableEditing(running);
        // Hot keys live from tsEntry until tsFinally or tsStop. Other states leave them as they
        // are.
        if (change->NewState == tsEntry)
            view->RegisterHotKeys();
        else if (change->NewState == tsFinally || change->NewState == tsStop)
            view->UnregisterHotKeys();
    }
    // This runs even when no panel is open, so the speed is reset whenever a non-running state
    // arrives.
    if (!running)
        m_channels->ApplySpeedOpen(false, 0);
}
