// Type managers, definition managers and their entries.
#include "tests/support/FakeTypes.h"
#include "tests/support/Raised.h"
#include "package/startup/DefinitionManagers.h"
#include "package/startup/TypeManagers.h"
#include "package/registry/SysException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Counts the opens of one file while it lives (the kernel's file events; the
// closes are watched too, as the kernel merges equal events that follow each
// other).
class OpenCounter
{
public:
    // Watching starts here, so only opens made after construction are counted; the counter must be
    // built after the file is written and before the code under test reads it.
    explicit OpenCounter(const QString& file)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN | IN_CLOSE), 0);
    }
    ~OpenCounter() { close(m_fd); }
    // One non-blocking read drains the queued events and counts those carrying IN_OPEN; a later
    // call sees only newer events.
    int Opens()
    {
        // The alignment lets the buffer be read in place as inotify_event headers.
        alignas(inotify_event) char buffer[4096];
        // With IN_NONBLOCK an empty queue makes read return -1, so the loop does not run and Opens
        // gives 0.
        const ssize_t size = read(m_fd, buffer, sizeof buffer);
        int opens = 0;
        for (ssize_t at = 0; at < size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            opens += (event->mask & IN_OPEN) ? 1 : 0;
            // Events vary in length: each header is followed by len bytes of name, so the walk
            // steps over both.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        return opens;
    }

private:
    int m_fd;
};

// Writes a packed definition file with the root element and its attributes.
void WriteDefinition(const QString& file, const char* root, const std::vector<std::pair<const char*, QString>>& attrs)
{
    // ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on
    // after a failed save.
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child(root);
    for (const auto& [name, value] : attrs)
        node.append_attribute(name).set_value(value.toUtf8().constData());
    node.append_child("PARAM").append_attribute("key").set_value("child");
    ASSERT_TRUE(SaveXMLFile(doc, file));
}

// Registration keys compare without regard to case, so a second Reg that differs only in case is
// refused.
TEST(TypeManager, RegistersUnderTheKeyAndRefusesASecondRegistration)
{
    TypeLog log;
    TDeviceTypeManager types;
    // Reg takes a factory rather than a type object, and each destroyed FakeDeviceType is counted
    // in log.freed.
    types.Reg("Vek.so", [&log] { return std::make_unique<FakeDeviceType>(log); });
    ASSERT_EQ(types.Count(), 1);
    EXPECT_EQ(types.IndexOf("VEK.SO"), 0);
    EXPECT_EQ(types.GetItem(0)->GetKey(), "Vek.so") << "the type carries its registration key";
    IDeviceType* first = types.GetItem(0);
    // RaisedText gives the message of the exception the lambda raises; the refused key appears as
    // it was passed, in lower case.
    EXPECT_EQ(RaisedText([&] { types.Reg("vek.so", [&log] { return std::make_unique<FakeDeviceType>(log); }); }),
              "vek.so Is Exists ！");
    // The refusal leaves the first registered type in place.
    EXPECT_EQ(types.GetItem(0), first);
    EXPECT_EQ(log.freed, 0) << "the refused class made nothing";
    EXPECT_THROW(types.GetItem(1), EListError);
    // Unregistering an unknown key raises nothing; removing the known one destroys its type, so
    // freed becomes 1.
    types.UnReg("other.so");
    types.UnReg("Vek.so");
    EXPECT_EQ(types.Count(), 0);
    EXPECT_EQ(log.freed, 1);
}

// Destroying the manager destroys each registered type: two registered, two freed, and Keys lists
// them in registration order with their case kept.
TEST(TypeManager, FreesItsTypesWhenItGoes)
{
    TypeLog log;
    {
        TTestTypeManager types;
        types.Reg("Lumo.so", [&log] { return std::make_unique<FakeTestType>(log); });
        types.Reg("Kelt.so", [&log] { return std::make_unique<FakeTestType>(log); });
        EXPECT_EQ(types.Keys(), QStringList({"Lumo.so", "Kelt.so"}));
    }
    EXPECT_EQ(log.freed, 2);
}

// The fixture gives each test a temporary directory holding device/xml and test/xml, with one
// device type and one test type registered.
class Definitions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("device/xml"));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("test/xml"));
        // The factories capture this, so the fakes log into the fixture's log.
        testTypes.Reg("Lumo.so", [this] { return std::make_unique<FakeTestType>(log); });
        deviceTypes.Reg("Vek.so", [this] { return std::make_unique<FakeDeviceType>(log); });
    }
    QString DeviceFile(const QString& name) const { return m_dir.filePath("device/xml/" + name); }
    QString TestFile(const QString& name) const { return m_dir.filePath("test/xml/" + name); }

    QTemporaryDir m_dir;
    TypeLog log;
    TDeviceTypeManager deviceTypes;
    TTestTypeManager testTypes;
    // The definition managers reach their folder and type manager through callbacks on this
    // fixture; being declared last, they are built after the type managers and destroyed before
    // them.
    TDeviceManager devices{[this] { return m_dir.filePath("device/xml"); }, [this] { return &deviceTypes; }};
    TTestManager tests{[this] { return m_dir.filePath("test/xml"); }, [this] { return &testTypes; }};
};

// Every file whose root is DEVICE, matched without regard to case, becomes an entry, even when
// keys repeat; IndexOf then finds the first.
TEST_F(Definitions, TwoDeviceFilesWithOneKeyGiveTwoEntriesAndIndexOfFindsTheFirst)
{
    WriteDefinition(DeviceFile("a.xml"), "DEVICE", {{"key", "M1"}, {"chs", "一号机"}, {"value", "Vek.so"}});
    WriteDefinition(DeviceFile("b.xml"), "device", {{"key", "m1"}, {"chs", "二号机"}, {"value", "Vek.so"}});
    // A TEST root is not a device definition, so this file adds no entry.
    WriteDefinition(DeviceFile("c.xml"), "TEST", {{"key", "T"}});
    devices.LoadFromFile();
    ASSERT_EQ(devices.Count(), 2);
    EXPECT_EQ(devices.IndexOf("M1"), 0);
    EXPECT_EQ(devices.GetDeviceInfo(0)->GetDisplay(), "一号机");
    // Each entry keeps the full path of the file it came from.
    EXPECT_EQ(devices.GetDeviceInfo(1)->FileName(), DeviceFile("b.xml"));
    // Loading makes an inactive entry; the type has loaded nothing yet.
    EXPECT_FALSE(devices.GetDeviceInfo(0)->GetActivate());
    EXPECT_THROW(devices.GetDeviceInfo(2), EListError);
}

// A folder that does not exist gives an empty manager instead of an exception.
TEST_F(Definitions, AMissingFolderLoadsNothing)
{
    TDeviceManager none([this] { return m_dir.filePath("nowhere"); }, [this] { return &deviceTypes; });
    none.LoadFromFile();
    EXPECT_EQ(none.Count(), 0);
}

// A file that cannot be read as a packed definition makes the whole load throw Exception.
TEST_F(Definitions, ABrokenDefinitionFileRaises)
{
    QFile f(DeviceFile("bad.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not packed at all");
    f.close();
    EXPECT_THROW(devices.LoadFromFile(), Exception);
}

// Activation goes through the entry: true loads once through the registered type, false unloads,
// and an unregistered type raises and leaves the entry inactive.
TEST_F(Definitions, DeviceEntriesActivateThroughTheirType)
{
    WriteDefinition(DeviceFile("a.xml"), "DEVICE", {{"key", "M1"}, {"value", "Vek.so"}});
    // Nope.so is not registered in deviceTypes.
    WriteDefinition(DeviceFile("b.xml"), "DEVICE", {{"key", "M2"}, {"value", "Nope.so"}});
    devices.LoadFromFile();
    IMainInfo* m1 = devices.GetDeviceInfo(0);
    // GetDevice returns null until the entry is activated.
    EXPECT_EQ(devices.GetDevice(0), nullptr) << "not loaded: no device";
    m1->SetActivate(true);
    // Activating an active entry loads nothing more, so loads stays at 1.
    m1->SetActivate(true);
    EXPECT_EQ(log.loads, 1);
    EXPECT_TRUE(m1->GetActivate());
    m1->SetActivate(false);
    EXPECT_EQ(log.unloads, 1);
    EXPECT_EQ(RaisedText([&] { devices.GetDeviceInfo(1)->SetActivate(true); }), "加载DeviceType[Nope.so]时错!");
    EXPECT_FALSE(devices.GetDeviceInfo(1)->GetActivate());
    // For an unregistered type, GetDevice raises instead of returning null.
    EXPECT_EQ(RaisedText([&] { devices.GetDevice(1); }), "not find DeviceType Nope.so");
    // GetTestSettings hands the definition's file to its type, as settingsFiles records.
    devices.GetTestSettings(0);
    EXPECT_EQ(log.settingsFiles, QStringList({DeviceFile("a.xml")}));
}

// A key names the definition's files (its report, the databases of its
// channels): a definition whose key would lead out of the folder, or that
// no file system takes, is not entered and is reported with its file.
TEST_F(Definitions, AKeyThatCannotNameAFileKeepsItsDefinitionOut)
{
    QStringList reported;
    const auto report = [&reported](const QString& message) { reported << message; };
    TDeviceManager checkedDevices([this] { return m_dir.filePath("device/xml"); }, [this] { return &deviceTypes; }, report);
    TTestManager checkedTests([this] { return m_dir.filePath("test/xml"); }, [this] { return &testTypes; }, report);
    // This key holds both slashes and "..".
    const QString escaping = QStringLiteral("../../../../../../tmp/x");
    WriteDefinition(DeviceFile("a.xml"), "DEVICE", {{"key", escaping}, {"value", "Vek.so"}});
    WriteDefinition(DeviceFile("b.xml"), "DEVICE", {{"key", "M2"}, {"value", "Vek.so"}});
    WriteDefinition(TestFile("a.xml"), "TEST", {{"key", "T:1"}, {"value", "Lumo.so"}});
    WriteDefinition(TestFile("b.xml"), "TEST", {{"key", "E1"}, {"value", "Lumo.so"}});
    // An empty key is refused as well.
    WriteDefinition(TestFile("c.xml"), "TEST", {{"key", ""}, {"value", "Lumo.so"}});
    checkedDevices.LoadFromFile();
    // An empty path loads the whole test folder; a path loads just that file.
    checkedTests.LoadFromFile(QString());

    ASSERT_EQ(checkedDevices.Count(), 1);
    EXPECT_EQ(checkedDevices.GetDeviceInfo(0)->GetKey(), "M2");
    ASSERT_EQ(checkedTests.Count(), 1);
    EXPECT_EQ(checkedTests.GetTestInfo(0)->GetKey(), "E1");
    EXPECT_EQ(reported, QStringList({RefusedKeyText(DeviceFile("a.xml"), escaping), RefusedKeyText(TestFile("a.xml"), "T:1"),
                                     RefusedKeyText(TestFile("c.xml"), "")}));
    // A fixed path pins the exact message text, independent of the temporary directory.
    EXPECT_EQ(RefusedKeyText("/p/test/xml/a.xml", "T:1"),
              QStringLiteral("配置文件 /p/test/xml/a.xml 未加载: 编号 \"T:1\" 只能是一个文件名(不能含有 / \\ : * ? \" < > | 或 \"..\")!"));

    // The same file given alone, as the test management gives a changed one.
    reported.clear();
    // Loading the refused file alone reports it again and adds nothing, so the count stays 1.
    checkedTests.LoadFromFile(TestFile("a.xml"));
    EXPECT_EQ(checkedTests.Count(), 1);
    EXPECT_EQ(reported, QStringList({RefusedKeyText(TestFile("a.xml"), "T:1")}));
}

// A fault the type raises while loading a definition names nothing by
// itself ("'' is not a valid integer value"): the file comes before it.
TEST_F(Definitions, ALoadThatFailsNamesTheDefinitionFile)
{
    // The raise attribute gives the text the fake type fails with when the entry is activated.
    WriteDefinition(DeviceFile("a.xml"), "DEVICE", {{"key", "M1"}, {"value", "Vek.so"}, {"raise", "DS14: '' is not a valid integer value"}});
    WriteDefinition(TestFile("a.xml"), "TEST", {{"key", "E1"}, {"value", "Lumo.so"}, {"raise", "'x' is not a valid integer value"}});
    WriteDefinition(TestFile("b.xml"), "TEST", {{"key", "E2"}, {"value", "Lumo.so"}, {"raise", "file " + TestFile("b.xml") + " is bad"}});
    devices.LoadFromFile();
    tests.LoadFromFile(QString());
    EXPECT_EQ(RaisedText([&] { devices.GetDeviceInfo(0)->SetActivate(true); }),
              DeviceFile("a.xml") + ": DS14: '' is not a valid integer value");
    EXPECT_EQ(RaisedText([&] { tests.GetTestInfo(0)->SetActivate(true); }),
              TestFile("a.xml") + ": 'x' is not a valid integer value");
    EXPECT_EQ(RaisedText([&] { tests.GetTestInfo(1)->SetActivate(true); }), "file " + TestFile("b.xml") + " is bad")
        << "a message that names the file already is left as it is";
    EXPECT_FALSE(devices.GetDeviceInfo(0)->GetActivate());
    EXPECT_FALSE(tests.GetTestInfo(0)->GetActivate());
}

// Unlike devices, a second test file whose key matches a known one apart from case is ignored,
// both in a folder load and when given by path; a DEVICE root is skipped.
TEST_F(Definitions, ASecondTestFileWithAKnownKeyIsIgnored)
{
    WriteDefinition(TestFile("a.xml"), "TEST", {{"key", "E1"}, {"chs", "弹模"}, {"value", "Lumo.so"}, {"category", "0"}});
    WriteDefinition(TestFile("b.xml"), "TEST", {{"key", "e1"}, {"chs", "other"}, {"value", "Lumo.so"}});
    WriteDefinition(TestFile("c.xml"), "DEVICE", {{"key", "D"}});
    tests.LoadFromFile(QString());
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(tests.GetTestInfo(0)->GetDisplay(), "弹模");
    // GetAddValue finds the attribute "category" whatever the case of the name asked for.
    EXPECT_EQ(tests.GetTestInfo(0)->GetAddValue("CATEGORY"), "0");
    // An attribute that is not present gives an empty string rather than an exception.
    EXPECT_EQ(tests.GetTestInfo(0)->GetAddValue("missing"), "");
    tests.LoadFromFile(TestFile("b.xml"));
    tests.LoadFromFile(TestFile("c.xml"));
    EXPECT_EQ(tests.Count(), 1);
    EXPECT_EQ(tests.GetTestInfo(0)->GetDisplay(), "弹模");
}

// The start-up reads every test definition once, not once for its key and
// again for its attributes.
TEST_F(Definitions, EachTestDefinitionIsReadOnce)
{
    // b.xml repeats a.xml's key, so it is skipped, but it still has to be read to learn that key.
    WriteDefinition(TestFile("a.xml"), "TEST", {{"key", "E1"}, {"chs", "弹模"}, {"value", "Lumo.so"}, {"category", "0"}});
    WriteDefinition(TestFile("b.xml"), "TEST", {{"key", "E1"}, {"value", "Lumo.so"}});
    // The counters start after both files are written, so the writes' own opens are not counted.
    OpenCounter first(TestFile("a.xml"));
    OpenCounter second(TestFile("b.xml"));
    tests.LoadFromFile(QString());
    ASSERT_EQ(tests.Count(), 1);
    EXPECT_EQ(tests.GetTestInfo(0)->GetAddValue("category"), "0");
    EXPECT_EQ(first.Opens(), 1);
    EXPECT_EQ(second.Opens(), 1) << "a file with a known key is read once as well";
}

// Reloading a known file by path replaces the display text but keeps the attribute values from the
// first load and the active state.
TEST_F(Definitions, ReloadingTheSameTestFileRefreshesItsTextsAndKeepsItsState)
{
    WriteDefinition(TestFile("a.xml"), "TEST", {{"key", "E1"}, {"chs", "old"}, {"value", "Lumo.so"}, {"category", "1"}});
    tests.LoadFromFile(QString());
    tests.GetTestInfo(0)->SetActivate(true);
    WriteDefinition(TestFile("a.xml"), "TEST", {{"key", "E1"}, {"chs", "new"}, {"value", "Lumo.so"}, {"category", "2"}});
    // The rewritten file is loaded by path while E1 is active.
    tests.LoadFromFile(TestFile("a.xml"));
    ASSERT_EQ(tests.Count(), 1);
    IMainInfo* info = tests.GetTestInfo(0);
    EXPECT_EQ(info->GetDisplay(), "new");
    EXPECT_EQ(info->GetAddValue("category"), "1") << "attribute items stay";
    EXPECT_TRUE(info->GetActivate());
}

// Deactivating an entry that was never activated calls no unload, and GetTest returns null until
// activation.
TEST_F(Definitions, TestActivationLoadsOnceAndAMissingTypeRaises)
{
    WriteDefinition(TestFile("a.xml"), "TEST", {{"key", "E1"}, {"value", "Lumo.so"}});
    WriteDefinition(TestFile("b.xml"), "TEST", {{"key", "S1"}, {"value", "Gone.so"}});
    tests.LoadFromFile(QString());
    IMainInfo* e1 = tests.GetTestInfo(0);
    e1->SetActivate(false);
    EXPECT_EQ(log.unloads, 0) << "never activated: nothing to unload";
    EXPECT_EQ(tests.GetTest(0), nullptr);
    e1->SetActivate(true);
    e1->SetActivate(true);
    EXPECT_EQ(log.loads, 1);
    ASSERT_NE(tests.GetTest(0), nullptr);
    // After activation GetTest returns a test that carries the definition's key.
    EXPECT_EQ(tests.GetTest(0)->GetKey(), "E1");
    EXPECT_EQ(RaisedText([&] { tests.GetTestInfo(1)->SetActivate(true); }), "加载TestType[Gone.so]时错!");
    EXPECT_FALSE(tests.GetTestInfo(1)->GetActivate());
    EXPECT_EQ(RaisedText([&] { tests.GetTest(1); }), "not find TestType Gone.so");
    // GetTestSettings also needs the type, so it raises the same message as GetTest.
    EXPECT_EQ(RaisedText([&] { tests.GetTestSettings(1); }), "not find TestType Gone.so");
}

TEST_F(Definitions, UnLoadFileOfALoadedTestUnloadsItFirst)
{
    WriteDefinition(TestFile("a.xml"), "TEST", {{"key", "E1"}, {"value", "Lumo.so"}});
    tests.LoadFromFile(QString());
    tests.GetTestInfo(0)->SetActivate(true);
    ASSERT_EQ(testTypes.GetItem(0)->Count(), 1);
    // The key is matched without regard to case; an active test is unloaded from its type before
    // its entry is removed.
    tests.UnLoadFile("e1");
    EXPECT_EQ(tests.Count(), 0);
    EXPECT_EQ(testTypes.GetItem(0)->Count(), 0) << "the type holds no test of a definition that is gone";
    // A second call with a key that is gone raises nothing.
    tests.UnLoadFile("e1");
}

} // namespace
