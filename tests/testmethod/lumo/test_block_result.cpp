// Parameter values, the specimen area and the block result of a loaded
// elastic-modulus test.
#include "tests/testmethod/LumoFixture.h"

#include "package/registry/SysException.h"

using namespace TestMethod;
using tmfakes::LumoFixture;

namespace {

class LumoValues : public LumoFixture
{
protected:
    // Every test here starts from the loaded default definition with its area already computed,
    // 22500 mm² for the 150 mm cube.
    void SetUp() override
    {
        LumoFixture::SetUp();
        Load();
        test->UpdateArea(); // as before every block
    }
    // A block of the given peak (N) recorded; F0 and Fa read as the program does.
    void RecordBlock(float peak)
    {
        // An empty string from BuildModulusSteps means no error; per the helper's comment, this is
        // where F0 and Fa are read. One sample at time 1 then carries the peak.
        ASSERT_EQ(test->BuildModulusSteps(), QString());
        test->InitRecord(TBreakSettings{}, 0);
        test->ProcessSample(1, peak);
    }
    // Sets the SS item's "used" attribute to "0" so the area is taken from GG instead of a shape
    // formula, then recomputes it.
    void SetGG(const QString& area)
    {
        test->ParamItem(QStringLiteral("SS"))->GetAttr(
            test->ParamItem(QStringLiteral("SS"))->IndexOfAttr(QStringLiteral("used")))->SetValue(QStringLiteral("0"));
        SetParam("GG", area);
        test->UpdateArea();
    }
};

} // namespace

TEST_F(LumoValues, ParamValuesFollowValueTypeFactorAndStressRates)
{
    EXPECT_EQ(test->GetParamValue("SS"), "S150") << "valuetype key: the key of the chosen child";
    EXPECT_EQ(test->GetParamValue("P02"), "11250") << "11.25 kN × k 1000";
    EXPECT_EQ(test->GetParamValue("NOSUCH"), "");

    // "SD" in MPa/s is a stress rate: 0.5 MPa/s on 10 000 mm² is 5000 N/s.
    SetParam("SS", QString::fromUtf8("立方体100"));
    // Switching to the 100 mm cube recomputes the area as 10000 mm².
    test->UpdateArea();
    EXPECT_FLOAT_EQ(test->Area(), 10000);
    EXPECT_EQ(test->GetParamValue("SD"), "5000");
    // GetSpeed gives the same 5000 N/s as a number that GetParamValue gives as text.
    EXPECT_EQ(test->GetSpeed(), 5000);

    // A force rate in kN/s with its factor.
    TParamAttrItem* sd = test->ParamItem("SD");
    // SD is relabelled as a force rate in kN/s and given a k attribute of 1000, so the entry 10
    // reads as 10000 N/s.
    sd->SetDisplay(QString::fromUtf8("加载速度(kN/s)"));
    sd->AttrAppend("k")->SetValue("1000");
    sd->SetValue("10");
    EXPECT_EQ(test->GetParamValue("SD"), "10000");

    SetParam("P02", "abc");
    EXPECT_THROW(test->GetParamValue("P02"), EConvertError) << "a factor makes the reading strict";
    SetParam("SD", "");
    // An empty SD entry makes GetSpeed throw as well.
    EXPECT_THROW(test->GetSpeed(), EConvertError);
}

TEST_F(LumoValues, TheAreaComesFromTheShapeFormulaOrTheGivenArea)
{
    EXPECT_FLOAT_EQ(test->Area(), 22500) << "cube 150 of the default definition";
    EXPECT_FLOAT_EQ(test->AxisList()->Strength()->Area, 22500);

    SetParam("SS", QString::fromUtf8("圆柱体"));
    test->UpdateArea();
    EXPECT_NEAR(test->Area(), 17671.46, 0.01) << "π d² / 4 with d = 150";

    SetParam("SS", QString::fromUtf8("立方体150"));
    // The cube's first shape value is set to 200. The expected 30000 mm² is 200 × 150.
    test->SetShapeValue(0, "200");
    EXPECT_FLOAT_EQ(test->Area(), 30000) << "a shape value recomputes the area";

    TParamAttrItem* cube = test->ParamItem("SS")->GetChildByKey("S150");
    // A formula naming [SP3] fails to evaluate, and the area falls back to 0.
    cube->GetAttr(cube->IndexOfAttr("exp"))->SetValue("[SP0]*[SP3]");
    test->UpdateArea();
    EXPECT_EQ(test->Area(), 0) << "a formula that fails gives 0";
    cube->GetAttr(cube->IndexOfAttr("exp"))->SetValue("[SP0]*(0-[SP1])");
    test->UpdateArea();
    EXPECT_EQ(test->Area(), 0) << "a negative area is no area";

    // From here on the shape is unused, so the area follows the GG text. Negative or non-numeric
    // text gives 0, and the strength axis sees that 0 too.
    SetGG("12345");
    EXPECT_FLOAT_EQ(test->Area(), 12345) << "without a used shape: GG";
    SetGG("-100");
    EXPECT_EQ(test->Area(), 0);
    EXPECT_EQ(test->AxisList()->Strength()->Area, 0);
    SetGG("x");
    EXPECT_EQ(test->Area(), 0);
}

TEST_F(LumoValues, BlockResultIsTheStrengthAndTheSteppedModulus)
{
    // The modulus is (Fa − F0)/area × L/(Ea − E0). For the first row, 213750 N / 22500 mm² = 9.5
    // MPa; 9.5 × 150 / 0.04 = 35625. A numeric qd is a rounding step: 35625/500 = 71.25 gives 71,
    // so 35500. In the half-to-even rows, 36250/500 = 72.5 goes to 72 (36000) and 36750/500 = 73.5
    // to 74 (37000). XS scales the modulus, so 0.5 gives 18125. Every error text ends with a star.
    struct Case
    {
        const char* name;
        const char* gg;  // area, mm²
        const char* p02; // F0, kN
        const char* p03; // Fa, kN
        const char* l;
        const char* e0;
        const char* ea;
        const char* xs;
        const char* p07;
        const char* qd;
        float peak; // N
        const char* text1;
        const char* text2;
    } cases[] = {
        {"pattern: whole MPa", "22500", "11.25", "225", "150", "0.01", "0.05", "1", "0", "%.0f", 675000, "30.0",
         "35625"},
        {"step 500", "22500", "11.25", "225", "150", "0.01", "0.05", "1", "0", "500", 675000, "30.0", "35500"},
        {"step 0.1 prints the single", "22500", "11.25", "225", "150", "0.01", "0.0517", "1", "0", "0.1", 675000,
         "30.0", "34172.7"},
        {"half to even, down", "20000", "125", "3750", "100", "0.25", "0.75", "1", "0", "500", 700000, "35.0",
         "36000"},
        {"half to even, up", "20000", "125", "3800", "100", "0.25", "0.75", "1", "0", "500", 700000, "35.0",
         "37000"},
        {"qd 0 is step 1", "20000", "125", "3750", "100", "0.25", "0.75", "1", "0", "0", 700000, "35.0", "36250"},
        {"coefficient", "20000", "125", "3750", "100", "0.25", "0.75", "0.5", "0", "%.0f", 700000, "35.0", "18125"},
        {"invalid choice", "22500", "11.25", "225", "150", "0.01", "0.05", "1", "1", "%.0f", 675000, "30.0",
         "结果无效*"},
        {"Ea equal to E0", "22500", "11.25", "225", "150", "0.05", "0.05", "1", "0", "%.0f", 675000, "30.0",
         "L/E0/Ea有误*"},
        {"no gauge length", "22500", "11.25", "225", "", "0.01", "0.05", "1", "0", "%.0f", 675000, "30.0",
         "L/E0/Ea有误*"},
        {"area 0", "0", "11.25", "225", "150", "0.01", "0.05", "1", "0", "%.0f", 675000, "面积有误", "面积有误*"},
        {"negative area", "-5", "11.25", "225", "150", "0.01", "0.05", "1", "0", "%.0f", 675000, "面积有误",
         "面积有误*"},
    };
    // The RESULT group holds the qd attribute that each case overwrites with its rounding pattern
    // or step.
    TParamAttrItem* result = test->ParamGroup("RESULT");
    for (const Case& c : cases) {
        SetGG(QString::fromUtf8(c.gg));
        SetParam("P02", c.p02);
        SetParam("P03", c.p03);
        SetParam("P04", c.l);
        SetParam("P05", c.e0);
        SetParam("P06", c.ea);
        SetParam("XS", c.xs);
        SetParam("P07", c.p07);
        result->GetAttr(result->IndexOfAttr("qd"))->SetValue(c.qd);
        // Each case records a fresh block 0 with its own peak, so no earlier case's samples reach
        // the result.
        RecordBlock(c.peak);
        test->CalcBlockResult(0);
        EXPECT_EQ(test->Block(0).Text1, QString::fromUtf8(c.text1)) << c.name;
        EXPECT_EQ(test->Block(0).Text2, QString::fromUtf8(c.text2)) << c.name;
    }
}

TEST_F(LumoValues, AHandLoadedBlockStillHasItsModulus)
{
    // Without a control device no program is sent, but F0 and Fa are read.
    test->TestParams()->GetChildByKey("TP01")->SetValue("True");
    test->ReadNoControlFlag();
    SetParam("P05", "0.01");
    SetParam("P06", "0.05");
    // SendSteps still advances the state to tsBefore, but no step is recorded on the controller.
    test->SendSteps();
    EXPECT_EQ(sys().TestState(), tsBefore);
    EXPECT_TRUE(machine().device.controller.steps.empty()) << "nothing reaches the controller";
    // F0 and Fa are the P02 and P03 defaults in newtons: 11.25 kN and 225 kN times k 1000.
    EXPECT_FLOAT_EQ(test->F0(), 11250);
    EXPECT_FLOAT_EQ(test->Fa(), 225000);
    test->InitRecord(TBreakSettings{}, 0);
    test->ProcessSample(1, 675000);
    test->CalcBlockResult(0);
    // The same figures as the first block-result case give the same 35625.
    EXPECT_EQ(test->Block(0).Text2, "35625");
}
