// The real program under an X server of its own (Xvfb) on a copied program
// folder, against vek-sim: when the display goes away, Qt's X11 platform
// ends the process through exit(). The machine is stopped as closing stops
// it, and the process ends with its status, not with a crash or a
// sanitizer's report.
#include "tests/support/E2EProgram.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

using namespace e2etest;

namespace {

// True once the condition holds; false after the limit.
bool WaitUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class DisplayLost : public E2EProgram
{
protected:
    void SetUp() override
    {
        xvfbPath = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        xdotoolPath = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xvfbPath.isEmpty() || xdotoolPath.isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
        ASSERT_NO_FATAL_FAILURE(SetUpProgram({"device/Vek.so", "UDPDLL.so", "test/Lumo.so", "test/xml/LUMO01.xml",
                                              "test/index/Lumo.mdb", "test/data/Lumo.mdb"},
                                             {"--console"}));
        // The program takes its folder from where its file lies: the
        // program and the shared library it loads beside it are linked there.
        for (const char* name : {"Ostrana", "libQuenda.so"}) {
            const QByteArray from = QByteArray(OSTRANA_PROGRAM_DIR "/") + name;
            const QByteArray to = QFile::encodeName(Path(QString::fromLatin1(name)));
            if (::link(from.constData(), to.constData()) != 0) {
                ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(from), QString::fromLocal8Bit(to))) << name;
            }
        }
    }
    void TearDown() override
    {
        // A case that failed half-way leaves nothing running.
        program.reset();
        xserver.reset();
        E2EProgram::TearDown();
    }

    // An X server of the given size; false when it did not start.
    bool StartXServer(QSize size)
    {
        xserver = std::make_unique<QProcess>();
        xserver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -displayfd: it picks a free display and writes its number to the descriptor.
        xserver->start(xvfbPath, {"-displayfd", "1", "-nolisten", "tcp", "-dpi", "96", "-screen", "0",
                                  QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height())});
        if (!xserver->waitForStarted(5000))
            return false;
        const auto numberWritten = [this] {
            if (!xserver->canReadLine())
                xserver->waitForReadyRead(100);
            return xserver->canReadLine();
        };
        if (!WaitUntil(numberWritten, 20000))
            return false;
        display = QStringLiteral(":") + QString::fromLatin1(xserver->readLine()).trimmed();
        return display.size() > 1;
    }
    QProcessEnvironment DisplayEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QString()));
        // What system libraries keep for the life of the process is no leak of the program.
        if (!environment.contains(QStringLiteral("LSAN_OPTIONS")))
            environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" OSTRANA_LSAN_SUPPRESSIONS));
        return environment;
    }
    void StartOstrana()
    {
        program = std::make_unique<QProcess>();
        program->setProcessChannelMode(QProcess::MergedChannels);
        program->setProcessEnvironment(DisplayEnvironment());
        program->setWorkingDirectory(Path(QString()));
        program->start(Path(QStringLiteral("Ostrana")), {});
        ASSERT_TRUE(program->waitForStarted(10000)) << program->errorString().toStdString();
    }
    // A click of the left button at the point of the screen.
    void Click(QPoint at, int button = 1)
    {
        Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", QString::number(button)});
    }
    // Keys pressed one after the other, as named by X (e.g. "Down", "Return").
    void Keys(const QStringList& keys) { Xdotool(QStringList{"key", "--delay", "200"} + keys); }
    void Xdotool(const QStringList& arguments)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(DisplayEnvironment());
        xdotool.setProcessChannelMode(QProcess::ForwardedChannels);
        xdotool.start(xdotoolPath, arguments);
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }
    // True once a window of the title shows on the X server; false after the limit.
    bool WaitForWindow(const QString& title, int limitMs)
    {
        return WaitUntil(
            [&] {
                QProcess xdotool;
                xdotool.setProcessEnvironment(DisplayEnvironment());
                xdotool.start(xdotoolPath, {"search", "--onlyvisible", "--name", title});
                return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
            },
            limitMs);
    }
    // The X server ends as a desktop session does; the program's output once it ended.
    QString EndXServer()
    {
        xserver->terminate();
        EXPECT_TRUE(xserver->waitForFinished(10000));
        EXPECT_TRUE(program->waitForFinished(60000)) << "the program did not end";
        const QString output = QString::fromLocal8Bit(program->readAll());
        EXPECT_TRUE(output.contains(QStringLiteral("The X11 connection broke"))) << output.toStdString();
        return output;
    }
    static bool SanitizerReport(const QString& output)
    {
        return output.contains(QStringLiteral("Sanitizer")) || output.contains(QStringLiteral("runtime error"));
    }
    // The host frames vek-sim reported since the start, until the line shows or the limit.
    bool WaitForHostFrame(const QString& line, int limitMs)
    {
        return WaitUntil(
            [&] {
                hostFrames += sim->ReadLines();
                return hostFrames.contains(line);
            },
            limitMs);
    }

    // Where the program lays out the widget of the name on its default
    // screen: the same program folder started here on the offscreen platform.
    // Then the real program is started on an X server whose screen is as
    // large as that window (which puts the window at its origin) and waits
    // until it talks to the machine.
    void StartOnScreenAt(const QString& widgetName, QPoint& widgetCentre)
    {
        StartProgram();
        TfrmMain& twin = Window();
        ASSERT_NE(twin.TestScreen(), nullptr) << "the default test is loaded";
        twin.showNormal();
        QCoreApplication::sendPostedEvents();
        auto* widget = twin.findChild<QWidget*>(widgetName);
        ASSERT_NE(widget, nullptr) << widgetName.toStdString();
        ASSERT_TRUE(widget->isVisible());
        widgetCentre = widget->mapTo(&twin, widget->rect().center());
        const QSize windowSize = twin.size();
        twin.FormDestroy();

        ASSERT_TRUE(StartXServer(windowSize)) << "Xvfb did not start";
        ASSERT_NO_FATAL_FAILURE(StartOstrana());
        ASSERT_TRUE(WaitForHostFrame(QStringLiteral("HOST 000D"), 60000))
            << "the program did not connect to the machine:\n" << program->readAll().toStdString();
    }
    // The X server ends; the program must end with its status, without a report.
    void ExpectACleanEnd()
    {
        const QString output = EndXServer();
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << "ended by a signal:\n" << output.toStdString();
        EXPECT_FALSE(SanitizerReport(output)) << output.toStdString();
    }

    QString xvfbPath;
    QString xdotoolPath;
    QString display;
    std::unique_ptr<QProcess> xserver;
    std::unique_ptr<QProcess> program;
    QStringList hostFrames;
};

TEST_F(DisplayLost, TheMachineLoadingIsStoppedAndTheProgramEndsWithoutACrash)
{
    QPoint runAt;
    ASSERT_NO_FATAL_FAILURE(StartOnScreenAt(QStringLiteral("btnRun"), runAt));
    // The run loads the machine towards the test's entry force.
    hostFrames.clear();
    ASSERT_NO_FATAL_FAILURE(Click(runAt));
    ASSERT_TRUE(WaitForHostFrame(QStringLiteral("HOST 0000"), 20000)) << "the run did not start loading";
    ASSERT_FALSE(hostFrames.contains(QStringLiteral("HOST 0005")));

    ExpectACleanEnd();
    EXPECT_TRUE(WaitForHostFrame(QStringLiteral("HOST 0005"), 5000)) << "the controller was not told to stop";
}

// The display goes while a modal dialog of the run panel is open: Qt ends
// the process from inside that dialog's loop, whose object lives on a stack
// that never unwinds; the end must not tear down the panel that holds it.
TEST_F(DisplayLost, ADialogOpenOverTheRunPanelEndsWithoutACrash)
{
    QPoint blocksAt;
    ASSERT_NO_FATAL_FAILURE(StartOnScreenAt(QStringLiteral("gtv1"), blocksAt));
    // The block list's menu, its first entry: the environment values, a modal dialog.
    ASSERT_NO_FATAL_FAILURE(Click(blocksAt, 3));
    ASSERT_NO_FATAL_FAILURE(Keys({"Down", "Return"}));
    ASSERT_TRUE(WaitForWindow(U("试验环境信息录入"), 20000)) << "the dialog did not open";

    ExpectACleanEnd();
}

// The display goes while the start-up waits in the login dialog: the plug-ins
// are loaded and the system database is open, the main window's shutdown has
// not been set up yet.
TEST_F(DisplayLost, DuringTheLoginTheProgramEndsWithoutACrash)
{
    SetParam(QStringLiteral("USERAUTO"), QStringLiteral("False"));
    ASSERT_TRUE(StartXServer(QSize(1024, 768))) << "Xvfb did not start";
    ASSERT_NO_FATAL_FAILURE(StartOstrana());
    ASSERT_TRUE(WaitForWindow(U("系统登录"), 60000))
        << "no login dialog:\n" << program->readAll().toStdString();

    ExpectACleanEnd();
}

} // namespace
