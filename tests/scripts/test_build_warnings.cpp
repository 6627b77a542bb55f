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
