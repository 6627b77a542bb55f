#pragma once

// Report jobs and templates shared by the report tests: a test report with
// a main record, three block rows, an operator variable, a rounding function
// and the curve of block 1, as a test plug-in fills its jobs.

#include "tests/support/DataSetTable.h"

#include "package/db/DataSet.h"
#include "package/files/Format.h"
#include "package/files/SysFunction.h"
#include "package/report/PrintData.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace reportjobs {

using testdata::Table;

// Time (s) and load (kN) of a block loaded to its break at 8 s.
inline std::unique_ptr<TDataSet> BlockCurve()
{
    QList<QVariantList> rows;
    for (int i = 0; i <= 100; ++i) {
        const double t = i * 0.1;
        const double load = t <= 8 ? 45.0 * std::sin(t / 8 * 1.5707963) : 45.0 * std::exp(-(t - 8) * 3);
        rows.append({i, t, load, load * 1000 / 2250});
    }
    return Table({"xh", "time", "load", "strength"}, rows);
}

// The job of one stored group: 主信息表, 参数表 (three blocks), 第1块数据,
// the variable 试验员 and the function Round2.
inline std::shared_ptr<TPrintData> TestReportJob(const QString& reportFile)
{
    auto job = std::make_shared<TPrintData>();
    job->ReportFile = reportFile;
    job->AddDS("主信息表",
               Table({"key", "bm", "zh", "syrq", "yxqd"},
                     {{"LUMO1", "G-0001", "0001", "2024-05-06 09:30:00", "31.2"}}),
               {"key=弹性模量试验", "bm=编码", "zh=组号", "syrq=试验日期", "yxqd=试验结果"});
    job->AddDS("参数表",
               Table({"bmxh", "ss1", "yxlz", "yxqd"},
                     {{1, 2250.0, 20.123, 31000}, {2, 2248.5, 19.874, 31400}, {3, 2251.2, 20.456, 31200}}),
               {"bmxh=序号", "ss1=面积(mm^2)", "yxlz=破坏强度(MPa)", "yxqd=弹性模量(MPa)"});
    job->AddDS("第1块数据", BlockCurve(), {"xh=序号", "time=时间(s)", "load=力值(kN)", "strength=强度(MPa)"});
    job->AddVariable("试验", "试验员", QStringLiteral("张三"));
    job->AddFunction("function Round2(Value: Double): String", "试验", "两位小数",
                     [](const QString&, QVariantList& params) { return FormatFixed(OleToFloat(params.value(0)), 2); });
    return job;
}

// A template using every part of the job: fields by caption, the variable,
// the function, a band over 参数表 and the curve of 第1块数据.
inline QString TestReportTemplate()
{
    return QStringLiteral(R"T(<html>
<head><title>试验报告</title><style>th { background-color: #e8e8e8; }</style></head>
<body>
<section data-paper="A4" data-orientation="portrait" data-margins="15 12">
<h2 align="center">弹性模量试验报告</h2>
<p>试验: [主信息表."弹性模量试验"]　编码: [主信息表."编码"]　组号: [主信息表."组号"]　试验日期: [主信息表."试验日期"]　试验员: [试验员]</p>
<table border="1" cellspacing="0" cellpadding="4" width="100%">
<tr><th>序号</th><th>面积(mm^2)</th><th>破坏强度(MPa)</th><th>弹性模量(MPa)</th></tr>
<tr data-band="参数表"><td>[参数表."序号"]</td><td>[参数表."面积(mm^2)"]</td><td>[Round2(参数表."破坏强度(MPa)")]</td><td>[参数表."弹性模量(MPa)"]</td></tr>
</table>
<p>试验结果: [主信息表."试验结果"] MPa</p>
<p>第1块曲线:</p>
<p align="center"><img data-curve="第1块数据" data-x="时间(s)" data-y="力值(kN)" width="640" height="320"/></p>
</section>
</body>
</html>
)T");
}

inline void WriteFile(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text.toUtf8());
}

inline QString ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Where a test may leave its PDF and pictures for a person to look at:
// the folder named by OSTRANA_REPORT_OUTPUT, when set.
inline QString KeepFolder()
{
    const QString dir = qEnvironmentVariable("OSTRANA_REPORT_OUTPUT");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

} // namespace reportjobs
