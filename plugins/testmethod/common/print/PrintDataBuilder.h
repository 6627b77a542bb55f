#pragma once

#include "plugins/testmethod/common/print/PrintDataFields.h"
#include "plugins/testmethod/common/storage/CurveBlob.h"

#include <QString>

#include <optional>

class IDB;
class TDataSet;
class TPrintData;

namespace TestMethod {

// The force unit the block curves are printed in.
struct TPrintUnit
{
    QString Sign; // e.g. "kN"
    double K = 1; // display unit → N
};

// What the report of one stored group is built from.
struct TPrintRequest
{
    QString ReportFile;      // the template: <program folder>test/prt/<test key>.fr3
    QString Key;             // test key
    QString Code;            // the group's record code (bm)
    TPrintFieldLists Fields; // captions of 主信息表 and 参数表
    int CurveBlocks = 0;     // block curve data sets 第1块数据 .. 第<n>块数据; 0: none
    TPrintUnit Unit;         // used only with CurveBlocks > 0
    TRunLimit RunLimit;      // how long a block's run can last: the bound on a stored curve
};

// Fills the job (cleared first) with the report of one stored group over
// db: "主信息表" (its info row), "参数表" (its param rows by bmxh) and, for
// blocks 1..CurveBlocks, an in-memory data set "第<n>块数据" with the fields
// xh, time (s), load (display unit) and strength (MPa: load in N over the
// block's ss1; 0 without a param row or with ss1 0). A block's curve is the
// concatenation of its data rows' blobs in xh order; its record size is the
// last row's size (8 when below 1), its record count the sum of the rows'
// counts (0: no records). A curve of more samples than a block can record
// (MaxCurveSamples of RunLimit, the block's own speed sd1 considered) is
// refused as damaged, naming the block, before its bytes are read; only the
// curves of blocks 1..CurveBlocks are read. Every value is a bound parameter. Raises
// EDatabaseError when a query cannot be opened (naming its data set),
// "UNIT ERROR" for curves with a unit factor not above 0, and, naming the
// block, when a curve has a negative count or claims more records than its
// bytes hold; the job then holds what was built before.
void BuildPrintData(TPrintData& job, IDB* db, const TPrintRequest& request);

// The name a copy of a group's report is proposed under: the test key and
// the group number of its info row ("KELT01-0001"), the record code when
// the row has none. The job gets it as its DocumentName.
QString PrintDocumentName(const QString& key, TDataSet& info, const QString& code);

} // namespace TestMethod
