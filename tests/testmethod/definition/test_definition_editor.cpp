// The configuration of a test definition read and written without a window:
// the settings beside the parameter tree found by key without regard to
// case (as the test finds them when it loads), written back where they were
// read, and a file that cannot take them left as it was.
#include "plugins/testmethod/common/definition/TestDefinitionEditor.h"
#include "tests/testmethod/TestSystem.h"

#include "package/files/PackedXml.h"
#include "package/registry/Sys.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace TestMethod;

namespace {

class DefinitionEditor : public ::testing::Test
{
protected:
    tmfakes::TestSystem system;

    static pugi::xml_document Read(const QString& file)
    {
        pugi::xml_document document;
        EXPECT_TRUE(LoadXMLFile(document, file));
        return document;
    }
    static QByteArray Bytes(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

// Keys and element names written in another case than the shipped
// definition's: the test loads such a file, so its editor reads and writes
// the same nodes and adds none of its own.
TEST_F(DefinitionEditor, KeysInAnotherCaseAreReadAndWrittenInPlace)
{
    const QString file = system.WriteDefinition([](pugi::xml_node root) {
        root.child("EXPORTCHANNEL").find_child_by_attribute("key", "ECSTRENGTH").attribute("key").set_value("ecstrength");
        root.child("EXPORTCONTROLCHANNEL").find_child_by_attribute("key", "ECCSTRENGTH").attribute("key").set_value("EccStrength");
        pugi::xml_node sys = root.child("SYS");
        sys.set_name("Sys");
        sys.find_child_by_attribute("key", "S00").attribute("key").set_value("s00");
        sys.find_child_by_attribute("key", "S01").attribute("key").set_value("s01");
    });

    TTestDefinitionEditor editor;
    editor.Load(file);
    const TDefinitionSettings& loaded = editor.Settings();
    EXPECT_EQ(loaded.ForceChannel, "VEK01.EC01");
    EXPECT_EQ(loaded.ControlChannel, "VEK01.ECC01");
    EXPECT_EQ(loaded.UnitType, "FORCE");
    EXPECT_EQ(loaded.UnitId, "KN");

    editor.Settings().ForceChannel = "VEK02.EC01";
    editor.Settings().ControlChannel = "VEK02.ECC01";
    editor.Settings().UnitId = "N";
    editor.Save(file, {});

    const pugi::xml_document document = Read(file);
    const pugi::xml_node root = document.document_element();
    const pugi::xml_node force = root.child("EXPORTCHANNEL");
    EXPECT_STREQ(force.find_child_by_attribute("key", "ecstrength").attribute("value").value(), "VEK02.EC01");
    EXPECT_FALSE(force.find_child_by_attribute("key", "ECSTRENGTH")) << "no second node of that key";
    EXPECT_STREQ(root.child("EXPORTCONTROLCHANNEL").find_child_by_attribute("key", "EccStrength").attribute("value").value(),
                 "VEK02.ECC01");
    EXPECT_STREQ(root.child("Sys").find_child_by_attribute("key", "s01").attribute("value").value(), "N");
    EXPECT_STREQ(root.child("Sys").find_child_by_attribute("key", "s00").attribute("value").value(), "FORCE");
    EXPECT_FALSE(root.child("SYS")) << "no element of its own beside the file's";
}

// Every setting and a grid row written, then read back by a new editor as they were saved.
TEST_F(DefinitionEditor, SettingsAndRowsRoundTrip)
{
    const QString file = system.WriteDefinition({});
    TTestDefinitionEditor editor;
    editor.Load(file);
    EXPECT_EQ(editor.TestKey(), "LUMO01");
    EXPECT_EQ(editor.Settings().Category, "TC00");
    EXPECT_EQ(editor.Settings().Rule, "R01");
    EXPECT_EQ(editor.Settings().Curve, "RC01");
    ASSERT_NE(editor.Online(), nullptr);
    ASSERT_NE(editor.ParamItem("zh"), nullptr) << "a PARAM item by its key in any case";

    TDefinitionSettings& settings = editor.Settings();
    settings.Category = "TC01";
    settings.Rule = "R02";
    settings.Lz = "%.2f";
    settings.Qd = "%.1f";
    settings.CurveValue = "7.5";
    settings.OnlineModule = "sample";
    settings.UploadType = 0;
    settings.UploadExists = 1;
    TParamRowEdit row;
    row.Key = "zh";
    row.Name = QString::fromUtf8("组号X");
    row.Value = "G7";
    row.ValueType = "value";
    row.Index = " ";
    row.K = " 2 ";
    row.Used = true;
    row.Pk = false;
    editor.Save(file, {row});

    TTestDefinitionEditor again;
    again.Load(file);
    const TDefinitionSettings& read = again.Settings();
    EXPECT_EQ(read.Category, "TC01");
    EXPECT_EQ(read.Rule, "R02");
    EXPECT_EQ(read.Lz, "%.2f");
    EXPECT_EQ(read.Qd, "%.1f");
    EXPECT_EQ(read.Curve, "RC01");
    EXPECT_EQ(read.CurveValue, "7.5");
    EXPECT_EQ(read.OnlineModule, "sample");
    EXPECT_EQ(read.UploadType, 0);
    EXPECT_EQ(read.UploadExists, 1);
    TParamAttrItem* zh = again.ParamItem("ZH");
    ASSERT_NE(zh, nullptr);
    EXPECT_EQ(zh->GetDisplay(), QString::fromUtf8("组号X"));
    EXPECT_EQ(zh->GetValue(), "G7");
    EXPECT_EQ(zh->GetAttrValue("valuetype"), "value");
    EXPECT_EQ(zh->GetAttrValue("index"), "99") << "an empty index sorts last";
    EXPECT_EQ(zh->GetAttrValue("k"), "2");
    EXPECT_EQ(zh->GetAttrValue("used"), "True");
    EXPECT_EQ(zh->GetAttrValue("pk"), "False");
}

// A definition that lost its parameter tree since it was read takes nothing.
TEST_F(DefinitionEditor, AFileWithoutItsParameterTreeIsLeftAsItWas)
{
    const QString file = system.WriteDefinition({});
    TTestDefinitionEditor editor;
    editor.Load(file);
    system.WriteDefinition([](pugi::xml_node root) { root.remove_child("UITESTPARAM"); });
    const QByteArray before = Bytes(file);
    editor.Settings().Category = "TC01";
    EXPECT_THROW(editor.Save(file, {}), std::exception);
    EXPECT_EQ(Bytes(file), before);
}

} // namespace
