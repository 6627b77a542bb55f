#pragma once

#include <QString>
#include <QStringList>

namespace TestMethod {

// The captions of the result columns in the report of a stored group; the
// defaults are the elastic-modulus test's, a test class with other results
// gives its own.
struct TPrintCaptions
{
    QString InfoResult1 = QString::fromUtf8("破坏强度");        // 主信息表 yxlz
    QString InfoResult2 = QString::fromUtf8("试验结果");        // 主信息表 yxqd
    QString ParamResult1 = QString::fromUtf8("破坏强度(MPa)");  // 参数表 yxlz
    QString ParamResult2 = QString::fromUtf8("弹性模量(MPa)");  // 参数表 yxqd
};

// The "field=caption" lines of the two database data sets of a report.
struct TPrintFieldLists
{
    QStringList Info;  // 主信息表
    QStringList Param; // 参数表
};

// The lines read afresh from the packed definition file: both lists stay
// empty when the file does not exist or has no UITESTPARAM; a file that is
// not a packed definition raises what LoadXMLFile raises.
// 主信息表: key=<test name>, bm, the used PARAM items, syrq, syks, the two
// results, the used GROUP items; 参数表: key, bmxh, the used PARAM items,
// ss1, syy, syrq, the two results. A used item "SS" is followed by the
// shape parameters sp0..sp2.
TPrintFieldLists PrintFieldLists(const QString& definitionFile, const TPrintCaptions& captions = {});

// The lines of a block curve data set "第<n>块数据"; unitSign: the sign of the test's force unit.
QStringList CurveFieldList(const QString& unitSign);

// The name of block n's curve data set (n from 1).
QString CurveDataSetName(int block);

} // namespace TestMethod
