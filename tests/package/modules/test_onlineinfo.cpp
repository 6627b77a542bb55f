// The online-module loader against fake modules built beside the tests.
#include "package/modules/OnLineInfo.h"

#include "package/registry/SysException.h"

#include <gtest/gtest.h>

namespace {

// Folder of the fake online modules; the plain names passed to LoadDll are looked up inside it.
const QString kOnline = QStringLiteral(QUENDA_TEST_FAKES "/online");

} // namespace

TEST(OnLineInfo, LoadsAModuleAndForwardsItsThreeEntries)
{
    TOnLineInfo info(kOnline);
    ASSERT_TRUE(info.LoadDll(QStringLiteral("Sample")));
    // A plain name resolves to the folder plus the name plus ".so", so "Sample" gives kOnline +
    // "/Sample.so".
    EXPECT_EQ(info.FileName(), kOnline + QStringLiteral("/Sample.so"));

    // The list starts with "old" to show that GetZHList replaces the content instead of appending
    // to it. The call answers the new count, 2, and sets the flag.
    QStringList groups{QStringLiteral("old")};
    bool flag = false;
    EXPECT_EQ(info.CallGetZHList(groups, flag), 2);
    EXPECT_EQ(groups, QStringList({QStringLiteral("G-001"), QStringLiteral("组二")}));
    EXPECT_TRUE(flag);

    QStringList fields;
    info.CallDownloadParam(etOnGroup, fields);
    EXPECT_EQ(fields, QStringList{QStringLiteral("field3")});

    // result starts as "stale", so the check proves that a successful upload writes an empty
    // string instead of leaving the old text in place.
    QString result = QStringLiteral("stale");
    info.CallUpLoadParam(etOnSingle, {QStringLiteral("12.5"), QStringLiteral("强度")}, true, result);
    EXPECT_EQ(result, QString()) << "empty means success";
    // A rejected upload writes the module's own message into result.
    info.CallUpLoadParam(etOnSingle, {QStringLiteral("bad")}, false, result);
    EXPECT_EQ(result, QStringLiteral("记录被拒绝"));

    // After FreeDll the loader reports nothing loaded, an empty file name and a null UpLoadParam
    // entry.
    info.FreeDll();
    EXPECT_FALSE(info.IsLoaded());
    EXPECT_EQ(info.FileName(), QString());
    EXPECT_EQ(info.UpLoadParam, nullptr);
}

TEST(OnLineInfo, WithoutAModuleUploadAnswersAnErrorNotSuccess)
{
    TOnLineInfo info(kOnline);
    // A name with no file behind it makes LoadDll answer false instead of raising.
    EXPECT_FALSE(info.LoadDll(QStringLiteral("Missing")));
    EXPECT_FALSE(info.IsLoaded());
    QStringList list;
    bool flag = false;
    // With nothing loaded, the list and download calls answer 0. Upload instead writes an error
    // text, so a caller that treats an empty result as success never does so here.
    EXPECT_EQ(info.CallGetZHList(list, flag), 0);
    EXPECT_EQ(info.CallDownloadParam(etOnInit, list), 0);
    QString result;
    info.CallUpLoadParam(etOnGroup, {}, false, result);
    EXPECT_EQ(result, QStringLiteral("没有加载在线模块!"));
}

TEST(OnLineInfo, OnlyPlainNamesOfTheOnlineFolderLoad)
{
    TOnLineInfo info(kOnline);
    ASSERT_TRUE(info.LoadDll(QStringLiteral("Sample")));
    // Each name leaves the folder (a parent path, an absolute path, a backslash separator, a bare
    // parent) and must raise.
    for (const QString& name : {QStringLiteral("../online/Sample"), QStringLiteral("/tmp/Sample"),
                                QStringLiteral("sub\\Sample"), QStringLiteral("..")}) {
        EXPECT_THROW(info.LoadDll(name), Exception) << name.toStdString();
        // Even a refused name frees the module held before it, so nothing is loaded after the
        // first pass.
        EXPECT_FALSE(info.IsLoaded()) << "the module held before is freed";
    }
}

// Clearing the online configuration selects the empty name: no module then.
TEST(OnLineInfo, AnEmptyNameMakesNoModuleCurrent)
{
    TOnLineInfo info(kOnline);
    ASSERT_TRUE(info.LoadDll(QStringLiteral("Sample")));
    bool loaded = true;
    // The empty name is not an error: LoadDll frees the current module and answers false. A name
    // of spaces also answers false.
    EXPECT_NO_THROW(loaded = info.LoadDll(QString()));
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(info.IsLoaded());
    EXPECT_TRUE(info.FileName().isEmpty());
    EXPECT_FALSE(info.LoadDll(QStringLiteral("  ")));
}

TEST(OnLineInfo, AModuleWithoutAnEntryIsRefused)
{
    TOnLineInfo info(kOnline);
    // Broken lacks the UpLoadParam entry. The message names the full file path and the missing
    // entry.
    try {
        info.LoadDll(QStringLiteral("Broken"));
        FAIL() << "a module without UpLoadParam loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("在线模块[%1/Broken.so]缺少入口[UpLoadParam]!").arg(kOnline));
    }
    // A refused module is not kept loaded.
    EXPECT_FALSE(info.IsLoaded());
}
