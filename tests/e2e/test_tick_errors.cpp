// The main program's tick on vek-sim when the loaded test's step fails: the
// error boxes as the operator sees them, one at a time, with the ticks (and
// so the controller's keep-alives) going on under them.
#include "tests/support/E2EProgram.h"
#include "tests/support/ModalOperator.h"

#include "package/ui/Dialogs.h"

#include <QMessageBox>
#include <QScopeGuard>

#include <algorithm>

namespace e2etest {
namespace {

class TickErrors : public E2EProgram
{
protected:
    void SetUp() override
    {
        // vek-sim reports the host's frames: the keep-alives are heard.
        ASSERT_NO_FATAL_FAILURE(SetUpProgram({"device/Vek.so", "UDPDLL.so"}, {"--console"}));
        ASSERT_NO_FATAL_FAILURE(InstallTestPlugin());
        ASSERT_NO_FATAL_FAILURE(WriteTest("T1", "一号试验", "", {{"execute", "flicker"}}));
    }
    // The fixture's step fails on every other tick while this file is there.
    QString Fault() const { return Path("flicker"); }
    static int BoxesShown()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return int(std::count_if(windows.begin(), windows.end(), [](QWidget* window) {
            return qobject_cast<QMessageBox*>(window) && window->isVisible();
        }));
    }
    int TimersUnderDialogs()
    {
        const QList<QTimer*> timers = Window().findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
        return int(std::count_if(timers.begin(), timers.end(), [](QTimer* timer) {
            return timer->objectName().startsWith(QLatin1String("tmrUnderDialog"));
        }));
    }
};

TEST_F(TickErrors, AStepFailingOnAlternateTicksWithNewMessagesShowsOneBoxAtATimeAndTheControllerIsKeptAlive)
{
    StartProgram();
    ASSERT_NE(sys().Test(), nullptr);
    // The system's own boxes, modal as the operator sees them.
    TDialogs boxes;
    dialog.shows = &boxes;
    const auto noBoxes = qScopeGuard([this] { dialog.shows = nullptr; });
    sim->ReadLines();

    // Each box is left open 3 s, as long as the controller's watchdog waits
    // for the host. The fault goes on through the first box and one second
    // into the next; should boxes ever pile up, it ends at once so that they
    // can all be closed.
    constexpr int kOpenMs = 3000;
    ModalOperator op(*sim, [] { return QString(); }, kOpenMs);
    int mostBoxes = 0;
    int mostTimers = 0;
    op.whileOpen = [&](qint64 openMs) {
        mostBoxes = std::max(mostBoxes, BoxesShown());
        mostTimers = std::max(mostTimers, TimersUnderDialogs());
        if (mostBoxes > 1 || (op.windows.size() >= 2 && openMs > 1000))
            QFile::remove(Fault());
    };
    QFile fault(Fault());
    ASSERT_TRUE(fault.open(QIODevice::WriteOnly));
    fault.close();
    // The window's timer ticks again only once every box of its tick is closed.
    EXPECT_TRUE(TickUntil([&] { return !op.windows.isEmpty() && !QFile::exists(Fault()); }, 40000))
        << qPrintable(op.Story());
    QFile::remove(Fault());

    EXPECT_EQ(mostBoxes, 1) << "never a box inside a box: " << qPrintable(op.Story());
    ASSERT_GE(op.windows.size(), 2) << "the errors that came under the first box follow it: "
                                    << qPrintable(op.Story());
    int lastStep = 0;
    for (qsizetype i = 0; i < op.windows.size(); ++i) {
        const ModalOperator::TWindow& box = op.windows[i];
        EXPECT_TRUE(box.text.startsWith(QLatin1String("step failed "))) << qPrintable(op.Story());
        const int step = box.text.mid(12).toInt();
        EXPECT_GT(step, lastStep) << "each box a newer error than the one before: " << qPrintable(op.Story());
        lastStep = step;
        if (i > 0) {
            EXPECT_TRUE(op.windows[i - 1].closed >= 0 && box.opened >= op.windows[i - 1].closed)
                << "opened once the one before closed: " << qPrintable(op.Story());
        }
    }
    EXPECT_LE(mostTimers, 2) << "the timers of the ticks under the box: one level under the window's own";

    // The controller heard the host all along, under every box and between them.
    const qint64 from = op.windows.first().opened;
    const qint64 to = op.windows.last().closed;
    qint64 heard = from;
    qint64 silence = 0;
    for (qint64 t : op.keepAlives) {
        if (t <= from || t >= to)
            continue;
        silence = std::max(silence, t - heard);
        heard = t;
    }
    silence = std::max(silence, to - heard);
    EXPECT_LT(silence, 3000) << "no keep-alive for as long as the controller's watchdog waits: "
                             << qPrintable(op.Story());
    for (const ModalOperator::TWindow& box : op.windows) {
        const qint64 middle = box.opened + (box.closed - box.opened) / 2;
        EXPECT_GT(op.KeepAlivesBetween(middle, box.closed), 0) << qPrintable(op.Story());
    }
    EXPECT_TRUE(Window().tmr1()->isActive());
}

// The first box's error went, another came, and the first came back while
// the box was open: the box that follows shows the newest error, though it
// reads as the one before, and not the other one, which no longer holds.
TEST_F(TickErrors, AnErrorThatCameBackUnderItsBoxIsShownAfterItAndNotTheOlderOne)
{
    StartProgram();
    ASSERT_NE(sys().Test(), nullptr);
    TDialogs boxes;
    dialog.shows = &boxes;
    const auto noBoxes = qScopeGuard([this] { dialog.shows = nullptr; });
    ModalOperator op(*sim, [] { return QString(); }, 3000);
    // The failing steps' messages in turn; the steps go through after them.
    QFile fault(Fault());
    ASSERT_TRUE(fault.open(QIODevice::WriteOnly));
    fault.write(QStringLiteral("通道1超出标定表\n控制器未应答\n通道1超出标定表\n").toUtf8());
    fault.close();
    const auto noFault = qScopeGuard([this] { QFile::remove(Fault()); });
    EXPECT_TRUE(TickUntil([&] { return op.windows.size() >= 2 && op.AllClosed(); }, 20000)) << qPrintable(op.Story());
    EXPECT_EQ(op.Texts(), QStringList({"通道1超出标定表", "通道1超出标定表"})) << qPrintable(op.Story());
    EXPECT_TRUE(Window().tmr1()->isActive());
}

} // namespace
} // namespace e2etest
