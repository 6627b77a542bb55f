#pragma once

// A controller that records what it is told, for the tests and the fixture
// plug-ins (header only: a plug-in includes it without the test helpers).

#include "package/intf/DeviceIntf.h"
#include "package/model/KeyDisplayValue.h"

#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace fakes {

// How a controller answers Stop and Reset.
enum class Answer { Done, Refused, Raises };

class RecordingController : public TKeyDisplayValue, public virtual IController
{
public:
    // Every command, as it arrived: "Up 1", "Position 1", "Stop", "Reset", "SetProtect 1".
    QStringList calls;
    std::vector<TStepValue> steps; // every RunStep, as it arrived
    std::vector<TProtectValue> protects;
    Answer answer = Answer::Done;  // of Stop and Reset; Raises throws "no echo"
    int refuseStepsFrom = -1;      // RunStep answers false from this call on (0-based)
    bool answerProtect = true;
    // Told of every command after it is recorded (a fixture plug-in logs them).
    std::function<void(const QString& call)> onCall;
    // The controller monitor handed out; none when not set.
    std::function<IUI*()> controllerUI;

    int Count(const QString& call) const { return int(calls.count(call)); }

    IUI* GetControllerUI() override { return controllerUI ? controllerUI() : nullptr; }
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    bool IsConnected() override { return true; }
    void Start() override {}
    bool Up(int channel) override
    {
        Record(QStringLiteral("Up %1").arg(channel));
        return true;
    }
    bool Position(int channel) override
    {
        Record(QStringLiteral("Position %1").arg(channel));
        return true;
    }
    bool Stop() override
    {
        Record(QStringLiteral("Stop"));
        return Respond();
    }
    bool Reset() override
    {
        Record(QStringLiteral("Reset"));
        return Respond();
    }
    void Keep() override {}
    IStepRule* GetStepRule() override { return nullptr; }
    bool RunStep(const TStepValue& step) override
    {
        const bool refused = refuseStepsFrom >= 0 && int(steps.size()) >= refuseStepsFrom;
        steps.push_back(step);
        return !refused;
    }
    void SendStep() override {}
    int Reserved3() override { return 0; }
    int GetStepKind() override { return 0; }
    void Reserved4() override {}
    bool SetProtect(int channel, const TProtectValue& protect) override
    {
        Record(QStringLiteral("SetProtect %1").arg(channel));
        protects.push_back(protect);
        return answerProtect;
    }
    TDeviceState GetDeviceState() override { return dsNone; }
    int GetValve() override { return 0; }

private:
    void Record(const QString& call)
    {
        calls << call;
        if (onCall)
            onCall(call);
    }
    bool Respond() const
    {
        if (answer == Answer::Raises)
            throw std::runtime_error("no echo");
        return answer == Answer::Done;
    }
};

} // namespace fakes
