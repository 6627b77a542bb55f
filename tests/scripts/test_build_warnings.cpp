// scripts/build-warnings over build output as GCC, lld, moc, CMake and ninja
// print it, and as scripts/test runs it over its configure and build.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// Each case writes its text to build.log, runs the script over that one file and expects exit
// status 1 and a heading "== N warning(s)" exactly when N is above zero. In the second case the
// "In file included from" line, the source excerpt and the caret line all belong to one warning,
// so N is 1. The cmake and moc cases count their multi-line messages once each: the AutoMoc block
// and the "CMake Warning (dev)" line give 1 apiece.
TEST(BuildWarnings, ListsEveryWarningOfTheBuildAndNothingElse)
{
    const struct
    {
        const char* output;
        // The number the heading must report. Zero means exit status 0 and no heading at all.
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
        {"CMake Deprecation Warning at CMakeLists.txt:1 (cmake_minimum_required):\n", 1},
    };
    // One directory serves every case, and its build.log is rewritten for each case.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        QFile log(dir.filePath("build.log"));
        // Truncate matters because the cases differ in length. Without it, a short case would
        // leave the tail of the case before it in the log, and that tail would be counted.
        ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(c.output);
        log.close();
        QProcess check;
        // Stdout and stderr are merged, so the heading is found whichever stream the script prints
        // it to.
        check.setProcessChannelMode(QProcess::MergedChannels);
        // Only the log is passed here, with no file of kept warnings, so each case is judged on
        // its own text.
        check.start(BUILD_WARNINGS_SCRIPT, {log.fileName()});
        // A hang longer than 30 seconds fails the assertion and ends the whole test, not just this
        // case.
        ASSERT_TRUE(check.waitForFinished(30000));
        const QString output = QString::fromUtf8(check.readAll());
        // The case's input is streamed into the failure message, which tells which case broke.
        EXPECT_EQ(check.exitCode(), c.warnings ? 1 : 0) << c.output;
        // When no warning is expected, this checks that "== 0 warning(s)" does not appear either.
        EXPECT_EQ(output.contains(QStringLiteral("== %1 warning(s)").arg(c.warnings)), c.warnings > 0)
            << c.output << "\n" << qPrintable(output);
    }
}

namespace {
struct TToolRun
{
    // Stays -1 when the tool did not finish within the time limit or did not exit normally. Tests
    // that compare it with 0 or 1 then fail instead of passing by chance.
    int ExitCode = -1;
    QString Output;
};

// Runs a program with stdout and stderr merged and waits up to two minutes. The caller's
// environment, or the system's by default, is passed to it.
TToolRun RunTool(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    TToolRun run;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        run.ExitCode = process.exitCode();
    // The output is read even after a timeout, so the failure message still shows what the tool
    // printed.
    run.Output = QString::fromUtf8(process.readAll());
    return run;
}

// An ASSERT failure here returns only from WriteText. The test goes on with the file unwritten,
// and its later checks report the failure.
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
    // -Wall turns the unused local in loud.cpp into a -Wunused-variable warning. With two sources,
    // one of them can be rebuilt while the other is left alone.
    WriteText(dir.filePath("CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.20)\nproject(w CXX)\nadd_library(w STATIC quiet.cpp loud.cpp)\n"
              "target_compile_options(w PRIVATE -Wall)\n");
    WriteText(dir.filePath("quiet.cpp"), "int Quiet() { return 1; }\n");
    WriteText(dir.filePath("loud.cpp"), "int Loud() { int unused; return 2; }\n");
    const QString build = dir.filePath("build");
    // Configuring happens once, and its output is not passed to the script. Only the builds below
    // are checked.
    ASSERT_EQ(RunTool(CMAKE_PROGRAM, {"-S", dir.path(), "-B", build, "-G", "Ninja"}).ExitCode, 0);
    // Builds the project, stores the build's output in build.log and runs the script with both
    // that log and build.warnings. The second file lasts between calls and keeps each step's
    // warnings.
    const auto buildAndCheck = [&] {
        const TToolRun made = RunTool(CMAKE_PROGRAM, {"--build", build});
        EXPECT_EQ(made.ExitCode, 0) << qPrintable(made.Output);
        QFile log(build + "/build.log");
        // EXPECT is used rather than ASSERT because this lambda returns a value, and gtest's
        // ASSERT macros only work in functions returning void.
        EXPECT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(made.Output.toUtf8());
        log.close();
        return RunTool(BUILD_WARNINGS_SCRIPT, {log.fileName(), build + "/build.warnings"});
    };

    // The first build compiles loud.cpp, which warns, so the run fails and lists the warning.
    const TToolRun first = buildAndCheck();
    EXPECT_EQ(first.ExitCode, 1) << qPrintable(first.Output);
    EXPECT_TRUE(first.Output.contains("[-Wunused-variable]")) << qPrintable(first.Output);

    // Ninja has nothing to do, so this build prints no warning. The script still fails, using what
    // build.warnings kept from the first build.
    const TToolRun unchanged = buildAndCheck();
    EXPECT_EQ(unchanged.ExitCode, 1) << "nothing was built again: the warning still stands\n" << qPrintable(unchanged.Output);
    EXPECT_TRUE(unchanged.Output.contains("[-Wunused-variable]")) << qPrintable(unchanged.Output);

    // Changing quiet.cpp rebuilds only quiet.cpp, so the warning from loud.cpp's step remains in
    // the list.
    WriteText(dir.filePath("quiet.cpp"), "int Quiet() { return 3; }\n");
    const TToolRun other = buildAndCheck();
    EXPECT_EQ(other.ExitCode, 1) << "another source built again\n" << qPrintable(other.Output);

    // Without the unused variable, loud.cpp is rebuilt with no warning, its kept entry goes and
    // the run passes.
    WriteText(dir.filePath("loud.cpp"), "int Loud() { return 2; }\n");
    const TToolRun mended = buildAndCheck();
    EXPECT_EQ(mended.ExitCode, 0) << qPrintable(mended.Output);
}

// scripts/test over a small project in place of the system's (its set-up
// step a stand-in that finds everything there): the configure's output is
// in the build's log and its warnings fail the run, and a build whose
// compiler and Ninja were told to colour their output fails on its warnings.
TEST(BuildWarnings, TheTestScriptFailsOnTheConfiguresWarningsAndOnColouredOnes)
{
    // Each case is a small project run through scripts/test. The cases cover a silent coloured
    // build, a configure that prints one "CMake Warning" and a coloured compile with two
    // unused-variable warnings.
    const struct
    {
        const char* what;
        const char* configureText; // put into CMakeLists.txt
        const char* source;
        bool coloured;
        int warnings; // listed
        const char* listed; // in each listed line
    } cases[] = {
        {"a quiet build", "", "int Quiet() { return 1; }\n", true, 0, ""},
        {"the configure warns", "message(WARNING \"a setting is out of date\")\n", "int Quiet() { return 1; }\n",
         false, 1, "CMake Warning at CMakeLists.txt"},
        {"two warnings in colour", "", "int Loud() { int first; int second; return 2; }\n", true, 2,
         "warning: unused variable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case means no build tree or kept warnings carry over from the
        // case before.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString root = dir.path();
        ASSERT_TRUE(QDir(root).mkdir("scripts"));
        // The three scripts are copied side by side into the scratch root's scripts folder.
        for (const char* script : {TEST_SCRIPT, BUILD_WARNINGS_SCRIPT, LIST_SKIPPED_SCRIPT}) {
            const QString copy = root + "/scripts/" + QFileInfo(script).fileName();
            ASSERT_TRUE(QFile::copy(script, copy));
        }
        // Here scripts/setup only exits 0, so the run checks and installs nothing.
        WriteText(root + "/scripts/setup", "#!/bin/sh\nexit 0\n");
        // Gives the owner read, write and execute rights so that scripts/setup can be run.
        QFile::setPermissions(root + "/scripts/setup", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The options scripts/test configures with are read, as the system's build reads them.
        WriteText(root + "/CMakeLists.txt",
                  QByteArray("cmake_minimum_required(VERSION 3.20)\nproject(w C CXX)\n"
                             "if(OSTRANA_SANITIZE OR OSTRANA_TESTS)\nendif()\n")
                      + c.configureText
                      + "add_library(w STATIC w.cpp)\ntarget_compile_options(w PRIVATE -Wall)\n");
        WriteText(root + "/w.cpp", c.source);

        // Starts from the caller's environment and removes the variables that set release tests,
        // the build folder and colour. Only this case's settings then decide them, and the log is
        // looked for under root/build/test.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("OSTRANA_RELEASE_TESTS");
        environment.remove("OSTRANA_TEST_BUILD_DIR");
        environment.remove("CLICOLOR_FORCE");
        environment.remove("CMAKE_COLOR_DIAGNOSTICS");
        environment.insert("CCACHE_DISABLE", "1"); // the compiler's own output, not a cached one
        // Only the coloured cases set the two variables that force colour from the compiler and
        // from Ninja.
        if (c.coloured) {
            environment.insert("CLICOLOR_FORCE", "1");
            environment.insert("CMAKE_COLOR_DIAGNOSTICS", "ON");
        }
        const TToolRun run = RunTool(root + "/scripts/test", {}, environment);
        // A missing log reads as an empty string, so the check below fails with a message instead
        // of stopping the test.
        const QString log = [&] {
            QFile file(root + "/build/test/build.log");
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }();
        EXPECT_TRUE(log.contains("-- Configuring done")) << "the configure's output is logged\n" << qPrintable(log);
        // Escape codes are looked for only when there are warnings, because a silent build prints
        // no diagnostic that could be coloured.
        if (c.coloured && c.warnings) {
            EXPECT_TRUE(log.contains("\x1b[")) << "the build's output is coloured\n" << qPrintable(log);
        }
        EXPECT_EQ(run.ExitCode, c.warnings ? 1 : 0) << qPrintable(run.Output);
        // The listing's heading holds "warning(s) in ". It is found only when the run listed
        // something.
        const qsizetype listing = run.Output.indexOf("warning(s) in ");
        EXPECT_EQ(listing >= 0, c.warnings > 0) << qPrintable(run.Output);
        // The silent case ends here once it has shown exit status 0 and no heading.
        if (listing < 0)
            continue;
        EXPECT_TRUE(run.Output.contains(QStringLiteral("== %1 warning(s)").arg(c.warnings))) << qPrintable(run.Output);
        // The listed lines: those after the heading, up to the next heading.
        const QStringList after = run.Output.mid(listing).split(u'\n').mid(1);
        // Counts the listed lines that hold the case's text. In the third case two lines hold
        // "warning: unused variable", so found must be 2.
        int found = 0;
        for (const QString& line : after) {
            // Any line starting with "==" is the next heading, which ends this listing.
            if (line.startsWith("=="))
                break;
            if (line.contains(c.listed)) {
                ++found;
                // A listed line must have no ESC character, even though the raw log has colour
                // codes. The listing therefore shows the warnings without them.
                EXPECT_FALSE(line.contains(u'\x1b')) << "listed without escape codes: " << qPrintable(line);
            }
        }
        EXPECT_EQ(found, c.warnings) << qPrintable(run.Output);
    }
}
