/*
 * Runs a strength block as one controller step and turns its peak into force and strength texts.
 * SendSteps sends the step that SendSingleStep builds from the SD, MB and BC items, then describes
 * it with LoadStepText, whose text LoadingText later shows. CalcBlockResult fills each block's
 * texts through CalcBlockStrength, GroupResult hands the group to StrengthGroupRule, and
 * PrintFieldLists names the report captions. TestStateChanged locks the run panel's parameters
 * while the state or a half-done group forbids edits.
 */
#include "plugins/testmethod/kelt/KeltTest.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/print/PrintDataFields.h"
#include "plugins/testmethod/kelt/StrengthResult.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/files/Format.h"
#include "package/files/SysFunction.h"
#include "package/registry/Sys.h"

namespace TestMethod {

namespace {
constexpr int kStepKind = 1;
constexpr int kHoldUntilBreak = 65535; // s: the controller holds until the specimen fails

// The item's value text through GetParamValue, not yet parsed.
QString Param(const TMethodTest& test, const char* key)
{
    return test.GetParamValue(QString::fromLatin1(key));
}

// An attribute of the RESULT group; empty when the definition has no such group.
QString ResultAttr(const TMethodTest& test, const char* name)
{
    TParamAttrItem* result = test.ParamGroup(QStringLiteral("RESULT"));
    return result ? result->GetAttrValue(QString::fromLatin1(name)) : QString();
}
} // namespace

TKeltTest::TKeltTest(TTestForms forms)
    : TMethodTest(std::move(forms))
{
}

// ---- load step -------------------------------------------------------------------------------

bool TKeltTest::SendSingleStep()
{
    // Both the control device and its controller must exist; either missing leaves the step
    // unsent.
    IController* controller = ControlDevice() ? ControlDevice()->GetController() : nullptr;
    if (!controller)
        return false;
    IExportControlChannel* channel = ControlSource();
    TStepValue step;
    // The speed always rides the control source channel; the target and hold channels stay unset
    // unless their items are entered.
    step.Kind = kStepKind;
    step.SpeedChannel = channel;
    step.Speed = GetSpeed();
    // An empty entry is no target (or hold); its factor "k" is not applied to nothing.
    if (Entered("MB")) {
        step.TargetChannel = channel;
        step.Target = StrToFloatAt(ValueAt("PARAM", QStringLiteral("MB")), Param(*this, "MB"));
    }
    if (Entered("BC")) {
        step.HoldChannel = channel;
        step.Hold = StrToIntAt(ValueAt("PARAM", QStringLiteral("BC")), Param(*this, "BC"));
    } else {
        // Without BC the hold is 65535 and no hold channel is set.
        step.Hold = kHoldUntilBreak;
    }
    bool sent = false;
    // A controller that throws counts as one that refused the step.
    try {
        sent = controller->RunStep(step);
    } catch (const std::exception&) {
        sent = false;
    }
    // The time channel's rate follows the speed only once the controller took the step.
    if (sent)
        TimeChannel()->Rate = step.Speed;
    return sent;
}

void TKeltTest::SendSteps()
{
    TSys& s = sys();
    // Without a control device only the state moves to tsBefore.
    if (!NoControlDevice()) {
        if (!SendSingleStep()) {
            // An unanswered step may still have reached the controller (its
            // echo lost): the machine is stopped before the run is given up.
            const QString failure = StopMachine();
            s.Dialogs()->ShowMessage(Utf8("发送步骤失败!"));
            ReportStopFailure(failure);
            // Returning here skips tsBefore, so the run does not start.
            return;
        }
        // Both speed channels are searched again when either is missing.
        if (!LoadSpeedChannel() || !StrengthSpeedChannel())
            FindSpeedChannels();
        SetSpeedDamping(true, GetSpeed());
        LoadStepText();
        ShowStatus(5, Utf8("预加载 ") + m_stepDescription);
    }
    s.SetTestState(tsBefore);
}

bool TKeltTest::Entered(const char* key) const
{
    TParamAttrItem* item = ParamItem(QString::fromLatin1(key));
    // A value of only blanks counts as not entered.
    return item && !item->GetValue().trimmed().isEmpty();
}

// Used only for the description: a malformed entry reads as absent here, while SendSingleStep
// parses its items strictly.
double TKeltTest::ItemNumber(const char* key) const
{
    try {
        return TextToFloat(ParamItemValue(ParamItem(QString::fromLatin1(key))), 0);
    } catch (const std::exception&) {
        return 0; // a malformed factor: no number
    }
}

void TKeltTest::LoadStepText()
{
    // Entries given as stress are converted to force by area / k: SD = 0.5 with area 2500 and k
    // 1000 shows 0.5 MPa/s beside 1.25 in the unit's sign per second; a force entry is divided by
    // k, so 1500 with k 1000 shows 1.5.
    TUnitListItem& unit = UnitItem();
    const double k = unit.k;
    const double area = Area();
    const auto stress = [this](const char* key) { return IsStressItem(ParamItem(QString::fromLatin1(key))); };
    QString text;
    const double v = ItemNumber("SD");
    if (stress("SD")) {
        // A stress cannot be converted without an area: the whole description becomes the error,
        // whatever MB and BC hold.
        if (area == 0) {
            m_stepDescription = Utf8("面积有误");
            return;
        }
        text = Utf8("加载速度:") + FormatStr(v, 3) + Utf8("MPa/s(") + FormatStr(v * area / k, 3) + unit.sign
            + Utf8("/s)");
    } else {
        text = Utf8("加载速度:") + FormatStr(v / k, 3) + unit.sign + Utf8("/s");
    }
    const double b = ItemNumber("MB");
    // A target that is 0, blank or malformed is left out of the text.
    if (b != 0) {
        if (stress("MB")) {
            if (area == 0) {
                m_stepDescription = Utf8("面积有误");
                return;
            }
            text += Utf8(" 目标值:") + FormatStr(b, 3) + Utf8("MPa(") + FormatStr(b * area / k, 3) + unit.sign
                + Utf8(")");
        } else {
            text += Utf8(" 目标值:") + FormatStr(b / k, 3) + unit.sign;
        }
    }
    const double c = ItemNumber("BC");
    // The hold is shown in whole seconds and left out when 0, although the step then holds 65535.
    if (c != 0)
        text += Utf8(" 保持时间:") + FormatStr(c, 0) + Utf8("s");
    m_stepDescription = text;
}

QString TKeltTest::LoadingText()
{
    return Utf8("试验加载中 ") + m_stepDescription;
}

// ---- block result ----------------------------------------------------------------------------

void TKeltTest::CalcBlockStrength(int n)
{
    TStrengthInput input;
    input.PeakLoad = Record().PeakLoad();
    input.Area = Area();
    input.XS = float(TextToFloat(Param(*this, "XS"), 1));
    input.K = UnitItem().k;
    input.Lz = ResultAttr(*this, "lz");
    input.Qd = ResultAttr(*this, "qd");
    // The peak load, area, XS factor and unit factor become the force and strength texts,
    // formatted by the lz and qd attributes.
    const TStrengthTexts texts = StrengthTexts(input);
    TQDData& block = BlockData(n);
    block.Text1 = texts.Force;
    block.Text2 = texts.Strength;
}

void TKeltTest::CalcBlockResult(int n)
{
    CalcBlockStrength(n);
    TParamAttrItem* result = ParamGroup(QStringLiteral("RESULT"));
    // Only the rule R11, in any letter case, asks about the break position; without a RESULT group
    // the computed texts stand.
    if (!result || result->GetValue().compare(QLatin1String("R11"), Qt::CaseInsensitive) != 0)
        return;
    if (!sys().Dialogs()->Ask(Utf8("系统提示"), Utf8("折断是否位于两个集中荷载之内?")))
        BlockData(n).Text2 = QLatin1Char('*') + BlockData(n).Text2;
}

TGroupResult TKeltTest::GroupResult(const TGroupRuleSettings& settings, std::span<TQDData> blocks)
{
    return StrengthGroupRule(settings, blocks);
}

// ---- report -----------------------------------------------------------------------------------

TPrintFieldLists TKeltTest::PrintFieldLists()
{
    QString sign;
    try {
        // A missing unit raises; the force caption then reads 力值() with an empty sign.
        sign = UnitItem().sign;
    } catch (const std::exception&) {
        sign.clear(); // no unit: the caption without its sign
    }
    TPrintCaptions captions;
    captions.InfoResult1 = Utf8("力值");
    captions.InfoResult2 = Utf8("试验结果");
    captions.ParamResult1 = Utf8("力值(") + sign + QLatin1Char(')');
    captions.ParamResult2 = Utf8("强度(MPa)");
    // The field lists come from test/xml/<key>.xml under the application path, with these
    // captions.
    return TestMethod::PrintFieldLists(
        FileInFolder(sys().SysRoot()->AppPath() + QStringLiteral("test/xml"), GetKey() + QStringLiteral(".xml")), captions);
}

// ---- state -----------------------------------------------------------------------------------

void TKeltTest::TestStateChanged(QObject* sender)
{
    bool editable = true;
    // A sender that is not a state change leaves the panel editable.
    if (auto* change = qobject_cast<TTCState*>(sender))
        editable = change->NewState == tsNone || change->NewState == tsAfter || change->NewState == tsStop;
    // A group half done keeps its parameters: its blocks belong to one record.
    const int done = BlockCount();
    // With a target of 3 blocks, 1 or 2 done locks the parameters; 0 or 3 leaves them free.
    const bool groupOpen = done > 0 && done < BlockTarget();
    if (RunPanel())
        RunPanel()->SetEditState(editable && !groupOpen, !editable);
    if (editable)
        SetSpeedDamping(false, 0);
}

} // namespace TestMethod
