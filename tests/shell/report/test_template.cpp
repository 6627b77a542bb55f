// Report templates: the page section, placeholders, bands and curves as
// parsed, and templates refused with the file and position of their fault.
#include "tests/shell/report/ReportJobs.h"

#include "shell/report/PlaceholderParser.h"
#include "shell/report/ReportTemplate.h"
#include "shell/report/TemplateLimits.h"

#include <QSizeF>

#include <gtest/gtest.h>

namespace {

// Puts the given attributes on the page section around the content, so page settings can be tried
// on an otherwise empty template.
QString Page(const QString& sectionAttributes, const QString& content)
{
    return QStringLiteral("<html><body><section %1>%2</section></body></html>").arg(sectionAttributes, content);
}

TEST(ReportTemplate, TheExampleParsesWithItsPageBandAndCurve)
{
    // The shared example template is parsed under the name r.fr3.
    const TReportTemplate t = TReportTemplate::Parse(reportjobs::TestReportTemplate(), "r.fr3");
    EXPECT_EQ(t.page.pageSize.id(), QPageSize::A4);
    EXPECT_EQ(t.page.orientation, QPageLayout::Portrait);
    EXPECT_EQ(t.page.marginsMm, QMarginsF(12, 15, 12, 15)) << "two values: top/bottom, then left/right";
    EXPECT_TRUE(t.styleSheet.contains("background-color"));

    const TTemplateNode* band = nullptr;
    const TTemplateNode* curve = nullptr;
    // std::function lets the lambda call itself to walk the node tree depth first. Where several
    // nodes match, the last band and the last curve seen are kept.
    std::function<void(const std::vector<TTemplateNode>&)> walk = [&](const std::vector<TTemplateNode>& nodes) {
        for (const TTemplateNode& n : nodes) {
            if (!n.band.isEmpty())
                band = &n;
            if (n.isCurve)
                curve = &n;
            walk(n.children);
        }
    };
    walk(t.content);
    ASSERT_NE(band, nullptr);
    // The band attribute sits on a table row, so that tr is the element repeated per record.
    EXPECT_EQ(band->element, "tr");
    EXPECT_EQ(band->band, "参数表");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->curve.dataSet, "第1块数据");
    EXPECT_EQ(curve->curve.xField, "时间(s)");
    EXPECT_EQ(curve->curve.yField, "力值(kN)");
    // The curve keeps the width and height written on its img.
    EXPECT_EQ(curve->curve.width, 640);
    EXPECT_EQ(curve->curve.height, 320);
}

TEST(ReportTemplate, PageSettingsAndTheirDefaults)
{
    struct Case
    {
        QString attributes;
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        QMarginsF margins; // left, top, right, bottom
    };
    // With no attributes the page is portrait A4 with 10 mm margins. One margin value sets all
    // four sides, two set top/bottom then left/right, and four go top, right, bottom, left, so
    // "1,2,3,4" gives left 4, top 1, right 2, bottom 3. Commas and blanks both separate the
    // values, and paper names match in any case.
    const Case cases[] = {
        {"", QPageSize::A4, QPageLayout::Portrait, {10, 10, 10, 10}},
        {R"T(data-paper="a3" data-orientation="Landscape" data-margins="5")T", QPageSize::A3, QPageLayout::Landscape, {5, 5, 5, 5}},
        {R"T(data-paper="B5" data-margins="1,2,3,4")T", QPageSize::B5, QPageLayout::Portrait, {4, 1, 2, 3}},
        {R"T(data-paper="Letter" data-margins="0 0")T", QPageSize::Letter, QPageLayout::Portrait, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TReportTemplate t = TReportTemplate::Parse(Page(c.attributes, ""), "p.fr3");
        EXPECT_EQ(t.page.pageSize.id(), c.paper) << c.attributes.toStdString();
        EXPECT_EQ(t.page.orientation, c.orientation) << c.attributes.toStdString();
        EXPECT_EQ(t.page.marginsMm, c.margins) << c.attributes.toStdString();
    }
    // A paper written as width x height gives a custom size in millimetres, here 100 by 150.
    const TReportTemplate custom = TReportTemplate::Parse(Page(R"T(data-paper="100x150")T", ""), "p.fr3");
    EXPECT_EQ(custom.page.pageSize.size(QPageSize::Millimeter), QSizeF(100, 150));
}

TEST(ReportTemplate, TheEmptyTemplateIsValid)
{
    // The text a new template starts from parses and gives the same defaults as an empty section.
    const TReportTemplate t = TReportTemplate::Parse(TReportTemplate::EmptyTemplateText(), "new.fr3");
    EXPECT_EQ(t.page.pageSize.id(), QPageSize::A4);
    EXPECT_EQ(t.page.marginsMm, QMarginsF(10, 10, 10, 10));
}

TEST(PlaceholderParser, PlaceholdersOfEveryKind)
{
    const QList<TTextPiece> pieces =
        ParseTextPieces(R"T(a [[b] [主信息表."试验日期"] [ 试验员 ] [Round2(参数表."破坏强度(MPa)", 'it''s', -1.5, 精度)] [F()])T");
    // The eight pieces alternate text and placeholders: text, field, blank, variable, blank, call,
    // blank, empty call.
    ASSERT_EQ(pieces.size(), 8);
    EXPECT_FALSE(pieces[0].isPlaceholder);
    // A doubled opening bracket is a literal, so [[b] stays in the first text piece as [b].
    EXPECT_EQ(pieces[0].text, "a [b] ") << "[[ is a literal bracket";

    const TPlaceholder& field = pieces[1].placeholder;
    EXPECT_EQ(field.kind, TPlaceholder::Kind::Field);
    EXPECT_EQ(field.dataSet, "主信息表");
    EXPECT_EQ(field.name, "试验日期");

    // Blanks inside the brackets are trimmed from a variable name.
    const TPlaceholder& variable = pieces[3].placeholder;
    EXPECT_EQ(variable.kind, TPlaceholder::Kind::Variable);
    EXPECT_EQ(variable.name, "试验员");

    const TPlaceholder& call = pieces[5].placeholder;
    EXPECT_EQ(call.kind, TPlaceholder::Kind::Function);
    EXPECT_EQ(call.name, "Round2");
    ASSERT_EQ(call.args.size(), 4);
    EXPECT_EQ(call.args[0].kind, TReportArg::Kind::Field);
    EXPECT_EQ(call.args[0].dataSet, "参数表");
    EXPECT_EQ(call.args[0].name, "破坏强度(MPa)");
    // Inside quotes, a doubled apostrophe stands for one apostrophe.
    EXPECT_EQ(call.args[1].literal.toString(), "it's");
    // A number literal may carry a minus sign and a fraction.
    EXPECT_DOUBLE_EQ(call.args[2].literal.toDouble(), -1.5);
    // A bare name used as an argument is a variable, just as a bare placeholder is.
    EXPECT_EQ(call.args[3].kind, TReportArg::Kind::Variable);
    EXPECT_EQ(call.args[3].name, "精度");

    EXPECT_EQ(pieces[7].placeholder.kind, TPlaceholder::Kind::Function);
    EXPECT_EQ(pieces[7].placeholder.name, "F");
    EXPECT_TRUE(pieces[7].placeholder.args.isEmpty());
}

// Each faulty template is refused with the file, the line and column of the
// fault, and the reason.
TEST(ReportTemplate, FaultyTemplatesAreRefusedWithFileAndPosition)
{
    struct Case
    {
        QString text;
        // position is the line prefix, plus the column where the case fixes one. An empty reason
        // checks only the position, since QString::contains of an empty string is true.
        QString position;
        QString reason;
    };
    const QString head = "<html><body><section>\n";
    const QString tail = "\n</section></body></html>";
    // The cases cover an unclosed bracket, an unquoted field name, a script element, an img src,
    // an event handler, nested bands, an unclosed element, an entity, a missing section, a wrong
    // root element, a bad paper, three margin values and an oversized curve.
    const Case cases[] = {
        {head + "<p>[主信息表.\"编码\"</p>" + tail, "第2行第", "缺少\"]\""},
        {head + "<p>ok</p>\n<p>x [主信息表.编码]</p>" + tail, "第3行第", "双引号"},
        {head + "<script>alert(1)</script>" + tail, "第2行第1列", "<script>"},
        {head + "<img src=\"/etc/passwd\"/>" + tail, "第2行第1列", "src"},
        {head + "<p onclick=\"x\">a</p>" + tail, "第2行第1列", "onclick"},
        {head + "<table><tr data-band=\"A\"><td><p data-band=\"B\">x</p></td></tr></table>" + tail, "第2行", "嵌套"},
        {head + "<p>unclosed" + tail, "第3行", ""},
        {head + "<p>&nbsp;</p>" + tail, "第2行", ""},
        {"<html><body>text</body></html>", "第1行", "<section>"},
        {"<html><body></body></html>", "第1行", "缺少页面<section>"},
        {"<report/>", "第1行第1列", "<html>"},
        {"<html><body><section data-paper=\"A0x\"></section></body></html>", "第1行", "纸张"},
        {"<html><body><section data-margins=\"1 2 3\"></section></body></html>", "第1行", "页边距"},
        {head + "<img data-curve=\"d\" width=\"20000\"/>" + tail, "第2行", "曲线尺寸"},
    };
    for (const Case& c : cases) {
        try {
            // The full path is given so the message can be checked for it.
            TReportTemplate::Parse(c.text, "/p/test/prt/T1.fr3");
            ADD_FAILURE() << "accepted: " << c.text.toStdString();
        } catch (const EReportError& e) {
            const QString message = e.Message();
            // Every message starts with the file in brackets, followed by the words saying the
            // template cannot be parsed.
            EXPECT_TRUE(message.contains("报表模板[/p/test/prt/T1.fr3]无法解析")) << message.toStdString();
            EXPECT_TRUE(message.contains(c.position)) << message.toStdString();
            EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        }
    }
}

// Sizes a page cannot hold are refused, naming the attribute (or CSS
// property) and its bound, before anything is laid out: such values froze
// the layout for minutes or took gigabytes.
TEST(ReportTemplate, SizesBeyondWhatAPageHoldsAreRefusedNamingTheAttribute)
{
    struct Case
    {
        QString text;
        QString named; // the attribute or property and its value in the message
    };
    const QString head = "<html><body><section>\n";
    const QString tail = "\n</section></body></html>";
    // 101 cells, one more than the 100 columns the message allows a row.
    QString wideRow = "<table><tr>";
    for (int i = 0; i < 101; ++i)
        wideRow += "<td>x</td>";
    wideRow += "</tr></table>";
    // 200 nested divs, enough to be refused as nested too deep.
    QString deep;
    for (int i = 0; i < 200; ++i)
        deep += "<div>";
    for (int i = 0; i < 200; ++i)
        deep += "</div>";
    // Each message names the attribute or CSS property followed by its quoted value. The checks
    // cover table attributes, spans, font size, list start, inline styles, a rule in a style sheet
    // (prefixed <style>中), the curve's own width and height, and a value inside rgb(). Exponent
    // notation such as 1e8 counts as a number. On A5, margins of 70 mm on every side are refused
    // as too large.
    const Case cases[] = {
        {head + R"T(<table cellspacing="100000000"><tr><td>x</td></tr></table>)T" + tail, "cellspacing\"100000000\""},
        {head + R"T(<table cellpadding="1000000"><tr><td>x</td></tr></table>)T" + tail, "cellpadding\"1000000\""},
        {head + R"T(<table border="1e8"><tr><td>x</td></tr></table>)T" + tail, "border\"1e8\""},
        {head + R"T(<table width="100000"><tr><td>x</td></tr></table>)T" + tail, "width\"100000\""},
        {head + R"T(<table width="250%"><tr><td>x</td></tr></table>)T" + tail, "width\"250%\""},
        {head + R"T(<table><tr><td height="5000">x</td></tr></table>)T" + tail, "height\"5000\""},
        {head + R"T(<table><tr><td colspan="100000000">x</td></tr></table>)T" + tail, "colspan\"100000000\""},
        {head + R"T(<table><tr><td rowspan="99999999">x</td></tr></table>)T" + tail, "rowspan\"99999999\""},
        {head + wideRow + tail, "最多100列"},
        {head + R"T(<p><font size="100">x</font></p>)T" + tail, "size\"100\""},
        {head + R"T(<ol start="2147483647"><li>x</li></ol>)T" + tail, "start\"2147483647\""},
        {head + R"T(<p style="padding: 1e8px">x</p>)T" + tail, "padding\"1e8px\""},
        {head + R"T(<p style="margin-left: 100in">x</p>)T" + tail, "margin-left\"100in\""},
        {head + R"T(<p style="font-size: 1e6pt">x</p>)T" + tail, "font-size\"1e6pt\""},
        {head + R"T(<p style="-qt-block-indent: 99999">x</p>)T" + tail, "-qt-block-indent\"99999\""},
        {head + R"T(<p style="border: 1px solid rgb(1e9, 0, 0)">x</p>)T" + tail, "1e9"},
        {R"T(<html><head><style>td { padding: 1e7px; }</style></head><body><section></section></body></html>)T",
         "<style>中padding\"1e7px\""},
        {head + R"T(<img data-curve="d" width="4000" height="300"/>)T" + tail, "曲线尺寸width\"4000\""},
        {head + R"T(<img data-curve="d" width="600" height="3000"/>)T" + tail, "曲线尺寸height\"3000\""},
        {head + deep + tail, "嵌套过深"},
        {R"T(<html><body><section data-paper="A5" data-margins="70"></section></body></html>)T", "页边距过大"},
    };
    for (const Case& c : cases) {
        try {
            TReportTemplate::Parse(c.text, "/p/test/prt/T1.fr3");
            ADD_FAILURE() << "accepted: " << c.named.toStdString();
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.Message().contains("报表模板[/p/test/prt/T1.fr3]无法解析: 第")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.named)) << e.Message().toStdString();
        }
    }
    try {
        // The kMaxTemplateChars characters of x already fill the bound, and head and tail push the
        // text past it.
        TReportTemplate::Parse(head + QString(TTemplateLimits::kMaxTemplateChars, QLatin1Char('x')) + tail, "big.fr3");
        ADD_FAILURE() << "a template larger than the bound was accepted";
    } catch (const EReportError& e) {
        EXPECT_TRUE(e.Message().contains("模板过大")) << e.Message().toStdString();
    }
}

// What a page holds is the sheet inside its margins: the same curve fits a
// landscape A4 and not a portrait A5; ordinary sizes, colours and weights pass.
TEST(ReportTemplate, TheBoundsFollowThePageAndLetOrdinaryTemplatesPass)
{
    // The same 1000 by 500 curve is accepted on landscape A4 with 10 mm margins and refused on a
    // portrait A5 with default margins.
    const QString curve = R"T(<img data-curve="d" width="1000" height="500"/>)T";
    const TReportTemplate landscape =
        TReportTemplate::Parse(Page(R"T(data-orientation="landscape" data-margins="10")T", curve), "t.fr3");
    EXPECT_EQ(landscape.content.front().curve.width, 1000);
    EXPECT_THROW(TReportTemplate::Parse(Page(R"T(data-paper="A5")T", curve), "t.fr3"), EReportError);

    const TReportTemplate small = TReportTemplate::Parse(Page(R"T(data-paper="100x100")T", R"T(<img data-curve="d"/>)T"), "t.fr3");
    // On a 100 by 100 mm sheet, a curve given no size gets a default reduced to fit, so the
    // template is accepted and not refused.
    EXPECT_LE(small.content.front().curve.width, 303) << "the default size shrinks to a small sheet";

    // Ordinary values all pass: percentages, em units, a negative margin, relative font sizes,
    // weight 900, and the colour #1e8e8e although its digits spell 1e8.
    EXPECT_NO_THROW(TReportTemplate::Parse(
        R"T(<html><head><style>h1 { font-size: 24pt; } td:nth-child(2) { padding: 0.5em 4px; }</style></head>
<body><section data-paper="A5" data-margins="10">
<table border="1" cellspacing="0" cellpadding="4" width="100%"><tr><td colspan="3" rowspan="2" width="50%" height="40">x</td></tr></table>
<p style="color: rgb(255, 0, 0); background-color: #1e8e8e; font-weight: 900; line-height: 150%; margin: -2px 0 6px 1.5em; border: 1px solid #ff0000">x</p>
<p><font size="+2">x</font><font size="-1">y</font></p><ol start="3"><li>z</li></ol>
</section></body></html>)T",
        "ok.fr3"));
}

TEST(ReportTemplate, APlaceholderFaultIsPlacedAtItsColumn)
{
    try {
        TReportTemplate::Parse("<html><body><section>\n<p>abc [x.\"y\" z]</p></section></body></html>", "t.fr3");
        FAIL() << "accepted";
    } catch (const EReportError& e) {
        // The fault is the z, the 15th character of the line.
        EXPECT_TRUE(e.Message().contains("第2行第15列")) << e.Message().toStdString();
    }
}

} // namespace
