// The strength test's online upload: the sample table an online module may
// offer with its group numbers, the per-block field list fetched afresh, and
// each stored block's curve uploaded sample by sample before its record.
#include "plugins/testmethod/kelt/KeltTest.h"

#include "plugins/testmethod/kelt/KeltOnlineData.h"
#include "plugins/testmethod/common/definition/NumberText.h"
#include "plugins/testmethod/common/online/OnlineRecords.h"
#include "plugins/testmethod/common/TestText.h"

#include "package/db/DataSet.h"
#include "package/files/KeyCompare.h"
#include "package/registry/Sys.h"
#include "package/registry/SysException.h"

namespace TestMethod {

std::unique_ptr<TOnlineData> TKeltTest::MakeOnlineData()
{
    return std::make_unique<TKeltOnlineData>();
}

TKeltOnlineData* TKeltTest::KeltOnline() const
{
    return dynamic_cast<TKeltOnlineData*>(Online().Data());
}

void TKeltTest::TakeOnlineGroupNumber()
{
    TKeltOnlineData* data = KeltOnline();
    if (!data)
        return;
    data->SplitRowTables();
    TParamAttrItem* zh = ParamItem(QStringLiteral("ZH"));
    if (!zh)
        return;
    if (!data->GroupListOpen)
        zh->SetValue(QString());
    // A sample table is picked from on the run panel; only a plain group number is taken.
    if (!data->GroupList.isEmpty() && !data->FirstHasRows())
        zh->SetValue(data->GroupList.first());
}

bool TKeltTest::OnlineGroupNumbers(QStringList& numbers, bool& open) const
{
    const bool configured = TMethodTest::OnlineGroupNumbers(numbers, open);
    const TKeltOnlineData* data = KeltOnline();
    if (configured && data && data->FirstHasRows())
        numbers.clear();
    return configured;
}

void TKeltTest::RefreshSingleFields()
{
    IOnLine* online = sys().OnLine();
    if (!Online().Configured() || !online)
        return;
    try {
        QStringList fields;
        online->DownloadParam(etOnSingle, fields);
        Online().Data()->SingleFields = fields;
    } catch (const std::exception&) {
        // The list the module gave before stays.
    }
}

void TKeltTest::BeforeLoadProgram()
{
    RefreshSingleFields();
}

QString TKeltTest::BeforeOnlineBlock(const TDataSet& row, bool overwrite)
{
    RefreshSingleFields();
    if (Online().Data()->TimeFields.isEmpty())
        return QString();
    const int bmxh = row.FieldValue(QStringLiteral("bmxh")).toInt();
    try {
        UploadBlockCurve(row.FieldValue(QStringLiteral("bm")).toString(), bmxh, BlockSpeed(row), overwrite);
    } catch (const std::exception& e) {
        return Utf8("第%1块: ").arg(bmxh) + ExceptionMessage(e);
    }
    return QString();
}

int TKeltTest::UploadBlockCurve(const QString& code, int bmxh, double speed, bool overwrite)
{
    // A curve that cannot be read whole is not sent in part.
    const std::vector<TTestSample> samples = ReadStoredCurve(sys().DBData(), GetKey(), code, bmxh, CurveRunLimit(), speed);
    const QStringList& fields = Online().Data()->TimeFields;
    std::vector<int> kinds; // 1 time, 2 load, 0 empty
    for (const QString& field : fields) {
        TParamAttrItem* child = Online().Child(field);
        const bool channel = child && SameKey(child->GetAttrValue(QStringLiteral("type")), "CHANNEL");
        kinds.push_back(!channel ? 0 : SameKey(child->GetValue(), "TIME") ? 1 : SameKey(child->GetValue(), "LOAD") ? 2 : 0);
    }
    for (const TTestSample& sample : samples) {
        QStringList values;
        for (int kind : kinds)
            values << (kind == 1 ? FloatToStr(sample.Time) : kind == 2 ? FloatToStr(sample.Load) : QString());
        TTestOnline::UploadRecord(etOnTime, values, overwrite); // the curve's errors are not reported
    }
    return int(samples.size());
}

} // namespace TestMethod
