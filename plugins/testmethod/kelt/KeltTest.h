#pragma once

#include "plugins/testmethod/common/MethodTest.h"

namespace TestMethod {

class TKeltOnlineData;

// A test of the strength method: each block is loaded in one step until it
// fails; its results are the failure force and the strength (force per area).
// Everything else runs as for the modulus test.
class TKeltTest : public TMethodTest
{
public:
    explicit TKeltTest(TTestForms forms = {});

    // The single load step to the controller: kind 1 at the "SD" rate
    // (strict, N/s), towards "MB" when entered (strict, N), held "BC" s when
    // entered (strict integer; sent as it stands), else no target and a hold
    // until the break (65535). False without a control device or its
    // controller, or when the controller does not take the step. Sent: the
    // test-time channel's Rate := the speed.
    bool SendSingleStep();
    // Sends the step (nothing without a control device): a refused step
    // stops the machine and shows "发送步骤失败!", the test stays idle;
    // otherwise the speed channels, the damping, the step's text in status
    // panel 5 ("预加载 ..."), and tsBefore.
    void SendSteps() override;
    // StepDescription from "SD", "MB" and "BC" (rate, target and hold as the
    // operator entered them); "面积有误" when a stress needs an area of 0.
    void LoadStepText();
    const QString& StepDescription() const { return m_stepDescription; }

    // Block n's force and strength texts ("lz", "qd" of "RESULT").
    void CalcBlockStrength(int n);
    // CalcBlockStrength; with the rule "R11" the operator is asked whether
    // the break lies between the two loads: No stars the strength text.
    void CalcBlockResult(int n) override;

    // The report's captions: the force "力值" (in the block set with the
    // force unit's sign) and the strength "强度(MPa)".
    TPrintFieldLists PrintFieldLists() override;

    // Editable in tsNone, tsAfter, tsStop (and for no sender), and then only
    // before a group's first block or once it is complete; running when
    // not editable by state. When editable by state the damping goes.
    void TestStateChanged(QObject* sender) override;

    // ---- online (KeltTestOnline.cpp)
    // The online state (nullptr while the parts are not made).
    TKeltOnlineData* KeltOnline() const;
    // As the modulus test's, but a sample table offers no group numbers: it
    // is picked from on the run panel.
    bool OnlineGroupNumbers(QStringList& numbers, bool& open) const override;
    // The per-block field list fetched afresh from the online module (its failure ignored).
    void RefreshSingleFields();
    // Every sample of block bmxh's stored curve as one on-time record: for a
    // CHANNEL field "TIME" the sample's time, "LOAD" its load (N), any other
    // field empty; the errors of these uploads are not reported. A curve that
    // cannot be read whole, or holds more samples than the block can record
    // (ReadStoredCurve, speed the block's own in N/s), sends nothing and
    // raises what ReadStoredCurve raised. The samples sent.
    int UploadBlockCurve(const QString& code, int bmxh, double speed, bool overwrite);

protected:
    // The break detectors work on every sample: the one step lasts until the break.
    bool AdvanceProgram() override { return true; }
    // "试验加载中 " + StepDescription.
    QString LoadingText() override;
    // R00 is the strength mean; the others as for the modulus.
    TGroupResult GroupResult(const TGroupRuleSettings& settings, std::span<TQDData> blocks) override;
    // The info row keeps no program values.
    QStringList InfoProgramKeys() const override { return {}; }
    // The online state with the sample table a module may offer.
    std::unique_ptr<TOnlineData> MakeOnlineData() override;
    // The sample table split off the group list; "ZH" emptied when the module
    // admits only its own numbers, then taken from the first plain group
    // number (a sample table is picked from on the run panel).
    void TakeOnlineGroupNumber() override;
    // The per-block field list fetched afresh before each block.
    void BeforeLoadProgram() override;
    // Before each stored block's record: the per-block field list fetched
    // afresh, and the block's curve uploaded sample by sample when the module
    // asks for on-time fields; a curve that cannot be read is named with its
    // block ("第<n>块: ...") and its record is not sent.
    QString BeforeOnlineBlock(const TDataSet& row, bool overwrite) override;

private:
    // True when the operator entered a value for the PARAM item.
    bool Entered(const char* key) const;
    // The number of an item as the operator entered it (through ParamItemValue; 0 when none).
    double ItemNumber(const char* key) const;

    QString m_stepDescription;
};

} // namespace TestMethod
