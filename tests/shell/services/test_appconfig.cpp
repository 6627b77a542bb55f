// The application configuration App.xml: loading, values, saving only the
// root and APPCONFIG, and the category list read from the file.
#include "tests/support/ShellFixture.h"
#include "tests/support/Raised.h"

#include "shell/services/AppConfig.h"

#include <sys/stat.h>

using namespace shelltest;

// WriteConfig builds App.xml from scratch with pugixml, and FileText reads it back unformatted, so
// each test can compare what TAPPConfig saved with what is actually on disk.
class AppConfigFile : public ShellTest
{
protected:
    // An App.xml with a display element beside APPCONFIG.
    void WriteConfig(const char* time = "0.5", bool withConfig = true)
    {
        // The root APP holds APPCONFIG, with a TIME value and a TESTCATEGORY list, followed by
        // DISPLAYBACKGROUND. With withConfig false, only the root and the display element are
        // written.
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("APP");
        root.append_attribute("key").set_value("APP");
        root.append_attribute("chs").set_value("系统");
        if (withConfig) {
            pugi::xml_node config = root.append_child("APPCONFIG");
            pugi::xml_node item = config.append_child("ITEM");
            item.append_attribute("key").set_value("TIME");
            item.append_attribute("value").set_value(time);
            pugi::xml_node categories = config.append_child("ITEM");
            categories.append_attribute("key").set_value("TESTCATEGORY");
            for (const char* key : {"TC00", "TC01"}) {
                pugi::xml_node c = categories.append_child("ITEM");
                c.append_attribute("key").set_value(key);
                // key[3] is the key's last character: "TC00" gets 混凝土 and "TC01" gets 砂浆, which
                // gives the list "TC00=混凝土", "TC01=砂浆" expected later.
                c.append_attribute("value").set_value(key[3] == '0' ? "混凝土" : "砂浆");
            }
        }
        pugi::xml_node display = root.append_child("DISPLAYBACKGROUND");
        display.append_attribute("key").set_value("BG");
        display.append_attribute("color").set_value("#123456");
        // A failed ASSERT here returns only from this helper, not from the test that called it.
        ASSERT_TRUE(SaveXMLFile(doc, Path("App.xml")));
    }
    QString FileText()
    {
        pugi::xml_document doc;
        // The load result is ignored, so a missing or unreadable file gives an empty text.
        LoadXMLFile(doc, Path("App.xml"));
        std::ostringstream out;
        // format_raw writes no indentation or line breaks, so the contains checks below match an
        // element's text exactly as written.
        doc.save(out, "", pugi::format_raw);
        return QString::fromStdString(out.str());
    }
};

TEST_F(AppConfigFile, LoadsValuesAndChangesThemInMemoryOnly)
{
    WriteConfig();
    TAPPConfig config;
    config.LoadFromFile(Path("App.xml"));
    EXPECT_EQ(config.GetKey(), "APP");
    EXPECT_EQ(config.GetValue(QString("time")), "0.5") << "keys compared without letter case";
    config.SetValue(QString("TIME"), "1");
    EXPECT_EQ(config.GetValue(QString("TIME")), "1");
    EXPECT_TRUE(FileText().contains("value=\"0.5\"")) << "the file changes only on saving";
    EXPECT_EQ(RaisedText([&] { config.GetValue(QString("NOPE")); }), "not found XML node key name NOPE");
    // Two children, one for each ITEM that WriteConfig put under APPCONFIG: TIME and TESTCATEGORY.
    EXPECT_EQ(config.GetTree().Count(), 2);
}

TEST_F(AppConfigFile, SavingRewritesAppConfigAndKeepsTheDisplayElement)
{
    WriteConfig();
    TAPPConfig config;
    config.LoadFromFile(Path("App.xml"));
    config.SetValue(QString("TIME"), "0.25");
    config.SaveToFile();
    const QString text = FileText();
    EXPECT_TRUE(text.contains("value=\"0.25\"")) << qPrintable(text);
    // The tag ends in ">" rather than "/>" because loading adds missing children such as RBKCOLOR
    // to this element, as the last test shows.
    EXPECT_TRUE(text.contains("<DISPLAYBACKGROUND key=\"BG\" color=\"#123456\">")) << qPrintable(text);

    TAPPConfig again;
    again.LoadFromFile(Path("App.xml"));
    EXPECT_EQ(again.GetValue(QString("TIME")), "0.25");
}

TEST_F(AppConfigFile, FaultsNameWhatIsMissing)
{
    TAPPConfig config;
    // The fixture's directory already holds an App.xml (the default-file test reads it), so it
    // must be removed before the load below can fail.
    ASSERT_TRUE(QFile::remove(Path("App.xml")));
    EXPECT_EQ(RaisedText([&] { config.LoadFromFile(Path("App.xml")); }), "file not exists " + Path("App.xml"));
    // The failed load above still remembered the path, so saving reports that same file.
    EXPECT_EQ(RaisedText([&] { config.SaveToFile(); }), "file not exists " + Path("App.xml"))
        << "saving needs the remembered file";
    WriteConfig("0.5", false);
    // With no APPCONFIG element written, the file exists but loading raises a different error.
    EXPECT_EQ(RaisedText([&] { config.LoadFromFile(Path("App.xml")); }), "not found XML node name APPCONFIG");
}

TEST_F(AppConfigFile, ListIsReadFromTheFileEachTime)
{
    WriteConfig();
    TAPPConfig config;
    config.LoadFromFile(Path("App.xml"));
    QStringList list;
    EXPECT_TRUE(config.GetList("TESTCATEGORY", list));
    EXPECT_EQ(list, QStringList({"TC00=混凝土", "TC01=砂浆"}));
    // An unknown key raises an error; GetList does not simply return false.
    EXPECT_EQ(RaisedText([&] { config.GetList("WINDOW", list); }), "not found XML node key name WINDOW");
}

TEST_F(AppConfigFile, DefaultInstallationFileHasTheShellSettings)
{
    TAPPConfig config;
    config.LoadFromFile(Path("App.xml"));
    // This reads the installed default App.xml that the fixture provides, not one written by
    // WriteConfig.
    EXPECT_EQ(config.GetValue(QString("TIME")), "0.2");
    const TParamAttrItem* window = config.GetTree().GetChildByKey("WINDOW");
    ASSERT_NE(window, nullptr);
    QStringList choices;
    for (int i = 0; i < window->Count(); ++i)
        choices << window->GetChild(i)->GetValue();
    EXPECT_TRUE(choices.contains("1024*768") && choices.contains("1280*800")) << qPrintable(choices.join(','));
    EXPECT_TRUE(choices.contains(config.GetValue(QString("WINDOW")))) << "the value is one of the choices";
    QStringList categories;
    config.GetList("TESTCATEGORY", categories);
    EXPECT_EQ(categories.size(), 3);
}

TEST_F(AppConfigFile, DisplayPartsMissingFromAnOlderFileAreAddedAndSaved)
{
    WriteConfig();
    {
        // KDVUI with one of its two kinds, renamed by the installation.
        pugi::xml_document doc;
        LoadXMLFile(doc, Path("App.xml"));
        pugi::xml_node kinds = doc.document_element().append_child("KDVUI");
        pugi::xml_node h = kinds.append_child("ITEM");
        // The key is lower case on purpose, so the load must match it against UIDISPLAYH without
        // regard to letter case.
        h.append_attribute("key").set_value("uidisplayh");
        h.append_attribute("chs").set_value("上方示窗");
        ASSERT_TRUE(SaveXMLFile(doc, Path("App.xml")));
    }
    TAPPConfig config;
    config.LoadFromFile(Path("App.xml"));

    pugi::xml_document doc;
    LoadXMLFile(doc, Path("App.xml"));
    const pugi::xml_node root = doc.document_element();
    // WriteConfig never writes EXPORTCHANNEL, so this whole part comes from the load.
    const pugi::xml_node time = FindNodeByAttr(root.child("EXPORTCHANNEL"), "key", "TIME");
    ASSERT_TRUE(time) << "a missing part is added whole";
    EXPECT_STREQ(time.attribute("unittype").value(), "TIME");
    const pugi::xml_node kinds = root.child("KDVUI");
    EXPECT_STREQ(kinds.first_child().attribute("chs").value(), "上方示窗") << "what is there is kept";
    EXPECT_TRUE(FindNodeByAttr(kinds, "key", "UIDISPLAYV")) << "the missing child is added";
    // "uidisplayh" counted as UIDISPLAYH, so only UIDISPLAYV was added: one kept child plus one
    // added child makes 2.
    EXPECT_EQ(std::distance(kinds.begin(), kinds.end()), 2) << "keys compared without letter case";
    const pugi::xml_node background = root.child("DISPLAYBACKGROUND");
    EXPECT_STREQ(background.attribute("color").value(), "#123456");
    EXPECT_TRUE(FindNodeByAttr(background, "key", "RBKCOLOR"));
    EXPECT_EQ(config.GetValue(QString("TIME")), "0.5");

    // Saving replaces the file through a new one; an up-to-date file keeps its inode.
    struct stat before {};
    // The first load already brought the file up to date. A second load that wrote again would
    // replace the file through a new one and change st_ino.
    ASSERT_EQ(::stat(qPrintable(Path("App.xml")), &before), 0);
    TAPPConfig again;
    again.LoadFromFile(Path("App.xml"));
    struct stat after {};
    ASSERT_EQ(::stat(qPrintable(Path("App.xml")), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an up-to-date file is not written again";
}
