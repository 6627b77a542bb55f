// The windows of the online upload, offscreen: the manual upload window with
// its query by group number and date range and the upload of ticked groups
// under a progress window; the field matching opened from the test editor
// with its option lists, the source chooser and the ONLINE element saved.
#include "tests/testmethod/online/OnlineFixture.h"

#include "plugins/testmethod/common/online/OnlineMatching.h"
#include "tests/support/Screenshot.h"
#include "plugins/testmethod/ui/definition/TfrmLumoTestManage.h"
#include "plugins/testmethod/ui/online/TfrmOnLineConfigure.h"
#include "plugins/testmethod/ui/online/TfrmOnLineConfigureSelect.h"
#include "plugins/testmethod/ui/online/TfrmOnLineUpload.h"
#include "plugins/testmethod/ui/online/TfrmOnLineUploadPrompt.h"

#include "package/files/PackedXml.h"
#include "package/registry/Sys.h"

#include <QComboBox>
#include <QDate>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::DefinitionItem;
using tmfakes::OnlineMap;
using tmfakes::SetAttr;

namespace {

// The main window's progress windows as the upload uses them.
class RecordingWait : public virtual IWaitForm
{
public:
    // Each call on the progress windows is appended here as one line of text, so a test can
    // compare the whole sequence, in order, with one expected list.
    QStringList calls;
    // Always hands back handle 7; the expected "step 7" and "close 7" lines then show that the
    // upload passes this same handle to its later calls.
    quint32 ShowWait(const QString& caption, int steps) override
    {
        calls << QStringLiteral("show %1 %2").arg(caption).arg(steps);
        return 7;
    }
    void SetWaitText(quint32, const QString& text) override { calls << QStringLiteral("text ") + text; }
    void StepWait(quint32 handle, const QString& text) override
    {
        calls << QStringLiteral("step %1 %2").arg(handle).arg(text);
    }
    void CloseWait(quint32 handle) override { calls << QStringLiteral("close %1").arg(handle); }
};

// Four online field keys, each taken from the PARAM source under the code given last; the upload
// test below runs against this map.
const std::vector<OnlineMap> kMap = {
    {"code", "PARAM", "bm"}, {"block", "PARAM", "bmxh"}, {"load", "PARAM", "yxlz"}, {"group", "PARAM", "zh"},
};

class OnlineWindows : public tmfakes::OnlineFixture
{
protected:
    // The base SetUp runs first. Then whatever IWaitForm is already registered is removed, so the
    // upload's lookup finds only the recorder and its calls land in wait.calls.
    void SetUp() override
    {
        OnlineFixture::SetUp();
        sys().UnRegIntf(TIntfId::Of<IWaitForm>());
        waitReg = RegUser<IWaitForm>(sys(), &wait);
    }
    // Releases the recorder's registration before the base teardown, the reverse of the order
    // SetUp used.
    void TearDown() override
    {
        waitReg.Release();
        OnlineFixture::TearDown();
    }
    // Groups of one block each under these group numbers.
    void StoreGroups(const QStringList& groups)
    {
        // For each number, a fresh group is started, ZH is set, one block is stored and the
        // group's info row is saved. A failed ASSERT here returns only from this helper, and the
        // test goes on.
        for (const QString& zh : groups) {
            test->ResetGroup();
            test->ParamItem(QStringLiteral("ZH"))->SetValue(zh);
            StoreBlock("13.3", "30500");
            ASSERT_TRUE(test->Store().CalcAndSaveInfo());
        }
    }
    // Declared before waitReg, so the registration is destroyed first and never outlives the
    // recorder it points to.
    RecordingWait wait;
    TRegistration waitReg;
};

} // namespace

TEST_F(OnlineWindows, TheUploadWindowListsTheGroupsOfTheFilterAndUploadsTheTickedOnes)
{
    // The definition edit sets KS to 1 before loading; the "1" expected in the blocks column below
    // comes from this.
    LoadOnline(QStringLiteral("Sample"), kMap,
               [](pugi::xml_node root) { SetAttr(DefinitionItem(root, "PARAM", "KS"), "value", QStringLiteral("1")); });
    StoreGroups({"A01", "A02", "A03"});
    Calls();
    TfrmOnLineUpload window(*test);
    const QDate today = QDate::currentDate();
    // In the cases, the filter fields act as group from, group to, date from and date to. "group
    // range" A02..A03 gives 2 rows. A03 with no upper bound gives 1. today..today gives 0 while
    // today..tomorrow gives all 3, so the upper date does not take in its own day.
    struct Case
    {
        const char* name;
        TOnlineUploadFilter filter;
        int rows;
    };
    const Case cases[] = {
        {"everything", {}, 3},
        {"group range", {"A02", "A03", {}, {}}, 2},
        {"from the group on", {"A03", "", {}, {}}, 1},
        {"the same day in both boxes lists nothing", {"", "", today, today}, 0},
        {"up to tomorrow", {"", "", today, today.addDays(1)}, 3},
        {"from tomorrow", {"", "", today.addDays(1), {}}, 0},
    };
    // Every case reuses the same window, so each Query must replace the rows of the one before;
    // SCOPED_TRACE names the failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.SetFilter(c.filter);
        window.Query();
        EXPECT_EQ(window.RowCount(), c.rows);
    }
    // An empty filter brings back all three rows before any of them is ticked.
    window.SetFilter({});
    window.Query();
    ASSERT_EQ(window.RowCount(), 3);
    EXPECT_EQ(window.Cell(0, TfrmOnLineUpload::gcCheck), "0") << "nothing ticked";
    EXPECT_EQ(window.Cell(0, TfrmOnLineUpload::gcBlocks), "1");
    EXPECT_EQ(window.Cell(0, TfrmOnLineUpload::gcLoad), test->GroupText1());

    int asked = 0;
    // Stands in for the upload prompt: it counts how often it is asked and ticks its overwrite
    // box.
    window.AskUpload = [&asked](bool& overwrite) {
        ++asked;
        overwrite = true;
        return true;
    };
    // With nothing ticked the prompt is still asked once, but no progress window opens and nothing
    // is sent.
    window.Upload();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(wait.calls.isEmpty()) << "no ticked row: no progress window";
    EXPECT_TRUE(Uploads().empty());

    // Rows are looked up by their group cell, since no row order is assumed; -1 means the group is
    // not listed.
    const auto rowOf = [&window](const char* group) {
        for (int r = 0; r < window.RowCount(); ++r)
            if (window.Cell(r, TfrmOnLineUpload::gcGroup) == QLatin1String(group))
                return r;
        return -1;
    };
    const int a01 = rowOf("A01");
    const int a02 = rowOf("A02");
    const int a03 = rowOf("A03");
    ASSERT_GE(a01, 0);
    ASSERT_GE(a02, 0);
    ASSERT_GE(a03, 0);
    window.SetChecked(a01, true);
    window.SetChecked(a03, true);
    // While this file exists, the fake service refuses each call with its text. Each ticked group
    // sends two records, so its error cell joins two refusals with ';'.
    WriteFile(QStringLiteral("Sample.refuse"), U("服务器忙").toUtf8());
    window.Upload();
    // The progress steps follow row order, so the first step belongs to whichever ticked row has
    // the lower index.
    const QString first = window.Cell(std::min(a01, a03), TfrmOnLineUpload::gcCode);
    const QString second = window.Cell(std::max(a01, a03), TfrmOnLineUpload::gcCode);
    // Show with 2 steps, one step per ticked row naming its code, then close, all on handle 7.
    EXPECT_EQ(wait.calls, QStringList({U("show 上传数据... 2"), U("step 7 上传 ") + first, U("step 7 上传 ") + second,
                                       QStringLiteral("close 7")}));
    EXPECT_EQ(window.Cell(a01, TfrmOnLineUpload::gcError), U("服务器忙;服务器忙"));
    EXPECT_EQ(window.Cell(a03, TfrmOnLineUpload::gcError), U("服务器忙;服务器忙"));
    EXPECT_EQ(window.Cell(a02, TfrmOnLineUpload::gcError), QString()) << "A02 was not ticked";
    std::vector<tmfakes::OnlineCall> sent = Uploads();
    // 2 ticked groups × (one block record + one group record) = 4. They count even though the
    // service refused them.
    ASSERT_EQ(sent.size(), 4u) << "a block and a group record per ticked group";
    // The 1 comes from AskUpload setting overwrite to true.
    EXPECT_EQ(sent[0].Overwrite, 1) << "the prompt's check box";

    // Without the refuse file the next upload succeeds, and the error cell left by the failed
    // upload is emptied.
    QFile::remove(OnlinePath(QStringLiteral("Sample.refuse")));
    window.Upload();
    EXPECT_EQ(window.Cell(a01, TfrmOnLineUpload::gcError), QString()) << "a success clears the last failure";
    window.resize(900, 300);
    SaveScreenshot(window, QStringLiteral("TfrmOnLineUpload"));

    TfrmOnLineUploadPrompt prompt;
    SaveScreenshot(prompt, QStringLiteral("TfrmOnLineUploadPrompt"));
    // A fresh prompt starts with its overwrite box unticked.
    EXPECT_FALSE(prompt.Overwrite());
}

TEST_F(OnlineWindows, AFailedQueryShowsTheQueryText)
{
    LoadOnline(QStringLiteral("Sample"), kMap);
    // With the info table gone, Query fails and shows the error dialog with the statement's text.
    sys().DBData()->ExecSQL(QStringLiteral("DROP TABLE info"));
    TfrmOnLineUpload window(*test);
    window.SetFilter({"A1", "", {}, {}});
    window.Query();
    EXPECT_EQ(window.RowCount(), 0);
    const QStringList errors = Dialog("error");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(U("查询出错:\nSELECT * FROM INFO WHERE 1=1\n"))) << qPrintable(errors[0]);
    // The group bound appears only as a placeholder; the value A1 is bound and never written into
    // the SQL text.
    EXPECT_TRUE(errors[0].contains(QStringLiteral(" AND zh >= ?"))) << "the values are bound, never in the text";
    EXPECT_FALSE(errors[0].contains(QStringLiteral("A1")));
}

TEST_F(OnlineWindows, TheOnLineUploadCommandOpensTheWindowOnlyWithAConfiguration)
{
    int opened = 0;
    TTestForms forms;
    // The hook replaces the real window, so opening it only counts.
    forms.OnlineUpload = [&opened](TMethodTest&) { ++opened; };
    // The definition's ONLINE element names the Sample configuration, which is what lets
    // OnLineUpload open the window.
    file = system->WriteDefinition([](pugi::xml_node root) { SetAttr(root.child("ONLINE"), "value", QStringLiteral("Sample")); });
    test = std::make_unique<TLumoTest>(forms);
    test->LoadTestFile(file);
    EXPECT_TRUE(test->OnLineUpload());
    EXPECT_EQ(opened, 1);
}

TEST_F(OnlineWindows, TheFieldMatchingOfTheEditorMapsEachFieldAndSavesTheOnlineElement)
{
    // Three mapped fields: a constant, a PARAM code, and an unknown kind "ODD" to see how the
    // dialog shows it.
    LoadOnline(QStringLiteral("Sample"), {{"machine", "CONST", "M-01"}, {"load", "PARAM", "yxlz"}, {"code", "ODD", "x"}});
    TfrmLumoTestManage editor(nullptr);
    editor.SetFileName(file);
    ASSERT_TRUE(editor.LoadData());
    bool opened = false;
    // Stands in for the modal matching: it gets the option lists and the ONLINE item, and what it
    // returns tells the editor whether the match was accepted.
    editor.MatchFields = [&](TOnlineMatching& matching, TParamAttrItem& online) {
        opened = true;
        // The ONLINE options come from the configuration file, and the PARAM and CUSTOM options
        // from the editor's rows; CHANNEL has exactly the two channels and SYSTEM none.
        EXPECT_EQ(matching.Options(QStringLiteral("ONLINE")).size(), 15) << "the fields of Sample.xml";
        EXPECT_TRUE(matching.Options(QStringLiteral("PARAM")).contains(U("ZH=组号"))) << "the editor's rows";
        EXPECT_EQ(matching.Options(QStringLiteral("PARAM")).last(), U("sp2=形状参数3(数值)"));
        EXPECT_TRUE(matching.Options(QStringLiteral("CUSTOM")).contains(U("CP00=环境温度(℃)")));
        EXPECT_EQ(matching.Options(QStringLiteral("CHANNEL")), QStringList({U("TIME=时间(s)"), U("LOAD=载荷(N)")}));
        EXPECT_TRUE(matching.Options(QStringLiteral("SYSTEM")).isEmpty());

        TfrmOnLineConfigure dialog(matching, online);
        // One row per field of the configuration, mapped or not.
        EXPECT_EQ(dialog.RowCount(), 15);
        const auto row = [&dialog](const char* key) {
            for (int r = 0; r < dialog.RowCount(); ++r)
                if (dialog.Cell(r, TfrmOnLineConfigure::gcKey) == QLatin1String(key))
                    return r;
            return -1;
        };
        const int machine = row("machine");
        const int load = row("load");
        const int code = row("code");
        const int area = row("area");
        EXPECT_EQ(dialog.Cell(machine, TfrmOnLineConfigure::gcName), U("设备编号"));
        EXPECT_EQ(dialog.Cell(machine, TfrmOnLineConfigure::gcType), U("常量参数"));
        EXPECT_EQ(dialog.Cell(machine, TfrmOnLineConfigure::gcValue), "M-01");
        // A PARAM row shows the source's name as its value and keeps the code in the value-key
        // column.
        EXPECT_EQ(dialog.Cell(load, TfrmOnLineConfigure::gcValue), U("破坏载荷")) << "the source's name";
        EXPECT_EQ(dialog.Cell(load, TfrmOnLineConfigure::gcValueKey), "yxlz");
        // An unknown kind is shown with a suffix, not dropped.
        EXPECT_EQ(dialog.Cell(code, TfrmOnLineConfigure::gcType), U("ODD(未知)"));
        EXPECT_EQ(dialog.Cell(area, TfrmOnLineConfigure::gcType), QString()) << "not mapped yet";

        // The chooser, as the operator leaves it for the area: the stored area column.
        dialog.ChooseSource = [&matching](QString& type, QString& value) {
            // Picks ss1 on the PARAM page as the operator would; the chosen type and value come
            // from the page and its focused row.
            TfrmOnLineConfigureSelect select(matching);
            select.ShowKind(QStringLiteral("PARAM"));
            EXPECT_TRUE(select.FocusCode(QStringLiteral("ss1")));
            select.resize(480, 400);
            select.show();
            SaveScreenshot(select, QStringLiteral("TfrmOnLineConfigureSelect"));
            select.hide();
            type = select.ChosenType();
            value = select.ChosenValue();
            return true;
        };
        // SelectRow runs ChooseSource and writes its result into the row; the value cell then
        // shows the chosen row's text, not the code.
        dialog.SelectRow(area);
        EXPECT_EQ(dialog.Cell(area, TfrmOnLineConfigure::gcValue), U("面积(数值)"));
        dialog.ChooseSource = [&matching](QString& type, QString& value) {
            // On the CONST page the memo text becomes the value.
            TfrmOnLineConfigureSelect select(matching);
            select.ShowKind(QStringLiteral("CONST"));
            select.SetMemoText(QStringLiteral("LAB-7"));
            type = select.ChosenType();
            value = select.ChosenValue();
            return true;
        };
        dialog.SelectRow(machine);
        EXPECT_EQ(dialog.Cell(machine, TfrmOnLineConfigure::gcValue), "LAB-7");
        dialog.resize(720, 460);
        SaveScreenshot(dialog, QStringLiteral("TfrmOnLineConfigure"));
        // Confirm accepts the dialog; its result becomes the hook's return value.
        dialog.Confirm();
        return dialog.result() == QDialog::Accepted;
    };
    editor.FieldMatch();
    ASSERT_TRUE(opened);
    // SaveData writes the matched fields back into the definition file.
    ASSERT_TRUE(editor.SaveData());

    pugi::xml_document saved;
    LoadXMLFile(saved, file);
    pugi::xml_node element = saved.document_element().child("ONLINE");
    EXPECT_EQ(QString::fromUtf8(element.attribute("value").value()), "Sample");
    int items = 0;
    // Every child is an ITEM, and there are 15 of them, so unmapped fields are written too.
    for (pugi::xml_node item = element.first_child(); item; item = item.next_sibling()) {
        EXPECT_STREQ(item.name(), "ITEM");
        ++items;
    }
    EXPECT_EQ(items, 15) << "one element per field of the configuration";
    pugi::xml_node area = element.find_child_by_attribute("key", "area");
    EXPECT_STREQ(area.attribute("type").value(), "PARAM");
    EXPECT_STREQ(area.attribute("value").value(), "ss1");
    // chs keeps the parameter's caption from the definition, which is not the text the dialog
    // showed for the area.
    EXPECT_EQ(QString::fromUtf8(area.attribute("chs").value()), U("面积(mm²)"));
    EXPECT_STREQ(element.find_child_by_attribute("key", "machine").attribute("value").value(), "LAB-7");
}

TEST_F(OnlineWindows, TheChooserTakesTheFocusedCodeOrTheMemoAndNothingWithoutAFocusedRow)
{
    // A matching built without an editor: one PARAM row and the default channels.
    TOnlineMatching matching;
    matching.FillParam({U("ZH=组号")});
    matching.FillChannel();
    TfrmOnLineConfigureSelect select(matching);
    select.ShowKind(QStringLiteral("CHANNEL"));
    EXPECT_EQ(select.ChosenType(), "CHANNEL");
    // Without a focused row the chooser gives no value, though the type is already set.
    EXPECT_EQ(select.ChosenValue(), QString()) << "no row focused";
    ASSERT_TRUE(select.FocusCode(QStringLiteral("LOAD")));
    EXPECT_EQ(select.ChosenValue(), "LOAD");
    select.ShowKind(QStringLiteral("CONST"));
    select.SetMemoText(QStringLiteral("a\nb"));
    EXPECT_EQ(select.ChosenValue(), "a\nb");
    // An unknown kind falls back to the first page, which here is CONST.
    select.ShowKind(QStringLiteral("NOPE"));
    EXPECT_EQ(select.ChosenType(), "CONST") << "an unknown kind opens the first page";
}

TEST_F(OnlineWindows, WithoutAChosenConfigurationTheMatchingDoesNotOpen)
{
    // No configuration name and no map.
    LoadOnline(QString(), {});
    TfrmLumoTestManage editor(nullptr);
    editor.SetFileName(file);
    ASSERT_TRUE(editor.LoadData());
    bool opened = false;
    editor.MatchFields = [&opened](TOnlineMatching&, TParamAttrItem&) { return opened = true; };
    // Index -1 leaves the combo box with no chosen configuration, so FieldMatch shows the info
    // text instead of calling MatchFields.
    editor.Box("cbbOnLine")->setCurrentIndex(-1);
    editor.FieldMatch();
    EXPECT_FALSE(opened);
    EXPECT_EQ(Dialog("info"), QStringList{U("请先选择 联网厂家")});
}
