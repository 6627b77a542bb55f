#include "shell/services/TfrmProgress.h"

#include "ui_TfrmProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <cmath>

namespace {

// What showing a wait window processes: the window system's answers (map,
// expose, configure) and posted events. No timer fires: the main window's
// tick would step the loaded test in the middle of the caller's sequence
// (into the run being started). The operator's input (a close of a
// window included) waits in its queue for the event loop. Socket notifiers
// are excluded only by the plain Unix dispatcher; the glib one, Linux's
// default, serves them: the program has none (the transports poll their
// sockets when read), and no device or run logic may come to hang on one. Posted events are delivered, queued calls and zero-time
// single shots among them (Qt posts those; a deferred delete posted by the
// caller is not delivered in a pass it runs itself): the program posts only
// display work (the chart's curve hand-over, the ribbon's hover state after
// a menu closed). What the program posts must stay such work: nothing that
// steps a run, talks to a device or opens a dialog.
constexpr QEventLoop::ProcessEventsFlags kWindowSystemOnly =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
constexpr int kExposePollMs = 2;

} // namespace

TfrmProgress::TfrmProgress(QWidget* centreOn)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , ui(std::make_unique<Ui::TfrmProgress>())
{
    // It never takes the focus: a focus leaving the main window would end an
    // edit there (a committed value) in the middle of the caller's sequence.
    setAttribute(Qt::WA_ShowWithoutActivating);
    ui->setupUi(this);
    adjustSize();
    const QRect area = (centreOn && centreOn->isVisible()) ? centreOn->frameGeometry()
                                                            : screen()->availableGeometry();
    move(area.center() - rect().center());
}

TfrmProgress::~TfrmProgress() = default;

int TfrmProgress::Position() const
{
    return ui->p1->value();
}

void TfrmProgress::SetPosition(double position)
{
    ui->p1->setValue(int(std::lround(position)));
}

void TfrmProgress::SetMax(int max)
{
    ui->p1->setMaximum(max);
}

int TfrmProgress::Max() const
{
    return ui->p1->maximum();
}

void TfrmProgress::SetText(const QString& text)
{
    if (!text.isEmpty())
        ui->lbl1->setText(text);
}

QString TfrmProgress::Text() const
{
    return ui->lbl1->text();
}

bool TfrmProgress::Exposed() const
{
    const QWindow* window = windowHandle();
    return window && window->isExposed();
}

void TfrmProgress::ShowPainted()
{
    show();
    // A window is exposed only once the window system's answer to show()
    // was processed: at least one pass, on every platform.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::processEvents(kWindowSystemOnly);
        if (Exposed() || waited.elapsed() >= kExposeLimitMs)
            break;
        QThread::msleep(kExposePollMs);
    }
    // Painting an exposed window puts its pixels on the screen before it returns.
    repaint();
}

void TfrmProgress::PaintNow()
{
    if (!Exposed())
        QCoreApplication::processEvents(kWindowSystemOnly);
    repaint();
}
