// "环境参数": the environment parameters of a test, embedded in the main
// window's container (GetCustomParamUI) and as the run panel's modal dialog
// (actInfo); what it saves reaches the definition file, and a failed save
// loses no entry.
#include "tests/testmethod/LumoFixture.h"
#include "tests/support/Screenshot.h"
#include "plugins/testmethod/ui/run/TfrmLumoCustomParam.h"
#include "plugins/testmethod/ui/run/TfrmUITestParam.h"

#include "package/files/PackedXml.h"
#include "package/model/ParamAttrItem.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTableWidget>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;
using tmfakes::DefinitionItem;
using tmfakes::SetAttr;

namespace {

// Writes a definition whose GROUP items carry the order and use flags the tests rely on, then
// loads it into a TLumoTest whose CustomParam factory builds the form with true, the variant whose
// own buttons are hidden.
class CustomParam : public tmfakes::LumoFixture
{
protected:
    void SetUp() override
    {
        LumoFixture::SetUp();
        // The index and used attributes fix the grid's rows: CP00 (index 1), CP02 (index 2), SYY
        // (index 3). CP01 is flagged unused, so it never gets a row.
        file = system->WriteDefinition([](pugi::xml_node root) {
            SetAttr(DefinitionItem(root, "GROUP", "SYY"), "index", QStringLiteral("3"));
            SetAttr(DefinitionItem(root, "GROUP", "CP00"), "index", QStringLiteral("1"));
            SetAttr(DefinitionItem(root, "GROUP", "CP01"), "used", QStringLiteral("0"));
            SetAttr(DefinitionItem(root, "GROUP", "CP02"), "index", QStringLiteral("2"));
        });
        TTestForms forms;
        forms.CustomParam = [](TMethodTest& t) -> IUI* { return new TfrmLumoCustomParam(t, true); };
        test = std::make_unique<TLumoTest>(forms);
        test->LoadTestFile(file);
    }
    // The GROUP value as the definition file holds it now.
    QString StoredValue(const char* key)
    {
        // Reloads the file from disk on each call, so it reports what a save actually wrote rather
        // than what the in-memory group holds.
        pugi::xml_document document;
        LoadXMLFile(document, file);
        return QString::fromUtf8(DefinitionItem(document.document_element(), "GROUP", key).attribute("value").value());
    }
};

} // namespace

TEST_F(CustomParam, EmbeddedItEditsTheUsedEnvironmentParametersInTheirOrder)
{
    IUI* ui = test->GetCustomParamUI();
    ASSERT_NE(ui, nullptr);
    // A QPointer turns null once the form is deleted, so the end of the test can check that
    // CloseUI freed it without touching a dangling pointer.
    QPointer<TfrmLumoCustomParam> form(dynamic_cast<TfrmLumoCustomParam*>(ui));
    ASSERT_TRUE(form);
    EXPECT_FALSE(ui->IsDisplay());
    EXPECT_EQ(form->Keys(), (QStringList{"CP00", "CP02", "SYY"})) << "used only, by index";
    EXPECT_TRUE(form->findChild<QWidget*>("pnlButtons")->isHidden()) << "the host has the buttons";
    const QTableWidget* grid = form->findChild<QTableWidget*>("gtv");
    // In the embedded grid, columns 0 and 3 are hidden and column 1 carries the parameter-name
    // header.
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), U("参数名称"));
    // SetUp sets no value for CP00, so this 20 comes from the definition that WriteDefinition
    // starts from.
    EXPECT_EQ(form->CellText("CP00"), "20");

    form->SetCellText("CP00", "23.5");
    form->SetCellText("SYY", U("张工"));
    // A single SaveData updates both the loaded GROUP and the definition file, as the two checks
    // after the model check show.
    EXPECT_TRUE(ui->SaveData());
    EXPECT_EQ(test->ParamGroup("GROUP")->GetChildValue("CP00"), "23.5");
    EXPECT_EQ(StoredValue("CP00"), "23.5") << "saved into the definition file";
    EXPECT_EQ(StoredValue("SYY"), U("张工"));

    // This checks the reverse direction: a value changed in the model shows in the grid only after
    // LoadData.
    test->ParamGroup("GROUP")->GetChildByKey("CP02")->SetValue("note");
    EXPECT_TRUE(ui->LoadData());
    EXPECT_EQ(form->CellText("CP02"), "note");
    ui->CloseUI();
    // CloseUI only schedules the deletion. Flushing the DeferredDelete events runs it now, so the
    // QPointer can be checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "closing frees it";
}

TEST_F(CustomParam, TheRunPanelOpensItModalWithItsButtons)
{
    // The panel reaches the form two ways: its actInfo action, and the single context-menu action
    // on the gtvp grid.
    QPointer<TfrmUITestParam> panel(new TfrmUITestParam(*test));
    QAction* info = panel->findChild<QAction*>("actInfo");
    EXPECT_EQ(info->text(), U("试验环境信息录入"));
    const QList<QAction*> menu = panel->findChild<QTableWidget*>("gtvp")->actions();
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu[0]->text(), U("环境参数")) << "the parameter grid's menu entry";

    int shown = 0;
    // RunModal replaces the real modal loop, so the lambda acts as the operator. It checks the
    // dialog's title and buttons, edits CP02, confirms, and returns the result the panel would
    // otherwise get from the dialog.
    panel->RunModal = [&](QDialog& dialog) {
        ++shown;
        auto& form = dynamic_cast<TfrmLumoCustomParam&>(dialog);
        EXPECT_EQ(form.windowTitle(), U("试验环境信息录入"));
        EXPECT_FALSE(form.findChild<QWidget*>("pnlButtons")->isHidden());
        form.resize(420, 260);
        SaveScreenshot(form, QStringLiteral("TfrmLumoCustomParam"));
        form.SetCellText("CP02", U("复检"));
        form.Confirm();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        return form.result();
    };
    // Triggering the grid's menu entry must open the form exactly once and carry the edit through
    // to the file.
    menu[0]->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(StoredValue("CP02"), U("复检"));
    panel->CloseUI();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CustomParam, AFailedSaveKeepsTheFormAndItsEntries)
{
    // The form is built directly with false, the variant with its own buttons, without going
    // through the panel or a factory.
    TfrmLumoCustomParam form(*test, false);
    form.SetCellText("CP00", "30");
    // Deleting the definition file is what makes the save behind Confirm fail.
    ASSERT_TRUE(QFile::remove(file));
    form.Confirm();
    EXPECT_NE(form.result(), QDialog::Accepted) << "stays open";
    // The failure is reported once, as an error through the dialog fake, and the value the
    // operator typed survives.
    ASSERT_EQ(dialog().calls.size(), 1);
    EXPECT_TRUE(dialog().calls[0].startsWith("error: ")) << dialog().calls[0].toStdString();
    EXPECT_EQ(form.CellText("CP00"), "30") << "the entry stays";
}
