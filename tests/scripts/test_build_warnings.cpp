// scripts/build-warnings over build output as GCC, lld, moc, CMake and ninja print it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

TEST(BuildWarnings, ListsEveryWarningOfTheBuildAndNothingElse)
{
    const struct
    {
        const char* output;
        int warnings;  // lines listed
    } cases[] = {
        {"[12/553] Building CXX object tests/CMakeFiles/t.dir/test_warnings.cpp.o\n"
         "[13/553] Linking CXX executable tests/t\n",
         0},
        {"[1/2] Building CXX object u.cpp.o\n"
         "In file included from u0.cpp:1:\n"
         "sub/t.cpp:2:8: warning: 'Derived' has a base '{anonymous}::Fix' whose type uses the anonymous namespace "
         "[-Wsubobject-linkage]\n"
         "    2 | struct Derived : Fix { int b; };\n"
         "      |        ^~~~~~~\n",
         1},
        {"/work/x/tests/e2e/test_a.cpp:121:8: warning: suggest explicit braces to avoid ambiguous 'else' "
         "[-Wdangling-else]\n"
         "cc1plus: warning: command-line option '-Wfoo' is valid for C but not for C++\n",
         2},
        {"ld.lld: warning: libfoo.so: undefined reference to bar\n", 1},
        {"AutoMoc warning\n---------------\n  \"SRC:/a.cpp\"\ncontains a \"Q_OBJECT\" macro, but does not include \"a.moc\"!\n",
         1},
        {"/work/x/a.h:12:1: warning: Property declaration x has neither an associated QProperty<> member, nor a READ "
         "accessor function nor an associated MEMBER variable. The property will be invalid.\n"
         "/work/x/b.h:0: Note: No relevant classes found. No output generated.\n",
         1},
        {"CMake Warning (dev) at CMakeLists.txt:3 (project):\n", 1},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        QFile log(dir.filePath("build.log"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(c.output);
        log.close();
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(BUILD_WARNINGS_SCRIPT, {log.fileName()});
        ASSERT_TRUE(check.waitForFinished(30000));
        const QString output = QString::fromUtf8(check.readAll());
        EXPECT_EQ(check.exitCode(), c.warnings ? 1 : 0) << c.output;
        EXPECT_EQ(output.contains(QStringLiteral("== %1 warning(s)").arg(c.warnings)), c.warnings > 0)
            << c.output << "\n" << qPrintable(output);
    }
}

namespace {
struct TToolRun
{
    int ExitCode = -1;
    QString Output;
};

TToolRun RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    TToolRun run;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        run.ExitCode = process.exitCode();
    run.Output = QString::fromUtf8(process.readAll());
    return run;
}

void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}
} // namespace

// As scripts/test builds: the build's output kept in <build>/build.log and
// checked, the warnings of each step kept in <build>/build.warnings. A
// warning stays listed for as long as the step that printed it is not built
// again, so a build with nothing to do still fails on it.
TEST(BuildWarnings, AWarningStaysUntilItsStepIsBuiltAgainWithoutIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteText(dir.filePath("CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.20)\nproject(w CXX)\nadd_library(w STATIC quiet.cpp loud.cpp)\n"
              "target_compile_options(w PRIVATE -Wall)\n");
    WriteText(dir.filePath("quiet.cpp"), "int Quiet() { return 1; }\n");
    WriteText(dir.filePath("loud.cpp"), "int Loud() { int unused; return 2; }\n");
    const QString build = dir.filePath("build");
    ASSERT_EQ(RunTool(CMAKE_PROGRAM, {"-S", dir.path(), "-B", build, "-G", "Ninja"}).ExitCode, 0);
    const auto buildAndCheck = [&] {
        const TToolRun made = RunTool(CMAKE_PROGRAM, {"--build", build});
        EXPECT_EQ(made.ExitCode, 0) << qPrintable(made.Output);
        QFile log(build + "/build.log");
        EXPECT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(made.Output.toUtf8());
        log.close();
        return RunTool(BUILD_WARNINGS_SCRIPT, {log.fileName(), build + "/build.warnings"});
    };

    const TToolRun first = buildAndCheck();
    EXPECT_EQ(first.ExitCode, 1) << qPrintable(first.Output);
    EXPECT_TRUE(first.Output.contains("[-Wunused-variable]")) << qPrintable(first.Output);

    const TToolRun unchanged = buildAndCheck();
    EXPECT_EQ(unchanged.ExitCode, 1) << "nothing was built again: the warning still stands\n" << qPrintable(unchanged.Output);
    EXPECT_TRUE(unchanged.Output.contains("[-Wunused-variable]")) << qPrintable(unchanged.Output);

    WriteText(dir.filePath("quiet.cpp"), "int Quiet() { return 3; }\n");
    const TToolRun other = buildAndCheck();
    EXPECT_EQ(other.ExitCode, 1) << "another source built again\n" << qPrintable(other.Output);

    WriteText(dir.filePath("loud.cpp"), "int Loud() { return 2; }\n");
    const TToolRun mended = buildAndCheck();
    EXPECT_EQ(mended.ExitCode, 0) << qPrintable(mended.Output);
}
