#pragma once

// The operator at the machine while the program runs with its own modal
// windows: every 20 ms it notes the keep-alives vek-sim (--console) heard
// and the device's status text; each modal window that opens is read, left
// open holdMs and then answered as Escape answers it (No to a question, OK
// to a message, Cancel to a dialog).

#include "tests/support/VekSimProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <functional>

class ModalOperator : public QObject
{
public:
    struct TWindow
    {
        QString text; // a message box's text, another window's title
        qint64 opened = 0; // ms of the operator's clock
        qint64 closed = -1;
    };

    ModalOperator(VekSimProcess& sim, std::function<QString()> status, int holdMs)
        : m_sim(sim)
        , m_status(std::move(status))
        , m_holdMs(holdMs)
    {
        clock.start();
        connect(&m_poll, &QTimer::timeout, this, [this] { Look(); });
        m_poll.start(20);
    }
    // Keep-alives heard after from and before to (ms of the clock).
    int KeepAlivesBetween(qint64 from, qint64 to) const
    {
        return int(std::count_if(keepAlives.begin(), keepAlives.end(), [=](qint64 t) { return t > from && t < to; }));
    }
    bool AllClosed() const
    {
        return std::all_of(windows.begin(), windows.end(), [](const TWindow& w) { return w.closed >= 0; });
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TWindow& w : windows)
            texts << w.text;
        return texts;
    }
    // For a failure message: the keep-alives heard, and when each window was open.
    QString Story() const
    {
        QStringList heard;
        for (qint64 t : keepAlives)
            heard << QString::number(t);
        QString story = QStringLiteral("keep-alives at ") + heard.join(u',');
        for (const TWindow& w : windows)
            story += QStringLiteral("; %1 open %2..%3").arg(w.text).arg(w.opened).arg(w.closed);
        return story;
    }

    QElapsedTimer clock;
    QList<TWindow> windows;
    QList<qint64> keepAlives;
    QStringList statuses; // each device status text as it changed
    // Run on every look while a window is open, with how long it has been.
    std::function<void(qint64 openMs)> whileOpen;

private:
    void Look()
    {
        const qint64 now = clock.elapsed();
        for (const QString& line : m_sim.ReadLines())
            if (line == QLatin1String("HOST 000D"))
                keepAlives << now;
        const QString status = m_status();
        if (statuses.isEmpty() || statuses.last() != status)
            statuses << status;
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        auto* box = qobject_cast<QMessageBox*>(window);
        if (window != m_window) {
            m_window = window;
            windows.append({box ? box->text() : window->windowTitle(), now});
        }
        TWindow& shown = windows.last();
        if (whileOpen)
            whileOpen(now - shown.opened);
        if (now - shown.opened < m_holdMs)
            return;
        shown.closed = now;
        if (box && box->escapeButton())
            box->escapeButton()->click();
        else
            window->reject();
    }

    VekSimProcess& m_sim;
    std::function<QString()> m_status;
    int m_holdMs;
    QTimer m_poll;
    QPointer<QDialog> m_window;
};
