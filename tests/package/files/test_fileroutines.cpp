// Files and folders: deleting a folder tree without leaving it, names
// relative to the program folder, starting a program without a shell.
#include "package/files/SysFunction.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ASSERT inside this helper ends only the helper, not the test; the default content gives each
// file one byte.
void Write(const QString& path, const QByteArray& bytes = "x")
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Everything under the folder, links not followed, as sorted relative paths.
QStringList Listing(const QString& folder)
{
    QStringList found;
    // Hidden and System bring in the dot file, the pipe and dangling links. Without FollowSymlinks
    // the iterator lists a link but does not descend through it, so what a link points at is never
    // counted under d.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// A tree in d: files at two depths, a hidden one, a read-only one.
void MakeTree(const QString& root)
{
    Write(root + "/d/a.txt");
    Write(root + "/d/.hidden");
    Write(root + "/d/sub/b.txt");
    Write(root + "/d/sub/deeper/c.txt");
    Write(root + "/d/sub/ro.txt");
    // The file is left read-only so that removing the whole tree must also take a file the owner
    // cannot write.
    QFile::setPermissions(root + "/d/sub/ro.txt", QFileDevice::ReadOwner);
    // outside/keep.txt must survive every case; several links point at it or at its folder.
    Write(root + "/outside/keep.txt");
}

TEST(FileRoutines, DeleteDirRemovesTheTreeButNeverLeavesIt)
{
    struct Case
    {
        const char* what;
        std::function<void(const QString& root)> extra; // more in the tree
        QString folder;                                 // relative to the root
        QStringList left;                               // besides outside/ and its file
    };
    // The listing of d as MakeTree leaves it. Cases where DeleteDir must do nothing expect all of
    // it back.
    const QStringList tree = {"d", "d/.hidden", "d/a.txt", "d/sub", "d/sub/b.txt", "d/sub/deeper",
                              "d/sub/deeper/c.txt", "d/sub/ro.txt"};
    // A kept link, pipe or file keeps every folder above it, since those folders are not empty.
    // For example, the pipe case leaves d, d/sub and d/sub/deeper. The relative link ../../outside
    // resolves from d/sub to root/outside.
    const Case cases[] = {
        {"the whole tree", {}, "d", {}},
        {"with a final slash", {}, "d/", {}},
        {"a subfolder", {}, "d/sub", {"d", "d/.hidden", "d/a.txt"}},
        {"a link to a folder outside stays, and the folders holding it",
         [](const QString& root) { QFile::link("../../outside", root + "/d/sub/link"); }, "d",
         {"d", "d/sub", "d/sub/link"}},
        {"a link to a file outside stays",
         [](const QString& root) { QFile::link(root + "/outside/keep.txt", root + "/d/filelink"); }, "d",
         {"d", "d/filelink"}},
        {"a pipe stays",
         [](const QString& root) { ASSERT_EQ(mkfifo(QFile::encodeName(root + "/d/sub/deeper/pipe").constData(), 0600), 0); },
         "d", {"d", "d/sub", "d/sub/deeper", "d/sub/deeper/pipe"}},
        {"a folder named through a link is not entered",
         [](const QString& root) { QFile::link(root + "/d", root + "/dlink"); }, "dlink", tree + QStringList{"dlink"}},
        {"a file is no folder", {}, "d/a.txt", tree},
        {"a missing folder", {}, "nothing", tree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh temporary folder per case, removed at the end of the iteration, so no case sees
        // another's leftovers.
        QTemporaryDir dir;
        const QString root = dir.path();
        MakeTree(root);
        if (c.extra)
            c.extra(root);
        DeleteDir(root + "/" + c.folder);
        QStringList expected = c.left + QStringList{"outside", "outside/keep.txt"};
        expected.sort();
        EXPECT_EQ(Listing(root), expected);
    }
}

// An empty name would be the working folder: nothing happens.
TEST(FileRoutines, DeleteDirOfAnEmptyNameLeavesTheWorkingFolder)
{
    QTemporaryDir dir;
    Write(dir.path() + "/work/keep.txt");
    const QString before = QDir::currentPath();
    // With work as the current folder, an empty or blank name taken as "." would delete keep.txt.
    ASSERT_TRUE(QDir::setCurrent(dir.path() + "/work"));
    DeleteDir(QString());
    DeleteDir(QStringLiteral("  "));
    const QStringList left = Listing(dir.path());
    // The working folder is restored before the comparison, so a failed expectation does not leave
    // the process in a folder about to be removed.
    ASSERT_TRUE(QDir::setCurrent(before));
    EXPECT_EQ(left, QStringList({"work", "work/keep.txt"}));
}

class ProgramFolderNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RenewSys();
        TSysRootIntfObj::SetProgramFolder(QStringLiteral("/opt/ostrana"));
    }
    void TearDown() override { RenewSys(); }
};

TEST_F(ProgramFolderNames, GetAppRelativeFileAndGetAbsFile)
{
    struct Case { const char* name; const char* relative; const char* absolute; };
    // The prefix "/opt/ostrana/" is cut only at the start of the name (after any leading blanks,
    // which stay), case-sensitively and with its slash, once. GetAbsFile puts the program folder
    // before any name that starts with "/", even one already inside it, so "/" gives
    // "/opt/ostrana/". Names not starting with "/", including blank-led ones, come back unchanged.
    const Case cases[] = {
        {"/opt/ostrana/data/x.mdb", "data/x.mdb", "/opt/ostrana/opt/ostrana/data/x.mdb"},
        {"  /opt/ostrana/data/x.mdb", "  data/x.mdb", "  /opt/ostrana/data/x.mdb"},
        {"/opt/ostrana/sub/opt/ostrana/a", "sub/opt/ostrana/a", "/opt/ostrana/opt/ostrana/sub/opt/ostrana/a"},
        {"/opt/ostrana/", "", "/opt/ostrana/opt/ostrana/"},
        {"/OPT/ostrana/data/x.mdb", "/OPT/ostrana/data/x.mdb", "/opt/ostrana/OPT/ostrana/data/x.mdb"},
        {"/opt/ostrana", "/opt/ostrana", "/opt/ostrana/opt/ostrana"},
        {"/opt/ostranax/a", "/opt/ostranax/a", "/opt/ostrana/opt/ostranax/a"},
        {"/srv/opt/ostrana/a", "/srv/opt/ostrana/a", "/opt/ostrana/srv/opt/ostrana/a"},
        {"/data/x.mdb", "/data/x.mdb", "/opt/ostrana/data/x.mdb"},
        {"/", "/", "/opt/ostrana/"},
        {"data/x.mdb", "data/x.mdb", "data/x.mdb"},
        {"\\data\\x.mdb", "\\data\\x.mdb", "\\data\\x.mdb"}, // a backslash separates nothing here
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(GetAppRelativeFile(name), QString::fromUtf8(c.relative)) << c.name;
        EXPECT_EQ(GetAbsFile(name), QString::fromUtf8(c.absolute)) << c.name;
    }
}

// The program runs directly: no shell reads its name or its arguments,
// and RunExe returns once it ended.
TEST(FileRoutines, RunExeStartsTheProgramItselfAndWaitsForItsEnd)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // A text file without the execute bit. RunExe must refuse it rather than hand it to a shell.
    Write(d + "/not-a-program.txt", "echo hello\n");
    struct Case
    {
        const char* what;
        QString file;
        QStringList arguments;
        bool started;
        QStringList made; // files in the folder afterwards
    };
    // The first case writes its file only after sleeping, so "done" is in the listing just after
    // RunExe only if RunExe waited. In sh -c, $0 is the first argument after the script. The shell
    // characters in the touch argument end up in a literal file name; no file named pwned may
    // appear.
    const Case cases[] = {
        {"a program that writes its file last", "/bin/sh",
         {"-c", "sleep 0.3; echo done > \"$0\"", d + "/done"}, true, {"done", "not-a-program.txt"}},
        {"a failing exit code still ran", "/bin/sh", {"-c", "exit 3"}, true, {"not-a-program.txt"}},
        {"arguments reach it as they are", "touch", {d + "/a;b $(touch pwned) `x` >c"}, true,
         {"a;b $(touch pwned) `x` >c", "not-a-program.txt"}},
        {"a command line is no program name", "touch " + d + "/pwned", {}, false, {"not-a-program.txt"}},
        {"a missing program", d + "/missing", {}, false, {"not-a-program.txt"}},
        {"a file that is not executable", d + "/not-a-program.txt", {}, false, {"not-a-program.txt"}},
        {"no name", QString(), {}, false, {"not-a-program.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunExe(c.file, c.arguments), c.started);
        EXPECT_EQ(Listing(d), c.made);
        // Everything a case made is removed, so the next case's expected listing holds.
        for (const QString& name : Listing(d))
            if (name != "not-a-program.txt")
                QFile::remove(d + "/" + name);
    }
}

} // namespace

// A bounded read hands over the whole file up to its bound, and one byte
// more of a file that is larger, across the steps it reads in.
TEST(ReadAtMost, TakesTheFileUpToOneByteOverTheBound)
{
    struct Case
    {
        qint64 size;
        qint64 most;
        qint64 read;
    } cases[] = {{0, 10, 0}, {10, 10, 10}, {11, 10, 11}, {5000, 10, 11}, {300000, 300000, 300000},
                 {300001, 300000, 300001}, {1000000, 200000, 200001}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = dir.filePath(QStringLiteral("f%1").arg(c.size));
        QByteArray bytes(qsizetype(c.size), Qt::Uninitialized);
        // A repeating byte pattern (i·7, wrapped to a byte), so a chunk put in the wrong place
        // would not compare equal.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        {
            // Scoped so the file is closed and written out before it is opened for reading.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(bytes), c.size);
        }
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(ReadAtMost(in, c.most), bytes.left(qsizetype(c.read)));
    }
}
