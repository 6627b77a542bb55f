// The report side of a test: the report job of a stored group, and the
// main window's report commands.
#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/print/PrintDataBuilder.h"

#include "package/files/SysFunction.h"
#include "package/intf/PrintIntf.h"
#include "package/registry/Sys.h"
#include "package/report/PrintData.h"

#include <cmath>

namespace TestMethod {

TPrintFieldLists TMethodTest::PrintFieldLists()
{
    // The field lists come from the definition file test/xml/<key>.xml.
    return TestMethod::PrintFieldLists(
        FileInFolder(sys().SysRoot()->AppPath() + QStringLiteral("test/xml"), GetKey() + QStringLiteral(".xml")));
}

std::shared_ptr<TPrintData> TMethodTest::BuildPrintData(IDB* db, const QString& code)
{
    // One print data object is created and refilled on every call, so each job returned shares it
    // with earlier ones.
    if (!m_printData)
        m_printData = NewPrintData();
    TPrintRequest request;
    // The key comes from the definition file: it names a file of test/prt and nothing else.
    request.ReportFile = FileInFolder(sys().SysRoot()->AppPath() + QStringLiteral("test/prt"), GetKey() + QStringLiteral(".fr3"));
    request.Key = GetKey();
    request.Code = code;
    request.Fields = PrintFieldLists();
    // Curves are printed only when TP10 is true and TP11 is above 0, e.g. a TP11 of "3" asks for
    // three curve blocks, each with the unit and the run limit.
    if (TextToBool(TestParamValue(QStringLiteral("TP10")), false)) {
        request.CurveBlocks = TextToInt(TestParamValue(QStringLiteral("TP11")), 0);
        if (request.CurveBlocks > 0) {
            const TUnitListItem& unit = UnitItem();
            request.Unit = {unit.sign, double(unit.k)};
            request.RunLimit = CurveRunLimit();
        }
    }
    TestMethod::BuildPrintData(*m_printData, db, request);
    return m_printData;
}

TRunLimit TMethodTest::CurveRunLimit()
{
    TRunLimit limit;
    TParamAttrItem* protect = ParamGroup(QStringLiteral("PROTECT"));
    const double k = UnitItem().k;
    // P00 is scaled by the unit factor, e.g. 100 with k = 1000 gives 100000; the speed is SD
    // without its sign.
    limit.ForceLimit = TextToFloat(protect ? protect->GetChildValue(QStringLiteral("P00")) : QString(), 0) * k;
    limit.Speed = std::abs(TextToFloat(GetParamValue(QStringLiteral("SD")), 0));
    LoadProgramSpan(limit.Travels, limit.Holds);
    return limit;
}

void TMethodTest::LoadProgramSpan(int& travels, double& holds) const
{
    // A single travel; a blank or non-numeric BC gives a hold of 0.
    travels = 1;
    const QString hold = GetParamValue(QStringLiteral("BC"));
    holds = hold.trimmed().isEmpty() ? 0 : TextToFloat(hold, 0);
}

bool TMethodTest::QueryReport()
{
    if (m_forms.PrintQuery)
        m_forms.PrintQuery(*this);
    return true;
}

bool TMethodTest::PrintReport()
{
    if (!CheckRunPanel())
        return false;
    const std::shared_ptr<TPrintData> job = BuildPrintData(sys().DBData(), m_store->GroupPrimaryKey());
    IPrintReport* service = sys().PrintReport();
    // TP12 defaults to true, so a test without it previews instead of printing.
    if (TextToBool(TestParamValue(QStringLiteral("TP12")), true))
        service->Preview(job);
    else
        service->Print(job);
    return true;
}

bool TMethodTest::ReportSettings()
{
    if (!CheckRunPanel())
        return false;
    sys().PrintReport()->Design(BuildPrintData(sys().DBData(), m_store->GroupPrimaryKey()));
    return true;
}

} // namespace TestMethod
