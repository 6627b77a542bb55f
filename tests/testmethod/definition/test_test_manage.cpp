// The configuration editor of a test definition with its shape and
// choice-list editors: a shape added with its area formula, saved, and its
// area computed once the test is loaded again; formulas and settings that
// cannot work refused before anything is saved.
#include "tests/testmethod/LumoFixture.h"
#include "tests/support/Screenshot.h"
#include "plugins/testmethod/ui/definition/TfrmAreaSettings.h"
#include "plugins/testmethod/ui/definition/TfrmKDVManage.h"
#include "plugins/testmethod/ui/print/TfrmLumoPrintQuery.h"
#include "plugins/testmethod/ui/definition/TfrmLumoTestManage.h"
#include "plugins/testmethod/ui/run/TfrmUITestParam.h"

#include "package/files/PackedXml.h"
#include "package/model/ParamAttrItem.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

// Column indices of the configuration editor's grid, as passed to SetCellText and CellText below.
enum { gcValueType = 4, gcName = 5, gcValue = 6, gcIndex = 3 };

class TestManage : public tmfakes::LumoFixture
{
protected:
    // The test is loaded first, and then an editor is opened over the same definition file; a
    // failed LoadData ends the test at once.
    void SetUp() override
    {
        LumoFixture::SetUp();
        Load();
        editor = std::make_unique<TfrmLumoTestManage>(nullptr);
        editor->SetFileName(file);
        ASSERT_TRUE(editor->LoadData());
    }
    void TearDown() override
    {
        // The editor is released before LumoFixture tears down the test and the file it was built
        // over.
        editor.reset();
        LumoFixture::TearDown();
    }
    // The shape editor as the operator leaves it: a new rectangle with that formula.
    bool AddShape(TParamAttrItem& shapes, const QString& formula, QString& result)
    {
        // The shape editor works on the shapes item that it is given.
        TfrmAreaSettings area(shapes);
        area.AddRow();
        const int r = area.RowCount() - 1;
        // The cells in column order are the key, the name, two dimension names with their values,
        // two empty cells, and the area formula last.
        const QStringList cells = {"R200", U("矩形"), U("长(mm)"), "200", U("宽(mm)"), "50", "", "", formula};
        for (int c = 0; c < cells.size(); ++c)
            area.SetCell(r, c, cells[c]);
        area.resize(900, 260);
        SaveScreenshot(area, QStringLiteral("TfrmAreaSettings"));
        // A refused save leaves result untouched and reports false.
        if (!area.SaveAndExit())
            return false;
        result = area.Result();
        return true;
    }
    std::unique_ptr<TfrmLumoTestManage> editor;
};

TEST_F(TestManage, AShapeAddedWithItsFormulaIsSavedAndGivesTheAreaOnTheRunPanel)
{
    // The EditList hook is replaced, so EditRowList runs AddShape instead of showing a modal
    // window.
    editor->EditList = [this](TParamAttrItem& item, bool shapes, QString& result) {
        EXPECT_TRUE(shapes);
        return AddShape(item, "[SP0]*[SP1]/2", result);
    };
    // The row is set to "value" first, so the check below shows that choosing a shape turns it
    // into "key".
    editor->SetCellText("SS", gcValueType, "value");
    editor->EditRowList("SS");
    EXPECT_EQ(editor->CellText("SS", gcValue), U("矩形"));
    EXPECT_EQ(editor->CellText("SS", gcValueType), "key") << "choosing a shape makes the row a key list";
    // ZH's index is emptied, to check after the reload that it is stored as 99.
    editor->SetCellText("ZH", gcIndex, "");
    ASSERT_TRUE(editor->CheckData()) << dialog().calls.join('\n').toStdString();
    ASSERT_TRUE(editor->SaveData()) << dialog().calls.join('\n').toStdString();

    test->CloseTest();
    TTestForms forms;
    // The test is loaded again from the saved file with a run-panel form, so that the panel looked
    // up below exists.
    forms.RunPanel = [](TMethodTest& t) -> IUI* { return new TfrmUITestParam(t); };
    test = std::make_unique<TLumoTest>(forms);
    test->LoadTestFile(file);
    TParamAttrItem* shapes = test->ParamItem("SS");
    EXPECT_EQ(shapes->GetValue(), U("矩形"));
    // The three shapes the file already had plus the added R200.
    EXPECT_EQ(shapes->Count(), 4);
    EXPECT_EQ(shapes->GetChildByKey("R200")->GetAttrValue("exp"), "[SP0]*[SP1]/2");
    EXPECT_EQ(shapes->GetChildByKey("S150")->GetDisplay(), U("立方体150")) << "the other shapes stay whole";
    EXPECT_EQ(shapes->GetChildByKey("S150")->GetEnglish(), "Cube 150 mm") << "and keep their English text";
    EXPECT_EQ(test->ParamItem("ZH")->GetAttrValue("index"), "99") << "an emptied 序号 sorts last";

    IUIManager* manager = sys().UIManager();
    // The run panel is registered in the UI manager under the test key followed by
    // ".KDVUITESTPARAM".
    IUI* panel = manager->GetItem(manager->IndexOf(test->GetKey() + ".KDVUITESTPARAM"));
    ASSERT_NE(panel, nullptr);
    panel->LoadData();
    // The formula [SP0]*[SP1]/2 with the dimensions 200 and 50 gives 200 × 50 / 2 = 5000.
    EXPECT_FLOAT_EQ(test->Area(), 5000) << "200 × 50 / 2 from the saved formula";
    panel->CloseUI();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TestManage, AFormulaThatCannotComputeIsRefusedAndTheListKept)
{
    TParamAttrItem* shapes = editor->WorkItem("SS");
    // The formulas are an unclosed bracket, an unknown field [X], an empty formula and a trailing
    // operator.
    for (const char* formula : {"[SP0]*(", "[SP0]*[X]", "", "[SP0]/0*"}) {
        QString result;
        // Calls are cleared for each attempt, so the message checked must come from this formula.
        dialog().calls.clear();
        EXPECT_FALSE(AddShape(*shapes, QString::fromLatin1(formula), result)) << formula;
        ASSERT_FALSE(dialog().calls.isEmpty()) << formula;
        EXPECT_TRUE(dialog().calls.last().contains(U("形状 矩形 的面积公式"))) << dialog().calls.last().toStdString();
        EXPECT_EQ(shapes->Count(), 3) << "nothing replaced";
    }
    TfrmAreaSettings area(*shapes);
    // The rows are removed one by one from the top, and a list without shapes is refused on
    // saving.
    while (area.RowCount() > 0) {
        area.FocusRow(0);
        area.DeleteRow();
    }
    EXPECT_FALSE(area.SaveAndExit());
    EXPECT_EQ(dialog().calls.last(), U("error: 至少需要一个形状!"));
}

TEST_F(TestManage, AnEmptiedChoiceListMakesItsRowAValue)
{
    editor->EditList = [](TParamAttrItem& item, bool shapes, QString&) {
        EXPECT_FALSE(shapes);
        TfrmKDVManage list(item);
        SaveScreenshot(list, QStringLiteral("TfrmKDVManage"));
        while (list.RowCount() > 0) {
            list.FocusRow(0);
            list.DeleteRow();
        }
        return list.SaveAndExit();
    };
    // After every entry is deleted, the row's type turns from "key" back to "value" and the item
    // has no children.
    editor->SetCellText("P07", gcValueType, "key");
    editor->EditRowList("P07");
    EXPECT_EQ(editor->CellText("P07", gcValueType), "value");
    EXPECT_EQ(editor->WorkItem("P07")->Count(), 0);
}

TEST_F(TestManage, AChoiceListKeepsTheTextsOfItsEntries)
{
    TParamAttrItem* validity = editor->WorkItem("P07");
    TfrmKDVManage list(*validity);
    // The added row is row 2; only its key and value are set, and after the reload its display
    // text is its value "2" and its English text is empty.
    list.AddRow();
    list.SetCell(2, 0, "V2");
    list.SetCell(2, 1, "2");
    ASSERT_TRUE(list.SaveAndExit());
    EXPECT_EQ(list.Result(), "2");
    ASSERT_EQ(validity->Count(), 3);
    EXPECT_EQ(validity->GetChildByKey("V0")->GetDisplay(), U("有效"));
    EXPECT_EQ(validity->GetChildByKey("V2")->GetValue(), "2");

    // The editor saves the item that the list changed, and reloading the test proves that V0 and
    // V1 kept both their texts.
    ASSERT_TRUE(editor->SaveData());
    test->CloseTest();
    test = std::make_unique<TLumoTest>(TTestForms{});
    test->LoadTestFile(file);
    TParamAttrItem* saved = test->ParamItem("P07");
    ASSERT_EQ(saved->Count(), 3);
    const struct { const char* key; const char* chs; const char* eng; const char* value; } entries[] = {
        {"V0", "有效", "Valid", "0"}, {"V1", "无效", "Invalid", "1"}, {"V2", "2", "", "2"}};
    for (const auto& e : entries) {
        const TParamAttrItem* entry = saved->GetChildByKey(e.key);
        ASSERT_NE(entry, nullptr) << e.key;
        EXPECT_EQ(entry->GetDisplay(), U(e.chs)) << e.key;
        EXPECT_EQ(entry->GetEnglish(), U(e.eng)) << e.key;
        EXPECT_EQ(entry->GetValue(), U(e.value)) << e.key;
    }

    TfrmKDVManage again(*validity);
    // Giving row 2 the key of an existing entry makes the save fail with a message that names the
    // repeated code.
    again.SetCell(2, 0, "V0");
    EXPECT_FALSE(again.SaveAndExit()) << "a repeated code";
    EXPECT_EQ(dialog().calls.last(), U("error: 条目编码(key) V0 重复!"));
}

TEST_F(TestManage, TheForceChoiceLeavesOutTheTestsOwnChannels)
{
    QComboBox* channels = editor->Box("cbbEC");
    ASSERT_GT(channels->count(), 0);
    // No channel whose data starts with the test's own key "LUMO01." is offered.
    for (int i = 0; i < channels->count(); ++i)
        EXPECT_FALSE(channels->itemData(i).toString().startsWith("LUMO01.")) << channels->itemData(i).toString().toStdString();
    EXPECT_EQ(channels->currentData().toString(), "VEK01.EC01");
    // The category stored in the file is not among the choices, so nothing is selected.
    EXPECT_EQ(editor->Box("cbbCategory")->currentIndex(), -1) << "a category the configuration lacks selects nothing";

    editor->resize(900, 420);
    auto* pages = editor->findChild<QTabWidget*>("pcMain");
    EXPECT_EQ(pages->tabText(0), U("试件参数")) << "the first page takes the text of PARAM";
    const QStringList names = {"TfrmLumoTestManage_param", "TfrmLumoTestManage_result", "TfrmLumoTestManage_config",
                               "TfrmLumoTestManage_online"};
    // Each tab is shown in turn, so that each page gets its own screenshot.
    for (int p = 0; p < pages->count(); ++p) {
        pages->setCurrentIndex(p);
        SaveScreenshot(*editor, names[p]);
    }

    // With no load source selected, CheckData refuses and asks for one.
    channels->setCurrentIndex(-1);
    EXPECT_FALSE(editor->CheckData());
    EXPECT_EQ(dialog().calls.last(), U("error: 请先选择载荷来源!"));
}

TEST_F(TestManage, AMissingFileIsNeitherLoadedNorSaved)
{
    TfrmLumoTestManage missing(nullptr);
    // A file name that does not exist makes both LoadData and SaveData fail.
    missing.SetFileName(file + ".gone");
    EXPECT_FALSE(missing.LoadData());
    EXPECT_FALSE(missing.SaveData());
    // An unknown unit id gives text that starts with the unit id and its type.
    EXPECT_TRUE(TfrmLumoTestManage::UnitText("FORCE", "NOPE").startsWith(U("单位不可识别:NOPE(FORCE)")));
}

// The report query window's column layout and the open configuration editor
// both write the definition file: whichever writes last keeps what the other
// wrote before it.
TEST_F(TestManage, TheQueryLayoutAndTheOpenEditorKeepEachOthersChanges)
{
    // Reads from disk the name of ZH and the width of the syy query column, the two values that
    // the two writers change.
    const auto stored = [this] {
        pugi::xml_document document;
        EXPECT_TRUE(LoadXMLFile(document, file));
        const pugi::xml_node ui = document.document_element().child("UITESTPARAM");
        const pugi::xml_node zh = ui.find_child_by_attribute("key", "PARAM").find_child_by_attribute("key", "ZH");
        const pugi::xml_node syy =
            ui.find_child_by_attribute("key", "QUERYFIELD").find_child_by_attribute("key", "syy");
        return QStringList{QString::fromUtf8(zh.attribute("chs").value()),
                           QString::fromUtf8(syy.attribute("width").value())};
    };
    // Only the syy column is widened, and ApplyFieldSettings stores the layout in the definition
    // file.
    const auto widen = [](TfrmLumoPrintQuery& window, int width) {
        std::vector<TQueryColumn> rows = window.GridColumns();
        for (TQueryColumn& row : rows)
            if (row.Field == "syy")
                row.Width = width;
        window.ApplyFieldSettings(rows);
    };

    // The editor, open since before, saves after the window saved its layout.
    {
        // The window saves its layout and is closed before the editor, which was opened earlier,
        // saves.
        TfrmLumoPrintQuery window(*test);
        widen(window, 150);
    }
    editor->SetCellText("ZH", gcName, U("组号A"));
    ASSERT_TRUE(editor->SaveData());
    EXPECT_EQ(stored(), QStringList({U("组号A"), "150"}));

    // The window, open since before, saves its layout after the editor saved.
    TfrmLumoPrintQuery window(*test);
    editor->SetCellText("ZH", gcName, U("组号B"));
    ASSERT_TRUE(editor->SaveData());
    widen(window, 170);
    EXPECT_EQ(stored(), QStringList({U("组号B"), "170"}));
    // Neither save showed any message.
    EXPECT_EQ(dialog().calls, QStringList());
}

} // namespace
