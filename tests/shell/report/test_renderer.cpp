// Filling templates from a job: fields by caption, bands per record,
// variables, functions, user data sets, curves, and names the job lacks.
#include "tests/shell/report/ReportJobs.h"

#include "shell/report/ReportRenderer.h"
#include "shell/report/ReportSource.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Wraps the content in the one page section the template parser needs, with no page attributes, so
// the default page applies.
QString Page(const QString& content)
{
    return QStringLiteral("<html><body><section>%1</section></body></html>").arg(content);
}

// Builds a data source over the job, parses the text under the name t.fr3 and renders it. The
// error tests below look for that name in their messages.
TRenderedReport Render(TPrintData& job, const QString& text)
{
    const auto source = TReportSource::FromJob(job);
    return TReportRenderer(*source).Render(TReportTemplate::Parse(text, "t.fr3"), "t.fr3");
}

TEST(ReportRenderer, TheTestReportIsFilledFromItsJob)
{
    const auto job = reportjobs::TestReportJob("/unused.fr3");
    const TRenderedReport r = Render(*job, reportjobs::TestReportTemplate());
    // Any unknown names are printed with the failure, so a mismatch between job and template shows
    // what was missing.
    EXPECT_TRUE(r.unknownNames.isEmpty()) << r.unknownNames.join(", ").toStdString();
    EXPECT_TRUE(r.html.contains("试验: LUMO1　编码: G-0001　组号: 0001")) << "fields found by their captions";
    EXPECT_TRUE(r.html.contains("试验员: 张三"));
    EXPECT_TRUE(r.html.contains("试验结果: 31.2 MPa"));
    // One band row per record of 参数表, the function applied to each.
    EXPECT_EQ(r.html.count("<tr>"), 4);
    // Each row is the record number followed by that record's values with the report function
    // applied. Rows are matched as whole strings, so the order of the cells counts.
    for (const char* cell : {"<td>1</td><td>2250</td><td>20.12</td><td>31000</td>",
                             "<td>2</td><td>2248.5</td><td>19.87</td><td>31400</td>",
                             "<td>3</td><td>2251.2</td><td>20.46</td><td>31200</td>"})
        EXPECT_TRUE(r.html.contains(QString::fromUtf8(cell))) << cell;
    // The only curve is named curve:1, the src the img below points to. Its axis titles are the x
    // and y fields the template names.
    ASSERT_EQ(r.curves.size(), 1);
    EXPECT_EQ(r.curves[0].name, "curve:1");
    EXPECT_EQ(r.curves[0].data.points.size(), 101) << "every record of 第1块数据";
    EXPECT_EQ(r.curves[0].data.xTitle, "时间(s)");
    EXPECT_EQ(r.curves[0].data.yTitle, "力值(kN)");
    EXPECT_TRUE(r.html.contains(R"T(<img src="curve:1" width="640" height="320" />)T"));
}

TEST(ReportRenderer, AKeyFieldReadsItsValueByFieldName)
{
    const auto job = reportjobs::TestReportJob("/unused.fr3");
    // KEY and bm are reached by field name and 编码 by its caption; bm and 编码 print the same value.
    const TRenderedReport r = Render(*job, Page(R"T(<p>[主信息表."KEY"]/[主信息表."bm"]/[主信息表."编码"]</p>)T"));
    EXPECT_TRUE(r.html.contains("LUMO1/G-0001/G-0001"));
}

TEST(ReportRenderer, NamesTheJobLacksAreMarkedAndListedOnce)
{
    const auto job = reportjobs::TestReportJob("/unused.fr3");
    // The template holds each kind of miss. There is an unknown field, data set, variable and
    // function, a known function given an unknown argument, a band over a missing data set, and
    // curves over a missing field and a missing data set.
    const TRenderedReport r = Render(*job, Page(R"T(
<p>[主信息表."无此字段"] [无此表."编码"] [审核员] [Round3(1)] [Round2(审核员)] [主信息表."无此字段"]</p>
<table><tr data-band="第9块数据"><td>[第9块数据."序号"]</td></tr></table>
<img data-curve="第1块数据" data-x="时间(s)" data-y="应变"/>
<img data-curve="第2块数据"/>)T"));
    // The names come in template order and each one only once. The repeated field shows once,
    // Round3 is listed without its arguments, and Round2's argument does not add 审核员 a second
    // time.
    EXPECT_EQ(r.unknownNames, QStringList({R"T(主信息表."无此字段")T", R"T(无此表."编码")T", "审核员", "Round3()",
                                           "第9块数据", R"T(第9块数据."序号")T", R"T(第1块数据."应变")T", "第2块数据"}));
    // Unknown placeholders stay in the html, wrapped by MarkUnknown. A call with an unknown
    // argument is wrapped as a whole.
    EXPECT_TRUE(r.html.contains(TReportRenderer::MarkUnknown(R"T(主信息表."无此字段")T")));
    EXPECT_TRUE(r.html.contains(TReportRenderer::MarkUnknown("Round2(审核员)")));
    // Neither curve is drawn: one names a field its data set lacks, and the other names a data set
    // the job lacks.
    EXPECT_TRUE(r.curves.isEmpty());
    // Render itself returned despite the unknown names; CheckComplete is what turns them into an
    // EReportError.
    try {
        r.CheckComplete();
        FAIL() << "an incomplete report passed";
    } catch (const EReportError& e) {
        // The message carries the template file and the unknown names, a variable and a curve data
        // set among them.
        EXPECT_TRUE(e.Message().contains("t.fr3"));
        EXPECT_TRUE(e.Message().contains("审核员"));
        EXPECT_TRUE(e.Message().contains("第2块数据"));
    }
}

TEST(ReportRenderer, TextOfTheJobIsEscaped)
{
    TPrintData job;
    job.AddVariable("c", "v", QStringLiteral("<b>a&b</b>"));
    const TRenderedReport r = Render(job, Page("<p>[v]</p>"));
    // Job text is written as HTML entities, so a value holding markup prints as text and does not
    // change the page.
    EXPECT_TRUE(r.html.contains("&lt;b&gt;a&amp;b&lt;/b&gt;"));
}

TEST(ReportRenderer, FieldsOutsideABandReadTheFirstRecordEvenAfterTheBand)
{
    const auto job = reportjobs::TestReportJob("/unused.fr3");
    const TRenderedReport r = Render(*job, Page(R"T(<p>[参数表."序号"]</p>
<div data-band="参数表">[参数表."序号"];</div><p>after [参数表."序号"]</p>)T"));
    // Outside the band the field reads record 1, both before and after the band. Inside it, the
    // div is repeated once per record and loses its data-band attribute.
    EXPECT_TRUE(r.html.contains("<p>1</p>"));
    EXPECT_TRUE(r.html.contains("<div>1;</div><div>2;</div><div>3;</div>"));
    EXPECT_TRUE(r.html.contains("<p>after 1</p>"));
}

TEST(ReportRenderer, ABandOverAnEmptyDataSetLeavesNothing)
{
    TPrintData job;
    // A data set with one column, a, captioned 甲, and no rows.
    job.AddDS("空表", reportjobs::Table({"a"}, {}), {"a=甲"});
    // The band's field is known through the caption, so nothing is listed. With zero records the
    // row is not emitted at all.
    const TRenderedReport r = Render(job, Page(R"T(<table><tr data-band="空表"><td>[空表."甲"]</td></tr></table>)T"));
    EXPECT_TRUE(r.unknownNames.isEmpty());
    EXPECT_FALSE(r.html.contains("<tr>"));
}

// Fields a caption line names but the data set lacks are the job's own:
// they print empty rather than as unknown names.
TEST(ReportRenderer, ACaptionedFieldMissingFromTheDataIsEmpty)
{
    TPrintData job;
    job.AddDS("参数表", reportjobs::Table({"bmxh"}, {{1}}), {"bmxh=序号", "syy=试验员"});
    // bmxh holds 1 and prints through its caption. syy has a caption but no column, so it prints
    // as nothing between the bars.
    const TRenderedReport r = Render(job, Page(R"T(<p>[参数表."序号"]|[参数表."试验员"]|</p>)T"));
    EXPECT_TRUE(r.unknownNames.isEmpty());
    EXPECT_TRUE(r.html.contains("<p>1||</p>"));
}

TEST(ReportRenderer, UserDataSetsAreReachedByNameWithFieldsByLabel)
{
    TPrintData job;
    // The user data set gets fields p00 and p01 with labels, then two rows of values given in
    // field order.
    job.UserDSList().Items().Add("检测点", std::make_unique<TPrintUserDS>());
    job.UserDSList().AddUserDSFields("检测点", {"p00", "p01"}, {"检测点(kN)", "实测值(kN)"});
    job.UserDSList().AddUserDSValues("检测点", {"60", "60.12"});
    job.UserDSList().AddUserDSValues("检测点", {"120", "119.9"});
    // One cell names its field by label and the other by field name. The band gives one row per
    // value list, in the order they were added.
    const TRenderedReport r =
        Render(job, Page(R"T(<table><tr data-band="检测点"><td>[检测点."检测点(kN)"]</td><td>[检测点."p01"]</td></tr></table>)T"));
    EXPECT_TRUE(r.unknownNames.isEmpty());
    EXPECT_TRUE(r.html.contains("<tr><td>60</td><td>60.12</td></tr><tr><td>120</td><td>119.9</td></tr>"));
}

TEST(ReportRenderer, FunctionsGetTheValuesOfTheirArgumentsAndTheirDeclaredName)
{
    TPrintData job;
    // n is a variable holding 3, passed to the function by name below.
    job.AddVariable("c", "n", 3);
    QString calledAs;
    QVariantList got;
    // The callback records the name it is called with and the argument list it gets, then returns
    // a fixed text.
    job.AddFunction("function Join(a: String; b: Double; c: Integer): String", "c", "d",
                    [&](const QString& name, QVariantList& params) {
                        calledAs = name;
                        got = params;
                        return QVariant(QStringLiteral("ok"));
                    });
    // The template writes join in lower case, yet the call resolves. The callback is told the name
    // Join as the declaration spells it.
    const TRenderedReport r = Render(job, Page(R"T(<p>[join('x', 2.5, n)]</p>)T"));
    EXPECT_TRUE(r.unknownNames.isEmpty());
    EXPECT_TRUE(r.html.contains("<p>ok</p>"));
    EXPECT_EQ(calledAs, "Join");
    // Arguments arrive as values: the quoted literal, the number, and the variable n resolved to
    // 3.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].toString(), "x");
    EXPECT_DOUBLE_EQ(got[1].toDouble(), 2.5);
    EXPECT_EQ(got[2].toInt(), 3);
}

TEST(ReportRenderer, AFunctionThatRaisesFailsTheRenderingNamingIt)
{
    TPrintData job;
    // The exception raised inside the function comes out of Render as an EReportError. Its message
    // names the function and keeps the original text.
    job.AddFunction("Boom", "c", "d", [](const QString&, QVariantList&) -> QVariant {
        throw Exception(QStringLiteral("no value"));
    });
    try {
        Render(job, Page("<p>[Boom()]</p>"));
        FAIL() << "rendered";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.Message(), "报表函数Boom出错: no value");
    }
}

TEST(ReportSource, FunctionNamesFromDeclarations)
{
    // The keyword function or procedure, in any case, is dropped along with leading blanks,
    // parameters, return type and trailing semicolon. A plain name stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"function Round2(Value: Double): String", "Round2"},
        {"  procedure Mark;", "Mark"},
        {"Plain", "Plain"},
        {"FUNCTION Up(s: String): String", "Up"},
    };
    for (const auto& [declaration, name] : cases)
        EXPECT_EQ(TReportSource::FunctionName(declaration), name) << declaration;
}

TEST(ReportSource, ValuesAsReportText)
{
    // A null value prints empty. Dates and date-times print as yyyy-MM-dd, adding the time only
    // when it is not midnight. Strings holding an ISO date-time are reformatted the same way, but
    // an invalid time or extra text leaves the string unchanged.
    const std::pair<QVariant, const char*> cases[] = {
        {QVariant(), ""},
        {QVariant(12.5), "12.5"},
        {QVariant(31000), "31000"},
        {QVariant(QDate(2024, 5, 6)), "2024-05-06"},
        {QVariant(QDateTime(QDate(2024, 5, 6), QTime(9, 30, 5))), "2024-05-06 09:30:05"},
        {QVariant(QDateTime(QDate(2024, 5, 6), QTime(0, 0))), "2024-05-06"},
        {QVariant(QStringLiteral("文字")), "文字"},
        {QVariant(QStringLiteral("2024-05-06T09:30:05")), "2024-05-06 09:30:05"},
        {QVariant(QStringLiteral("2024-05-06T00:00:00.000")), "2024-05-06"},
        {QVariant(QStringLiteral("2024-05-06T25:00:00")), "2024-05-06T25:00:00"},
        {QVariant(QStringLiteral("2024-05-06 09:30:05 备注")), "2024-05-06 09:30:05 备注"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ReportText(value), QString::fromUtf8(text)) << text;
}

} // namespace

namespace {

// The example of README.md, against a job shaped like a calibration record's.
TEST(ReportRenderer, TheDocumentedExampleRendersCompletely)
{
    // The template is the first fenced block after the Example heading of the README.
    const QString readme = reportjobs::ReadFile(QStringLiteral(OSTRANA_REPORT_README));
    const qsizetype section = readme.indexOf("### Example");
    ASSERT_GE(section, 0);
    // Adding 4 steps past the opening fence and its newline; the block ends at the next fence.
    const qsizetype start = readme.indexOf("```\n", section) + 4;
    const QString example = readme.mid(start, readme.indexOf("```", start) - start);

    // The captions map each column to the name the README example uses, so its placeholders
    // resolve against this job.
    TPrintData job;
    job.AddDS("主信息表", reportjobs::Table({"key", "bm", "zh", "syrq"}, {{"VEK01@SP00", "7", "7", "2024-05-06"}}),
              {"key=300kN通道", "bm=编码", "zh=组号", "syrq=试验日期"});
    job.AddDS("参数表", reportjobs::Table({"bmxh", "p00", "p01", "p02", "p03", "syy"},
                                          {{1, "60", "60.05", "600512", "0.08", "李四"},
                                           {2, "120", "119.91", "1199122", "-0.07", "李四"}}),
              {"bmxh=序号", "p00=检测点(kN)", "p01=实测值(kN)", "p02=实测码", "p03=误差(%)", "syy=试验员"});
    job.AddDS("数据", reportjobs::BlockCurve(), {"xh=序号", "time=时间", "load=力值(kN)"});
    const TRenderedReport r = Render(job, example);
    EXPECT_TRUE(r.unknownNames.isEmpty()) << r.unknownNames.join(", ").toStdString();
    EXPECT_TRUE(r.html.contains("试验员: 李四"));
    EXPECT_TRUE(r.html.contains("<td>2</td><td>120</td><td>119.91</td><td>-0.07</td>"));
    // Only one curve is drawn, from the 数据 data set with its captioned time and load fields.
    EXPECT_EQ(r.curves.size(), 1);
}

} // namespace
