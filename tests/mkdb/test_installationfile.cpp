// The build's rule for installation files (cmake/MakeIfMissing.cmake): a file
// is made only when it is missing and never replaced.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the rule for target with "cmake -E copy <source>" as the command that makes it.
int MakeIfMissing(const QString& target, const QString& source)
{
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::ForwardedChannels);
    cmake.start(CMAKE_PROGRAM, {"-DOUTPUT=" + target, "-P", MAKE_IF_MISSING_SCRIPT, "--", CMAKE_PROGRAM, "-E",
                                "copy", source});
    EXPECT_TRUE(cmake.waitForFinished(60000));
    return cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1;
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(InstallationFile, IsMadeWhenMissingAndNeverReplaced)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("App.xml");
    Write(dir.filePath("first"), "first");
    Write(dir.filePath("second"), "second");

    ASSERT_EQ(MakeIfMissing(target, dir.filePath("first")), 0);
    EXPECT_EQ(Read(target), "first");
    Write(target, "changed by the program");
    ASSERT_EQ(MakeIfMissing(target, dir.filePath("second")), 0);
    EXPECT_EQ(Read(target), "changed by the program");
    EXPECT_FALSE(QFile::exists(target + ".new"));
}

TEST(InstallationFile, AFailedCommandLeavesNoFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("App.xml");
    EXPECT_NE(MakeIfMissing(target, dir.filePath("no such source")), 0);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(target + ".new"));
}

} // namespace
