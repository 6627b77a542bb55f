// scripts/setup against stand-ins of the package tools: the script sees only
// a folder of our own on its PATH, so nothing is installed and the machine's
// own user and packages do not matter.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Each test gets a new directory that becomes the script's only PATH. It holds links to bash, grep
// and env, plus small bash scripts for dpkg-query, apt-get and id, which answer from environment
// variables and write to a log.
class Setup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Real tools the script runs, linked in by their full path.
        for (const char* tool : {"bash", "grep", "env"}) {
            const QString path = QStandardPaths::findExecutable(tool);
            ASSERT_FALSE(path.isEmpty()) << tool;
            // The symlinks point at the real tools by full path, so the script can still run them
            // while its PATH holds only this directory.
            ASSERT_TRUE(QFile::link(path, m_dir.filePath(tool))) << tool;
        }
        // dpkg-query answers "installed" only when INSTALLED is set; apt-get
        // and sudo write what they were asked into the log.
        Tool("dpkg-query", "[ -n \"${INSTALLED:-}\" ] && printf 'install ok installed'\nexit 0\n");
        // Appends its whole command line to $LOG. An empty log therefore means apt-get was never
        // run.
        Tool("apt-get", "echo \"apt-get $*\" >> \"$LOG\"\n");
        // Prints USER_ID whatever arguments it gets, so "0" makes the script see root.
        Tool("id", "echo \"$USER_ID\"\n");
    }

    // Writes a bash script whose shebang is the full path of bash and makes it executable. A test
    // calls it after SetUp to add sudo.
    void Tool(const QString& name, const QByteArray& body)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!" + QStandardPaths::findExecutable("bash").toUtf8() + "\n" + body);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    struct TRun
    {
        int ExitCode = -1;
        QString Output, Log;
    };

    // The environment starts empty, so the script sees only PATH, USER_ID, LOG and, if asked,
    // INSTALLED. ExitCode is -1 when the script did not exit normally, and Log is empty when no
    // tool wrote to it.
    TRun Run(const QString& userId, bool installed)
    {
        QProcessEnvironment env;
        env.insert("PATH", m_dir.path());
        env.insert("USER_ID", userId);
        env.insert("LOG", m_dir.filePath("log"));
        if (installed)
            env.insert("INSTALLED", "1");
        QProcess setup;
        setup.setProcessEnvironment(env);
        setup.setProcessChannelMode(QProcess::MergedChannels);
        // SETUP_SCRIPT goes to the linked bash as an argument, so the script itself does not need
        // to be executable.
        setup.start(m_dir.filePath("bash"), {SETUP_SCRIPT});
        EXPECT_TRUE(setup.waitForFinished(30000));
        QFile log(m_dir.filePath("log"));
        const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        return {setup.exitStatus() == QProcess::NormalExit ? setup.exitCode() : -1,
                QString::fromUtf8(setup.readAll()), logged};
    }

    QTemporaryDir m_dir;
};

TEST_F(Setup, WithoutRootOrSudoNamesTheMissingPackagesAndFails)
{
    // User 1000 with no sudo on PATH cannot install anything.
    const TRun run = Run("1000", false);
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_TRUE(run.Output.contains("missing")) << qPrintable(run.Output);
    EXPECT_TRUE(run.Output.contains("apt-get install --no-install-recommends g++ cmake ninja-build"))
        << qPrintable(run.Output);
    EXPECT_TRUE(run.Output.contains("libxkbcommon-dev")) << qPrintable(run.Output);
    EXPECT_TRUE(run.Log.isEmpty()) << "installs nothing: " << qPrintable(run.Log);
}

TEST_F(Setup, InstallsWhatIsMissingAsRootOrThroughSudo)
{
    const TRun asRoot = Run("0", false);
    EXPECT_EQ(asRoot.ExitCode, 0) << qPrintable(asRoot.Output);
    // The package lists are updated before anything is installed.
    EXPECT_TRUE(asRoot.Log.startsWith("apt-get update")) << qPrintable(asRoot.Log);
    EXPECT_TRUE(asRoot.Log.contains("apt-get install -y -q --no-install-recommends g++")) << qPrintable(asRoot.Log);

    // The log is removed so the sudo run's log starts empty.
    QFile::remove(m_dir.filePath("log"));
    // Logs "sudo" and then runs its arguments, so apt-get logs its own lines right after it.
    Tool("sudo", "echo sudo >> \"$LOG\"\nexec \"$@\"\n");
    const TRun throughSudo = Run("1000", false);
    EXPECT_EQ(throughSudo.ExitCode, 0) << qPrintable(throughSudo.Output);
    EXPECT_TRUE(throughSudo.Log.startsWith("sudo\napt-get update")) << qPrintable(throughSudo.Log);
}

TEST_F(Setup, DoesNothingWhenEveryPackageIsThere)
{
    // With INSTALLED set, dpkg-query reports every package as installed, so the script prints
    // nothing.
    const TRun run = Run("1000", true);
    EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
    EXPECT_TRUE(run.Output.isEmpty()) << qPrintable(run.Output);
    EXPECT_TRUE(run.Log.isEmpty());
}

} // namespace
