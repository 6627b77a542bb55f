// The template editor: the job's names listed for insertion, the live
// preview with the template's state, and closing with unsaved changes.
#include "tests/shell/report/ReportJobs.h"
#include "tests/support/RecordingDialog.h"

#include "package/registry/Sys.h"
#include "shell/report/ReportRenderer.h"
#include "shell/report/ReportSource.h"
#include "shell/report/TfrmReportDesigner.h"

#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Tests the report template editor on the shared test job. The fixture opens the designer on a
// report source built from that job, with a save callback that records each save and returns
// saveResult. Tests find the field tree and the source editor by object name. They insert tree
// items into an emptied editor, read the status line after a preview refresh, and close with
// unsaved changes while a recording dialog gives the answers.
class Designer : public ::testing::Test
{
protected:
    // Members are built before SetUp runs, so the job, source and dialog registration already
    // exist when Open is called.
    void SetUp() override
    {
        designer.resize(1280, 780);
        designer.Open(*source, "/p/test/prt/LUMO1.fr3", reportjobs::TestReportTemplate(),
                      [this](bool saveAs, const QString& text) {
                          // Records "save: N" or "save as: N", N being the text's length in
                          // characters; a 120-character text gives "save: 120".
                          saves << QStringLiteral("%1: %2").arg(saveAs ? "save as" : "save").arg(text.size());
                          // saveResult is read at each call, so a test can change it between
                          // closes.
                          return saveResult;
                      });
    }

    QTreeWidget* Tree() { return designer.findChild<QTreeWidget*>("tvFields"); }
    QPlainTextEdit* Editor() { return designer.findChild<QPlainTextEdit*>("edtSource"); }

    // The first item whose text matches wins; an empty child returns the top item itself, and a
    // missing item gives null.
    QTreeWidgetItem* Find(const QString& top, const QString& child)
    {
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* t = Tree()->topLevelItem(i);
            if (t->text(0) != top)
                continue;
            if (child.isEmpty())
                return t;
            for (int j = 0; j < t->childCount(); ++j) {
                if (t->child(j)->text(0) == child)
                    return t->child(j);
            }
        }
        return nullptr;
    }

    // Replaces the text as typing does, which marks it modified.
    void Type(const QString& text)
    {
        Editor()->selectAll();
        Editor()->insertPlainText(text);
    }

    QString InsertFrom(QTreeWidgetItem* item)
    {
        // Emptying the editor first makes the returned text exactly what the insertion added, so
        // each case compares the whole text.
        Editor()->setPlainText(QString());
        Tree()->setCurrentItem(item);
        designer.InsertSelected();
        return designer.Text();
    }

    fakes::RecordingDialog dialogs;
    TRegistration dialogReg = RegUser<IDialog>(sys(), &dialogs);
    // job is declared before source because FromJob reads it while the fixture is initialised.
    std::shared_ptr<TPrintData> job = reportjobs::TestReportJob("/p/test/prt/LUMO1.fr3");
    std::unique_ptr<TReportSource> source = TReportSource::FromJob(*job);
    TfrmReportDesigner designer;
    QStringList saves;
    bool saveResult = true;
};

TEST_F(Designer, ListsTheJobsDataSetsFieldsVariablesAndFunctions)
{
    QStringList tops;
    for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
        tops << Tree()->topLevelItem(i)->text(0);
    // The job's data sets come in the order they were added, then the variable and function
    // groups.
    EXPECT_EQ(tops, QStringList({"主信息表", "参数表", "第1块数据", "变量", "函数"}));
    QTreeWidgetItem* main = Find("主信息表", "");
    ASSERT_NE(main, nullptr);
    QStringList fields;
    for (int j = 0; j < main->childCount(); ++j)
        fields << main->child(j)->text(0);
    // Children show captions, not field names (key becomes 弹性模量试验), after the curve entry.
    EXPECT_EQ(fields, QStringList({"曲线图", "弹性模量试验", "编码", "组号", "试验日期", "试验结果"}));
}

TEST_F(Designer, InsertingGivesPlaceholdersBandsAndCurvesThatRenderCompletely)
{
    const std::pair<QTreeWidgetItem*, QString> cases[] = {
        {Find("主信息表", "试验日期"), R"T([主信息表."试验日期"])T"},
        {Find("变量", "试验员"), "[试验员]"},
        {Find("函数", "function Round2(Value: Double): String"), "[Round2()]"},
        {Find("第1块数据", "曲线图"),
         R"T(<img data-curve="第1块数据" data-x="时间(s)" data-y="力值(kN)" width="640" height="320"/>)T" "\n"},
    };
    for (const auto& [item, expected] : cases) {
        ASSERT_NE(item, nullptr) << expected.toStdString();
        EXPECT_EQ(InsertFrom(item), expected);
    }
    // A data set's top item inserts a whole band row, so only its start is checked.
    const QString band = InsertFrom(Find("参数表", ""));
    EXPECT_TRUE(band.contains(R"T(<tr data-band="参数表"><td>[参数表."序号"]</td><td>[参数表."面积(mm^2)"]</td>)T"))
        << band.toStdString();
    // What the list inserts is a valid template part naming only what the job has.
    const TRenderedReport r = TReportRenderer(*source).Render(
        TReportTemplate::Parse("<html><body><section>" + band + InsertFrom(Find("第1块数据", "曲线图"))
                                   + "</section></body></html>",
                               "t.fr3"),
        "t.fr3");
    // An empty list means every inserted placeholder names something the job has.
    EXPECT_TRUE(r.unknownNames.isEmpty()) << r.unknownNames.join(", ").toStdString();
    EXPECT_EQ(r.curves.size(), 1);
}

TEST_F(Designer, TheStateLineFollowsTheTemplate)
{
    EXPECT_EQ(designer.StatusText(), "模板正确, 共1页");
    EXPECT_FALSE(designer.IsModified());
    if (const QString keep = reportjobs::KeepFolder(); !keep.isEmpty())
        designer.grab().save(keep + "/designer.png");

    // A name the job lacks still parses, but it becomes an unknown name that the preview marks in
    // its html.
    Type(reportjobs::TestReportTemplate().replace("[试验员]", "[审核员]"));
    designer.RefreshPreview();
    EXPECT_EQ(designer.StatusText(), "任务中没有这些名称: 审核员");
    ASSERT_NE(designer.LastReport(), nullptr);
    EXPECT_TRUE(designer.LastReport()->html.contains(TReportRenderer::MarkUnknown("审核员")));
    if (const QString keep = reportjobs::KeepFolder(); !keep.isEmpty())
        designer.grab().save(keep + "/designer-unknown.png");

    Type("<html><body><section>\n<p>[主信息表.</p></section></body></html>");
    designer.RefreshPreview();
    EXPECT_TRUE(designer.StatusText().contains("报表模板[/p/test/prt/LUMO1.fr3]无法解析: 第2行第"))
        << designer.StatusText().toStdString();
    EXPECT_TRUE(designer.LastReport()->html.contains("审核员")) << "the last good pages stay";
    EXPECT_TRUE(designer.IsModified());
}

TEST_F(Designer, ClosingWithChangesAsksAndSavesOnYes)
{
    Editor()->appendPlainText("<!-- x -->");
    // Answering No closes without a save.
    dialogs.answers = {false};
    designer.reject();
    EXPECT_EQ(dialogs.calls, QStringList({"ask: 提示|报表已修改,是否保存?"}));
    EXPECT_TRUE(saves.isEmpty()) << "No closes without saving";

    designer.show();
    Editor()->appendPlainText("<!-- y -->");
    dialogs.answers = {true};
    saveResult = false;
    // Yes with a failing save keeps the editor open; the next close saves, so saves ends with two
    // entries.
    designer.reject();
    EXPECT_TRUE(designer.isVisible()) << "a failed save keeps the editor open";
    saveResult = true;
    designer.reject();
    EXPECT_FALSE(designer.isVisible());
    ASSERT_EQ(saves.size(), 2);
    EXPECT_TRUE(saves[1].startsWith("save: "));
    EXPECT_FALSE(designer.IsModified());
}

TEST_F(Designer, AFailingSaveShowsItsErrorAndKeepsTheChanges)
{
    TfrmReportDesigner other;
    // The callback throws instead of returning; Save shows the exception's message as an error and
    // returns false.
    other.Open(*source, "/p/x.fr3", TReportTemplate::EmptyTemplateText(), [](bool, const QString&) -> bool {
        throw EFCreateError(QStringLiteral("报表模板[/p/x.fr3]无法保存: 文件只读 (Permission denied)"));
    });
    other.SetText(TReportTemplate::EmptyTemplateText() + " ");
    // Marking the document modified gives Save a change to write and lets the test check that the
    // change survives the failure.
    other.findChild<QPlainTextEdit*>("edtSource")->document()->setModified(true);
    EXPECT_FALSE(other.Save(false));
    EXPECT_EQ(dialogs.calls, QStringList({"error: 报表模板[/p/x.fr3]无法保存: 文件只读 (Permission denied)"}));
    EXPECT_TRUE(other.IsModified());
}

} // namespace
