#pragma once

#include "plugins/testmethod/common/MethodTest.h"
#include "plugins/testmethod/common/run/StepList.h"

#include <memory>

namespace TestMethod {

// A test of the elastic-modulus method: each block is cycled between the
// lower load F0 and the upper load Fa with holds, then loaded to failure;
// its results are the failure strength and the elastic modulus.
class TLumoTest : public TMethodTest
{
public:
    explicit TLumoTest(TTestForms forms = {});
    ~TLumoTest() override;

    // The program of a block: (+v, F0, h1), (+v, Fa, h1), (-v, F0, h2);
    // cycles - 1 times (+v, Fa, h2), (-v, F0, h2); (+v, Fa, h2), (-v, F0, h1),
    // (+v, Fa, h1); then +v without target and hold until the break. v from
    // "SD" (strict), h1 "P08" (90 s), h2 "P09" (60 s). The error text, empty
    // when built: "重复次数不能小于2", "F0\Fa必须大于0".
    QString BuildModulusSteps();
    // Builds the program and sends its first step, then sets tsBefore; without
    // a control device no program is sent and the run goes on at once. A
    // program that cannot be built, has no step or cannot be sent is shown as
    // a message (the error of BuildModulusSteps, "无步骤可执行!" or
    // "发送步骤失败!") and the run does not start.
    void SendSteps() override;
    // The status-line text of a step: its speed, target and hold.
    QString StepText(const TStepValue& step);
    // Block n's strength ("lz" pattern over PeakLoad / area) and modulus.
    void CalcBlockResult(int n) override;
    // The last block's modulus computed again (after the gauge length and
    // deformations were entered), shown on the run panel and stored; a
    // complete group is computed, stored and shown again. Its strength stays.
    void RecalcLastBlock() override;

    TStepList& Steps() { return *m_steps; }
    int CurrentStep() const { return m_currentStep; }
    float F0() const { return m_f0; }
    float Fa() const { return m_fa; }

protected:
    void CreateParts() override;
    void FreeParts() override;
    void DropBindings() override;
    // Steps.Advance, announcing each new step; true on the last step.
    bool AdvanceProgram() override;
    // "试验加载中 " with the step last announced.
    QString LoadingText() override;
    // The cycle program's 2 × "P00" + 5 travels and its holds: "P08" four
    // times, "P09" 2 × "P00" times (the last step's hold lasts until the break).
    void LoadProgramSpan(int& travels, double& holds) const override;

private:
    // "P02" and "P03" as F0 and Fa (0 when not numbers).
    void ReadCycleLoads();
    void AnnounceStep(int index, const char* prefix);

    std::unique_ptr<TStepList> m_steps;
    int m_currentStep = -1;
    bool m_refusalTold = false; // the operator was told that a step could not be sent
    float m_f0 = 0; // N
    float m_fa = 0; // N
};

} // namespace TestMethod
