#include "plugins/testmethod/lumo/LumoTest.h"

#include "plugins/testmethod/lumo/ModulusResult.h"
#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"

#include <algorithm>

namespace TestMethod {

namespace {
QString Param(const TMethodTest& test, const char* key)
{
    return test.GetParamValue(QString::fromLatin1(key));
}
} // namespace

TLumoTest::TLumoTest(TTestForms forms)
    : TMethodTest(std::move(forms))
    , m_steps(std::make_unique<TStepList>())
{
}

TLumoTest::~TLumoTest()
{
    // The program's references go before the bindings they borrow.
    if (m_steps)
        m_steps->DropReferences();
}

void TLumoTest::CreateParts()
{
    TMethodTest::CreateParts();
    if (!m_steps)
        m_steps = std::make_unique<TStepList>();
}

void TLumoTest::FreeParts()
{
    TMethodTest::FreeParts();
    m_steps = std::make_unique<TStepList>();
    m_currentStep = -1;
}

void TLumoTest::DropBindings()
{
    if (m_steps)
        m_steps->DropReferences();
    TMethodTest::DropBindings();
}

// ---- load program ----------------------------------------------------------------------------

void TLumoTest::ReadCycleLoads()
{
    m_f0 = float(TextToFloat(Param(*this, "P02"), 0));
    m_fa = float(TextToFloat(Param(*this, "P03"), 0));
}

QString TLumoTest::BuildModulusSteps()
{
    const int cycles = TextToInt(Param(*this, "P00"), 0);
    ReadCycleLoads();
    if (cycles < 2)
        return Utf8("重复次数不能小于2");
    if (m_f0 <= 0 || m_fa <= 0)
        return Utf8("F0\\Fa必须大于0");
    const float v = float(GetSpeed());
    const int h1 = TextToInt(Param(*this, "P08"), 90);
    const int h2 = TextToInt(Param(*this, "P09"), 60);
    IExportControlChannel* channel = ControlSource();
    const auto add = [this, channel](float speed, float target, int hold) {
        TStepValue step;
        step.Kind = 0;
        step.SpeedChannel = channel;
        step.Speed = speed;
        step.TargetChannel = channel;
        step.Target = target;
        step.HoldChannel = channel;
        step.Hold = hold;
        m_steps->Add(step);
    };
    m_steps->Clear();
    add(v, m_f0, h1);
    add(v, m_fa, h1);
    add(-v, m_f0, h2);
    for (int i = 1; i < cycles; ++i) {
        add(v, m_fa, h2);
        add(-v, m_f0, h2);
    }
    add(v, m_fa, h2);
    add(-v, m_f0, h1);
    add(v, m_fa, h1);
    TStepValue last;
    last.SpeedChannel = channel;
    last.Speed = v;
    last.Hold = TStepList::kHoldUntilBreak;
    m_steps->Add(last);
    return QString();
}

void TLumoTest::SendSteps()
{
    TSys& s = sys();
    if (NoControlDevice()) {
        // No program reaches a machine that is loaded by hand; F0 and Fa
        // still come from the parameters for the block's modulus.
        ReadCycleLoads();
        m_steps->Clear();
        m_currentStep = -1;
        s.SetTestState(tsBefore);
        return;
    }
    const QString error = BuildModulusSteps();
    if (!error.isEmpty()) {
        s.Dialogs()->ShowMessage(error);
        return;
    }
    if (m_steps->Count() == 0) {
        s.Dialogs()->ShowMessage(Utf8("无步骤可执行!"));
        return;
    }
    IController* controller = ControlDevice() ? ControlDevice()->GetController() : nullptr;
    m_refusalTold = false;
    if (!m_steps->Start(controller, LoadChannel(), TimeChannel())) {
        // An unanswered step may still have reached the controller (its echo
        // lost): the machine is stopped before the run is given up.
        const QString failure = StopMachine();
        s.Dialogs()->ShowMessage(Utf8("发送步骤失败!"));
        ReportStopFailure(failure);
        return;
    }
    if (!LoadSpeedChannel() || !StrengthSpeedChannel())
        FindSpeedChannels();
    m_currentStep = m_steps->CurrentIndex();
    AnnounceStep(m_currentStep, "预加载 ");
    s.SetTestState(tsBefore);
}

void TLumoTest::AnnounceStep(int index, const char* prefix)
{
    TStepValue step;
    if (!m_steps->GetStep(index, step))
        return;
    SetSpeedDamping(true, step.Speed);
    ShowStatus(5, Utf8(prefix) + StepText(step));
}

bool TLumoTest::AdvanceProgram()
{
    if (m_steps->Advance()) {
        const int index = m_steps->CurrentIndex();
        if (index >= 0 && index > m_currentStep) {
            AnnounceStep(index, "试验加载中 ");
            m_currentStep = index;
        }
    } else if (m_steps->Refused()) {
        // The program ended at a step the controller did not take: no
        // success to report. The block records on until it is stopped.
        const QString text = Utf8("发送加载步骤失败,加载程序已结束!");
        ShowStatus(5, text);
        if (!m_refusalTold) {
            m_refusalTold = true;
            sys().Dialogs()->ShowError(m_steps->StopFailed() ? text + QLatin1Char('\n') + Utf8("控制器停止失败!") : text);
        }
    } else {
        ShowStatus(5, Utf8("步骤执行完毕"));
    }
    return m_currentStep < 0 || m_currentStep >= m_steps->Count() - 1;
}

void TLumoTest::LoadProgramSpan(int& travels, double& holds) const
{
    // As BuildModulusSteps builds it, with its defaults.
    constexpr int kMostCycles = 100000; // far past any program, and no overflow below
    const int cycles = std::clamp(TextToInt(Param(*this, "P00"), 0), 0, kMostCycles);
    const double h1 = std::max(0, TextToInt(Param(*this, "P08"), 90));
    const double h2 = std::max(0, TextToInt(Param(*this, "P09"), 60));
    travels = 2 * cycles + 5;
    holds = 4 * h1 + 2 * double(cycles) * h2;
}

QString TLumoTest::LoadingText()
{
    TStepValue step;
    if (!m_steps->GetStep(m_currentStep, step))
        return TMethodTest::LoadingText();
    return Utf8("试验加载中 ") + StepText(step);
}

QString TLumoTest::StepText(const TStepValue& step)
{
    TUnitListItem& unit = UnitItem();
    const double k = unit.k;
    TParamAttrItem* sd = ParamItem(QStringLiteral("SD"));
    double v = TextToFloat(ParamItemValue(sd), 0);
    if (step.Speed < 0)
        v = -v;
    QString text;
    if (IsStressItem(sd)) {
        const double area = Area();
        if (area == 0)
            return Utf8("面积有误");
        text = Utf8("加载速度:") + FormatStr(v, 3) + Utf8("MPa/s(") + FormatStr(v * area / k, 3) + unit.sign
            + Utf8("/s)");
    } else {
        text = Utf8("加载速度:") + FormatStr(v / k, 3) + unit.sign + Utf8("/s");
    }
    if (step.TargetChannel && step.Target > 0)
        text += Utf8(" 目标值:") + FormatStr(step.Target / k, 3) + unit.sign;
    if (step.HoldChannel && step.Hold != 0)
        text += Utf8(" 保持时间:") + FormatStr(double(step.Hold), 0) + Utf8("s");
    return text;
}

// ---- block result ----------------------------------------------------------------------------

void TLumoTest::CalcBlockResult(int n)
{
    TQDData& block = BlockData(n);
    TParamAttrItem* result = ParamGroup(QStringLiteral("RESULT"));
    const QString lz = result ? result->GetAttrValue(QStringLiteral("lz")) : QString();
    const QString qd = result ? result->GetAttrValue(QStringLiteral("qd")) : QString();
    const float area = Area();
    if (area <= 0) {
        block.Text1 = Utf8("面积有误");
        block.Text2 = Utf8("面积有误*");
        return;
    }
    block.Text1 = Format(lz, {double(Record().PeakLoad() / area)});
    if (Param(*this, "P07") != QLatin1String("0")) {
        block.Text2 = Utf8("结果无效*");
        return;
    }
    TModulusInput input;
    input.F0 = m_f0;
    input.Fa = m_fa;
    input.Area = area;
    input.L = float(TextToFloat(Param(*this, "P04"), 0));
    input.E0 = float(TextToFloat(Param(*this, "P05"), 0));
    input.Ea = float(TextToFloat(Param(*this, "P06"), 0));
    input.XS = float(TextToFloat(Param(*this, "XS"), 1));
    block.Text2 = ModulusText(input, qd);
}

void TLumoTest::RecalcLastBlock()
{
    // Once the key values of the next group are chosen, what is typed is
    // the next group's: the group stored keeps the results of its own.
    if (BlockCount() <= 0 || GroupKeysChanged())
        return;
    const int n = BlockCount() - 1;
    // The strength stays as the block's end computed it: the record may hold
    // the samples of a later block that was stopped and not kept.
    const TQDData previous = Block(n);
    CalcBlockResult(n);
    BlockData(n).Text1 = previous.Text1;
    // Shown once stored; a failed write leaves the block as it was.
    const QStringList failures = Store().SaveLastBlockAgain(previous);
    for (const QString& failure : failures)
        sys().Dialogs()->ShowError(failure);
    // A complete group stored again is handed on again, as after its last block.
    if (failures.isEmpty() && BlockTarget() == BlockCount())
        Online().UploadCompletedGroup();
}

} // namespace TestMethod
