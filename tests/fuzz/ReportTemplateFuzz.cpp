/*
 * Runs each fuzz input through the report pipeline against one fixed job. The job and the report
 * source built from it are statics, made on the first call and reused for every input after that.
 * Each input is decoded as UTF-8, parsed, and rendered by a fresh renderer over the shared source,
 * and then its first page is painted. Only EReportError is caught, so any other exception leaves
 * the target and counts as a fault.
 */
#include "tests/fuzz/ReportTemplateFuzz.h"

#include "tests/support/DataSetTable.h"

#include "package/db/DataSet.h"
#include "package/report/PrintData.h"
#include "shell/report/ReportOutput.h"
#include "shell/report/ReportRenderer.h"
#include "shell/report/ReportSource.h"
#include "shell/report/ReportTemplate.h"

#include <cmath>
#include <memory>

namespace {

using testdata::Table;

// The data sets a stored group's report gets (main record, three blocks, the
// curve of each) and a calibration record's (数据), with their captions.
std::shared_ptr<TPrintData> FuzzJob()
{
    // Each AddDS call takes a name, a table of columns and rows, and "field=caption" strings, so
    // templates can refer to a field by its caption (参数表."力值(kN)" is the field yxlz).
    auto job = std::make_shared<TPrintData>();
    job->AddDS(QStringLiteral("主信息表"),
               Table({"key", "bm", "zh", "ss", "sd", "ks", "syy", "syrq", "yxlz", "yxqd", "cp00", "cp01", "cp02", "xs",
                      "p01", "p02", "p03", "p04", "tdmc", "jzfs", "dw"},
                     {{"KELT01", "0001", "0001", "150", "0.5", "3", "张工", "2024-05-06 09:30:00", "760", "33.8", "20",
                       "95", "", "0.95", "1", "10", "2", "5", "300kN", "自动加载", "kN"}}),
               {"key=混凝土抗压强度", "bm=编码", "zh=组号", "syrq=试验日期", "yxqd=试验结果"});
    job->AddDS(QStringLiteral("参数表"),
               Table({"bmxh", "ss1", "yxlz", "yxqd", "p00", "p01", "p02", "p03", "syy"},
                     {{1, 22500.0, 670.0, 29.8, "60", "60.05", "600512", "0.08", "张工"},
                      {2, 22500.0, 760.0, 33.8, "120", "119.91", "1199122", "-0.07", "张工"},
                      {3, 22500.0, 810.0, 36.0, "180", "180.2", "1802212", "0.11", "张工"}}),
               {"bmxh=序号", "ss1=面积(mm^2)", "yxlz=力值(kN)", "yxqd=强度(MPa)", "p03=误差(%)", "syy=试验员"});
    // The three block curves and the calibration curve share one shape. There are 61 rows for i =
    // 0..60: time runs 0 to 6.0 s, and load is 45·sin(i/60·1.57), which rises from 0 to about 45
    // kN.
    for (const QString& name : {QStringLiteral("第1块数据"), QStringLiteral("第2块数据"), QStringLiteral("第3块数据"),
                                QStringLiteral("数据")}) {
        QList<QVariantList> rows;
        for (int i = 0; i <= 60; ++i)
            rows.append({i, i * 0.1, 45.0 * std::sin(i / 60.0 * 1.57), 2.0});
        job->AddDS(name, Table({"xh", "time", "load", "strength"}, rows),
                   {"xh=序号", "time=时间(s)", "load=力值(kN)", "strength=强度(MPa)"});
    }
    // This variable backs the [试验员] field that the dictionary and the templates use.
    job->AddVariable(QStringLiteral("试验"), QStringLiteral("试验员"), QStringLiteral("张三"));
    return job;
}

} // namespace

int FuzzReportTemplate(const uint8_t* data, size_t size)
{
    // Built on the first call, which comes after the QGuiApplication exists, and shared by every
    // later input.
    static const std::shared_ptr<TPrintData> job = FuzzJob();
    static const std::unique_ptr<TReportSource> source = TReportSource::FromJob(*job);
    // Invalid UTF-8 is not refused here; Qt turns those bytes into replacement characters, so the
    // parser sees them too.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TReportTemplate parsed = TReportTemplate::Parse(text, QStringLiteral("fuzz.fr3"));
        const TRenderedReport report = TReportRenderer(*source).Render(parsed, QStringLiteral("fuzz.fr3"));
        const int pages = ReportPageCount(report);
        // The first page painted, curves and all, at a small resolution.
        if (pages > 0)
            RenderReportPage(report, 0, 24);
    } catch (const EReportError&) {
        // a refused template: what the parser and the renderer are for
    }
    return 0;
}
