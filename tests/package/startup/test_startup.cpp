// Start-up and shutdown with two fixture plug-ins in a scratch program folder.
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"
#include "package/startup/Startup.h"
#include "package/startup/StartupState.h"
#include "tests/support/FakeMainWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Lists print as their texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// True while the dynamic loader has the file mapped into the process.
bool IsMapped(const QString& file)
{
    // Each line of this Linux file names a file the process has mapped; if it cannot be opened,
    // the file counts as not mapped.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // The canonical path has its links resolved, to match the absolute paths the maps file shows.
    return QString::fromLocal8Bit(maps.readAll()).contains(QFileInfo(file).canonicalFilePath());
}

// Writes one element named by root, with key and value attributes; a failed save ends only this
// helper, as gtest assertions do in a void function.
void WriteDefinition(const QString& file, const char* root, const char* key, const char* type)
{
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child(root);
    node.append_attribute("key").set_value(key);
    node.append_attribute("value").set_value(type);
    ASSERT_TRUE(SaveXMLFile(doc, file));
}

class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts from a fresh system, then creates the two definition folders the
        // start-up reads in the scratch folder.
        RenewSys();
        QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath("device/xml"));
        ASSERT_TRUE(root.mkpath("test/xml"));
        // The folder ends in a slash, so the loader's paths can be appended to it directly.
        TSysRootIntfObj::SetProgramFolder(m_dir.path() + "/");
        // Initialize's place among the status texts the plug-ins show.
        window.onInitialize = [this] { window.statusLog << "Initialize"; };
    }
    void TearDown() override
    {
        // The main window's dialog registration is withdrawn while the system it was made in still
        // exists; RenewSys then replaces that system.
        window.dialogReg.Release();
        RenewSys();
    }
    // Puts the fixture plug-ins (and anything else) into the program folder.
    void InstallPlugins()
    {
        // The macro is a string literal naming the folder the fixture libraries were built into.
        const QString from = QStringLiteral(QUENDA_FIXTURE_PLUGINS);
        ASSERT_TRUE(QFile::copy(from + "/device/FixDevice.so", m_dir.filePath("device/FixDevice.so")));
        ASSERT_TRUE(QFile::copy(from + "/test/FixTest.so", m_dir.filePath("test/FixTest.so")));
        // A file with the library suffix that cannot be loaded, so start-up reports a load error
        // and carries on.
        QFile broken(m_dir.filePath("device/Broken.so"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a library");
        broken.close();
        // Each definition names the library file of its type in the value attribute: device M1
        // uses FixDevice.so and test E1 uses FixTest.so.
        WriteDefinition(m_dir.filePath("device/xml/m1.xml"), "DEVICE", "M1", "FixDevice.so");
        WriteDefinition(m_dir.filePath("test/xml/e1.xml"), "TEST", "E1", "FixTest.so");
    }

    QTemporaryDir m_dir;
    fakes::FakeMainWindow window;
};

TEST_F(Startup, LoadsPluginsAndDefinitionsAndShutsDownInReverse)
{
    InstallPlugins();
    AfterLoadPackage(&window);

    // Only FixDevice.so has an AfterLoadDll entry; Initialize comes first in the log.
    EXPECT_EQ(window.statusLog, QStringList({"Initialize", "0 FixDevice.so AfterLoadDll, type registered"}))
        << "the type is registered during the load; AfterLoadDll receives the main window";
    // One report for Broken.so and one for FixTest.so's missing entry; the rest of each message is
    // not checked.
    ASSERT_EQ(window.dialog.calls.size(), 2);
    EXPECT_TRUE(window.dialog.calls[0].startsWith("error: load Package [Broken.so] error:"));
    EXPECT_TRUE(window.dialog.calls[1].startsWith("error: not find [AfterLoadDll] from [FixTest.so] error:"));
    EXPECT_EQ(sys().DeviceTypeManager()->IndexOf("FixDevice.so"), 0);
    ASSERT_EQ(sys().TestTypeManager()->IndexOf("FixTest.so"), 0) << "a library without AfterLoadDll stays loaded";
    EXPECT_EQ(sys().TestTypeManager()->GetItem(0)->GetKey(), "FixTest.so");
    EXPECT_EQ(sys().MainForm(), static_cast<IMainForm*>(&window));
    EXPECT_EQ(sys().OnLine(), static_cast<IOnLine*>(&window));

    // One device and one test, made from the two definition files.
    ASSERT_EQ(sys().DeviceManager()->Count(), 1);
    ASSERT_EQ(sys().TestManager()->Count(), 1);
    // Activating the device runs the plug-in's LoadDevice with the device's key.
    sys().DeviceManager()->GetDeviceInfo(0)->SetActivate(true);
    EXPECT_EQ(window.statusLog.last(), "0 FixDevice.so LoadDevice M1");

    EXPECT_TRUE(IsMapped(m_dir.filePath("device/FixDevice.so")));
    // Cleared so that the log holds only what shutdown writes.
    window.statusLog.clear();
    BeforeUnLoadPackage();
    EXPECT_EQ(window.statusLog, QStringList({"0 FixTest.so BeforeUnLoadDll", "0 FixDevice.so BeforeUnLoadDll",
                                       "0 FixTest.so type freed", "0 FixTest.so freed", "0 FixDevice.so type freed",
                                       "0 FixDevice.so freed"}))
        << "entries called and libraries freed last loaded first, each type unregistered before its library goes";
    EXPECT_FALSE(IsMapped(m_dir.filePath("device/FixDevice.so"))) << "the library is really unloaded";
    EXPECT_FALSE(IsMapped(m_dir.filePath("test/FixTest.so")));
    EXPECT_EQ(window.dialog.calls.size(), 2) << "nothing more reported";
    // After shutdown, a lookup of any removed service raises instead of returning null.
    EXPECT_THROW(sys().DeviceTypeManager(), EGetSpecifyIntfException) << "the ilSys services are gone";
    EXPECT_THROW(sys().DBManager(), EGetSpecifyIntfException);
    EXPECT_THROW(sys().MainForm(), EGetSpecifyIntfException) << "the main window's registrations are withdrawn";
    EXPECT_NO_THROW(sys().SysRoot()) << "ilAuto registrations stay";
}

TEST_F(Startup, EmptyPluginFoldersLoadNothingAndStartUpGoesOn)
{
    // Removes the device folders that SetUp made, so only an empty test folder is left to scan.
    QDir(m_dir.path()).rmpath("device/xml");
    QDir(m_dir.filePath("device")).removeRecursively();
    AfterLoadPackage(&window);
    EXPECT_TRUE(window.dialog.calls.isEmpty());
    EXPECT_EQ(sys().DeviceTypeManager()->Count(), 0);
    EXPECT_EQ(sys().TestManager()->Count(), 0);
    // The file is absent; the call returns without opening a dialog.
    LoadDllFromFile(m_dir.filePath("test/Missing.so"), &window);
    EXPECT_TRUE(window.dialog.calls.isEmpty()) << "a file that does not exist is no error";
    BeforeUnLoadPackage();
}

TEST_F(Startup, ADefinitionFileThatCannotBeReadEndsTheStartUp)
{
    QFile bad(m_dir.filePath("device/xml/bad.xml"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("garbage");
    bad.close();
    // The unreadable definition raises out of AfterLoadPackage; the shutdown call after it still
    // has to end whatever was started.
    EXPECT_THROW(AfterLoadPackage(&window), Exception);
    BeforeUnLoadPackage();
}

TEST_F(Startup, LoadingTheSameTypeTwiceReportsItAndKeepsTheFirst)
{
    InstallPlugins();
    AfterLoadPackage(&window);
    // A second copy under another name registers under its own file name; the
    // same file name again is the same library and registers nothing new.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("other"));
    // Same file name in another folder; the type key is the file name, so this copy clashes with
    // the loaded one.
    ASSERT_TRUE(QFile::copy(m_dir.filePath("device/FixDevice.so"), m_dir.filePath("other/FixDevice.so")));
    LoadDllFromFile(m_dir.filePath("other/FixDevice.so"), &window);
    EXPECT_EQ(sys().DeviceTypeManager()->Count(), 1);
    ASSERT_EQ(window.dialog.calls.size(), 3);
    // The third report is this clash, with its message checked in full.
    EXPECT_EQ(window.dialog.calls[2], "error: load Package [FixDevice.so] error:FixDevice.so Is Exists ！");
    window.statusLog.clear();
    BeforeUnLoadPackage();
    // The refused copy registered nothing, so there is only one type to free.
    EXPECT_EQ(window.statusLog.count("0 FixDevice.so type freed"), 1);
}

// The main program's shutdown may skip BeforeUnLoadPackage when an earlier
// step raises: FreeSys then ends what the start-up left, and a new start
// finds nothing of the old one.
TEST_F(Startup, FreeSysWithoutBeforeUnLoadPackageEndsTheStartUpAndANewStartBeginsAfresh)
{
    InstallPlugins();
    AfterLoadPackage(&window);
    // Released before FreeSys for the same reason TearDown releases it before RenewSys.
    window.dialogReg.Release();
    FreeSys();
    EXPECT_FALSE(IsMapped(m_dir.filePath("device/FixDevice.so"))) << "the plug-ins are unloaded";
    EXPECT_FALSE(IsMapped(m_dir.filePath("test/FixTest.so")));

    // A new system takes the program folder again before the second start-up.
    RenewSys();
    TSysRootIntfObj::SetProgramFolder(m_dir.path() + "/");
    window.statusLog.clear();
    AfterLoadPackage(&window);
    EXPECT_EQ(window.statusLog, QStringList({"Initialize", "0 FixDevice.so AfterLoadDll, type registered"}))
        << "the plug-in loads again into the new system";
    EXPECT_EQ(sys().DeviceTypeManager()->IndexOf("FixDevice.so"), 0);
    EXPECT_EQ(sys().MainForm(), static_cast<IMainForm*>(&window));
    BeforeUnLoadPackage();
}

// A type object that names itself otherwise is still unregistered (under the
// key it was registered under) before its library goes.
TEST_F(Startup, TheLoaderUnregistersTypesByTheirRegistrationKey)
{
    // Without InstallPlugins the folders are empty, so start-up loads nothing and the odd plug-in
    // is the first library.
    AfterLoadPackage(&window);
    const QString odd = m_dir.filePath("FixOdd.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUENDA_FIXTURE_PLUGINS "/odd/FixOdd.so"), odd));
    LoadDllFromFile(odd, &window);
    ASSERT_EQ(sys().DeviceTypeManager()->IndexOf("FixOdd.so"), 0);
    // Keys of the types registered by the first loaded library, as the loader recorded them when
    // they were registered.
    EXPECT_EQ(sys().StartupState().Loader().TypeKeys(0), QStringList({"FixOdd.so"}));
    // Unloading directly through the loader removes the type under its recorded key before the
    // library is freed.
    sys().StartupState().Loader().UnloadAll();
    EXPECT_EQ(sys().DeviceTypeManager()->IndexOf("FixOdd.so"), -1);
    EXPECT_FALSE(IsMapped(odd));
    BeforeUnLoadPackage();
}

} // namespace
