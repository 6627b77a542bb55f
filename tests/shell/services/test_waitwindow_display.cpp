// The wait windows on a real X display (an X server of the test's own): a
// caller that shows one and goes on without returning to the event loop (a
// controller sequence, a sleep) has it on the screen with its text and bar
// before its first step, and its changes there at once; meanwhile no timer
// fires and no input is taken. Qt's offscreen platform exposes a window as
// soon as it is shown, so only an X server shows this. The program on the
// display is the helper WaitOnDisplay (tests/shell/fixtures), which blocks
// between its steps; the screen is read from the X server by another
// client, as the operator would see it.
#include "tests/support/XvfbDisplay.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One answer of the helper: its word, the wait window's place on the
// screen, the timeouts of a timer due all along and the mouse presses taken
// so far.
struct TWaitAnswer
{
    QString what;
    QRect at;
    int timeouts = -1;
    int presses = -1;
};

class WaitWindowOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xdotoolPath = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (TXvfbDisplay::ServerPath().isEmpty() || xdotoolPath.isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(display.Start(QSize(800, 600))) << "Xvfb did not start";
    }
    void TearDown() override
    {
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished(10000);
        }
        display.Stop();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = display.Environment(folder.path());
        // The helper is no part of the program: what Qt's X11 platform keeps
        // for the life of the process is no leak to look for here.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        return environment;
    }
    void StartHelper()
    {
        helper.setProcessEnvironment(Environment());
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(WAIT_ON_DISPLAY), {QStringLiteral("show"), folder.path()});
        ASSERT_TRUE(helper.waitForStarted(10000)) << helper.errorString().toStdString();
    }
    // The helper's next answer; its word empty when none came.
    TWaitAnswer Answer()
    {
        QElapsedTimer waited;
        waited.start();
        while (!helper.canReadLine() && helper.state() == QProcess::Running && waited.elapsed() < 60000)
            helper.waitForReadyRead(100);
        TWaitAnswer answer;
        if (!helper.canReadLine())
            return answer;
        const QStringList words = QString::fromLatin1(helper.readLine()).trimmed().split(QLatin1Char(' '));
        answer.what = words.value(0);
        if (words.size() == 7) {
            answer.at = QRect(words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt());
            answer.timeouts = words[5].toInt();
            answer.presses = words[6].toInt();
        }
        return answer;
    }
    void Go() { ASSERT_EQ(helper.write("go\n"), 3); helper.waitForBytesWritten(10000); }
    // The screen as the X server holds it, read by a client of its own.
    QImage Screen(const QString& name)
    {
        const QString file = folder.filePath(name + QStringLiteral("-screen.png"));
        QProcess grab;
        grab.setProcessEnvironment(Environment());
        grab.setProcessChannelMode(QProcess::ForwardedChannels);
        grab.start(QStringLiteral(WAIT_ON_DISPLAY), {QStringLiteral("grab"), file});
        EXPECT_TRUE(grab.waitForFinished(60000));
        EXPECT_EQ(grab.exitCode(), 0) << "the screen was not read";
        const QString keep = qEnvironmentVariable("OSTRANA_SCREENSHOT_DIR");
        if (!keep.isEmpty()) {
            QFile::remove(keep + QStringLiteral("/wait-on-display-") + name + QStringLiteral(".png"));
            QFile::copy(file, keep + QStringLiteral("/wait-on-display-") + name + QStringLiteral(".png"));
        }
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    // The pixels of the screen in the wait window's place that differ from
    // what the window renders itself (saved by the helper as <name>.png).
    int PixelsNotShown(const QImage& screen, const TWaitAnswer& answer)
    {
        const QImage own = QImage(folder.filePath(answer.what + QStringLiteral(".png"))).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(own.size(), answer.at.size()) << answer.what.toStdString();
        const QImage shown = screen.copy(answer.at);
        int differing = 0;
        for (int y = 0; y < own.height(); ++y) {
            for (int x = 0; x < own.width(); ++x) {
                if (shown.pixel(x, y) != own.pixel(x, y))
                    ++differing;
            }
        }
        return differing;
    }
    void Press(QPoint at)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(Environment());
        xdotool.setProcessChannelMode(QProcess::ForwardedChannels);
        xdotool.start(xdotoolPath, {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    QString xdotoolPath;
    QTemporaryDir folder;
    TXvfbDisplay display;
    QProcess helper;
};

} // namespace

TEST_F(WaitWindowOnDisplay, ItsTextAndBarAreOnTheScreenWhileItsCallerGoesOnAndNoTimerOrInputGetsIn)
{
    ASSERT_NO_FATAL_FAILURE(StartHelper());
    ASSERT_EQ(Answer().what, "ready") << "the helper did not cover the screen";
    // A press on the covering window, in the program's queue before the wait
    // window is shown.
    ASSERT_NO_FATAL_FAILURE(Press(QPoint(20, 20)));

    struct TStep
    {
        const char* what;
        const char* when;
    };
    for (const TStep& step : {TStep{"shown", "right after ShowWait returned"},
                              TStep{"stepped", "right after SetWaitText and StepWait returned"}}) {
        SCOPED_TRACE(step.when);
        ASSERT_NO_FATAL_FAILURE(Go());
        const TWaitAnswer answer = Answer();
        ASSERT_EQ(answer.what, step.what);
        ASSERT_FALSE(answer.at.isEmpty());
        // The helper now blocks: nothing it does from here on paints anything.
        const QImage screen = Screen(answer.what);
        ASSERT_FALSE(screen.isNull());
        ASSERT_TRUE(screen.rect().contains(answer.at));
        EXPECT_EQ(PixelsNotShown(screen, answer), 0)
            << "the screen does not show the wait window's text and bar " << step.when;
        EXPECT_EQ(answer.timeouts, 0) << "a timer fired while the wait window was shown";
        EXPECT_EQ(answer.presses, 0) << "the operator's press was taken while the wait window was shown";
    }

    ASSERT_NO_FATAL_FAILURE(Go());
    const TWaitAnswer closed = Answer();
    ASSERT_EQ(closed.what, "closed");
    EXPECT_EQ(closed.timeouts, 0);
    EXPECT_EQ(closed.presses, 0);
    // What was kept out comes once the event loop runs again.
    const TWaitAnswer after = Answer();
    ASSERT_EQ(after.what, "after");
    EXPECT_GT(after.timeouts, 0);
    EXPECT_EQ(after.presses, 1) << "the press was lost, not kept";
    EXPECT_TRUE(helper.waitForFinished(20000));
    EXPECT_EQ(helper.exitCode(), 0);
}
