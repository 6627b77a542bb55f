// The test's list editors over a loaded elastic-modulus test: the value
// checks made before anything is saved, the SPEED, PROTECT and GROUP
// editors writing only their own group into the definition file, and the
// test-parameter list with its pages.
#include "plugins/testmethod/ui/definition/ParamChecks.h"
#include "tests/support/Screenshot.h"
#include "tests/testmethod/StorageFixture.h"
#include "plugins/testmethod/ui/definition/TfrmLumoCustomParamName.h"
#include "plugins/testmethod/ui/definition/ParamGroupEditors.h"
#include "plugins/testmethod/ui/run/TfrmUITestParamList.h"

#include "package/files/PackedXml.h"

#include <QApplication>
#include <QTableWidget>

#include <sstream>
#include "tests/support/Utf8Text.h"

using namespace TestMethod;

namespace {

// TestParamPage compares keys as text, not as numbers, so "TP4" falls after "TP37" and before
// "TP40" and lands on page 3. The cases mark the page bounds at TP10, TP20, TP30 and TP40. From
// TP40 on the result is -1, and lowercase "tp01" also gives -1.
TEST(TestParamPage, KeysSortAsPlainText)
{
    const std::vector<std::pair<const char*, int>> cases = {
        {"TP01", 0}, {"TP05", 0}, {"TP10", 1}, {"TP12", 1}, {"TP20", 2}, {"TP24", 2},
        {"TP30", 3}, {"TP37", 3}, {"TP4", 3}, {"TP40", -1}, {"TP99", -1}, {"tp01", -1}};
    // Each key is streamed into the failure message, so a failing case names itself.
    for (const auto& [key, page] : cases)
        EXPECT_EQ(TestParamPage(QString::fromLatin1(key)), page) << key;
}

// The rows helper builds a speed group of the switch P00 and three checked values. Each call below
// puts one value past its bound while the others stay valid: the point count must be a whole
// number from 1 to 100, so 0 and 101 fail; the span must be a whole number from 0 to 9, so 10 and
// 2.5 fail; and the band only needs to be a number.
TEST(SpeedChecks, RingValuesWithinWhatTheSpeedChannelCarries)
{
    const auto rows = [](const char* count, const char* span, const char* band) {
        return std::vector<TParamRow>{{"P00", U("自定义速度环"), "True"},
                                      {"P01", U("速度环点数"), QString::fromLatin1(count)},
                                      {"P02", U("配对间隔"), QString::fromLatin1(span)},
                                      {"P04", U("阻尼带宽(kN/s)"), QString::fromLatin1(band)}};
    };
    EXPECT_EQ(CheckSpeedRows(rows("10", "5", "0.5")), "");
    // Each message starts with the row's display name from the row's second field, followed by the
    // rule that the value broke.
    EXPECT_EQ(CheckSpeedRows(rows("0", "0", "0")), U("速度环点数 输入有误: 必须是 1 到 100 之间的整数!"));
    EXPECT_EQ(CheckSpeedRows(rows("101", "5", "0")), U("速度环点数 输入有误: 必须是 1 到 100 之间的整数!"));
    EXPECT_EQ(CheckSpeedRows(rows("10", "10", "0")), U("配对间隔 输入有误: 必须是 0 到 9 之间的整数!"));
    EXPECT_EQ(CheckSpeedRows(rows("10", "2.5", "0")), U("配对间隔 输入有误: 必须是 0 到 9 之间的整数!"));
    EXPECT_EQ(CheckSpeedRows(rows("10", "5", "x")), U("阻尼带宽(kN/s) 输入有误: 必须是数字!"));
    // A protection limit below 0 is refused, and 2000 passes, so no upper bound is met at that
    // value.
    EXPECT_EQ(CheckProtectRows({{"P00", U("最大力值保护(kN)"), "-1"}}), U("最大力值保护(kN) 输入有误: 不能小于 0!"));
    EXPECT_EQ(CheckProtectRows({{"P00", U("最大力值保护(kN)"), "2000"}}), "");
}

class ListEditors : public tmfakes::StorageFixture
{
protected:
    // The element of the definition file as text.
    std::string Element(const char* tag, const char* key = nullptr)
    {
        // The file is read again from disk on every call, so comparisons see what was written
        // rather than the test held in memory.
        pugi::xml_document document;
        LoadXMLFile(document, file);
        pugi::xml_node node = document.document_element().child(tag);
        if (key)
            node = node.find_child_by_attribute("key", key);
        // The printed node is a text snapshot, so before and after can be compared with plain
        // string equality.
        std::ostringstream text;
        node.print(text);
        return text.str();
    }
};

TEST_F(ListEditors, ABadSpeedValueKeepsTheEditorOpenAndTheFileAsItWas)
{
    // The whole parameter tree is taken before editing, to prove below that a refused value writes
    // nothing.
    const std::string before = Element("UITESTPARAM");
    TfrmSpeedParam editor(*test);
    SaveScreenshot(editor, QStringLiteral("TfrmSpeedParam"));
    EXPECT_EQ(editor.windowTitle(), U("速度参数"));
    EXPECT_EQ(editor.Rows()[4].Name, U("阻尼带宽(kN/s)")) << "the unit sign replaces [UNIT]";
    EXPECT_EQ(editor.CellText("P00"), "False") << "a switch reads as a check box";
    // 1000 is past the upper bound of 100 for the point count.
    editor.SetCellText("P01", "1000");
    EXPECT_FALSE(editor.Confirm());
    // The fake dialog records an error as "error: " followed by the message that CheckSpeedRows
    // would return.
    EXPECT_EQ(dialog().calls.last(), U("error: 速度环点数 输入有误: 必须是 1 到 100 之间的整数!"));
    EXPECT_EQ(Element("UITESTPARAM"), before);
    // Neither the file nor the loaded group changed, because the check runs before anything is
    // stored.
    EXPECT_EQ(test->ParamGroup("SPEED")->GetChildValue("P01"), "10") << "nothing changed in memory";
}

TEST_F(ListEditors, SavingAGroupRewritesOnlyThatGroup)
{
    // Snapshots of the neighbouring group and of the test-parameter list, used to show that only
    // SPEED is rewritten.
    const std::string protect = Element("UITESTPARAM", "PROTECT");
    const std::string params = Element("TESTPARAMLIST");
    TfrmSpeedParam editor(*test);
    editor.SetCellText("P01", "20");
    editor.SetCellText("P00", "True");
    ASSERT_TRUE(editor.Confirm()) << dialog().calls.join('\n').toStdString();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // Only the saved value is looked for, because the rest of the SPEED element's text changed
    // with the switch.
    EXPECT_NE(Element("UITESTPARAM", "SPEED").find("value=\"20\""), std::string::npos);
    EXPECT_EQ(Element("UITESTPARAM", "PROTECT"), protect);
    EXPECT_EQ(Element("TESTPARAMLIST"), params);
}

TEST_F(ListEditors, ProtectionLimitsAreCheckedThenSavedAndSent)
{
    TfrmProtectParam editor(*test);
    SaveScreenshot(editor, QStringLiteral("TfrmProtectParam"));
    // -5 breaks the lower bound of 0, so Confirm refuses it and records the message.
    editor.SetCellText("P00", "-5");
    EXPECT_FALSE(editor.Confirm());
    EXPECT_TRUE(dialog().calls.last().contains(U("不能小于 0"))) << dialog().calls.last().toStdString();
    editor.SetCellText("P00", "1500");
    ASSERT_TRUE(editor.Confirm()) << dialog().calls.join('\n').toStdString();
    // An accepted limit is written to the file and also marked as sent.
    EXPECT_TRUE(test->ProtectSent());
    EXPECT_NE(Element("UITESTPARAM", "PROTECT").find("value=\"1500\""), std::string::npos);
}

TEST_F(ListEditors, TheGroupEditorSavesAnEmptiedIndexAs99)
{
    TfrmLumoCustomParamName editor(*test);
    SaveScreenshot(editor, QStringLiteral("TfrmLumoCustomParamName"));
    EXPECT_EQ(editor.windowTitle(), U("环境参数"));
    // Column 2 holds the 序号 (index) cell: "x" is refused with a message that names that column.
    editor.SetCell("CP00", 2, "x");
    EXPECT_FALSE(editor.Confirm());
    EXPECT_TRUE(dialog().calls.last().contains(U("序号"))) << dialog().calls.last().toStdString();
    // An emptied index is accepted and stored as "99"; column 1 holds the used switch and column 3
    // the display name.
    editor.SetCell("CP00", 2, "");
    editor.SetCell("CP00", 1, "False");
    editor.SetCell("CP00", 3, U("室温(℃)"));
    ASSERT_TRUE(editor.Confirm());
    TParamAttrItem* item = test->ParamGroup("GROUP")->GetChildByKey("CP00");
    EXPECT_EQ(item->GetAttrValue("index"), "99");
    EXPECT_EQ(item->GetAttrValue("used"), "False");
    const std::string saved = Element("UITESTPARAM", "GROUP");
    EXPECT_NE(saved.find(U("室温(℃)").toStdString()), std::string::npos);
    EXPECT_NE(saved.find("index=\"99\""), std::string::npos);
}

TEST_F(ListEditors, TheParameterListOpensOnTheBreakPageAndRefusesABadNumber)
{
    // The list is made on the heap and not deleted here; the end of the test closes it and flushes
    // the deferred deletions instead.
    auto* list = new TfrmUITestParamList(*test);
    QStringList opened;
    // The hook is replaced by a recorder, so clicking a row's button opens no real editor.
    list->OpenGroupEditor = [&opened](TMethodTest&, const QString& key) { opened << key; };
    list->resize(460, 420);
    SaveScreenshot(*list, QStringLiteral("TfrmUITestParamList"));
    EXPECT_EQ(list->CurrentPage(), 3) << "破碎判断参数 first";
    EXPECT_EQ(list->GridOf("TP40"), nullptr) << "from TP40 on not shown";
    // TP30 and TP31 sit on the same page, so they share one grid.
    EXPECT_EQ(list->GridOf("TP31"), list->GridOf("TP30"));
    EXPECT_EQ(list->CellText("TP31"), "True");
    // The TP04 row's button is found by its object name and clicked through the meta-object
    // system, as a user's click would be.
    list->GridOf("TP04")->findChild<QWidget*>("btnTP04")->metaObject()->invokeMethod(
        list->GridOf("TP04")->findChild<QWidget*>("btnTP04"), "click");
    EXPECT_EQ(opened, QStringList({"TP04"}));

    // "sixty" is not a number: SaveData refuses it, and the stored value of TP21 stays "60".
    list->SetCellText("TP21", "sixty");
    EXPECT_FALSE(list->SaveData());
    EXPECT_EQ(dialog().calls.last(), U("error: 入口等待时间(s) 输入有误: 必须是数字!"));
    EXPECT_EQ(test->TestParamValue("TP21"), "60");

    list->SetCellText("TP21", "45");
    list->SetCellText("TP01", "True");
    ASSERT_TRUE(list->SaveData());
    // After TP01 is saved as True, the test reports that it has no control device.
    EXPECT_TRUE(test->NoControlDevice()) << "the flag is read again on saving";
    EXPECT_NE(Element("TESTPARAMLIST").find("value=\"45\""), std::string::npos);
    list->CloseUI();
    // Posted deferred-delete events are processed now, so any deletion scheduled by CloseUI runs
    // before the fixture tears down.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
