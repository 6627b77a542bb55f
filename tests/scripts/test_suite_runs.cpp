// How CTest runs the suites of a test program (cmake/GTestSuites.cmake), and
// what scripts/list-skipped makes of their reports: a scratch project
// registers the fixture program suite_ends as every test program is
// registered, and real CTest runs its suites.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct TProgramRun
{
    int ExitCode = -1;
    QString Output;
};

TProgramRun RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << qPrintable(program);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

class SuiteRuns : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        QFile project(s_dir->filePath("CMakeLists.txt"));
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write("cmake_minimum_required(VERSION 3.25)\n"
                      "project(SuiteRuns NONE)\n"
                      "include(" GTEST_SUITES_CMAKE ")\n"
                      "enable_testing()\n"
                      "add_executable(suite_ends IMPORTED)\n"
                      "set_target_properties(suite_ends PROPERTIES IMPORTED_LOCATION " SUITE_ENDS_PROGRAM ")\n"
                      "ostrana_add_gtest_suites(suite_ends ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n");
        project.close();
        const TProgramRun configure = RunProgram(CMAKE_PROGRAM, {"-S", s_dir->path(), "-B", Build(), "-G", "Ninja"});
        ASSERT_EQ(configure.ExitCode, 0) << qPrintable(configure.Output);
    }

    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static QString Build() { return s_dir->filePath("build"); }

    // CTest's run of one suite of suite_ends.
    static TProgramRun RunSuite(const QString& suite)
    {
        return RunProgram(CTEST_PROGRAM, {"--test-dir", Build(), "--output-on-failure", "-R", "^suite_ends/" + suite + "$"});
    }

    static QTemporaryDir* s_dir;
};

QTemporaryDir* SuiteRuns::s_dir = nullptr;

// A program that ends with status 0 in the middle of a suite has not run the
// cases after it: the suite fails, whether the case called exit or _exit.
TEST_F(SuiteRuns, FailsWhereTheProgramEndedBeforeAllItsCasesRan)
{
    const struct
    {
        const char* suite;
        bool passes;
    } cases[] = {{"Passes", true}, {"Skips", true}, {"ExitsZero", false}, {"UnderscoreExitsZero", false}};
    for (const auto& c : cases) {
        const TProgramRun run = RunSuite(c.suite);
        EXPECT_TRUE(run.Output.contains(c.passes ? "100% tests passed, 0 tests failed out of 1"
                                                 : "0% tests passed, 1 tests failed out of 1"))
            << c.suite << "\n" << qPrintable(run.Output);
        EXPECT_EQ(run.ExitCode == 0, c.passes) << c.suite;
        if (!c.passes) {
            EXPECT_TRUE(run.Output.contains("before all its cases ran")) << c.suite << "\n" << qPrintable(run.Output);
            EXPECT_FALSE(run.Output.contains("ran after the program ended")) << c.suite;
        }
    }
}

// A suite with a skipped case passes; the list after the run names the case
// and its reason, and no case that ran.
TEST_F(SuiteRuns, ListsEverySkippedCaseWithItsReason)
{
    ASSERT_EQ(RunSuite("Skips").ExitCode, 0);
    ASSERT_EQ(RunSuite("Passes").ExitCode, 0);
    const TProgramRun list = RunProgram(LIST_SKIPPED_SCRIPT, {QDir(Build()).filePath("test-results")});
    EXPECT_EQ(list.ExitCode, 0) << qPrintable(list.Output);
    EXPECT_TRUE(list.Output.contains("1 skipped case")) << qPrintable(list.Output);
    EXPECT_TRUE(list.Output.contains("suite_ends Skips.SkippedCase: the fixture's reason for skipping"))
        << qPrintable(list.Output);
    EXPECT_FALSE(list.Output.contains("CaseAfterTheSkip")) << qPrintable(list.Output);
    EXPECT_FALSE(list.Output.contains("Passes.First")) << qPrintable(list.Output);
}

}  // namespace
