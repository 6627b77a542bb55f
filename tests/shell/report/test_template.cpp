// Report templates: the page section, placeholders, bands and curves as
// parsed, and templates refused with the file and position of their fault.
#include "ReportJobs.h"

#include "report/PlaceholderParser.h"
#include "report/ReportTemplate.h"

#include <QSizeF>

#include <gtest/gtest.h>

namespace {

QString Page(const QString& sectionAttributes, const QString& content)
{
    return QStringLiteral("<html><body><section %1>%2</section></body></html>").arg(sectionAttributes, content);
}

TEST(ReportTemplate, TheExampleParsesWithItsPageBandAndCurve)
{
    const TReportTemplate t = TReportTemplate::Parse(reportjobs::TestReportTemplate(), "r.fr3");
    EXPECT_EQ(t.page.pageSize.id(), QPageSize::A4);
    EXPECT_EQ(t.page.orientation, QPageLayout::Portrait);
    EXPECT_EQ(t.page.marginsMm, QMarginsF(12, 15, 12, 15)) << "two values: top/bottom, then left/right";
    EXPECT_TRUE(t.styleSheet.contains("background-color"));

    const TTemplateNode* band = nullptr;
    const TTemplateNode* curve = nullptr;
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
    EXPECT_EQ(band->element, "tr");
    EXPECT_EQ(band->band, "参数表");
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->curve.dataSet, "第1块数据");
    EXPECT_EQ(curve->curve.xField, "时间(s)");
    EXPECT_EQ(curve->curve.yField, "力值(kN)");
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
    const TReportTemplate custom = TReportTemplate::Parse(Page(R"T(data-paper="100x150")T", ""), "p.fr3");
    EXPECT_EQ(custom.page.pageSize.size(QPageSize::Millimeter), QSizeF(100, 150));
}

TEST(ReportTemplate, TheEmptyTemplateIsValid)
{
    const TReportTemplate t = TReportTemplate::Parse(TReportTemplate::EmptyTemplateText(), "new.fr3");
    EXPECT_EQ(t.page.pageSize.id(), QPageSize::A4);
    EXPECT_EQ(t.page.marginsMm, QMarginsF(10, 10, 10, 10));
}

TEST(PlaceholderParser, PlaceholdersOfEveryKind)
{
    const QList<TTextPiece> pieces =
        ParseTextPieces(R"T(a [[b] [主信息表."试验日期"] [ 试验员 ] [Round2(参数表."破坏强度(MPa)", 'it''s', -1.5, 精度)] [F()])T");
    ASSERT_EQ(pieces.size(), 8);
    EXPECT_FALSE(pieces[0].isPlaceholder);
    EXPECT_EQ(pieces[0].text, "a [b] ") << "[[ is a literal bracket";

    const TPlaceholder& field = pieces[1].placeholder;
    EXPECT_EQ(field.kind, TPlaceholder::Kind::Field);
    EXPECT_EQ(field.dataSet, "主信息表");
    EXPECT_EQ(field.name, "试验日期");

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
    EXPECT_EQ(call.args[1].literal.toString(), "it's");
    EXPECT_DOUBLE_EQ(call.args[2].literal.toDouble(), -1.5);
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
        QString position;
        QString reason;
    };
    const QString head = "<html><body><section>\n";
    const QString tail = "\n</section></body></html>";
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
            TReportTemplate::Parse(c.text, "/p/test/prt/T1.fr3");
            ADD_FAILURE() << "accepted: " << c.text.toStdString();
        } catch (const EReportError& e) {
            const QString message = e.Message();
            EXPECT_TRUE(message.contains("报表模板[/p/test/prt/T1.fr3]无法解析")) << message.toStdString();
            EXPECT_TRUE(message.contains(c.position)) << message.toStdString();
            EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        }
    }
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
